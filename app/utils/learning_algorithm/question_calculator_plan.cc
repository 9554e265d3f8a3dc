// The goal plan of the question calculator: planner units from its start-of-day maps, the
// cached plan and the estimate of today's answers for algorithm version 1.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "utils/learning_algorithm/question_calculator.h"

namespace learning_algorithm {

namespace {

// The shortest to_chars form reads back to the same double, so two different targets can never
// share a cache key. to_chars writes no terminating zero, so the end comes from result.ptr.
std::string decimalText(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// Questions of the studied exam models, in settings order, each once.
QuestionList studiedQuestions(const QuestionCalculator& calculator, const GoalSettings& settings) {
  // The list follows settings order, and a question shared by two exam models stays where it was
  // first met.
  QuestionList result;
  std::unordered_set<std::int64_t> seen;
  for (const auto& setting : settings) {
    if (!setting->currentlyStudying) continue;
    const auto it = calculator.examModelQuestions().find(setting->examModelID);
    if (it == calculator.examModelQuestions().end()) continue;
    for (const auto& question : it->second)
      if (seen.insert(question->id).second) result.push_back(question);
  }
  return result;
}

}  // namespace

// A plan is rebuilt only when the local day, the goal date, the target or the set of studied exam
// models differs from the last call. One plan is held at a time, so switching between two targets
// rebuilds it each time.
learning_planner::LearningPlan QuestionCalculator::planForGoal(const models::V2LearningAlgorithm& algorithm,
                                                               const GoalSettings& settings, records::Instant goalDate,
                                                               double target) {
  const records::Instant now = _now();
  std::vector<std::int64_t> ids;
  for (const auto& setting : settings)
    if (setting->currentlyStudying) ids.push_back(setting->examModelID);
  // Sorting makes the key independent of settings order: studying 7 and 3 gives "3,7" either way.
  std::sort(ids.begin(), ids.end());
  std::string key = std::to_string(dayIndexOf(now)) + "|" + records::CustomDateTimeConverter::toJson(goalDate) + "|" +
                    decimalText(target) + "|";
  for (std::size_t i = 0; i < ids.size(); ++i) key += (i ? "," : "") + std::to_string(ids[i]);
  if (_planCache && _planCacheKey == key) return *_planCache;
  auto plan = learning_planner::buildLearningPlan(planInputs(algorithm, now, goalDate), buildPlannerUnits(settings), target);
  _planCache = plan;
  _planCacheKey = std::move(key);
  return plan;
}

// Turns each studied question, or each linked pair while linking is active, into one unit. The
// result is empty without an algorithm or with fewer than two regular compartments, since the
// level scale below needs at least one step.
std::vector<learning_planner::PlannerUnit> QuestionCalculator::buildPlannerUnits(const GoalSettings& settings) {
  std::vector<learning_planner::PlannerUnit> units;
  const auto algo = algorithm();
  if (!algo) return units;
  const auto n = static_cast<std::int64_t>(regularCompartments(*algo).size());
  if (n < 2) return units;
  const bool linked = _v2LinkedActive();

  std::unordered_set<std::int64_t> seenMains;
  for (const auto& question : studiedQuestions(*this, settings)) {
    std::int64_t mainID = question->id;
    std::optional<std::int64_t> partnerID;
    // With linking inactive the lookup yields end(), so both questions of a pair become units of
    // their own.
    const auto partner = linked ? _linkedQuestionIDs.find(question->id) : _linkedQuestionIDs.end();
    if (partner != _linkedQuestionIDs.end()) {
      // Either half of a pair may come first in the list, so the unit is always keyed by the main
      // question. If 11 is the additional question of 10 and is met first, the unit gets main 10
      // and partner 11; when 10 follows, seenMains drops it.
      if (_additionalQuestionIDs.count(question->id)) {
        mainID = partner->second;
        partnerID = question->id;
      } else {
        partnerID = partner->second;
      }
    }
    if (!seenMains.insert(mainID).second) continue;

    learning_planner::PlannerUnit unit;
    unit.questionID = mainID;
    unit.partnerID = partnerID;
    // The count check keeps operator[] from inserting an entry for a question without a
    // percentage; such a question starts at 0.
    const double p = std::clamp(_questionPercentagesStartOfDay.count(mainID) ? _questionPercentagesStartOfDay[mainID] : 0.0,
                                0.0, 100.0);
    // Maps the percentage to a level from 0 to n - 1. With 6 compartments, 30 % gives 1.5 and
    // rounds to level 2.
    unit.level = static_cast<std::int64_t>(std::round(p / 100.0 * static_cast<double>(n - 1)));

    std::optional<records::Instant> newest;
    std::int64_t mainAttempts = 0;
    std::int64_t partnerAttempts = 0;
    // Every answer moves the newest date, but only those long enough to count raise the attempt
    // number. The newest date is shared by both halves of a pair, the attempt counts are separate.
    auto scan = [&](std::int64_t id, std::int64_t& attempts) {
      const auto it = _answersBeforeToday.find(id);
      if (it == _answersBeforeToday.end()) return;
      for (const auto& answer : it->second) {
        if (!newest || answer->date.micros > newest->micros) newest = answer->date;
        if (_countsAsAttempt(*answer)) ++attempts;
      }
    };
    scan(mainID, mainAttempts);
    if (partnerID) scan(*partnerID, partnerAttempts);
    // The day stays unset when neither question has an earlier answer.
    if (newest) unit.lastAnswerDay = dayIndexOf(*newest);

    // The routines read the calculator's statistics; units live no longer than its plan cache.
    unit.probabilityForAttempt = [this, mainID, partnerID, mainAttempts, partnerAttempts](std::int64_t k) {
      // k counts attempts from now on, so k = 0 is the next one; after 2 counted attempts, k = 1
      // reads zero-based attempt 3. The counts are captured by value, so both scans must be
      // finished before these lambdas are created.
      double p = successProbabilityForAttempt(mainID, mainAttempts + k);
      // A pair succeeds only if both answers are right, so the chances multiply: 0.8 and 0.9 give
      // 0.72. The product can drop below the single-question floor, as 0.5 times 0.5 does, hence
      // the second clamp.
      if (partnerID) p *= successProbabilityForAttempt(*partnerID, partnerAttempts + k);
      return std::clamp(p, 0.3, 0.98);
    };
    unit.secondsForAttempt = [this, mainID, partnerID, mainAttempts, partnerAttempts](std::int64_t k) {
      // Both questions of a pair have to be answered, so their times add up.
      double seconds = expectedAnswerSeconds(mainID, mainAttempts + k);
      if (partnerID) seconds += expectedAnswerSeconds(*partnerID, partnerAttempts + k);
      return seconds;
    };
    unit.successProbability = unit.probabilityForAttempt(0);
    units.push_back(std::move(unit));
  }
  return units;
}

// Versions below 2 use the direct estimate, which neither reads nor fills the plan cache.
std::int64_t QuestionCalculator::todayRequiredAnswers(const models::V2LearningAlgorithm& algorithm,
                                                      const GoalSettings& settings, records::Instant goalDate,
                                                      double target) {
  if (algorithm.implementationVersion < 2) return _todayRequiredAnswersV1(algorithm, settings, goalDate, target);
  return planForGoal(algorithm, settings, goalDate, target).requiredToday;
}

// Adds up the compartment steps each studied question still needs, spreads them over the days
// available and scales by the target. Linked pairs are not merged here; each question counts for
// itself.
std::int64_t QuestionCalculator::_todayRequiredAnswersV1(const models::V2LearningAlgorithm& algorithm,
                                                         const GoalSettings& settings, records::Instant goalDate,
                                                         double target) {
  const records::Instant now = _now();
  const auto compartments = regularCompartments(algorithm);
  const auto n = static_cast<std::int64_t>(compartments.size());
  const records::Instant midnight = learning_planner::localMidnightPlusDays(now, 0);
  const std::int64_t daysToGoal = (goalDate.micros - midnight.micros) / kMicrosPerDay;
  const std::int64_t forgetAfter = forgetAnswersAfterDays(algorithm);
  std::vector<std::int64_t> forgetting;
  for (const auto& compartment : compartments)
    if (compartment->forgettingDays) forgetting.push_back(*compartment->forgettingDays);

  std::int64_t sum = 0;
  for (const auto& question : studiedQuestions(*this, settings)) {
    // A question without an earlier answer is treated as last answered now, so its span runs from
    // today's midnight to the goal.
    const records::Instant last = answersAge(_answersBeforeToday, *question).value_or(now);
    const auto it = _questionPercentagesStartOfDay.find(question->id);
    const double p = it == _questionPercentagesStartOfDay.end() ? 0.0 : it->second;
    const auto reached = static_cast<std::int64_t>(std::round(std::clamp(p / 100.0, 0.0, 1.0) * static_cast<double>(n - 1)));
    // Steps still missing to the top compartment: with n = 6 and 40 %, reached is 2 and j starts
    // at 3.
    std::int64_t j = n - 1 - reached;
    const records::Instant lastMidnight = learning_planner::localMidnightPlusDays(last, 0);
    // Whole days from the last answer to the goal. While the forgetting time at position j is
    // shorter than this span, the loop below adds a step: with j = 3, forgetting[3] = 5 and a span
    // of 8, j becomes 4. It ends at the first entry that is long enough or at the end of the list.
    const std::int64_t span = std::llabs((goalDate.micros - lastMidnight.micros) / kMicrosPerDay);
    while (j >= 0 && j < static_cast<std::int64_t>(forgetting.size()) && forgetting[static_cast<std::size_t>(j)] < span) ++j;
    sum += j;
  }
  // The shorter of the forgetting period and the time to the goal sets the number of days. For
  // example, 2100 steps, 20 days and a target of 1 give 2100 / 21 * 2.2, about 220 answers.
  const double x = static_cast<double>(sum) / static_cast<double>(std::min(forgetAfter, daysToGoal) + 1) * target * 2.2;
  // A goal one day in the past makes the divisor 0, and the infinite or NaN result would be
  // undefined to cast to an integer.
  if (!std::isfinite(x)) return 0;
  const double magnitude = std::trunc(std::fabs(x));
  // The result lies between 50 and 10000, so even a sum of 0 asks for 50 answers.
  return static_cast<std::int64_t>(std::clamp(magnitude, 50.0, 10000.0));
}

}  // namespace learning_algorithm
