// The session's rules without a window: order, page moves, answered count, the exam clock, the
// answer records and read-aloud, against the real platform server.
#include "screens/question/question_session_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "screens/question/question_answers.h"
#include "session_fixture.h"

namespace question_test {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;

// Drives a session controller through its pages as a student would, by clicks and keys, and checks
// the index, the answers and the results it reports. open() wires the controller's callbacks to
// counters and a result list in the fixture, which the tests read afterwards. Moving between pages
// works without start(); the tests of the clock and of the session sent to the server call it
// first. Time passes only through clock.advance, while requests finish on their own, so tests wait
// for them before reading what was sent.
class SessionRules : public Session {
 protected:
  // The callbacks capture the fixture, so a session must not outlive it; the tests keep each one
  // in a local. The session is returned unstarted, which leaves the caller free to look at its
  // order or its first page.
  std::unique_ptr<QuestionSessionController> open(QuestionSessionInputs inputs) {
    auto session = std::make_unique<QuestionSessionController>(std::move(inputs), dependencies());
    session->onShowResult = [this](SessionResult result) { results.push_back(std::move(result)); };
    session->onTimeExpired = [this] { ++expired; };
    session->onFailure = [this](std::exception_ptr) { ++failures; };
    return session;
  }
  // Falls back to 0 when no option is wrong, so a caller needs a question with at least one wrong
  // option.
  static std::size_t wrongOption(const QuestionPage& page) {
    const auto& answers = page.content()->answers;
    for (std::size_t i = 0; i < answers.size(); ++i)
      if (!answers.ptr(i)->correct) return i;
    return 0;
  }
  // Clicks each right option, as a question may have several, but does not reveal: the caller
  // follows with revealClicked to record the answer.
  static void answerCorrectly(QuestionPage& page) {
    const auto& answers = page.content()->answers;
    for (std::size_t i = 0; i < answers.size(); ++i)
      if (answers.ptr(i)->correct) page.clickedAnswer(i);
  }
  ExamModelPtr examModel(std::int64_t id) {
    auto model = std::make_shared<models::V2ExamModel>();
    model->id = id;
    return model;
  }

