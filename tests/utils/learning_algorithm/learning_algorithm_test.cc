/*
 * Checks the two versions of the calculation that turns one question's dated answers into a
 * percentage, and the steps that feed them. A helper gives both versions the same interface, so
 * most cases run through each and state where the results differ. Correct answers raise a level
 * and wrong ones lower it, subject to a cap on rises, a lock after errors, forgetting and a time
 * window. Further tests cover the merging of a question pair into events, the assignment of
 * instants to days, and settings at the limits of their range.
 */
#include "utils/learning_algorithm/learning_algorithm.h"

#include <gtest/gtest.h>

#include <limits>

#include "learning_fixtures.h"

namespace {

using fixtures::answer;
using fixtures::utcDay;
using learning_algorithm::AnswerList;
using learning_algorithm::buildPairEvents;
using learning_algorithm::buildSingleEvents;
using learning_algorithm::calculateQuestionPercentageV1;
using learning_algorithm::calculateQuestionPercentageV2;
using learning_algorithm::dayIndexOf;

constexpr std::int64_t kBase = 20000;  // a day index in 2024

// Version 1 takes the answers as they are, while version 2 works on events that have to be built
// from them first. The default start is the epoch, so the window is open to the past unless a test
// narrows it.
double percentage(int version, const AnswerList& answers, const models::V2LearningAlgorithm& algo, records::Instant now,
                  records::Instant start = records::Instant::utc(0)) {
  if (version == 1) return calculateQuestionPercentageV1(answers, algo, now, start);
  return calculateQuestionPercentageV2(buildSingleEvents(answers), algo, now, start);
}

// Four compartments (2, 4, 8, 16 days), one rise a day, penalty 1, lock 1.
AnswerList workedExampleAnswers() {
  return {answer(utcDay(kBase + 0, 8), true),  answer(utcDay(kBase + 0, 9), true), answer(utcDay(kBase + 1), true),
          answer(utcDay(kBase + 2, 8), false), answer(utcDay(kBase + 2, 9), true), answer(utcDay(kBase + 3), true)};
}

// With four compartments a level is worth 100 / 3. In version 2 day 0 rises once because the
// second answer hits the cap, day 1 reaches level 2, the error on day 2 takes one level and locks
// that day, and day 3 returns to level 2, which still holds on day 10. Version 1 stands one level
// lower there. By day 30, after 27 days without an answer, both have forgotten everything.
TEST(LearningAlgorithm, workedExampleOfBothVersions) {
  const auto algo = fixtures::algorithm({2, 4, 8, 16}, 1, 1, 1, 1);
  struct Case {
    int version;
    std::int64_t today;
    double expected;
  };
  const Case cases[] = {{1, 10, 100.0 / 3}, {2, 10, 200.0 / 3}, {1, 30, 0}, {2, 30, 0}};
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(percentage(c.version, workedExampleAnswers(), *algo, utcDay(kBase + c.today)), c.expected)
        << "version " << c.version << " on day " << c.today;
  }
}

// The percentage is the level divided by the number of compartments less one, so a single regular
// compartment leaves nothing to divide by. The second entry has another type and must not count,
// although it would bring the list to two.
TEST(LearningAlgorithm, fewerThanTwoRegularCompartmentsGiveZero) {
  auto algo = fixtures::algorithm({2}, 1, 1, 1, 1);
  auto other = std::make_shared<models::V2LearningAlgorithmCompartment>();
  other->type = "archive";
  other->forgettingDays = 5;
  algo->compartments.push_back(other);
  const AnswerList answers = {answer(utcDay(kBase), true), answer(utcDay(kBase + 1), true)};
  for (int version : {1, 2}) EXPECT_EQ(percentage(version, answers, *algo, utcDay(kBase + 1, 13)), 0) << version;
}

TEST(LearningAlgorithm, answersOutsideTheWindowAreIgnored) {
  // Three compartments make one counted rise worth 50, so 0 and 50 tell whether an answer was
  // seen.
  const auto algo = fixtures::algorithm({100, 100, 100}, 5, 1, 1, 0);
  const records::Instant now = utcDay(kBase + 5);
  const AnswerList answers = {answer(utcDay(kBase + 1), true), answer(utcDay(kBase + 6), true)};
  for (int version : {1, 2}) {
    // The first is before the window start, the second after now.
    EXPECT_EQ(percentage(version, answers, *algo, now, utcDay(kBase + 2)), 0) << version;
    EXPECT_EQ(percentage(version, answers, *algo, now, utcDay(kBase + 1)), 50) << version;
    // The window bounds are inclusive to the microsecond.
    EXPECT_EQ(percentage(version, {answer(now, true)}, *algo, now, now), 50) << version;
  }
}

