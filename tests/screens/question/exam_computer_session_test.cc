// An exam on a linked exam computer, without a window, against the platform server: the session
// goes through the exam computer's own routes with its token, and a cancelled exam is dropped
// on the server instead of being finished.
#include <gtest/gtest.h>

#include "frame/locked_modes.h"
#include "session_fixture.h"

namespace question_test {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;

// Sessions opened here run in the exam computer's mode with its token. The callbacks only record
// what the controller reports, so a test can tell a result, an expiry, a failure and a return home
// apart.
class ExamComputerSession : public Session {
 protected:
  ExamComputerSession() { lockedMode = frame::FixedLockedMode(true, server_test::kExamComputerToken); }

  // Throws for an unknown id, so a change in the server's seeded catalogs ends the test with a
  // clear message instead of a null model.
  ExamModelPtr model(std::int64_t id) const {
    for (const auto& catalog : provider.questionCatalogs)
      for (const auto& m : catalog->examModels)
        if (m->id == id) return m;
    throw std::runtime_error("no exam model " + std::to_string(id));
  }
  QuestionSessionInputs exam(std::size_t questions = 2) const {
    QuestionSessionInputs inputs;
    inputs.mode = QuestionScreenMode::officialExam;
    inputs.learningSessionType = "simulated_exam";
    // The order is 102 before 101 on purpose: the questions are tagged with the front model, 102,
    // while the create request is expected to list the ids as 101, 102.
    inputs.examModels = {model(102), model(101)};
    inputs.questions = tagged(plainQuestions(questions), inputs.examModels.front());
    return inputs;
  }
  // Only builds and wires the session; the test calls start() itself, after setting any fault it
  // needs. The callbacks capture the fixture, which outlives the session because the test body
  // owns it.
  std::unique_ptr<QuestionSessionController> open(QuestionSessionInputs inputs) {
    auto session = std::make_unique<QuestionSessionController>(std::move(inputs), dependencies());
    session->onShowResult = [this](SessionResult result) { results.push_back(std::move(result)); };
    session->onTimeExpired = [this] { ++expired; };
    session->onFailure = [this](std::exception_ptr) { ++failures; };
    session->onReturnToFirstRoute = [this] { ++returnedHome; };
    return session;
  }
  // Clicks every correct answer and leaves the wrong ones alone. Nothing is submitted until the
  // test calls revealClicked().
  static void answerCorrectly(QuestionPage& page) {
    const auto& answers = page.content()->answers;
    for (std::size_t i = 0; i < answers.size(); ++i)
      if (answers.ptr(i)->correct) page.clickedAnswer(i);
  }
  // The exam-computer routes refuse a write without the computer's token (401).
  void expectNoRefusedWrite() const {
    // Looks at every write the server has recorded so far, so it belongs at the end of a test and
    // does not suit one that sets an error status.
    for (const auto& entry : server.writes())
      EXPECT_LT(entry.at("status").to_number<std::int64_t>(), 300) << entry.at("route").as_string();
  }

  std::vector<SessionResult> results;
  int expired = 0, failures = 0, returnedHome = 0;
};

TEST_F(ExamComputerSession, aRepeatedExamIsCreatedStartedAnsweredAndFinishedThroughTheComputersRoutes) {
  // Set before open(), since the pass mark is expected both from the controller and in the start
  // request.
  provider.examComputer->passedPercentage = 70;
  auto finished = std::make_shared<models::V2LearningSession>();
  finished->id = "ls-finished-7";
  auto inputs = exam();
  inputs.retryLearningSession = finished;
  auto session = open(inputs);
  EXPECT_EQ(session->passMark(), 70);
  session->start();
  // The session appears only once it is both created and started, so both request bodies can be
  // read after this wait.
  ASSERT_TRUE(waitFor([&] { return session->learningSession() != nullptr; })) << failures;

  const auto created = bodies("postV2ExamComputerLearningSession");
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].at("exam_model_ids"), (boost::json::array{101, 102}));
  EXPECT_EQ(created[0].at("language_id"), "de");
  EXPECT_EQ(created[0].at("retry_learning_session_id"), "ls-finished-7");
  const auto started = bodies("patchV2ExamComputerStart");
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].at("passed_percentage").as_int64(), 70);
  EXPECT_TRUE(started[0].at("start").is_string());
  // The language goes with the create request; the start request carries null for it.
  EXPECT_TRUE(started[0].at("language_id").is_null());
  const auto& questions = started[0].at("questions").as_array();
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_EQ(questions[0].at("question_id").as_int64(), session->questions()[0].question->id);
  EXPECT_EQ(questions[0].at("exam_model_id").as_int64(), 102);
  const std::string id = session->learningSession()->id;
  EXPECT_TRUE(provider.startedExamSessionIDs.count(id));

  // In this exam revealClicked() moves on, so page() is asked for again for the second question.
  // After that one the result is there at once, while the answers and the finish are still on
  // their way.
  answerCorrectly(session->page());
  session->page().revealClicked();
  answerCorrectly(session->page());
  session->page().revealClicked();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].finishedSession);
  ASSERT_TRUE(waitFor([&] {
    return bodies("postV2ExamComputerQuestionAnswer").size() == 2 && bodies("patchV2ExamComputerFinish").size() == 1;
  }));
  for (const auto& post : bodies("postV2ExamComputerQuestionAnswer")) {
    const auto& answer = post.at("answers").as_array().at(0).as_object();
    // Passes when the field is absent as well as when it is null.
    EXPECT_FALSE(answer.contains("client_id") && !answer.at("client_id").is_null()) << "no client id on this path";
    EXPECT_EQ(std::string(answer.at("learning_session_id").as_string()), id);
    EXPECT_TRUE(answer.at("correct").as_bool());
  }
  EXPECT_TRUE(bodies("patchV2ExamComputerFinish")[0].at("end").is_string());
  // Nothing went the student's way.
  EXPECT_EQ(requests("postV2StudentLearningSession"), 0);
  EXPECT_EQ(requests("postV2StudentQuestionAnswers"), 0);
  EXPECT_EQ(requests("patchV2StudentLearningSessionFinish"), 0);
  expectNoRefusedWrite();
}