  // These add up over a test, so one that opens several sessions has to reset them between rounds.
  std::vector<SessionResult> results;
  int expired = 0;
  int failures = 0;
};

TEST_F(SessionRules, preparesItsOwnOrderWithEachAdditionalQuestionAfterItsMainQuestion) {
  auto main = question(10001);
  // The next line dereferences this id, so the test stops here if the question has no additional
  // one.
  ASSERT_TRUE(main->additionalQuestionID);
  auto additional = question(*main->additionalQuestionID);
  auto plain = plainQuestions(4);
  QuestionSessionInputs inputs;
  // The additional question stands first, well ahead of its main question, so the pair only comes
  // out right if the preparation itself puts it there.
  inputs.questions = tagged({additional, plain[0], plain[1], main, plain[2], plain[3]});
  // A second copy to compare with at the end: the session shuffles its own list, and the one it
  // was opened with keeps its order.
  const auto opened = inputs.questions;
  inputs.shuffle = true;
  inputs.withAdditionalQuestions = true;
  auto session = open(inputs);

  const auto& prepared = session->questions();
  ASSERT_EQ(prepared.size(), 6u);
  // Six entries with six different ids mean that moving the additional question neither dropped
  // nor doubled one.
  std::set<std::int64_t> ids;
  for (const auto& item : prepared) ids.insert(item.question->id);
  EXPECT_EQ(ids.size(), 6u) << "every question once";
  for (std::size_t i = 0; i < prepared.size(); ++i)
    if (prepared[i].question == additional) {
      // The index is unsigned, so i - 1 would wrap at 0. The assertion stops the test before that.
      ASSERT_GT(i, 0u);
      EXPECT_EQ(prepared[i - 1].question, main);
    }
  for (std::size_t i = 0; i < opened.size(); ++i) EXPECT_EQ(inputs.questions[i].question, opened[i].question);
  // One selection flag per option of the shown content.
  for (std::size_t i = 0; i < prepared.size(); ++i)
    EXPECT_EQ(session->selections()[i]->size(), prepared[i].question->questionContents.front()->answers.size());
}

TEST_F(SessionRules, aQuestionWhoseAnswersCannotBeShuffledKeepsItsOrderAndTheSessionGoesOn) {
  auto plain = plainQuestions(3);
  // Five options, and a second language with another count.
  auto five = std::make_shared<models::V2Question>(*plain[0]);
  // Made from a copy of an existing question so that the fields not set here are filled. The id is
  // its own, to keep it apart from the question it came from.
  five->id = 990001;
  five->questionContents = {};
  auto content = std::make_shared<models::V2QuestionContent>();
  content->languageID = "de";
  content->question = "Fünf Antworten?";
  for (int i = 0; i < 5; ++i) {
    auto option = std::make_shared<models::V2QuestionContentAnswer>();
    option->text = "Antwort " + std::to_string(i);
    option->originalIndex = i;
    content->answers.push_back(option);
  }
  five->questionContents.push_back(content);
  auto uneven = std::make_shared<models::V2Question>(*plain[1]);
  uneven->id = 990002;
  uneven->questionContents = {};
  // Three and two options are each within the accepted range, so it is the difference between the
  // languages that prevents the shuffle.
  for (auto [language, count] : {std::pair{"de", 3}, {"en", 2}}) {
    auto c = std::make_shared<models::V2QuestionContent>();
    c->languageID = language;
    for (int i = 0; i < count; ++i) {
      auto option = std::make_shared<models::V2QuestionContentAnswer>();
      option->text = std::string(language) + std::to_string(i);
      option->originalIndex = i;
      c->answers.push_back(option);
    }
    uneven->questionContents.push_back(c);
  }
  QuestionSessionInputs inputs;
  inputs.questions = tagged({five, uneven, plain[2]});
  auto session = open(inputs);
  ASSERT_EQ(session->questions().size(), 3u);
  EXPECT_EQ(answersOrder(*five), (std::vector<std::int64_t>{0, 1, 2, 3, 4}));
  // The three entries are those of the German content, so the two English options are checked by
  // their text below.
  EXPECT_EQ(answersOrder(*uneven), (std::vector<std::int64_t>{0, 1, 2}));
  EXPECT_EQ(uneven->questionContents[1]->answers.ptr(0)->text, "en0");
  EXPECT_EQ(uneven->questionContents[1]->answers.ptr(1)->text, "en1");
}

// No mode is set, so this is a learning session. Its last page tells the keys apart: right does
// nothing there, while confirm with nothing selected ends the session.
TEST_F(SessionRules, aLearningSessionMovesPageByPageAndFinishesAfterTheLast) {
  QuestionSessionInputs inputs;
  inputs.questions = tagged(plainQuestions(2));
  auto session = open(inputs);
  EXPECT_FALSE(session->hasPrevious());
  session->page().revealClicked();  // nothing selected: skipped
  EXPECT_EQ(session->currentIndex(), 1u);
  EXPECT_EQ(session->answers()[0].state, AnswerState::notAnswered);
  EXPECT_TRUE(session->hasPrevious());
  session->page().key(QuestionPage::Key::right);  // nothing on the last page
  EXPECT_EQ(session->currentIndex(), 1u);
  session->page().key(QuestionPage::Key::left);
  EXPECT_EQ(session->currentIndex(), 0u);
  session->page().key(QuestionPage::Key::right);
  session->page().key(QuestionPage::Key::confirm);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].finishedSession);
  // Both calls would open a result on a running session. After the first result they add none, so
  // a late click cannot show it twice.
  session->navigateToExamResult(false);
  session->backToHomePressed();
  EXPECT_EQ(results.size(), 1u) << "the result opens once";
}

TEST_F(SessionRules, leavingTheSessionOpensTheResultAsUnfinished) {
  QuestionSessionInputs inputs;
  inputs.questions = tagged(plainQuestions(3));
  auto session = open(inputs);
  session->backToHomePressed();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0].finishedSession);
  EXPECT_EQ(results[0].passedPercentage, 80);
}

