// The goal planner: from the learning state at the start of today, how many answers are due
// today, which questions they are, and whether the goal can still be reached by its date.
// Pure functions; the question calculator feeds them with planner units and caches the plan.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "models/records/instant.h"

namespace learning_planner {

// One question, or one linked pair (main question and its additional question); for a pair an
// attempt means answering both.
struct PlannerUnit {
  std::int64_t questionID = 0;
  std::optional<std::int64_t> partnerID;
  // Compartment level at the start of today.
  std::int64_t level = 0;
  // Day index of the newest answer before today.
  std::optional<std::int64_t> lastAnswerDay;
  double successProbability = 0;
  // k -> probability of the k-th further attempt (k from 0).
  std::function<double(std::int64_t)> probabilityForAttempt;
  // k -> expected seconds of the k-th further attempt.
  std::function<double(std::int64_t)> secondsForAttempt;
};

// What the plan needs of the learning algorithm and of the calendar.
struct PlanInputs {
  // Forgetting days of each learning level (the regular compartments, lowest first); the
  // number of levels is their count.
  std::vector<std::optional<std::int64_t>> forgettingDays;
  std::int64_t maxLevelUpAmount = 0;
  std::int64_t maxLevelUpDurationDays = 0;
  records::Instant now;
  // Local day indexes of today and of the goal date.
  std::int64_t today = 0;
  std::int64_t goalDay = 0;
};

struct PlannedUnit {
  PlannerUnit unit;
  // Day index on which work on the unit should start.
  std::int64_t day = 0;
  bool dueToday = false;
};

struct PlanCost {
  double answers = 0;
  double seconds = 0;
};

struct LearningPlan {
  bool reachable = true;
  // By when the planned work can be finished (not the goal date).
  records::Instant earliestDate;
  std::int64_t requiredToday = 0;
  std::vector<PlannedUnit> todayUnits;
  double totalAnswers = 0;
  double totalSeconds = 0;
  // Days from today to the goal day, both counted; at least 1.
  std::int64_t daysLeft = 1;

  static LearningPlan empty(records::Instant now);

  // ceil(seconds / 60 / days left), or 0 without work.
  std::int64_t minutesPerDay() const;
  // The goal is close (a week or less) and needs more than two hours a day.
  bool finalSprintNeeded() const;
  // For a distant goal that needs more than two hours a day: the date by which one hour a day
  // would do (or the earliest date, when that is later); absent otherwise.
  std::optional<records::Instant> relaxedGoalDate(records::Instant today) const;
};

// Days needed for r rises when at most M rises fall in any window of D days, one rise a day at
// most. 1048576 (unreachable) when M is below 1.
std::int64_t minDaysForRises(std::int64_t rises, std::int64_t maxLevelUpAmount, std::int64_t maxLevelUpDurationDays);

// Expected answers and seconds until the unit has risen r times; each attempt yields p rises.
PlanCost expectedCostForRises(const PlannerUnit& unit, std::int64_t rises);

LearningPlan buildLearningPlan(const PlanInputs& inputs, const std::vector<PlannerUnit>& units, double target);

// Minutes rounded to 5 below 20 minutes and to 10 from 20 on; 0 below 1.
std::int64_t roundLearningMinutes(std::int64_t minutes);

// Local midnight of the instant's calendar day plus whole calendar days.
records::Instant localMidnightPlusDays(records::Instant instant, std::int64_t days);

}  // namespace learning_planner
