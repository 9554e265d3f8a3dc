/*
 * Turns a set of planner units and a goal day into a learning plan. Each unit becomes an entry
 * with a cost, a minimum number of days and a start day; the entries are sorted by start, trimmed
 * to what the target needs, then summed and split into today's share. The helpers work on plain
 * day indexes, and instants come in only for the dates handed back. The plan's own questions, such
 * as minutes per day or a relaxed date, are answered from its totals and days left.
 */
#include "utils/learning_planner/learning_planner.h"

#include <algorithm>
#include <cmath>

namespace learning_planner {

namespace {

constexpr std::int64_t kMicrosPerDay = 86'400'000'000;
constexpr std::int64_t kUnreachableDays = 1048576;

// The floor of 0.3 keeps divisions by p finite and lets the loop in expectedCostForRises end,
// since each round takes off at least 0.3 rises.
double clampProbability(double p) { return std::clamp(p, 0.3, 1.0); }

// C++ division cuts towards zero, so -1 / 86400000000 gives 0; here it gives -1, which puts local
// times before 1970 on the right day.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

struct Entry {
  PlanCost cost;
  std::int64_t minDays = 0;
  std::int64_t level = 0;
  bool mastered = false;
  PlannedUnit planned;
};

}  // namespace

LearningPlan LearningPlan::empty(records::Instant now) {
  LearningPlan plan;
  plan.earliestDate = now;
  return plan;
}

std::int64_t LearningPlan::minutesPerDay() const {
  if (totalSeconds <= 0 || daysLeft <= 0) return 0;
  return static_cast<std::int64_t>(std::ceil(totalSeconds / 60.0 / static_cast<double>(daysLeft)));
}

// The rounded minutes decide: 124 rounds to 120 and is no sprint, 125 rounds to 130 and is one.
bool LearningPlan::finalSprintNeeded() const {
  return reachable && daysLeft <= 7 && roundLearningMinutes(minutesPerDay()) > 120;
}

std::optional<records::Instant> LearningPlan::relaxedGoalDate(records::Instant today) const {
  if (!reachable || daysLeft <= 7 || roundLearningMinutes(minutesPerDay()) <= 120) return std::nullopt;
  // One hour a day means one day per started hour: 60000 seconds over 8 days is 125 minutes a day,
  // and relaxes to 17 days.
  const auto days = static_cast<std::int64_t>(std::ceil(totalSeconds / 3600.0));
  const records::Instant relaxed = localMidnightPlusDays(today, days);
  return earliestDate.micros > relaxed.micros ? earliestDate : relaxed;
}

std::int64_t minDaysForRises(std::int64_t rises, std::int64_t maxLevelUpAmount, std::int64_t maxLevelUpDurationDays) {
  if (rises <= 0) return 0;
  if (maxLevelUpAmount < 1) return kUnreachableDays;
  std::vector<std::int64_t> riseDays;
  // Places each rise on the earliest day the window allows. With 3 rises, 1 per window and a
  // window of 3 days, they fall on days 0, 3 and 6, so 7 days are needed.
  for (std::int64_t day = 0; day < 100'000; ++day) {
    std::int64_t inWindow = 0;
    for (auto it = riseDays.rbegin(); it != riseDays.rend() && *it > day - maxLevelUpDurationDays; ++it) ++inWindow;
    if (inWindow >= maxLevelUpAmount) continue;
    riseDays.push_back(day);
    if (static_cast<std::int64_t>(riseDays.size()) == rises) break;
  }
  return riseDays.empty() ? 0 : riseDays.back() + 1;
}

PlanCost expectedCostForRises(const PlannerUnit& unit, std::int64_t rises) {
  PlanCost cost;
  const double answersPerAttempt = unit.partnerID ? 2.0 : 1.0;
  double remaining = static_cast<double>(rises);
  for (std::int64_t k = 0; remaining > 0; ++k) {
    const double p = clampProbability(unit.probabilityForAttempt(k));
    // The last attempt counts only by the part still needed: one rise at p = 0.8 costs 1 + 0.2 /
    // 0.8 = 1.25 attempts.
    const double share = remaining <= p ? remaining / p : 1.0;
    cost.seconds += share * unit.secondsForAttempt(k);
    cost.answers += share * answersPerAttempt;
    if (remaining <= p) break;
    remaining -= p;
  }
  return cost;
}

LearningPlan buildLearningPlan(const PlanInputs& inputs, const std::vector<PlannerUnit>& units, double target) {
  const records::Instant now = inputs.now;
  const auto top = static_cast<std::int64_t>(inputs.forgettingDays.size()) - 1;
  if (top <= 0 || units.empty()) return LearningPlan::empty(now);

  const std::int64_t today = inputs.today;
  // A goal day in the past counts as today, which keeps daysLeft at 1 or more and the division by
  // it valid.
  const std::int64_t goalDay = std::max(inputs.goalDay, today);
  const std::int64_t maxLevelUp = inputs.maxLevelUpAmount;
  const std::int64_t maxLevelUpDays = inputs.maxLevelUpDurationDays;
  auto forgettingAt = [&](std::int64_t position) -> std::optional<std::int64_t> {
    const auto& days = inputs.forgettingDays[static_cast<std::size_t>(position)];
    if (days && *days >= 1) return days;
    return std::nullopt;
  };

  std::vector<Entry> entries;
  for (const auto& unit : units) {
    const std::int64_t level = std::clamp(unit.level, std::int64_t{0}, top);
    const double answersPerAttempt = unit.partnerID ? 2.0 : 1.0;
    if (level == top) {
      // Mastered: only refreshes before it would be forgotten.
      if (!unit.lastAnswerDay) continue;
      const std::int64_t forgetting = std::min(forgettingAt(top).value_or(14), std::int64_t{14});
      const std::int64_t interval = std::max(forgetting, std::int64_t{2});
      const std::int64_t forgetDay = *unit.lastAnswerDay + interval;
      if (forgetDay > goalDay) continue;
      const std::int64_t start = std::max(forgetDay - (interval < 6 ? 1 : 2), today);
      // The first refresh is on the start day, hence the + 1. Last answered on day 100 with
      // interval 10, the start is day 108; up to goal day 130 that makes 22 / 10 + 1 = 3
      // refreshes.
      const std::int64_t refreshes = (goalDay - start) / interval + 1;
      Entry entry;
      for (std::int64_t j = 0; j < refreshes; ++j) {
        const double p = clampProbability(unit.probabilityForAttempt(j));
        entry.cost.answers += answersPerAttempt / p;
        entry.cost.seconds += unit.secondsForAttempt(j) / p;
      }
      entry.level = level;
      entry.mastered = true;
      entry.planned = {unit, start, start <= today};
      entries.push_back(std::move(entry));
      continue;
    }
    const std::int64_t rises = top - level;
    const std::int64_t minDays = minDaysForRises(rises, maxLevelUp, maxLevelUpDays);
    // Both ends count: 7 days of work for goal day 20 start on day 14.
    std::int64_t start = goalDay - minDays + 1;
    const auto q = level > 0 ? forgettingAt(level) : std::nullopt;
    if (level > 0 && unit.lastAnswerDay && q) {
      // Work starts before the current compartment would be forgotten.
      const std::int64_t elapsed = today - *unit.lastAnswerDay;
      std::int64_t spent = 0;
      // Adds up the forgetting days of the levels above, lowest first, while they fit into the
      // elapsed days. With 5 and 10 days above and 7 elapsed, spent becomes 5.
      for (std::int64_t position = level + 1; position <= top; ++position) {
        const auto f = forgettingAt(position);
        if (!f || spent + *f > elapsed) break;
        spent += *f;
      }
      const std::int64_t refreshDay = std::max(*unit.lastAnswerDay + spent + *q - (*q < 6 ? 1 : 2), today);
      start = std::min(start, refreshDay);
    }
    Entry entry;
    entry.cost = expectedCostForRises(unit, rises);
    entry.minDays = minDays;
    entry.level = level;
    entry.planned = {unit, start, start <= today};
    entries.push_back(std::move(entry));
  }

  // Earliest start first, then the lowest success probability; the trimming and today's selection
  // below both rely on this order.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.planned.day != b.planned.day) return a.planned.day < b.planned.day;
    return a.planned.unit.successProbability < b.planned.unit.successProbability;
  });

  std::vector<const Entry*> kept;
  if (target < 1) {
    std::int64_t neededRises = 0;
    for (const auto& entry : entries) neededRises += top - entry.level;
    // The small addend guards against rounding: target 0.9 with 10 units and top 5 computes to
    // just under 5, and would otherwise floor to 4 rises of slack.
    const auto slack = static_cast<std::int64_t>(
        std::floor((1 - target) * static_cast<double>(units.size()) * static_cast<double>(top) + 0.000000001));
    const std::int64_t required = std::max(neededRises - slack, std::int64_t{0});
    std::int64_t covered = 0;
    for (const auto& entry : entries) {
      // Once enough rises are covered, later units are left out. Mastered ones stay, as they add
      // no rises but still need their refreshes.
      if (covered >= required && !entry.mastered) continue;
      kept.push_back(&entry);
      covered += top - entry.level;
    }
  } else {
    for (const auto& entry : entries) kept.push_back(&entry);
  }

  LearningPlan plan;
  std::int64_t maxMinDays = 0;
  plan.reachable = true;
  for (const Entry* entry : kept) {
    plan.totalAnswers += entry->cost.answers;
    plan.totalSeconds += entry->cost.seconds;
    maxMinDays = std::max(maxMinDays, entry->minDays);
    if (goalDay - entry->minDays + 1 < today) plan.reachable = false;
  }
  plan.daysLeft = goalDay - today + 1;
  const auto perDay = static_cast<std::int64_t>(std::ceil(plan.totalAnswers / static_cast<double>(plan.daysLeft)));
  for (const Entry* entry : kept) {
    // Due units come first in the order and are taken regardless of the quota. Others fill up to
    // perDay, except mastered ones, which are not refreshed early.
    if (!entry->planned.dueToday && (entry->mastered || plan.requiredToday >= perDay)) continue;
    plan.todayUnits.push_back(entry->planned);
    plan.requiredToday += entry->planned.unit.partnerID ? 2 : 1;
  }
  plan.earliestDate = records::Instant{now.micros + std::max(maxMinDays - 1, std::int64_t{0}) * kMicrosPerDay, now.isUtc};
  return plan;
}

std::int64_t roundLearningMinutes(std::int64_t minutes) {
  if (minutes < 1) return 0;
  if (minutes >= 20)
    return std::max(static_cast<std::int64_t>(std::round(static_cast<double>(minutes) / 10.0)) * 10, std::int64_t{10});
  return std::max(static_cast<std::int64_t>(std::round(static_cast<double>(minutes) / 5.0)) * 5, std::int64_t{5});
}

records::Instant localMidnightPlusDays(records::Instant instant, std::int64_t days) {
  const std::int64_t local = records::utcToLocalMicros(instant.micros);
  // Days are added in local time before converting back, so a clock change in between still ends
  // on midnight.
  const std::int64_t midnight = (floorDiv(local, kMicrosPerDay) + days) * kMicrosPerDay;
  return records::Instant::local(records::localToUtcMicros(midnight));
}

}  // namespace learning_planner