// Page 0 is answered, page 1 skipped and page 2 answered, so confirming on the last page returns
// to page 1 instead of finishing. Once that page is answered no open one is left, and the result
// opens.
TEST_F(SessionRules, anExamOffersSkippedQuestionsAgainUpToThePageBeforeTheCurrentOne) {
  QuestionSessionInputs inputs;
  inputs.mode = QuestionScreenMode::tavikExam;
  inputs.examModels = {examModel(3)};
  inputs.questions = tagged(plainQuestions(3), inputs.examModels.front());
  auto session = open(inputs);
  EXPECT_FALSE(session->hasPrevious());
  session->page().clickedAnswer(0);
  session->page().revealClicked();  // an exam records and moves on at once
  EXPECT_EQ(session->currentIndex(), 1u);
  session->page().key(QuestionPage::Key::right);  // the right arrow reveals in an exam: skipped
  EXPECT_EQ(session->currentIndex(), 2u);
  session->page().clickedAnswer(0);
  session->page().key(QuestionPage::Key::right);  // nothing on the last page, in an exam too
  EXPECT_EQ(session->currentIndex(), 2u);
  session->page().key(QuestionPage::Key::confirm);
  EXPECT_EQ(session->currentIndex(), 1u) << "the only open page is the one just before";
  EXPECT_TRUE(results.empty());
  // The test does not care whether this option is right: the answered count covers right and wrong
  // answers alike, hence 3 at the end.
  session->page().clickedAnswer(1);
  session->page().revealClicked();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].finishedSession);
  EXPECT_EQ(session->answeredCount(), 3);
}

// One wrong answer settles both questions: the additional one is marked wrong without being shown.
// That leaves no open page, so a single reveal ends the exam with two counted as answered.
TEST_F(SessionRules, aWrongMainQuestionInAnExamTakesItsAdditionalQuestionWithIt) {
  auto main = question(10001);
  auto additional = question(*main->additionalQuestionID);
  QuestionSessionInputs inputs;
  inputs.mode = QuestionScreenMode::tavikExam;
  inputs.examModels = {examModel(3)};
  inputs.questions = tagged({main, additional}, inputs.examModels.front());
  auto session = open(inputs);
  // Confirms that the additional question sits at index 1, which the check of answers()[1] below
  // relies on.
  ASSERT_EQ(session->questions()[1].question, additional);
  session->page().clickedAnswer(wrongOption(session->page()));
  session->page().revealClicked();
  EXPECT_EQ(session->answers()[1].state, AnswerState::wrong);
  ASSERT_EQ(results.size(), 1u) << "the additional question is not offered";
  EXPECT_EQ(session->answeredCount(), 2);
}

// After a right answer the additional question is still open, so the count stands at 1 and the
// session moves on to it. Its own answer, right or wrong, brings the count to 2 and ends the exam.
TEST_F(SessionRules, aRightMainQuestionCountsOnceUntilItsAdditionalQuestionIsAnswered) {
  auto main = question(10001);
  auto additional = question(*main->additionalQuestionID);
  QuestionSessionInputs inputs;
  inputs.mode = QuestionScreenMode::tavikExam;
  inputs.examModels = {examModel(3)};
  inputs.questions = tagged({main, additional}, inputs.examModels.front());
  auto session = open(inputs);
  answerCorrectly(session->page());
  session->page().revealClicked();
  EXPECT_EQ(session->currentIndex(), 1u);
  EXPECT_EQ(session->answeredCount(), 1);
  session->page().clickedAnswer(0);
  session->page().revealClicked();
  EXPECT_EQ(session->answeredCount(), 2);
  EXPECT_EQ(results.size(), 1u);
}

// The first page is skipped and does not count. On the last page a single reveal shows the answer
// without leaving the page, and it must be counted already at that point.
TEST_F(SessionRules, theAnsweredCountIncludesTheLastPage) {
  QuestionSessionInputs inputs;
  inputs.questions = tagged(plainQuestions(2));
  auto session = open(inputs);
  session->page().revealClicked();
  answerCorrectly(session->page());
  session->page().revealClicked();
  EXPECT_EQ(session->answeredCount(), 1);
}