TEST(LearningAlgorithm, penaltiesNeverGoBelowZero) {
  // Five compartments make each level worth 25.
  const auto algo = fixtures::algorithm({100, 100, 100, 100, 100}, 5, 1, 3, 0);
  const records::Instant now = utcDay(kBase + 9);
  for (int version : {1, 2}) {
    EXPECT_EQ(percentage(version, {answer(utcDay(kBase), false)}, *algo, now), 0);
    // Two rises on two days, then a penalty of 3.
    const AnswerList answers = {answer(utcDay(kBase), true), answer(utcDay(kBase + 1), true),
                                answer(utcDay(kBase + 2), false), answer(utcDay(kBase + 3), true)};
    // The penalty of 3 takes level 2 to 0 and not to -1, so the following correct answer reaches
    // level 1, which is 25 %. A level that went negative would end at 0.
    EXPECT_EQ(percentage(version, answers, *algo, now), 25) << version;
  }
}

TEST(LearningAlgorithm, lockEndsOnTheDayItNames) {
  // Penalty 0, lock 2 days: a wrong answer on day 0 locks days 0 and 1.
  const auto algo = fixtures::algorithm({100, 100, 100}, 5, 1, 0, 2);
  const records::Instant now = utcDay(kBase + 5);
  for (int version : {1, 2}) {
    // Day 1 is still locked, so the correct answer has no effect; on day 2, the day the lock
    // names, it rises again.
    EXPECT_EQ(percentage(version, {answer(utcDay(kBase), false), answer(utcDay(kBase + 1), true)}, *algo, now), 0);
    EXPECT_EQ(percentage(version, {answer(utcDay(kBase), false), answer(utcDay(kBase + 2), true)}, *algo, now), 50);
  }
}

// The cap window looks back over the last two days, the current one included. On day 3 it
// therefore covers days 2 and 3, and the rise of day 0 is out of it. What counts is whether the
// correct answer on day 2, which could not rise any further, has used up the allowance.
TEST(LearningAlgorithm, correctAnswerAtTopCountsAgainstTheCapOnlyInVersion1) {
  // Two compartments, one rise within two days.
  const auto algo = fixtures::algorithm({100, 100}, 1, 2, 1, 0);
  const records::Instant now = utcDay(kBase + 4);
  // Day 0 rises to the top; day 2's correct answer is at the top (version 1 marks it as raised);
  // after the wrong answer, day 3's correct answer is capped in version 1 only.
  const AnswerList answers = {answer(utcDay(kBase), true), answer(utcDay(kBase + 2, 8), true),
                              answer(utcDay(kBase + 2, 9), false), answer(utcDay(kBase + 3), true)};
  EXPECT_EQ(percentage(1, answers, *algo, now), 0);
  EXPECT_EQ(percentage(2, answers, *algo, now), 100);

  const AnswerList sameDay = {answer(utcDay(kBase), true), answer(utcDay(kBase, 13), true)};
  // The allowance is one rise, yet both answers of the same day rise, from 0 to 2 of 2 levels,
  // because a window of no days contains no earlier rise.
  const auto threeLevels = fixtures::algorithm({100, 100, 100}, 1, 0, 1, 0);
  EXPECT_EQ(percentage(2, sameDay, *threeLevels, now), 100) << "a window of 0 days never caps";
  // An allowance of 0 blocks even the first rise.
  const auto neverRises = fixtures::algorithm({100, 100, 100}, 0, 0, 1, 0);
  EXPECT_EQ(percentage(1, sameDay, *neverRises, now), 0);
  EXPECT_EQ(percentage(2, sameDay, *neverRises, now), 0);
}

// A pair yields an event only when both questions have an answer in the session, and the event is
// correct only if both answers are. It takes the later of the two dates: 13:00 when the additional
// question came second, and the main question's noon when the other was answered at 11.
TEST(LearningAlgorithm, pairRisesOnlyWhenBothWereAnsweredInTheSession) {
  const AnswerList mainOnly = {answer(utcDay(kBase), true, 1, 5, "s1")};
  EXPECT_TRUE(buildPairEvents(mainOnly, {}).empty());
  const auto wrong = buildPairEvents(mainOnly, {answer(utcDay(kBase, 13), false, 2, 5, "s1")});
  ASSERT_EQ(wrong.size(), 1u);
  EXPECT_FALSE(wrong[0].correct);
  EXPECT_EQ(wrong[0].date.micros, utcDay(kBase, 13).micros);
  const auto both = buildPairEvents(mainOnly, {answer(utcDay(kBase, 11), true, 2, 5, "s1")});
  ASSERT_EQ(both.size(), 1u);
  EXPECT_TRUE(both[0].correct);
  EXPECT_EQ(both[0].date.micros, utcDay(kBase).micros);
}