TEST_F(ExamComputerSession, aSessionTheServerHoldsOpenIsOnlyStartedAgain) {
  auto held = std::make_shared<models::V2LearningSession>();
  held->id = "ls-exam-open-1";
  auto inputs = exam();
  inputs.openLearningSession = held;
  auto session = open(inputs);
  session->start();
  ASSERT_TRUE(waitFor([&] { return session->learningSession() != nullptr; }));
  // Compares pointers: the controller keeps the very object it was given.
  EXPECT_EQ(session->learningSession(), held);
  EXPECT_EQ(requests("postV2ExamComputerLearningSession"), 0);
  ASSERT_EQ(bodies("patchV2ExamComputerStart").size(), 1u);
  bool startedThatOne = false;
  // Exactly one start was asserted above, so the flag speaks for that single request, whose path
  // must name the held session.
  for (const auto& entry : server.writes())
    if (entry.at("route") == "patchV2ExamComputerStart")
      startedThatOne = std::string(entry.at("path").as_string()).find("start/ls-exam-open-1") != std::string::npos;
  EXPECT_TRUE(startedThatOne);
}

TEST_F(ExamComputerSession, aFailedStartLeavesTheExamUsableAndNothingFinished) {
  server.setFault({{"route", "patchV2ExamComputerStart"}, {"status", 500}, {"body", {{"error", "down"}}}});
  auto session = open(exam());
  session->start();
  // Waiting for the reported failure as well keeps the test from going on before the start has
  // been refused.
  ASSERT_TRUE(waitFor([&] { return !session->creatingSession() && failures == 1; }));
  EXPECT_EQ(session->learningSession(), nullptr) << "created on the server, but not started";
  EXPECT_EQ(requests("postV2ExamComputerLearningSession"), 1);
  // Only the start was to fail; the answers that follow should reach the server.
  server.clearFaults();
  answerCorrectly(session->page());
  session->page().revealClicked();
  answerCorrectly(session->page());
  session->page().revealClicked();
  ASSERT_EQ(results.size(), 1u);
  ASSERT_TRUE(waitFor([&] { return bodies("postV2ExamComputerQuestionAnswer").size() == 2; }));
  const auto posted = bodies("postV2ExamComputerQuestionAnswer");
  const auto& answer = posted[0].at("answers").as_array().at(0).as_object();
  const auto* sessionId = answer.if_contains("learning_session_id");
  // With no started session the answer is still sent, but names none.
  EXPECT_TRUE(!sessionId || sessionId->is_null());
  // The condition never holds, so waitFor runs to its limit of 300. That gives an unwanted finish
  // request time to arrive before the count of zero is checked.
  waitFor([] { return false; }, 300);
  EXPECT_EQ(requests("patchV2ExamComputerFinish"), 0);
}