TEST_F(SessionRules, theExamClockRunsThirtyMinutesPerModelAndEndsTheSession) {
  struct Case {
    std::size_t models;
    bool voiceAssistant;
    // The end lies one second beyond the full allowance, so the first tick, one second in, still
    // shows the whole time. For two models that is 60:01 minus 0:01.
    const char* afterFirstTick;
  } cases[] = {{2, false, "60:00"}, {2, true, "120:00"}, {1, false, "30:00"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.afterFirstTick);
    provider.student->examWithVoiceAssistant = c.voiceAssistant;
    // The fixture's records carry over from the previous round and would spoil the counts of one
    // result and one expiry.
    results.clear();
    expired = 0;
    QuestionSessionInputs inputs;
    inputs.mode = QuestionScreenMode::tavikExam;
    for (std::size_t m = 0; m < c.models; ++m) inputs.examModels.push_back(examModel(std::int64_t(m + 1)));
    inputs.questions = tagged(plainQuestions(2), inputs.examModels.front());
    auto session = open(inputs);
    int ticks = 0;
    auto listening = session->clockTicks.addListener([&] { ++ticks; });
    session->start();
    // The address is kept to show that a tick updates the clock without replacing the current
    // page.
    const QuestionPage* page = &session->page();
    clock.advance(seconds(1));
    pump();
    EXPECT_EQ(session->remainingTime(), c.afterFirstTick);
    EXPECT_EQ(&session->page(), page) << "a tick leaves the page as it is";
    EXPECT_GE(ticks, 1);
    // Together with the first second this passes the end by one second: for two models the clock
    // stands at 60:02 and the end was at 60:01.
    clock.advance(minutes(30 * c.models * (c.voiceAssistant ? 2 : 1)) + seconds(1));
    pump();
    EXPECT_EQ(session->remainingTime(), "0:00");
    ASSERT_EQ(results.size(), 1u);
    // Running out of time opens the result as unfinished, unlike answering the last open question.
    EXPECT_FALSE(results[0].finishedSession);
    EXPECT_EQ(expired, 1);
    // The request that creates the session may still be running when the time is up, so it is
    // waited for before the session goes out of scope.
    ASSERT_TRUE(waitFor([&] { return !session->creatingSession(); }));
  }
  provider.student->examWithVoiceAssistant = false;
}

TEST_F(SessionRules, aRevealedAnswerReachesTheServerWithItsAnswerAndReviewTimes) {
  QuestionSessionInputs inputs;
  inputs.questions = tagged(plainQuestions(2));
  auto session = open(inputs);
  session->start();
  // start() returns before the server has answered. The session's id exists only after that
  // answer, and the sent record is compared with it below.
  ASSERT_TRUE(waitFor([&] { return session->learningSession() != nullptr; }));
  const std::string sessionId = session->learningSession()->id;
  auto sessionBodies = bodies("postV2StudentLearningSession");
  ASSERT_EQ(sessionBodies.size(), 1u);
  EXPECT_EQ(sessionBodies[0].at("type").as_string(), "learning");
  EXPECT_TRUE(sessionBodies[0].at("questions").as_array().empty()) << "a learning session sends no questions";

  // The answer time runs from when the page became current.
  session->page().revealClicked();  // page 0 skipped: nothing is sent
  clock.advance(seconds(5));
  answerCorrectly(session->page());
  // The first reveal only shows the outcome and holds the answer back as pending, so that the time
  // spent looking at it can still be added.
  session->page().revealClicked();
  EXPECT_TRUE(session->page().revealed());
  EXPECT_EQ(session->page().buttonColor(), QuestionPage::ButtonColor::green);
  EXPECT_TRUE(session->page().hasPendingAnswer());
  EXPECT_EQ(session->answers()[1].state, AnswerState::correct);
  // The review time runs from the reveal to the next press. With the five seconds before the
  // reveal, the record must carry 5.0 and 3.0 separately.
  clock.advance(seconds(3));
  const auto& shown = *session->questions()[1].question;
  // Order and selection are read before the last press, to be compared with what the server
  // received after the session has finished.
  const auto order = answersOrder(shown);
  const auto selection = session->page().selection();
  session->page().revealClicked();  // "Nächste Frage" on the last page sends and finishes
  ASSERT_EQ(results.size(), 1u);
  ASSERT_TRUE(waitFor([&] { return bodies("postV2StudentQuestionAnswers").size() == 1; }));
  const auto post = bodies("postV2StudentQuestionAnswers")[0];
  const auto& answer = post.at("answers").as_array().at(0).as_object();
  EXPECT_EQ(answer.at("question_id").as_int64(), shown.id);
  EXPECT_TRUE(answer.at("correct").as_bool());
  EXPECT_DOUBLE_EQ(answer.at("answer_time_seconds").to_number<double>(), 5.0);
  EXPECT_DOUBLE_EQ(answer.at("review_time_seconds").to_number<double>(), 3.0);
  EXPECT_EQ(answer.at("learning_session_id").as_string(), sessionId);
  // The test does not know the value in advance, so it checks only that a text is sent.
  EXPECT_TRUE(answer.at("client_id").is_string());
  std::vector<std::int64_t> sentOrder;
  for (const auto& v : answer.at("answers_order").as_array()) sentOrder.push_back(v.as_int64());
  EXPECT_EQ(sentOrder, order);
  std::vector<bool> sentSelection;
  for (const auto& v : answer.at("answers_selection").as_array()) sentSelection.push_back(v.as_bool());
  EXPECT_EQ(sentSelection, selection);
  // The answer counts in the learning state at once.
  EXPECT_TRUE(provider.questionCalculator.answeredQuestionIDs().count(shown.id));
  // Ending the session also tells the server, in a request of its own that may arrive after the
  // answers.
  ASSERT_TRUE(waitFor([&] { return requests("patchV2StudentLearningSessionFinish") == 1; }));
  waitFor([] { return false; }, 300);  // its answer arrives before the provider goes
}

