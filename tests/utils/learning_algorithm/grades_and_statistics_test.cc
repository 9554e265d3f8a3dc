/*
 * Exercises the calculator that turns a learner's answer history into question percentages, grades
 * per exam model, streaks, success rates and expected answer times. The first tests call the grade
 * arithmetic on hand-made grade lists. The fixture tests load a catalogue and answers into a
 * calculator whose clock is fixed, run an update where one is needed and read the results back, or
 * plant cached values to isolate a single step. The last test drives one calculator by single
 * posts and another by a full update over the same history, then compares flattened copies of
 * their state.
 */
#include <gtest/gtest.h>

#include <map>

#include "learning_fixtures.h"
#include "utils/learning_algorithm/question_calculator.h"

namespace {

using fixtures::internals;

using fixtures::answer;
using fixtures::question;
using fixtures::utcDay;
using learning_algorithm::Grade;
using learning_algorithm::GradesContainer;
using learning_algorithm::QuestionCalculator;
namespace ListGrade = learning_algorithm::ListGrade;

// Day index that the fixture's clock stands on; answer dates are written relative to it, so the
// tests do not depend on the real date.
constexpr std::int64_t kToday = 20000;

// Builds one grade per count, best grade first, with ids running on across grades: {2, 1, 0} puts
// questions 1 and 2 in the first grade, 3 in the second and none in the third. Ids restart at 1 on
// each call, so two lists built here overlap in ids.
std::vector<Grade> gradesHolding(std::vector<int> counts) {
  std::vector<Grade> grades(counts.size());
  std::int64_t id = 1;
  for (std::size_t i = 0; i < counts.size(); ++i)
    for (int k = 0; k < counts[i]; ++k) grades[i].questions.push_back(question(id++));
  return grades;
}

// Rounding down alone would lose points, so the missing ones go to grades from the front. Three
// equal grades give 33 each, 99 in total, and the first becomes 34; seven equal grades give 14
// each, 98 in total, and the first two become 15. With no questions at all the shares stay 0 and
// do not add up to 100.
TEST(Grades, roundedSharesAddUpToExactly100) {
  struct Case {
    std::vector<int> counts;
    std::vector<double> expected;
  };
  const Case cases[] = {{{1, 1, 1}, {34, 33, 33}},
                        {{2, 1, 0}, {67, 33, 0}},
                        {{0, 0}, {0, 0}},
                        {{1, 1, 1, 1, 1, 1, 1}, {15, 15, 14, 14, 14, 14, 14}}};
  for (const auto& c : cases) {
    GradesContainer container(c.counts.size());
    container.grades = gradesHolding(c.counts);
    // The percentages are derived from the question lists, so they have to be refreshed after the
    // grades are replaced.
    container.updateValues();
    EXPECT_EQ(ListGrade::percentages(container.grades), c.expected);
  }
}

// With n grades the weights fall evenly from 1 to 0, so five grades weigh 1, 0.75, 0.5, 0.25 and
// 0. Ten questions in the first and ten in the last give 10 / 20 = 50 %, and four in the second
// give 75 %. A single grade has no step between best and last, and an empty list has no questions;
// both must give 0 instead of dividing by zero.
TEST(Grades, masteryWeighsTheBestGradeFullyAndTheLastNot) {
  EXPECT_DOUBLE_EQ(ListGrade::totalPercentage(gradesHolding({10, 0, 0, 0, 10})), 50);
  EXPECT_DOUBLE_EQ(ListGrade::totalPercentage(gradesHolding({0, 4, 0, 0, 0})), 75);
  EXPECT_DOUBLE_EQ(ListGrade::totalPercentage(gradesHolding({7})), 0);
  EXPECT_DOUBLE_EQ(ListGrade::totalPercentage({}), 0);
}

// The clock is declared before the calculator, so it is already fixed when the calculator is
// constructed and is restored after the calculator is destroyed.
class CalculatorStateTest : public ::testing::Test {
 protected:
  fixtures::FixedClock clock{utcDay(kToday, 15)};
  QuestionCalculator calculator;
};

TEST_F(CalculatorStateTest, goalPercentageWeighsExamModelsByTheirQuestions) {
  // 100 questions at 80 % mastery and 300 at 40 %.
  internals(calculator).examModelGrades()[1] = gradesHolding({60, 40, 0});
  // Three grades weigh 1, 0.5 and 0: the first model reaches (60 + 20) / 100 = 80 %, this one (60
  // + 60) / 300 = 40 %.
  internals(calculator).examModelGrades()[2] = gradesHolding({60, 120, 120});
  std::vector<std::shared_ptr<models::V2GoalExamModelSetting>> settings;
  for (std::int64_t id : {1, 2, 3}) {
    auto setting = std::make_shared<models::V2GoalExamModelSetting>();
    setting->examModelID = id;
    settings.push_back(setting);
  }
  // Weighted by questions the result is (100 * 80 + 300 * 40) / 400 = 50, where a plain mean of
  // the two models would give 60. Model 3 has no grades and must not pull the result down.
  EXPECT_DOUBLE_EQ(calculator.totalPercentage(settings), 50);
  EXPECT_DOUBLE_EQ(calculator.totalPercentage({}), 0);
}

TEST_F(CalculatorStateTest, sharedQuestionIsGradedUnderTheFirstExamModelOnly) {
  // Five compartments make four steps of 25 % each, and 100 forgetting days keep yesterday's rise
  // intact.
  calculator.setDrivingSchool(fixtures::school(fixtures::algorithm({100, 100, 100, 100, 100}, 5, 1, 1, 0)));
  auto shared = question(1);
  auto modelA = fixtures::examModel(10, {fixtures::topic(100, {shared, question(2)})});
  // Model B repeats topic 100 with question 1 alone, and its topic 300 is empty, which covers the
  // case of a topic without questions.
  auto modelB = fixtures::examModel(20, {fixtures::topic(100, {shared}), fixtures::topic(300, {})});
  calculator.updateCatalog({fixtures::catalog({modelA, modelB})});
  // Question 1 rises once (25 %: grade "20 and more", the fourth of five).
  calculator.questionProgress()->questionAnswers.push_back(answer(utcDay(kToday - 1), true, 1));
  // The pushed answer changes no percentages by itself; this update has to finish before grades
  // and topics can be read.
  async::runUntilDone(calculator.updateQuestionAnswers());

  const auto gradesA = calculator.getExamModelGrades(*modelA);
  ASSERT_EQ(gradesA.size(), 5u);
  EXPECT_EQ(gradesA[3].questions.size(), 1u);
  // Question 2 has no answers, yet it still takes a place in the last grade as well as in the
  // unanswered list, hence the 50/50 split.
  EXPECT_EQ(gradesA[4].questions.size(), 1u);
  EXPECT_EQ(ListGrade::percentages(gradesA), (std::vector<double>{0, 0, 0, 50, 50}));
  // Question 1 was already placed under model A, so model B has nothing left to grade and nothing
  // unanswered.
  EXPECT_EQ(ListGrade::questionsCount(calculator.getExamModelGrades(*modelB)), 0);
  ASSERT_EQ(calculator.getExamModelUnansweredQuestions(*modelA).size(), 1u);
  EXPECT_EQ(calculator.getExamModelUnansweredQuestions(*modelA)[0]->id, 2);
  EXPECT_TRUE(calculator.getExamModelUnansweredQuestions(*modelB).empty());

  // Topic 100 ends with the values of its copy in the last view that holds it (model B's).
  const auto topic = calculator.getTopicPercentageCount(*fixtures::topic(100, {}));
  // Model B's copy holds question 1 alone at 25 %, whereas model A's copy also holds the
  // unanswered question 2. The argument has no questions of its own, which shows that the lookup
  // goes by topic id.
  EXPECT_DOUBLE_EQ(topic.percentage, 25);
  EXPECT_EQ(topic.count, 1);
  const auto empty = calculator.getTopicPercentageCount(*fixtures::topic(300, {}));
  EXPECT_EQ(empty.percentage, 0);
  EXPECT_EQ(empty.count, 0);
  EXPECT_EQ(calculator.getTopicExamModels(*fixtures::topic(100, {})).size(), 2u);
}

// Recorded attempts are used as they stand, and attempt numbers outside the list take the nearest
// end: question 1 gives 0.7 for attempt 5 and 0.5 for attempt -1. With one recorded rate, or the
// default of 0.75 when there is no statistic, each repetition leaves 60 % of the error: 1 - 0.5 *
// 0.6 = 0.7, then 1 - 0.5 * 0.36 = 0.82.
TEST_F(CalculatorStateTest, baseSuccessRatesFollowTheStatisticOrRemoveErrorPerRepetition) {
  auto two = std::make_shared<models::V2QuestionStatistic>();
  two->attempts = {0.5, 0.7};
  auto one = std::make_shared<models::V2QuestionStatistic>();
  one->attempts = {0.5};
  internals(calculator).questionStatistics() = {{1, two}, {2, one}};
  struct Case {
    std::int64_t question;
    std::int64_t attempt;
    double expected;
  };
  const Case cases[] = {{1, 0, 0.5}, {1, 1, 0.7},  {1, 5, 0.7},  {1, -1, 0.5}, {2, 0, 0.5},
                        {2, 1, 0.7}, {2, 2, 0.82}, {3, 0, 0.75}, {3, 1, 0.85}, {3, 2, 0.91}};
  for (const auto& c : cases)
    EXPECT_NEAR(internals(calculator).baseSuccessRateForAttempt(c.question, c.attempt), c.expected, 1e-12)
        << c.question << "@" << c.attempt;
  auto perfect = std::make_shared<models::V2QuestionStatistic>();
  perfect->attempts = {1.0, 1.0};
  internals(calculator).questionStatistics()[4] = perfect;
  // Even a question that everybody answers correctly is held at 0.98, so no answer is predicted as
  // certain.
  EXPECT_EQ(calculator.successProbabilityFor(4), 0.98);
}

// Below twenty counted answers both personal factors stay neutral: 1 for skill and 0.5, the middle
// rank, for time.
TEST_F(CalculatorStateTest, personalFactorsNeedTwentyAnswers) {
  calculator.updateCatalog({fixtures::catalog({fixtures::examModel(10, {fixtures::topic(100, {question(1)})})})});
  for (int i = 0; i < 19; ++i)
    calculator.questionProgress()->questionAnswers.push_back(answer(utcDay(kToday - 1), false, 1));
  EXPECT_EQ(internals(calculator).studentSkillFactor(), 1);
  EXPECT_EQ(internals(calculator).studentTimeRank(), 0.5);
  // Twenty answers, all wrong: the factor drops to its floor.
  calculator.questionProgress()->questionAnswers.push_back(answer(utcDay(kToday - 1), false, 1));
  // Pushing into the progress list directly bypasses the calculator, so a cached factor has to be
  // dropped by hand before the next read.
  internals(calculator).skillFactorCache().reset();
  EXPECT_EQ(internals(calculator).studentSkillFactor(), 0.7);
  // Answers quicker than 1.5 s are no attempts: nineteen real ones are too few again.
  calculator.questionProgress()->questionAnswers.back()->answerTimeSeconds = 1.4;
  internals(calculator).skillFactorCache().reset();
  EXPECT_EQ(internals(calculator).studentSkillFactor(), 1);
  // However weak the learner, the predicted probability does not fall below 0.3.
  EXPECT_GE(calculator.successProbabilityFor(1), 0.3);
}

TEST_F(CalculatorStateTest, personalFactorsComeFromTheRecentAttempts) {
  auto statistic = std::make_shared<models::V2QuestionStatistic>();
  statistic->attempts = {0.5, 0.5};
  // The first three times are the quartiles of the first attempt: 10, 20 and 40 seconds.
  statistic->times = {10, 20, 40, 30, 30, 30, 30};
  std::vector<std::shared_ptr<models::V2Question>> questions;
  for (std::int64_t id = 1; id <= 20; ++id) {
    questions.push_back(question(id));
    questions.back()->statistic = statistic;
  }
  calculator.updateCatalog({fixtures::catalog({fixtures::examModel(10, {fixtures::topic(100, questions)})})});
  // Every first attempt correct, each taking the third quartile of its question.
  for (std::int64_t id = 1; id <= 20; ++id) {
    auto a = answer(utcDay(kToday - 1), true, id, 30.0);
    // Reading the review counts towards the time: 30 + 10 = 40 seconds, exactly the third
    // quartile, which is what makes the rank 0.75.
    a->reviewTimeSeconds = 10.0;
    calculator.questionProgress()->questionAnswers.push_back(a);
  }
  EXPECT_DOUBLE_EQ(internals(calculator).studentSkillFactor(), 1.2);
  EXPECT_DOUBLE_EQ(internals(calculator).studentTimeRank(), 0.75);
  // The rank feeds back into the forecast: a learner at rank 0.75 is expected to need the third
  // quartile, 40 seconds.
  EXPECT_DOUBLE_EQ(calculator.expectedAnswerSeconds(1, 0), 40);
  // The base rate of 0.5 times the skill factor of 1.2 gives 0.6. Both recorded attempts hold 0.5,
  // so the number of earlier answers has no influence here.
  EXPECT_DOUBLE_EQ(calculator.successProbabilityFor(1), 0.6);
  // Posting an answer clears both factors.
  models::V2QuestionAnswersPost post;
  // The post carries no answers; the factors must be cleared all the same.
  calculator.updateQuestionAnswersPost(post);
  EXPECT_FALSE(internals(calculator).skillFactorCache());
  EXPECT_FALSE(internals(calculator).timeRankCache());
}

// Without a statistic the time is 30 seconds times a difficulty times a factor for the rank. The
// default success rate of 0.75 leaves an error of 0.25, so the difficulty is 0.25 * 0.9 + 0.7 =
// 0.925 and the middle rank gives 30 * 0.925 = 27.75. Ranks 0.05 and 0.95 scale that by 0.46 and
// 1.81.
TEST_F(CalculatorStateTest, expectedSecondsWithoutQuartilesScaleTheBaseTable) {
  struct Case {
    double rank;
    double expected;
  };
  const double difficulty = 0.25 * 0.9 + 0.7;
  const Case cases[] = {{0.5, 27.75}, {0.05, 30 * difficulty * 0.46}, {0.95, 30 * difficulty * 1.81}};
  for (const auto& c : cases) {
    // Planting the rank in the cache avoids having to build an answer history that yields it.
    internals(calculator).timeRankCache() = c.rank;
    EXPECT_NEAR(calculator.expectedAnswerSeconds(1, 0), c.expected, 1e-9) << c.rank;
  }
}

TEST_F(CalculatorStateTest, expectedSecondsFollowTheQuartilesOfTheAttempt) {
  auto statistic = std::make_shared<models::V2QuestionStatistic>();
  statistic->times = {10, 20, 40, 30, 0, 0, 0};
  internals(calculator).questionStatistics()[1] = statistic;
  struct Case {
    double rank;
    std::int64_t attempt;
    double expected;
  };
  // Ranks 0.25, 0.5 and 0.75 hit the quartiles themselves, and 0.05 goes below the first one, to 4
  // seconds. The second attempt reads the fourth entry, 30.
  const Case cases[] = {{0.5, 0, 20}, {0.75, 0, 40}, {0.25, 0, 10}, {0.05, 0, 4}, {0.5, 1, 30}};
  for (const auto& c : cases) {
    internals(calculator).timeRankCache() = c.rank;
    EXPECT_NEAR(calculator.expectedAnswerSeconds(1, c.attempt), c.expected, 1e-9) << c.rank << "@" << c.attempt;
  }
  // A median of 0 for the third attempt leaves the fallback table.
  internals(calculator).timeRankCache() = 0.5;
  EXPECT_FALSE(internals(calculator).timeQuartilesForAttempt(1, 2));
}

// A single missing day inside the streak is bridged but not counted: 10, 9, 7, 6 gives 4. A second
// gap ends the count, so 10, 8, 6 gives 2. Today does not count as missing while it is still
// running: after days 10, 9, 8 the streak stands on day 11, needs rescue on day 12 because day 11
// was missed, and is gone on day 13.
TEST_F(CalculatorStateTest, streakForgivesOneMissingDay) {
  struct Case {
    std::vector<std::int64_t> days;
    std::int64_t today;
    std::int64_t streak;
    bool rescue;
  };
  // clang-format off
  const Case cases[] = {
      {{10, 9, 8}, 10, 3, false}, {{10, 9, 8}, 11, 3, false}, {{10, 9, 8}, 12, 3, true},
      {{10, 9, 8}, 13, 0, false}, {{10, 9, 7, 6}, 10, 4, false}, {{10, 8, 6}, 10, 2, false},
      {{9, 7}, 10, 2, false},     {{}, 10, 0, false},
  };
  // clang-format on
  for (const auto& c : cases) {
    // Each case gets its own calculator, so neither answers nor cached days carry over from the
    // case before.
    QuestionCalculator fresh;
    // Answers at 23:00 UTC count on the next local day (Vienna is ahead of UTC).
    for (std::int64_t day : c.days)
      fresh.questionProgress()->questionAnswers.push_back(answer(utcDay(kToday + day - 1, 23), true));
    // Replaces the fixture's time for this case; the instant is a local one, so that today is the
    // day in the Vienna zone.
    clock.set(records::Instant::local(utcDay(kToday + c.today, 11).micros));
    EXPECT_EQ(fresh.learningStreakDays(), c.streak) << "today " << c.today;
    EXPECT_EQ(fresh.streakNeedsRescue(), c.rescue) << "today " << c.today;
    EXPECT_EQ(fresh.hasLearnedToday(), std::find(c.days.begin(), c.days.end(), c.today) != c.days.end());
  }
}

TEST_F(CalculatorStateTest, todayCountsOnlyCorrectAnswersUnderVersion1) {
  calculator.updateCatalog({fixtures::catalog({fixtures::examModel(10, {fixtures::topic(100, {question(1)})}),
                                               fixtures::examModel(20, {fixtures::topic(200, {question(2)})})})});
  // The list is walked from its end, newest entry first, so the order of these pushes matters: the
  // old answer to question 2 lies between today's answers and would hide the 9 and 10 o'clock ones
  // if it ended the walk.
  auto& answers = calculator.questionProgress()->questionAnswers;
  answers.push_back(answer(utcDay(kToday - 1), true, 1));
  answers.push_back(answer(utcDay(kToday, 9), true, 1));
  answers.push_back(answer(utcDay(kToday, 10), false, 1));
  answers.push_back(answer(utcDay(kToday - 3), true, 2));  // another model: does not stop the walk
  answers.push_back(answer(utcDay(kToday, 18), true, 1));  // later today than now
  auto setting = std::make_shared<models::V2GoalExamModelSetting>();
  setting->examModelID = 10;
  // No school is set yet, and the count follows the version 1 rule: the answer at 9 counts, the
  // wrong one at 10 does not, and the one at 18 lies after the fixed 15:00.
  EXPECT_EQ(calculator.todayMadeAnswers({setting}), 1);
  // Under version 2 the wrong answer at 10 counts as well, which makes 2.
  calculator.setDrivingSchool(fixtures::school(fixtures::algorithm({1, 2}, 1, 1, 1, 0, 2)));
  EXPECT_EQ(calculator.todayMadeAnswers({setting}), 2);
}

}  // namespace