// Without a session id, answers given on the same day belong together. The main question's answer
// on day 0 has no partner in the first case and yields no event.
TEST(LearningAlgorithm, pairAnswersWithoutSessionGroupByDay) {
  const AnswerList main = {answer(utcDay(kBase + 3, 8), true), answer(utcDay(kBase, 8), true)};
  const AnswerList sameDay = {answer(utcDay(kBase + 3, 20), true)};
  const auto one = buildPairEvents(main, sameDay);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].date.micros, utcDay(kBase + 3, 20).micros);
  const AnswerList twoDays = {answer(utcDay(kBase + 3, 20), true), answer(utcDay(kBase, 20), true)};
  const auto two = buildPairEvents(main, twoDays);
  ASSERT_EQ(two.size(), 2u);
  // The inputs run from newest to oldest, but the events must come out in ascending order, as the
  // level calculation goes through them day by day.
  EXPECT_LT(two[0].date.micros, two[1].date.micros);
}

TEST(LearningAlgorithm, dayIndexFollowsTheZoneTheInstantCarries) {
  // 29 March 2026: Vienna moves from UTC+1 to UTC+2 at 01:00 UTC.
  const std::int64_t march28 = fixtures::civilDay(2026, 3, 28);
  // The instants lie half an hour before and after local midnight, on the day before the change
  // and on the day of it. At UTC+1 22:30 UTC is still the same local day; at UTC+2 it is already
  // 00:30 on the next. A fixed offset would get one of the two days wrong.
  struct Case {
    std::int64_t utcMicros;
    std::int64_t utcDay;
    std::int64_t localDay;
  };
  // clang-format off
  const Case cases[] = {
      {march28 * fixtures::kMicrosPerDay + 22 * fixtures::kMicrosPerHour + 30 * 60'000'000, march28, march28},
      {march28 * fixtures::kMicrosPerDay + 23 * fixtures::kMicrosPerHour + 30 * 60'000'000, march28, march28 + 1},
      {(march28 + 1) * fixtures::kMicrosPerDay + 21 * fixtures::kMicrosPerHour + 30 * 60'000'000, march28 + 1,
       march28 + 1},
      {(march28 + 1) * fixtures::kMicrosPerDay + 22 * fixtures::kMicrosPerHour + 30 * 60'000'000, march28 + 1,
       march28 + 2},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(dayIndexOf(records::Instant::utc(c.utcMicros)), c.utcDay);
    EXPECT_EQ(dayIndexOf(records::Instant::local(c.utcMicros)), c.localDay);
  }
}

// Settings at the edges: a negative penalty lifts no level beyond the top, and a lock or cap of
// nearly 2^63 days holds instead of wrapping round.
TEST(LearningAlgorithm, extremeSettingsKeepPercentagesInRangeAndLocksInForce) {
  // Adding this to a day index overflows 64 bits; a wrapped sum would be negative and make the
  // lock or window look long past.
  constexpr std::int64_t kForever = std::numeric_limits<std::int64_t>::max();
  struct Case {
    const char* what;
    std::shared_ptr<models::V2LearningAlgorithm> algo;
    AnswerList answers;
    // Negative penalty: two rises reach level 2, and the wrong answer adds 3, which is held at the
    // top level 3, so 100. Lock: the correct answer on day 1 stays without effect. Cap window: the
    // first rise gives 50, and the one five days later is still refused.
    double expected;
  };
  // clang-format off
  const Case cases[] = {
      {"negative penalty", fixtures::algorithm({100, 100, 100, 100}, 5, 1, -3, 0),
       {answer(utcDay(kBase), true), answer(utcDay(kBase + 1), true), answer(utcDay(kBase + 2), false)}, 100},
      {"lock for ever", fixtures::algorithm({100, 100, 100}, 5, 1, 1, kForever),
       {answer(utcDay(kBase), false), answer(utcDay(kBase + 1), true)}, 0},
      {"cap window for ever", fixtures::algorithm({100, 100, 100}, 1, kForever, 1, 0),
       {answer(utcDay(kBase), true), answer(utcDay(kBase + 5), true)}, 50},
  };
  // clang-format on
  for (const auto& c : cases)
    for (int version : {1, 2})
      EXPECT_DOUBLE_EQ(percentage(version, c.answers, *c.algo, utcDay(kBase + 6, 13)), c.expected)
          << c.what << ", version " << version;
}

}  // namespace