TEST_F(SessionRules, anExamSessionSendsItsQuestionsAndSortedModelsAndItsAnswersWithoutReviewTime) {
  QuestionSessionInputs inputs;
  inputs.mode = QuestionScreenMode::tavikExam;
  inputs.learningSessionType = "simulated_exam";
  // Given out of order on purpose: the session must send 5, 12, while its questions keep 12, the
  // first model as given.
  inputs.examModels = {examModel(12), examModel(5)};
  inputs.questions = tagged(plainQuestions(2), inputs.examModels.front());
  auto session = open(inputs);
  session->start();
  ASSERT_TRUE(waitFor([&] { return session->learningSession() != nullptr; }));
  const auto body = bodies("postV2StudentLearningSession").at(0);
  EXPECT_EQ(body.at("exam_model_ids"), (boost::json::array{5, 12}));
  const auto& questions = body.at("questions").as_array();
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_EQ(questions[0].at("question_id").as_int64(), session->questions()[0].question->id);
  EXPECT_EQ(questions[0].at("exam_model_id").as_int64(), 12);
  // One entry per option, so the server learns in which order this student saw the answers.
  EXPECT_EQ(questions[0].at("answers_order").as_array().size(),
            session->questions()[0].question->questionContents.front()->answers.size());
  session->page().clickedAnswer(0);
  clock.advance(seconds(2));
  // One reveal is enough in an exam: the answer is sent at once, with no second press from which a
  // review time could be measured.
  session->page().revealClicked();
  ASSERT_TRUE(waitFor([&] { return bodies("postV2StudentQuestionAnswers").size() == 1; }));
  const auto post = bodies("postV2StudentQuestionAnswers")[0];
  const auto& answer = post.at("answers").as_array().at(0).as_object();
  EXPECT_EQ(answer.at("exam_model_id").as_int64(), 12);
  // A missing field and an explicit null both count as no review time; if_contains returns a null
  // pointer for a missing key.
  const auto* review = answer.if_contains("review_time_seconds");
  EXPECT_TRUE(!review || review->is_null());
}

