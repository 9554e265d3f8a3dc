/*
 * Drives the calculator that turns a catalogue and a student's answers into percentages per
 * question and topic. Tests usually set a driving school with its algorithm, load a catalogue,
 * append answers to the progress and run a full update, since appended answers show in the
 * percentages after such an update; a post instead takes effect at once. The full update is a task
 * that yields to the GLib main loop, so several tests start it by hand, change the calculator in
 * between and then turn the loop until the task is done. Others reach through internals to check
 * single rules and caches.
 */
#include "utils/learning_algorithm/question_calculator.h"

#include <glib.h>
#include <gtest/gtest.h>

#include "learning_fixtures.h"

namespace {

using fixtures::internals;

using fixtures::answer;
using fixtures::question;
using fixtures::utcDay;
using learning_algorithm::QuestionCalculator;

// Dates in the tests are offsets from this day number. The fixture's clock stands at hour 15 of
// it, so answers given at hour 9 or 14 of the same day lie in the past and count.
constexpr std::int64_t kToday = 20000;

// Runs the task to its end before returning, for tests that don't care about the turns in between.
void runFullUpdate(QuestionCalculator& calculator) { async::runUntilDone(calculator.updateQuestionAnswers()); }

// Builds one entry of an answer post. Without a session id the answer belongs to no learning
// session, which matters for linked pairs, whose answers are judged per session.
std::shared_ptr<models::V2QuestionAnswerPost> postItem(std::int64_t questionID, bool correct, records::Instant date,
                                                       std::optional<std::string> sessionClientID = std::nullopt) {
  auto item = std::make_shared<models::V2QuestionAnswerPost>();
  item->questionID = questionID;
  item->correct = correct;
  item->date = date;
  item->answerTimeSeconds = 4;
  item->learningSessionClientID = std::move(sessionClientID);
  return item;
}

class QuestionCalculatorTest : public ::testing::Test {
 protected:
  // Declared before the calculator, so the fixed time is in place when the calculator is
  // constructed and outlives it.
  fixtures::FixedClock clock{utcDay(kToday, 15)};
  QuestionCalculator calculator;
};

// Question 1 sits in topic 100 of the first model and topic 200 of the second. The last topic
// wins, so topic 100 is left with question 2 alone.
TEST_F(QuestionCalculatorTest, catalogueKeepsEachQuestionOnceWithItsLastTopic) {
  auto shared = question(1);
  auto content = std::make_shared<models::V2QuestionContent>();
  content->languageID = "de";
  content->answers.push_back(std::make_shared<models::V2QuestionContentAnswer>());
  content->answers.push_back(std::make_shared<models::V2QuestionContentAnswer>());
  shared->questionContents.push_back(content);
  auto english = std::make_shared<models::V2QuestionContent>();
  english->languageID = "en";
  shared->questionContents.push_back(english);
  auto modelA = fixtures::examModel(10, {fixtures::topic(100, {shared, question(2, 99)})});
  modelA->officialLanguageIDs = {"de"};
  auto modelB = fixtures::examModel(20, {fixtures::topic(200, {shared})});
  modelB->officialLanguageIDs = {"de"};
  records::List<models::V2QuestionCatalog> catalogs = {fixtures::catalog({modelA}), fixtures::catalog({modelB})};

  const auto all = calculator.updateCatalog(catalogs);

  // The returned list has an entry for each place a question is found, 1 and 2 from the first
  // model and 1 again from the second, hence three; the calculator's own list holds two.
  EXPECT_EQ(all.size(), 3u);
  ASSERT_EQ(calculator.catalogQuestions().size(), 2u);
  EXPECT_EQ(calculator.catalogQuestions()[0]->id, 1);
  EXPECT_EQ(shared->topicID, 200);
  EXPECT_EQ(content->answers[1]->originalIndex, 1);
  // German is the official language of both models, so the German content counts as original and
  // the English one as generated.
  EXPECT_FALSE(content->generated);
  EXPECT_TRUE(english->generated);
  // An additional id that no catalogue question has is known but links nothing.
  EXPECT_TRUE(calculator.additionalQuestionIDs().count(99));
  EXPECT_TRUE(calculator.linkedQuestionIDs().empty());
  ASSERT_EQ(calculator.topicQuestions().at(200).size(), 1u);
  EXPECT_TRUE(calculator.topicQuestions().at(100).size() == 1 && calculator.topicQuestions().at(100)[0]->id == 2);
}

// The custom topic names questions 2 and 3, but model A holds only 2 and model B only 3, so topic
// 900 appears in both views with a different single question. In model A, topic 100 keeps question
// 1.
TEST_F(QuestionCalculatorTest, customTopicTakesQuestionsOnlyFromModelsThatHoldThem) {
  auto q1 = question(1);
  auto q2 = question(2);
  q2->image = std::make_shared<models::V2Image>();
  auto modelA = fixtures::examModel(10, {fixtures::topic(100, {q1, q2})});
  auto modelB = fixtures::examModel(20, {fixtures::topic(200, {question(3)})});
  auto catalog = fixtures::catalog({modelA, modelB});
  auto custom = std::make_shared<models::V2CustomTopic>();
  custom->id = 900;
  custom->questionIDs = {2, 3};
  catalog->customTopics.push_back(custom);
  calculator.updateCatalog({catalog});

  const auto* viewA = calculator.examModelTopicView(modelA.get());
  ASSERT_TRUE(viewA);
  ASSERT_EQ(viewA->size(), 2u);
  EXPECT_EQ((*viewA)[0]->questions.size(), 1u);
  EXPECT_EQ((*viewA)[1]->id, 900);
  // The custom topic sets no image of its own in this test; its preview is the image of question
  // 2, which it contains.
  EXPECT_EQ((*viewA)[1]->previewImage, q2->image);
  ASSERT_EQ((*viewA)[1]->questions.size(), 1u);
  EXPECT_EQ((*viewA)[1]->questions[0]->id, 2);
  // Model B's only topic lost its question to the custom topic.
  const auto* viewB = calculator.examModelTopicView(modelB.get());
  ASSERT_TRUE(viewB);
  // Topic 200 is left without questions and drops out of the view, so the custom topic takes index
  // 0 here and index 1 in model A.
  ASSERT_EQ(viewB->size(), 1u);
  EXPECT_EQ((*viewB)[0]->id, 900);
  EXPECT_EQ((*viewB)[0]->questions[0]->id, 3);
  // The original topic records keep their questions.
  EXPECT_EQ(modelA->examModelParts[0]->topics[0]->questions.size(), 2u);
}

// The cap works in one direction, as the smaller of the two values: with 40 for the main question,
// 70 for the additional one falls to 40, while 70 and 40 stay as they are. The main question is
// not lowered to match its partner.
TEST_F(QuestionCalculatorTest, additionalQuestionNeverShowsMoreThanItsMain) {
  calculator.updateCatalog(
      {fixtures::catalog({fixtures::examModel(10, {fixtures::topic(100, {question(1, 2), question(2)})})})});
  std::unordered_map<std::int64_t, double> lower = {{1, 40}, {2, 70}};
  internals(calculator).applyCapToMainQuestion(lower);
  EXPECT_EQ(lower[2], 40);
  std::unordered_map<std::int64_t, double> higher = {{1, 70}, {2, 40}};
  internals(calculator).applyCapToMainQuestion(higher);
  EXPECT_EQ(higher[1], 70);
  EXPECT_EQ(higher[2], 40);
}

TEST_F(QuestionCalculatorTest, linkedPairCarriesOnePercentageThroughUpdatesAndPosts) {
  calculator.setDrivingSchool(fixtures::school(fixtures::algorithm({100, 100, 100}, 5, 1, 1, 0, 2, true)));
  calculator.updateCatalog(
      {fixtures::catalog({fixtures::examModel(10, {fixtures::topic(100, {question(1, 2), question(2)})})})});
  // The map runs from the additional question to its main question, so the key is 2 and the value
  // 1.
  ASSERT_EQ(calculator.linkedQuestionIDs().at(2), 1);
  auto& answers = calculator.questionProgress()->questionAnswers;
  // Both halves answered correctly in session s1 make one rise, from 0 to 50 on this three-entry
  // list. Were the lone answer of s2 counted too, the pair would stand at 100.
  answers.push_back(answer(utcDay(kToday - 3), true, 1, 5, "s1"));
  answers.push_back(answer(utcDay(kToday - 3, 13), true, 2, 5, "s1"));
  // The main question alone in a session counts for nothing.
  answers.push_back(answer(utcDay(kToday - 2), true, 1, 5, "s2"));
  runFullUpdate(calculator);
  EXPECT_DOUBLE_EQ(calculator.questionPercentages().at(1), 50);
  EXPECT_DOUBLE_EQ(calculator.questionPercentages().at(2), 50);

  models::V2QuestionAnswersPost post;
  // One wrong answer to the additional question is enough to bring the whole pair down from 50 to
  // 0, without an answer to the main question in that session.
  post.answers.push_back(postItem(2, false, utcDay(kToday, 14), "s3"));
  calculator.updateQuestionAnswersPost(post);
  EXPECT_DOUBLE_EQ(calculator.questionPercentages().at(1), 0);
  EXPECT_DOUBLE_EQ(calculator.questionPercentages().at(2), 0);
  // The start of the day keeps the state before today's answers.
  EXPECT_DOUBLE_EQ(calculator.questionPercentagesStartOfDay().at(2), 50);
  // The client's session id from the post ends up as the session id of the stored answer, so later
  // sessions can be grouped whichever way the answer came in.
  EXPECT_EQ(*calculator.questionProgress()->questionAnswers.back()->learningSessionID, "s3");
}

TEST_F(QuestionCalculatorTest, futureAnswerWaitsForItsDateAndAFullUpdate) {
  calculator.setDrivingSchool(fixtures::school(fixtures::algorithm({100, 100, 100}, 5, 1, 1, 0)));
  calculator.updateCatalog({fixtures::catalog({fixtures::examModel(10, {fixtures::topic(100, {question(1)})})})});
  // The clock stands on kToday, so this answer is dated a day ahead. It neither lifts the
  // percentage nor puts the question among the answered ones.
  calculator.questionProgress()->questionAnswers.push_back(answer(utcDay(kToday + 1), true, 1));
  runFullUpdate(calculator);
  EXPECT_EQ(calculator.questionPercentages().at(1), 0);
  EXPECT_FALSE(calculator.answeredQuestionIDs().count(1));
  // Answered, though not yet counted: it is not listed as unanswered.
  EXPECT_TRUE(calculator.getExamModelUnansweredQuestions(*calculator.allExamModels()[0]).empty());
  // Moving the clock alone changes no stored percentage; the full update that follows reads the
  // new time, finds the answer in the past and counts one rise.
  clock.set(utcDay(kToday + 1, 15));
  runFullUpdate(calculator);
  EXPECT_EQ(calculator.questionPercentages().at(1), 50);
}

TEST_F(QuestionCalculatorTest, progressResetsStartTheAnswerWindow) {
  auto algo = fixtures::algorithm({100, 100, 100}, 5, 1, 1, 0);
  calculator.setDrivingSchool(fixtures::school(algo));
  calculator.updateCatalog({fixtures::catalog({fixtures::examModel(10, {fixtures::topic(100, {question(1)})}),
                                               fixtures::examModel(20, {fixtures::topic(200, {question(2)})})})});
  const records::Instant now = utcDay(kToday, 15);
  // With no reset that applies, the window for this algorithm opens 310 days before now.
  const records::Instant base{now.micros - 310 * fixtures::kMicrosPerDay, false};
  // Resets pile up in the progress, and startingDate reads them from there directly, so no update
  // is needed between the steps. An expectation sees all resets added above it.
  auto reset = [&](records::Instant date, std::vector<std::int64_t> ids) {
    auto r = std::make_shared<models::V2ProgressReset>();
    r->date = date;
    r->examModelIDs = std::move(ids);
    calculator.questionProgress()->progressResets.push_back(r);
  };
  EXPECT_EQ(internals(calculator).startingDate(1, now, *algo).micros, base.micros);
  reset(utcDay(kToday + 1), {});    // in the future: ignored
  reset(utcDay(kToday - 5), {20});  // another exam model: ignored for question 1
  EXPECT_EQ(internals(calculator).startingDate(1, now, *algo).micros, base.micros);
  EXPECT_EQ(internals(calculator).startingDate(2, now, *algo).micros, utcDay(kToday - 5).micros);
  reset(utcDay(kToday - 7), {});  // every question
  // The reset five days ago is later but names model 20 alone, so question 1 starts at the general
  // reset seven days ago.
  EXPECT_EQ(internals(calculator).startingDate(1, now, *algo).micros, utcDay(kToday - 7).micros);
}

TEST_F(QuestionCalculatorTest, limitForNowFollowsCapAndLock) {
  calculator.updateCatalog(
      {fixtures::catalog({fixtures::examModel(10, {fixtures::topic(100, {question(1), question(2), question(3)})})})});
  // Without an algorithm every question below 100 has reached its limit.
  EXPECT_TRUE(calculator.reachedLimitForQuestionInPeriod(1));

  // With two entries in the list a single right answer reaches 100, while three entries need two.
  calculator.setDrivingSchool(fixtures::school(fixtures::algorithm({100, 100}, 1, 1, 1, 3)));
  auto& answers = calculator.questionProgress()->questionAnswers;
  answers.push_back(answer(utcDay(kToday, 9), true, 1));   // at the top: 100
  answers.push_back(answer(utcDay(kToday, 9), false, 2));  // locked for three days
  runFullUpdate(calculator);
  // A question already at 100 does not count as limited, and neither does question 3, which has no
  // answers; question 2 does because its lock still holds.
  EXPECT_FALSE(calculator.reachedLimitForQuestionInPeriod(1));
  EXPECT_TRUE(calculator.reachedLimitForQuestionInPeriod(2));
  EXPECT_FALSE(calculator.reachedLimitForQuestionInPeriod(3));

  // The same answers are judged again under another algorithm. Question 1 now stands at 50 instead
  // of 100, and with its one rise for today used up, a further right answer would change nothing.
  calculator.setDrivingSchool(fixtures::school(fixtures::algorithm({100, 100, 100}, 1, 1, 1, 0)));
  runFullUpdate(calculator);
  // Question 1 rose today; the cap of one rise a day swallows another.
  EXPECT_TRUE(calculator.reachedLimitForQuestionInPeriod(1));
}

TEST_F(QuestionCalculatorTest, eachUpdateClearsTheCachesThatDependOnIt) {
  calculator.setDrivingSchool(fixtures::school(fixtures::algorithm({1, 2}, 1, 1, 1, 0)));
  // Internals hands out references to the caches, so they can be filled with made-up values and an
  // update's effect seen as a value that is gone. It has to run before each update, because the
  // one before has cleared some of them.
  auto fill = [&] {
    internals(calculator).firstAttemptRateCache() = 0.5;
    internals(calculator).skillFactorCache() = 1.1;
    internals(calculator).timeRankCache() = 0.4;
    internals(calculator).planCache() = learning_planner::LearningPlan::empty(records::now());
    internals(calculator).planCacheKey() = "key";
    internals(calculator).answeredDaysCache() = std::unordered_set<std::int64_t>{1};
  };
  struct Kept {
    bool firstAttempt, skill, timeRank, plan, answeredDays;
  };
  auto kept = [&] {
    return Kept{internals(calculator).firstAttemptRateCache().has_value(),
                internals(calculator).skillFactorCache().has_value(), internals(calculator).timeRankCache().has_value(),
                internals(calculator).planCache().has_value() && internals(calculator).planCacheKey().has_value(),
                internals(calculator).answeredDaysCache().has_value()};
  };
  fill();
  calculator.updateCatalog({});
  Kept k = kept();
  // Joined with "or", so a single surviving cache fails the check: a new catalogue invalidates all
  // five.
  EXPECT_FALSE(k.firstAttempt || k.skill || k.timeRank || k.plan || k.answeredDays);
  fill();
  runFullUpdate(calculator);
  k = kept();
  EXPECT_TRUE(k.firstAttempt);
  EXPECT_FALSE(k.skill || k.timeRank || k.plan || k.answeredDays);
  fill();
  // The post is empty, yet it still clears the skill factor, the time rank and the answered days.
  // Unlike a full update it leaves the plan in place.
  calculator.updateQuestionAnswersPost(models::V2QuestionAnswersPost{});
  k = kept();
  EXPECT_TRUE(k.firstAttempt && k.plan);
  EXPECT_FALSE(k.skill || k.timeRank || k.answeredDays);
}

// With 1200 questions and a pause after 500, the post for question 1100 arrives before the update
// has worked through that question, and its result has to include both answers.
TEST_F(QuestionCalculatorTest, answerPostedWhileTheFullUpdateYieldsIsKept) {
  calculator.setDrivingSchool(fixtures::school(fixtures::algorithm({100, 100, 100}, 5, 1, 1, 0)));
  std::vector<std::shared_ptr<models::V2Question>> questions;
  for (std::int64_t id = 1; id <= 1200; ++id) questions.push_back(question(id));
  calculator.updateCatalog({fixtures::catalog({fixtures::examModel(10, {fixtures::topic(100, questions)})})});
  runFullUpdate(calculator);  // an earlier state, which the late answer must not be folded into
  // Added after the first update, so the stored state still has all questions at 0. Folding the
  // post into that state would give 50 for question 1100 instead of 100.
  for (std::int64_t id = 1; id <= 1200; ++id)
    calculator.questionProgress()->questionAnswers.push_back(answer(utcDay(kToday - 1), true, id));

  auto update = calculator.updateQuestionAnswers();
  update.start();
  ASSERT_FALSE(update.done()) << "the update yields after 500 questions";
  models::V2QuestionAnswersPost post;
  post.answers.push_back(postItem(1100, true, utcDay(kToday, 14)));
  calculator.updateQuestionAnswersPost(post);
  while (!update.done()) g_main_context_iteration(nullptr, TRUE);
  update.result();

  EXPECT_DOUBLE_EQ(calculator.questionPercentages().at(1100), 100);
  EXPECT_EQ(calculator.answersByQuestion().at(1100).size(), 2u);
  EXPECT_DOUBLE_EQ(calculator.questionPercentages().at(1000), 50);
  // Yesterday's answer gives 50 and today's post lifts it to 100; the start-of-day map keeps the
  // 50 although the post came in the middle of the update.
  EXPECT_DOUBLE_EQ(calculator.questionPercentagesStartOfDay().at(1100), 50);
  // The topic value is the mean of its questions: 1199 at 50 and one at 100 give about 50.04.
  // Leaving the late answer out would give exactly 50.
  EXPECT_DOUBLE_EQ(calculator.topicPercentages().at(100), (1199 * 50.0 + 100) / 1200);
  EXPECT_TRUE(calculator.examModelUnansweredQuestions().empty());
}

// A sign-out replaces the progress while a long update yields: the previous student's
// percentages must not arrive afterwards.
TEST_F(QuestionCalculatorTest, updateOfAReplacedProgressInstallsNothing) {
  calculator.setDrivingSchool(fixtures::school(fixtures::algorithm({100, 100, 100}, 5, 1, 1, 0)));
  std::vector<std::shared_ptr<models::V2Question>> questions;
  for (std::int64_t id = 1; id <= 1200; ++id) questions.push_back(question(id));
  // No full update has been completed before the replacement, so maps that are still empty at the
  // end prove that the paused one installed nothing.
  calculator.updateCatalog({fixtures::catalog({fixtures::examModel(10, {fixtures::topic(100, questions)})})});
  for (std::int64_t id = 1; id <= 1200; ++id)
    calculator.questionProgress()->questionAnswers.push_back(answer(utcDay(kToday - 1), true, id));

  auto update = calculator.updateQuestionAnswers();
  update.start();
  ASSERT_FALSE(update.done());
  // The task is not cancelled: it goes on to its end and has to notice by itself that the progress
  // it started from has been replaced.
  calculator.setQuestionProgress(nullptr);
  while (!update.done()) g_main_context_iteration(nullptr, TRUE);
  update.result();
  EXPECT_TRUE(calculator.questionPercentages().empty());
  EXPECT_TRUE(calculator.answersByQuestion().empty());
}

// Listeners hear each catalogue update, full update and answer post once the main loop turns.
TEST_F(QuestionCalculatorTest, announcesCatalogueUpdatesFullUpdatesAndPosts) {
  calculator.setDrivingSchool(fixtures::school(fixtures::algorithm({100, 100, 100}, 5, 1, 1, 0)));
  int heard = 0;
  auto subscription = calculator.addListener([&] { ++heard; });
  // Listeners are called from the main loop, so pending events are worked off before a count is
  // read. The non-blocking form returns false once nothing is left, which ends the loop.
  auto drain = [] {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  };
  calculator.updateCatalog({fixtures::catalog({fixtures::examModel(10, {fixtures::topic(100, {question(1)})})})});
  drain();
  EXPECT_EQ(heard, 1);
  runFullUpdate(calculator);
  drain();
  EXPECT_EQ(heard, 2);
  models::V2QuestionAnswersPost post;
  post.answers.push_back(postItem(1, true, utcDay(kToday, 14)));
  calculator.updateQuestionAnswersPost(post);
  drain();
  EXPECT_EQ(heard, 3);
}

// "Now" comes from the injected clock, not from the process-wide one.
TEST_F(QuestionCalculatorTest, readsNowFromTheInjectedClock) {
  // This clock stands ten days before kToday, the fixture's clock on kToday. An answer from five
  // days before is in the future for the first and in the past for the second, so 0 shows which
  // one was read.
  async::ManualClock own(async::MonotonicTime(1'000'000), utcDay(kToday - 10, 15).micros);
  QuestionCalculator early(own);
  early.setDrivingSchool(fixtures::school(fixtures::algorithm({100, 100, 100}, 5, 1, 1, 0)));
  early.updateCatalog({fixtures::catalog({fixtures::examModel(10, {fixtures::topic(100, {question(1)})})})});
  // Dated after the injected clock's now, before the default clock's.
  early.questionProgress()->questionAnswers.push_back(answer(utcDay(kToday - 5), true, 1));
  runFullUpdate(early);
  EXPECT_EQ(early.questionPercentages().at(1), 0);
  // Now the answer lies a day back on the injected clock as well, and the next update counts it as
  // one rise to 50.
  own.setWallTime(utcDay(kToday - 4, 15).micros);
  runFullUpdate(early);
  EXPECT_EQ(early.questionPercentages().at(1), 50);
}

// A start computes the percentages when its reads arrive; asking once more skips the pass over
// every answer only while nothing it reads has changed: answers, catalogue, day, a minute.
TEST_F(QuestionCalculatorTest, anUpdateUnlessCurrentRunsOnlyWhenWhatItReadsHasChanged) {
  async::ManualClock own(async::MonotonicTime(1'000'000), utcDay(kToday, 10).micros);
  // Hides the fixture's calculator of the same name, so the test runs on the clock it can move.
  QuestionCalculator calculator(own);
  calculator.setDrivingSchool(fixtures::school(fixtures::algorithm({100, 100, 100}, 5, 1, 1, 0)));
  calculator.updateCatalog({fixtures::catalog({fixtures::examModel(10, {fixtures::topic(100, {question(1)})})})});
  calculator.questionProgress()->questionAnswers.push_back(answer(utcDay(kToday - 3), true, 1));
  int passes = 0;
  auto subscription = calculator.addListener([&] { ++passes; });
  // Counts passes by their announcements: the counter is cleared, the task run and the loop
  // drained, so 1 means a full computation and 0 that the stored result was still good.
  auto ask = [&] {
    passes = 0;
    async::runUntilDone(calculator.updateQuestionAnswersUnlessCurrent());
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    return passes;
  };
  // The catalogue update above has queued an announcement of its own. Left in the queue, it would
  // be counted as a pass by the first ask; the drain after the second catalogue serves the same
  // end.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_EQ(ask(), 1) << "never computed";
  EXPECT_EQ(ask(), 0) << "just computed";
  calculator.questionProgress()->questionAnswers.push_back(answer(utcDay(kToday - 2), true, 1));
  EXPECT_EQ(ask(), 1) << "an answer came";
  // One second beyond the minute, with answers and catalogue unchanged, so age is the sole reason
  // for this pass.
  own.setWallTime(utcDay(kToday, 10).micros + 61'000'000);
  EXPECT_EQ(ask(), 1) << "over a minute old";
  calculator.updateCatalog(
      {fixtures::catalog({fixtures::examModel(10, {fixtures::topic(100, {question(1), question(2)})})})});
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_EQ(ask(), 1) << "another catalogue";
  // Question 2 has no answers but gets an entry as soon as a pass has run over the new catalogue.
  EXPECT_TRUE(calculator.questionPercentages().count(2));
  const std::int64_t midnight = learning_planner::localMidnightPlusDays(utcDay(kToday, 10), 1).micros;
  // This pass makes the result fresh just before local midnight. The next ask comes 40 seconds
  // later, within the minute, so the change of day alone must trigger it.
  own.setWallTime(midnight - 20'000'000);
  EXPECT_EQ(ask(), 1) << "hours later";
  own.setWallTime(midnight + 20'000'000);
  EXPECT_EQ(ask(), 1) << "another day, 40 s later";
}

// The partner is the earliest catalogue question that the question names or that names it.
TEST_F(QuestionCalculatorTest, partnerIsTheEarliestNamedOrNamingQuestion) {
  calculator.updateCatalog({fixtures::catalog(
      {fixtures::examModel(10, {fixtures::topic(100, {question(1, 3), question(2, 1), question(3), question(4, 3)})})})});
  struct Case {
    std::int64_t id;
    std::optional<std::int64_t> additionalID;
    std::optional<std::int64_t> partner;
  };
  // Question 1 names 3 and is named by 2; 2 stands earlier in the catalogue and wins. Question 3
  // is named by 1 and 4, so 1 wins. The probe 9 is not in the catalogue and still finds 4, which
  // it names.
  const Case cases[] = {{1, 3, 2}, {3, std::nullopt, 1}, {9, 4, 4}, {4, 3, 3}, {7, std::nullopt, std::nullopt}};
  for (const auto& c : cases) {
    models::V2Question probe;
    probe.id = c.id;
    probe.additionalQuestionID = c.additionalID;
    const auto partner = calculator.getAdditionalQuestion(probe);
    EXPECT_EQ(partner ? std::optional<std::int64_t>(partner->id) : std::nullopt, c.partner) << "question " << c.id;
  }
}

// A long history is sorted into the maps in slices too, not only the computation per question.
TEST_F(QuestionCalculatorTest, fullUpdateYieldsWhileSortingALongHistory) {
  calculator.setDrivingSchool(fixtures::school(fixtures::algorithm({100, 100, 100}, 5, 1, 1, 0)));
  calculator.updateCatalog(
      {fixtures::catalog({fixtures::examModel(10, {fixtures::topic(100, {question(1), question(2)})})})});
  auto& answers = calculator.questionProgress()->questionAnswers;
  // Odd turns go to question 1 and even ones to 77, which the catalogue lacks: 30,000 answers
  // each. Those for 77 have to be sorted as well but must not show up among the model's questions.
  for (int i = 0; i < 60'000; ++i) answers.push_back(answer(utcDay(kToday - 1), true, i % 2 ? 1 : 77));
  auto update = calculator.updateQuestionAnswers();
  update.start();
  EXPECT_FALSE(update.done()) << "two questions, but sixty thousand answers to sort";
  while (!update.done()) g_main_context_iteration(nullptr, TRUE);
  update.result();
  EXPECT_DOUBLE_EQ(calculator.questionPercentages().at(1), 100);
  EXPECT_EQ(calculator.answersByQuestion().at(1).size(), 30'000u);
  EXPECT_EQ(calculator.questionPercentages().at(2), 0);
  // Answered elsewhere (id 77) or not at all: only question 2 is unanswered.
  const auto unanswered = calculator.getExamModelUnansweredQuestions(*calculator.allExamModels()[0]);
  ASSERT_EQ(unanswered.size(), 1u);
  EXPECT_EQ(unanswered[0]->id, 2);
}

// The topic and grade maps are built in turns of their own; a catalogue replaced in any turn
// before they are installed leaves maps of the new catalogue, never of the old one (nor a crash
// walking it).
TEST_F(QuestionCalculatorTest, catalogueReplacedWhileTheUpdateYieldsLeavesMapsOfTheNewOne) {
  constexpr std::int64_t kQuestions = 12'000;  // more than one turn's worth for each map build
  auto catalogue = [&](std::int64_t model, std::int64_t topic) {
    std::vector<std::shared_ptr<models::V2Question>> questions;
    for (std::int64_t id = 1; id <= kQuestions; ++id) questions.push_back(question(id));
    return fixtures::catalog({fixtures::examModel(model, {fixtures::topic(topic, questions)})});
  };
  int replacedInTurn = 0;
  // Each round starts over with a new calculator and lets the update run one turn longer before
  // the catalogue is replaced, so the swap falls into one stage after another.
  for (int turn = 0;; ++turn) {
    QuestionCalculator fresh;
    fresh.setDrivingSchool(fixtures::school(fixtures::algorithm({100, 100, 100}, 5, 1, 1, 0)));
    fresh.updateCatalog({catalogue(10, 100)});
    // Odd ids are answered, which leaves 6,000 even ones unanswered in either catalogue.
    for (std::int64_t id = 1; id <= kQuestions; id += 2)
      fresh.questionProgress()->questionAnswers.push_back(answer(utcDay(kToday - 1), true, id));
    auto update = fresh.updateQuestionAnswers();
    update.start();
    // In round 0 the loop is not turned at all, and the swap comes right after the first pause.
    for (int i = 0; i < turn && !update.done(); ++i) g_main_context_iteration(nullptr, TRUE);
    // Once installed, the maps are the update's result; a later catalogue waits for the next one.
    if (update.done() || fresh.topicPercentages().count(100)) break;
    fresh.updateCatalog({catalogue(20, 200)});
    replacedInTurn = turn;
    while (!update.done()) g_main_context_iteration(nullptr, TRUE);
    update.result();
    // Topic 100 exists in the old catalogue alone and 200 in the new one, so the two ids tell
    // which catalogue the maps were built from.
    EXPECT_FALSE(fresh.topicPercentages().count(100)) << "replaced in turn " << turn;
    ASSERT_TRUE(fresh.topicPercentages().count(200)) << "replaced in turn " << turn;
    const auto& model = *fresh.allExamModels()[0];
    EXPECT_EQ(model.id, 20);
    EXPECT_EQ(fresh.getExamModelUnansweredQuestions(model).size(), static_cast<std::size_t>(kQuestions / 2))
        << "replaced in turn " << turn;
  }
  // Guards against a loop that leaves too early: an update finished at once would break out in
  // round 0 with nothing tested and the counter still at 0.
  EXPECT_GT(replacedInTurn, 6) << "the update should take several turns";
}

}  // namespace