namespace {

// Two exam models share a topic; pairs cross topics, one additional question is named by two
// main questions, and one question sits in no model's first topic list twice.
records::List<models::V2QuestionCatalog> sharedCatalog() {
  std::vector<std::shared_ptr<models::V2Question>> a, b, c;
  // Questions 4, 8 and 12 name 104, 108 and 112 as their additional questions.
  for (std::int64_t id = 1; id <= 12; ++id)
    a.push_back(question(id, id % 4 == 0 ? std::optional<std::int64_t>(id + 100) : std::nullopt));
  // Questions 13 and 14 name 104, which question 4 names too, so one answer to 104 can affect main
  // questions in both models.
  for (std::int64_t id = 13; id <= 24; ++id)
    b.push_back(question(id, id == 13 || id == 14 ? std::optional<std::int64_t>(104) : std::nullopt));
  for (std::int64_t id = 101; id <= 112; ++id) c.push_back(question(id));
  // Both models hold the very same topic object, so its questions are shared and not merely equal.
  auto shared = fixtures::topic(300, c);
  return {fixtures::catalog({fixtures::examModel(10, {fixtures::topic(100, a), shared}),
                             fixtures::examModel(20, {fixtures::topic(200, b), shared})})};
}

// Ordered maps make the comparison independent of the order in which the calculator's containers
// are iterated. The vectors keep their order, so questions must also stand in the same sequence
// within a grade. Percentages are compared exactly, without tolerance.
struct StateView {
  std::map<std::int64_t, double> percentages;
  std::map<std::int64_t, double> topics;
  std::map<std::int64_t, std::vector<std::pair<double, std::vector<std::int64_t>>>> grades;
  std::map<std::int64_t, std::vector<std::int64_t>> unanswered;
  bool operator==(const StateView&) const = default;
};

// Questions are reduced to their ids because the two calculators are given separately built
// catalogues, whose pointers differ. A model whose list is empty leaves no entry, so an empty list
// and an absent one compare equal.
StateView viewOf(const QuestionCalculator& calculator) {
  StateView view;
  view.percentages.insert(calculator.questionPercentages().begin(), calculator.questionPercentages().end());
  view.topics.insert(calculator.topicPercentages().begin(), calculator.topicPercentages().end());
  for (const auto& [model, grades] : calculator.examModelGrades())
    for (const auto& grade : grades) {
      std::vector<std::int64_t> ids;
      for (const auto& q : grade.questions) ids.push_back(q->id);
      view.grades[model].emplace_back(grade.percentage, ids);
    }
  for (const auto& [model, questions] : calculator.examModelUnansweredQuestions())
    for (const auto& q : questions) view.unanswered[model].push_back(q->id);
  return view;
}

}  // namespace