TEST_F(SessionRules, readAloudFetchesTheAddressesOnceAndPlaysEachText) {
  QuestionSessionInputs inputs;
  inputs.questions = tagged(plainQuestions(1));
  auto session = open(inputs);
  auto& page = session->page();
  const auto texts = page.readAloudTexts();
  // The test plays texts[2], the second option, so the question and at least two options must be
  // there.
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts[0], page.content()->question);
  run(page.playTts(texts[0]));
  ASSERT_EQ(audio.played.size(), 1u);
  EXPECT_EQ(page.playingText(), texts[0]);
  ASSERT_NE(audio.last, nullptr);
  // The test takes the player's part and reports the clip's length itself. At the normal speed the
  // 6000 milliseconds are kept as they are.
  audio.last->onStarted(6000);
  EXPECT_EQ(page.playingDurationMs(), std::optional<std::int64_t>(6000));
  // Another option while the question plays: its clip, at the speed set now, without a request.
  speed = 1.5;
  run(page.playTts(texts[2]));
  EXPECT_EQ(page.playingText(), texts[2]);
  EXPECT_EQ(audio.played.size(), 2u);
  EXPECT_EQ(audio.rates.back(), 1.5);
  // The same clip length at speed 1.5 lasts 6000 / 1.5 = 4000 milliseconds, so the page keeps the
  // time the clip really takes, not its length.
  audio.last->onStarted(6000);
  EXPECT_EQ(page.playingDurationMs(), std::optional<std::int64_t>(4000));
  EXPECT_EQ(requests("postTextToSpeech"), 1) << "later presses reuse the addresses";
  const auto request = bodies("postTextToSpeech");
  ASSERT_EQ(request.size(), 1u);
  boost::json::array sent;
  for (const auto& text : texts) sent.push_back(boost::json::string(text));
  EXPECT_EQ(request[0].at("values"), sent) << "the question and every option, in the order shown";
  // The end of the clip clears the playing text, so no text is marked as playing any more.
  audio.last->onCompleted();
  EXPECT_TRUE(page.playingText().empty());
  for (const auto& address : audio.played) EXPECT_TRUE(isPlayableAddress(address)) << address;
}

// The second press asks for a different text, yet it causes neither another request nor another
// report: the addresses are fetched for all texts together, so one failure covers them all.
TEST_F(SessionRules, aFailedReadAloudRequestIsReportedOnceAndNotRepeated) {
  server.setFault({{"route", "postTextToSpeech"}, {"status", 500}, {"body", {{"error", "down"}}}});
  QuestionSessionInputs inputs;
  inputs.questions = tagged(plainQuestions(1));
  auto session = open(inputs);
  auto& page = session->page();
  run(page.playTts(page.readAloudTexts()[0]));
  run(page.playTts(page.readAloudTexts()[1]));
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(requests("postTextToSpeech"), 1);
  EXPECT_TRUE(audio.played.empty());
}

TEST(ReadAloudAddresses, onlyWebAddressesReachThePlayer) {
  struct Case {
    const char* address;
    bool playable;
  } cases[] = {{"https://cdn.example/tts/1.mp3", true},
               {"http://127.0.0.1:8700/files/tts-1.wav", true},
               {"file:///etc/passwd", false},
               {"lavfi://sine", false},
               {"HTTPS://x/a.mp3", false},
               {"https://x/a.mp3 --script=evil", false},
               {"", false}};
  for (const auto& c : cases) EXPECT_EQ(isPlayableAddress(c.address), c.playable) << c.address;
}

TEST(ExamClockText, wholeMinutesThenTwoDigitSecondsAndNeverNegative) {
  using async::MonotonicTime;
  // Zero is as good as any other start, since both functions work from the distance to it.
  const MonotonicTime now{0};
  EXPECT_EQ(remainingTimeText(now + minutes(60), now), "60:00");
  // Minutes carry no leading zero and seconds have two digits: 65 seconds is one minute and 5,
  // written "1:05". There is no hour part, so a full hour reads "60:00".
  EXPECT_EQ(remainingTimeText(now + seconds(65), now), "1:05");
  EXPECT_EQ(remainingTimeText(now + seconds(9), now), "0:09");
  EXPECT_EQ(remainingTimeText(now - seconds(3), now), "0:00");
  // Two models at 30 minutes make 60, doubled to 120 when the last argument is true. The added
  // second is not doubled.
  EXPECT_EQ(examEndTime(now, 2, false), now + minutes(60) + seconds(1));
  EXPECT_EQ(examEndTime(now, 2, true), now + minutes(120) + seconds(1));
}

}  // namespace
}  // namespace question_test