// Leaving by "Prüfung abbrechen" and running out of time end the same way on an exam computer.
TEST_F(ExamComputerSession, aCancelledOrExpiredExamIsDroppedOnTheServerAndNeverFinished) {
  for (const bool timeRunsOut : {false, true}) {
    SCOPED_TRACE(timeRunsOut ? "time ran out" : "cancelled");
    results.clear();
    expired = returnedHome = failures = 0;
    // The server keeps its counts over both rounds, so each round compares with the number before
    // it.
    const auto deletesBefore = requests("deleteV2ExamComputerCurrentLearningSession");
    const auto fetchesBefore = requests("getV2ExamComputerOpenLearningSessions");
    // The answer to the fetch is held back, so that the cancelling state can be seen.
    server.setFault({{"route", "getV2ExamComputerOpenLearningSessions"}, {"delayMs", 400}});
    auto session = open(exam(3));
    session->start();
    ASSERT_TRUE(waitFor([&] { return session->learningSession() != nullptr; }));
    answerCorrectly(session->page());
    session->page().revealClicked();
    // Moving the test clock 60 minutes and 2 seconds on lets the exam expire without real waiting.
    if (timeRunsOut) clock.advance(minutes(60) + seconds(2));
    else session->backToHomePressed();
    pump();
    EXPECT_TRUE(session->cancelling());
    // Nothing moves on meanwhile, and a second leave starts nothing more.
    const auto page = session->currentIndex();
    // Three ways to move on are tried while the fetch is held back: the next question, a second
    // leave and the result. The counts below show still one fetch and one delete, and no result.
    session->next(page);
    session->backToHomePressed();
    session->navigateToExamResult(true);
    EXPECT_EQ(session->currentIndex(), page);
    ASSERT_TRUE(waitFor([&] { return returnedHome == 1; }));
    server.clearFaults();
    EXPECT_FALSE(session->cancelling());
    EXPECT_TRUE(session->left());
    EXPECT_TRUE(results.empty()) << "no result screen";
    // An expiry is reported through its own callback, yet it ends in the same return home as a
    // cancel.
    EXPECT_EQ(expired, timeRunsOut ? 1 : 0);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(requests("deleteV2ExamComputerCurrentLearningSession"), deletesBefore + 1);
    EXPECT_EQ(requests("getV2ExamComputerOpenLearningSessions"), fetchesBefore + 1);
    // The answer given before the cancel still went out; the session was not finished.
    ASSERT_TRUE(waitFor([&] { return !bodies("postV2ExamComputerQuestionAnswer").empty(); }));
    waitFor([] { return false; }, 300);
    EXPECT_EQ(requests("patchV2ExamComputerFinish"), 0);
    // Destroying the session and pumping once more shows that no late callback reports a second
    // return home.
    session.reset();
    pump();
    EXPECT_EQ(returnedHome, 1);
  }
  expectNoRefusedWrite();
}

TEST_F(ExamComputerSession, aCancelWhoseRequestFailsIsReportedAndStillReturnsHome) {
  server.setFault({{"route", "deleteV2ExamComputerCurrentLearningSession"}, {"status", 503}, {"body", {{"error", "busy"}}}});
  auto session = open(exam());
  session->start();
  ASSERT_TRUE(waitFor([&] { return session->learningSession() != nullptr; }));
  session->backToHomePressed();
  ASSERT_TRUE(waitFor([&] { return returnedHome == 1; }));
  // The failed delete is reported once and does not hold the student on the exam.
  EXPECT_EQ(failures, 1);
  EXPECT_TRUE(results.empty());
  server.clearFaults();
  waitFor([] { return false; }, 300);
  EXPECT_EQ(requests("patchV2ExamComputerFinish"), 0);
}

// The computer's answers go straight to the server: a refused one reaches the failure reporter,
// not the screen's failure road, and is not sent again.
TEST_F(ExamComputerSession, aRefusedAnswerGoesToTheFailureReporterAndIsDropped) {
  server.setFault({{"route", "postV2ExamComputerQuestionAnswer"}, {"status", 500}, {"body", {{"error", "down"}}}});
  auto session = open(exam());
  session->start();
  ASSERT_TRUE(waitFor([&] { return session->learningSession() != nullptr; }));
  answerCorrectly(session->page());
  session->page().revealClicked();
  // The refusal lands in the list of unattended failures, so the exam's own failure count stays at
  // zero.
  ASSERT_TRUE(waitFor([&] { return unattended.size() == 1; }));
  EXPECT_EQ(failures, 0);
  // Leaves time for a repeat to show up; the counts after it must still be one request and one
  // report.
  waitFor([] { return false; }, 300);
  EXPECT_EQ(requests("postV2ExamComputerQuestionAnswer"), 1);
  EXPECT_EQ(unattended.size(), 1u);
}

}  // namespace
}  // namespace question_test