// Posting answers one at a time updates only what they touch; the result must be what a full
// recomputation of the same history gives, in every algorithm mode.
TEST_F(CalculatorStateTest, postedAnswersLeaveTheStateAFullUpdateWouldBuild) {
  struct Mode {
    const char* name;
    std::int64_t version;
    bool linked;
  };
  for (const Mode mode : {Mode{"v2", 2, false}, Mode{"v2 linked", 2, true}, Mode{"v1", 1, false}}) {
    SCOPED_TRACE(mode.name);
    // Short forgetting periods of 1 to 8 days let the older answers decay within the test's
    // history, and a penalty with a one-day lock brings those rules into play too.
    auto algo = fixtures::algorithm({1, 2, 4, 8}, 2, 1, 1, 1, mode.version, mode.linked);
    QuestionCalculator posted;
    posted.setDrivingSchool(fixtures::school(algo));
    posted.updateCatalog(sharedCatalog());
    for (std::int64_t day = 0; day < 6; ++day)
      posted.questionProgress()->questionAnswers.push_back(answer(utcDay(kToday - 6 + day), day % 2 == 0, 1 + day));
    // An additional question learnt well while its main questions were never answered: capped.
    for (std::int64_t day : {9, 5, 1})
      posted.questionProgress()->questionAnswers.push_back(answer(utcDay(kToday - day), true, 104));
    // Posts build on existing state, so the history so far is calculated in full before the first
    // one.
    async::runUntilDone(posted.updateQuestionAnswers());

    std::uint32_t seed = 7;
    // A small generator with a fixed seed gives the same sequence on every run and platform;
    // unsigned arithmetic wraps by definition. The upper 16 bits are used because the low bits of
    // such a generator repeat after short periods.
    auto next = [&seed](std::uint32_t bound) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) % bound;
    };
    // The mix covers main questions with and without an additional one, additional questions
    // shared by both models, and 999, which is not in the catalogue.
    const std::int64_t ids[] = {1, 2, 4, 8, 12, 13, 20, 101, 108, 110, 999};
    for (int i = 0; i < 120; ++i) {
      models::V2QuestionAnswersPost post;
      auto item = std::make_shared<models::V2QuestionAnswerPost>();
      item->questionID = ids[next(std::size(ids))];
      item->correct = next(3) != 0;
      item->answerTimeSeconds = 5;
      // The hours run from 8 to 13, before the fixed 15:00, and twenty answers in a row share one
      // instant, so ties in time are covered too.
      item->date = utcDay(kToday, 8 + i / 20);
      // Two consecutive posts share a session, which gives a main question and its additional one
      // the chance to be answered together.
      item->learningSessionClientID = "s" + std::to_string(i / 2);
      post.answers.push_back(item);
      posted.updateQuestionAnswersPost(post);
    }
    // The well-learnt additional question answered again, its main questions still behind.
    models::V2QuestionAnswersPost last;
    last.answers.push_back(std::make_shared<models::V2QuestionAnswerPost>());
    last.answers.back()->questionID = 104;
    last.answers.back()->correct = true;
    last.answers.back()->answerTimeSeconds = 5;
    last.answers.back()->date = utcDay(kToday, 14);
    posted.updateQuestionAnswersPost(last);

    QuestionCalculator full;
    full.setDrivingSchool(fixtures::school(algo));
    full.updateCatalog(sharedCatalog());
    // The same answers go in, in the same order, so a difference can come only from how the state
    // was built.
    for (const auto& a : posted.questionProgress()->questionAnswers) full.questionProgress()->questionAnswers.push_back(a);
    async::runUntilDone(full.updateQuestionAnswers());
    EXPECT_TRUE(viewOf(posted) == viewOf(full));
    // Guards against a comparison that passes because both views are empty.
    EXPECT_FALSE(viewOf(posted).unanswered.empty());
  }
}
