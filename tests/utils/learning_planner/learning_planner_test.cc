/*
 * Checks the planner from its rounding and day arithmetic up to the plans that a question
 * calculator caches. The first tests build units by hand, send them with an algorithm's settings
 * through one helper and compare answers, seconds and dates with figures worked out on paper. The
 * later ones let a calculator derive its units from a small catalogue. Days are fixed numbers, so
 * the results do not depend on the date of the run.
 */
#include "utils/learning_planner/learning_planner.h"

#include <gtest/gtest.h>

#include "../learning_algorithm/learning_fixtures.h"
#include "utils/learning_algorithm/extensions.h"
#include "utils/learning_algorithm/question_calculator.h"

namespace {

using fixtures::internals;

using fixtures::utcDay;
using learning_planner::LearningPlan;
using learning_planner::PlannerUnit;

// Goals and last answers are written as offsets from this day number, so the distance between them
// can be read off directly.
constexpr std::int64_t kToday = 20000;

// Shares its name with the planner's function but takes five arguments instead of three. The
// qualified call inside reaches the planner; the tests come through planInputs and so also cover
// how the settings are read from an algorithm.
learning_planner::LearningPlan buildLearningPlan(const models::V2LearningAlgorithm& algorithm, records::Instant now,
                                                 records::Instant goalDate,
                                                 const std::vector<learning_planner::PlannerUnit>& units, double target) {
  return learning_planner::buildLearningPlan(learning_algorithm::planInputs(algorithm, now, goalDate), units, target);
}

PlannerUnit unit(std::int64_t id, std::int64_t level, std::optional<std::int64_t> lastAnswerDay, double probability,
                 double seconds, std::optional<std::int64_t> partner = std::nullopt) {
  PlannerUnit result;
  result.questionID = id;
  result.partnerID = partner;
  result.level = level;
  result.lastAnswerDay = lastAnswerDay;
  result.successProbability = probability;
  // The chance is the same on every attempt, so a step is expected to take 1 / probability
  // answers: 0.5 gives 2. This keeps the totals below computable by hand.
  result.probabilityForAttempt = [probability](std::int64_t) { return probability; };
  result.secondsForAttempt = [seconds](std::int64_t) { return seconds; };
  return result;
}

TEST(LearningPlanner, roundsMinutesToFivesAndTens) {
  // Below 20 the steps are fives, from 20 on tens, and a half goes up: 25 gives 30. One minute
  // gives 5, where the nearest five would be 0.
  const std::pair<std::int64_t, std::int64_t> cases[] = {{0, 0},   {1, 5},   {7, 5},   {8, 10},    {19, 20},
                                                         {20, 20}, {24, 20}, {25, 30}, {121, 120}, {125, 130}};
  for (const auto& [minutes, rounded] : cases)
    EXPECT_EQ(learning_planner::roundLearningMinutes(minutes), rounded) << minutes;
}

TEST(LearningPlanner, daysForRisesRespectTheCapWindow) {
  struct Case {
    std::int64_t rises, cap, window, days;
  };
  // The first day counts. Three rises at 1 per 3 days fall on days 1, 4 and 7; at 2 per 7 days the
  // third waits until day 8. A window of 0 acts like 1, and a cap of 0 yields a huge day count
  // instead of an error.
  const Case cases[] = {{3, 1, 1, 3}, {3, 1, 3, 7}, {3, 2, 7, 8}, {3, 1, 0, 3}, {3, 0, 1, 1048576}, {0, 1, 1, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(learning_planner::minDaysForRises(c.rises, c.cap, c.window), c.days)
        << c.rises << " rises, " << c.cap << " per " << c.window << " days";
}

TEST(LearningPlanner, workedExamplePlansTheRefreshTodayAndTheRisesLater) {
  const auto algo = fixtures::algorithm({1, 3, 7}, 1, 1, 1, 0);
  const records::Instant now = utcDay(kToday, 10);
  const std::vector<PlannerUnit> units = {unit(1, 0, std::nullopt, 0.5, 20), unit(2, 2, kToday - 5, 0.9, 10)};
  const LearningPlan plan = buildLearningPlan(*algo, now, utcDay(kToday + 9), units, 1.0);
  EXPECT_TRUE(plan.reachable);
  // Two rises at one a day take today and tomorrow, so the finish is one day away, not two.
  EXPECT_EQ(plan.earliestDate.micros, now.micros + fixtures::kMicrosPerDay);
  // Unit 1 climbs from level 0 to 2: two rises at 1 / 0.5 answers make 4. Unit 2 lasts 7 days, so
  // a refresh today holds until day 7, short of the goal on day 9; it needs two refreshes at 1 /
  // 0.9 answers.
  EXPECT_NEAR(plan.totalAnswers, 4 + 2 / 0.9, 1e-9);
  EXPECT_NEAR(plan.totalSeconds, 80 + 20 / 0.9, 1e-9);
  // Today and the goal day both count: 9 + 1.
  EXPECT_EQ(plan.daysLeft, 10);
  // Unit 1 needs two of the ten days and can wait, so unit 2 stands alone. The ASSERT ends the
  // test before todayUnits[0] could read past the end.
  ASSERT_EQ(plan.todayUnits.size(), 1u);
  EXPECT_EQ(plan.todayUnits[0].unit.questionID, 2);
  EXPECT_TRUE(plan.todayUnits[0].dueToday);
  EXPECT_EQ(plan.requiredToday, 1);
}

TEST(LearningPlanner, masteredQuestionIsRefreshedOnlyBeforeTheGoal) {
  const auto algo = fixtures::algorithm({1, 3, 30}, 1, 1, 1, 0);
  const records::Instant now = utcDay(kToday, 10);
  const std::vector<PlannerUnit> units = {unit(1, 2, kToday - 3, 0.9, 10)};
  // Forgotten 11 days from now (30 days capped to 14): no work for a goal 10 days away.
  EXPECT_EQ(buildLearningPlan(*algo, now, utcDay(kToday + 10), units, 1.0).totalAnswers, 0);
  // One day later the goal reaches the day of forgetting, which adds a single refresh.
  const LearningPlan plan = buildLearningPlan(*algo, now, utcDay(kToday + 11), units, 1.0);
  EXPECT_NEAR(plan.totalAnswers, 1 / 0.9, 1e-9);
  EXPECT_EQ(plan.requiredToday, 0) << "planned 9 days from now, not today";
  // Without any answer a mastered unit yields nothing.
  EXPECT_EQ(buildLearningPlan(*algo, now, utcDay(kToday + 11), {unit(1, 2, std::nullopt, 0.9, 10)}, 1.0).totalAnswers, 0);
}

TEST(LearningPlanner, targetBelowOneKeepsOnlyTheRisesTheGoalNeeds) {
  const auto algo = fixtures::algorithm({5, 5, 5, 5, 5}, 1, 1, 1, 0);
  std::vector<PlannerUnit> units;
  // Five compartments mean four rises from level 0, and a probability of 1.0 makes answers equal
  // to rises.
  for (std::int64_t id = 1; id <= 10; ++id) units.push_back(unit(id, 0, std::nullopt, 1.0, 10));
  // 40 rises needed, a slack of 20: five units of four rises each.
  const LearningPlan plan = buildLearningPlan(*algo, utcDay(kToday, 10), utcDay(kToday + 30), units, 0.5);
  EXPECT_NEAR(plan.totalAnswers, 20, 1e-9);
  EXPECT_NEAR(buildLearningPlan(*algo, utcDay(kToday, 10), utcDay(kToday + 30), units, 1.0).totalAnswers, 40, 1e-9);
}

TEST(LearningPlanner, linkedPairCountsTwoAnswersToday) {
  const auto algo = fixtures::algorithm({1, 3, 7}, 1, 1, 1, 0);
  // A goal tomorrow leaves two days for two rises at one a day, so the first rise cannot wait.
  const LearningPlan plan = buildLearningPlan(*algo, utcDay(kToday, 10), utcDay(kToday + 1),
                                              {unit(1, 0, std::nullopt, 0.5, 20, 2)}, 1.0);
  ASSERT_EQ(plan.todayUnits.size(), 1u);
  // Counts one answer for each question of the pair, although a rise at 0.5 is expected to take
  // two tries.
  EXPECT_EQ(plan.requiredToday, 2);
  // 2 rises x 2 tries x 2 questions.
  EXPECT_NEAR(plan.totalAnswers, 8, 1e-9);
}

TEST(LearningPlanner, impossibleOrEmptyGoals) {
  const records::Instant now = utcDay(kToday, 10);
  // With no units there is nothing left to finish: the earliest date is now, and daysLeft is 1
  // although the goal lies 5 days ahead.
  const LearningPlan empty = buildLearningPlan(*fixtures::algorithm({1, 3, 7}, 1, 1, 1, 0), now, utcDay(kToday + 5), {},
                                               1.0);
  EXPECT_TRUE(empty.reachable);
  EXPECT_EQ(empty.requiredToday, 0);
  EXPECT_EQ(empty.daysLeft, 1);
  EXPECT_EQ(empty.earliestDate.micros, now.micros);
  // A cap of 0 never rises: unreachable, finished far in the future.
  const LearningPlan never = buildLearningPlan(*fixtures::algorithm({1, 3, 7}, 0, 1, 1, 0), now, utcDay(kToday + 5),
                                               {unit(1, 0, std::nullopt, 0.5, 20)}, 1.0);
  EXPECT_FALSE(never.reachable);
  // One less than the 1048576 days that minDaysForRises gives for a cap of 0, because today is the
  // first of them.
  EXPECT_EQ(never.earliestDate.micros, now.micros + 1048575 * fixtures::kMicrosPerDay);
  // A goal in the past is treated as today.
  EXPECT_EQ(buildLearningPlan(*fixtures::algorithm({1, 3, 7}, 1, 1, 1, 0), now, utcDay(kToday - 5),
                              {unit(1, 0, std::nullopt, 0.5, 20)}, 1.0)
                .daysLeft,
            1);
}

TEST(LearningPlanner, sprintAndRelaxedDateNeedMoreThanTwoHoursADay) {
  LearningPlan close;
  close.daysLeft = 5;
  // 125 minutes a day round to 130, which is above the limit of 120.
  close.totalSeconds = 5 * 60 * 125;
  EXPECT_TRUE(close.finalSprintNeeded());
  close.totalSeconds = 5 * 60 * 124;  // 124 minutes round to 120
  EXPECT_FALSE(close.finalSprintNeeded());

  const records::Instant today = utcDay(kToday, 10);
  LearningPlan far;
  far.daysLeft = 10;
  // The same 125 minutes a day, but spread over 10 days: too long a stretch for a sprint.
  far.totalSeconds = 10 * 60 * 125;
  far.earliestDate = today;
  EXPECT_FALSE(far.finalSprintNeeded());
  const auto relaxed = far.relaxedGoalDate(today);
  ASSERT_TRUE(relaxed);
  // 75 000 seconds: 21 hours, so 21 days from local midnight of today.
  EXPECT_EQ(relaxed->micros, learning_planner::localMidnightPlusDays(today, 21).micros);
  // The relaxed date is never before the earliest possible one: day 40 wins over day 21.
  far.earliestDate = utcDay(kToday + 40);
  EXPECT_EQ(far.relaxedGoalDate(today)->micros, utcDay(kToday + 40).micros);
  far.reachable = false;
  EXPECT_FALSE(far.relaxedGoalDate(today));
}

TEST(LearningPlanner, localMidnightKeepsCalendarDaysAcrossDaylightSaving) {
  // 28 March 2026, 10:00 in Vienna (UTC+1); three days later it is UTC+2.
  const std::int64_t march28 = fixtures::civilDay(2026, 3, 28);
  // 9:00 UTC is 10:00 in Vienna. The expected values hold only if the process runs in a zone with
  // these offsets.
  const records::Instant morning = records::Instant::local(march28 * fixtures::kMicrosPerDay + 9 * fixtures::kMicrosPerHour);
  EXPECT_EQ(learning_planner::localMidnightPlusDays(morning, 0).micros,
            march28 * fixtures::kMicrosPerDay - fixtures::kMicrosPerHour);
  // Midnight on 31 March is 22:00 UTC of the day before. Adding 3 x 24 hours to the first midnight
  // would land at 1:00 local time instead.
  EXPECT_EQ(learning_planner::localMidnightPlusDays(morning, 3).micros,
            (march28 + 3) * fixtures::kMicrosPerDay - 2 * fixtures::kMicrosPerHour);
}

// Gives each test a calculator with one exam model of three questions, of which 1 names 2 as its
// partner and 3 stands alone. The setting selects that model by its id 10, so the id in the
// catalogue and in the setting must stay equal.
class GoalPlanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    calculator.setDrivingSchool(fixtures::school(algorithm));
    calculator.updateCatalog({fixtures::catalog({fixtures::examModel(
        10, {fixtures::topic(100, {fixtures::question(1, 2), fixtures::question(2), fixtures::question(3)})})})});
    studied->examModelID = 10;
    studied->currentlyStudying = true;
  }
  std::shared_ptr<models::V2LearningAlgorithm> algorithm = fixtures::algorithm({1, 3, 7}, 1, 1, 1, 0, 2, true);
  // planForGoal is given no current time, so the days left that the tests expect rest on this
  // fixed one.
  fixtures::FixedClock clock{utcDay(kToday, 10)};
  learning_algorithm::QuestionCalculator calculator;
  std::shared_ptr<models::V2GoalExamModelSetting> studied = std::make_shared<models::V2GoalExamModelSetting>();
};

TEST_F(GoalPlanTest, linkedPairBecomesOneUnitWithItsPartner) {
  const auto units = calculator.buildPlannerUnits({studied});
  ASSERT_EQ(units.size(), 2u);
  EXPECT_EQ(units[0].questionID, 1);
  EXPECT_EQ(units[0].partnerID, 2);
  EXPECT_FALSE(units[1].partnerID);
  // Two questions at 0.75 each, clamped into 0.3..0.98 as a pair.
  EXPECT_NEAR(units[0].successProbability, 0.75 * 0.75, 1e-12);
  // A pair takes the time of both questions: 55.5 seconds.
  EXPECT_NEAR(units[0].secondsForAttempt(0), 2 * 27.75, 1e-9);
  studied->currentlyStudying = false;
  EXPECT_TRUE(calculator.buildPlannerUnits({studied}).empty());
}

TEST_F(GoalPlanTest, planIsCachedPerDayGoalTargetAndModels) {
  const auto first = calculator.planForGoal(*algorithm, {studied}, utcDay(kToday + 20), 0.9);
  ASSERT_TRUE(internals(calculator).planCacheKey());
  // Copied, because the call with another target below replaces the stored key.
  const std::string key = *internals(calculator).planCacheKey();
  // No real plan for three questions would ask for 999 answers today, so seeing it again proves
  // that the plan was not recomputed.
  internals(calculator).planCache()->requiredToday = 999;  // marks the cached plan
  EXPECT_EQ(calculator.planForGoal(*algorithm, {studied}, utcDay(kToday + 20), 0.9).requiredToday, 999);
  EXPECT_NE(calculator.planForGoal(*algorithm, {studied}, utcDay(kToday + 20), 0.8).requiredToday, 999);
  EXPECT_NE(*internals(calculator).planCacheKey(), key);
  EXPECT_EQ(first.daysLeft, 21);
  // An answer post keeps the plan; a full update drops it.
  calculator.updateQuestionAnswersPost(models::V2QuestionAnswersPost{});
  EXPECT_TRUE(internals(calculator).planCache());
  async::runUntilDone(calculator.updateQuestionAnswers());
  EXPECT_FALSE(internals(calculator).planCache());
}

TEST_F(GoalPlanTest, versionOneEstimateStaysWithinItsBounds) {
  auto v1 = fixtures::algorithm({1, 3, 7}, 1, 1, 1, 0, 1);
  calculator.setDrivingSchool(fixtures::school(v1));
  // Three unanswered questions: far below the floor of 50.
  EXPECT_EQ(calculator.todayRequiredAnswers(*v1, {studied}, utcDay(kToday + 9, 12), 1.0), 50);
  std::vector<std::shared_ptr<models::V2Question>> many;
  for (std::int64_t id = 10; id < 2010; ++id) many.push_back(fixtures::question(id));
  // Keeps the exam model id 10, so the setting from the fixture now selects the 2000 questions.
  calculator.updateCatalog({fixtures::catalog({fixtures::examModel(10, {fixtures::topic(100, many)})})});
  // Each unanswered question has two compartments to climb, and the 7-day interval is shorter
  // than its 9 days to the goal: 3 each. 2000 x 3 / (9 + 1) x 2.2 = 1320.
  EXPECT_EQ(calculator.todayRequiredAnswers(*v1, {studied}, utcDay(kToday + 9, 12), 1.0), 1320);
  // Half the target halves the result, still well above the floor.
  EXPECT_EQ(calculator.todayRequiredAnswers(*v1, {studied}, utcDay(kToday + 9, 12), 0.5), 660);
}

}  // namespace
