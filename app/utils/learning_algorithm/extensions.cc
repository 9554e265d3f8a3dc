/*
 * Reduces the algorithm and exam-model records to the values the learning calculations work on.
 * One filter for regular compartments feeds both the planner inputs and the length of the answer
 * window, so both agree on which compartments count. The remaining functions flatten an exam
 * model's parts into one topic list and look up a question's latest answer.
 */
#include "utils/learning_algorithm/extensions.h"

#include <limits>

#include "utils/learning_algorithm/learning_algorithm.h"

namespace learning_algorithm {

std::vector<std::shared_ptr<models::V2LearningAlgorithmCompartment>> regularCompartments(
    const models::V2LearningAlgorithm& algorithm) {
  std::vector<std::shared_ptr<models::V2LearningAlgorithmCompartment>> result;
  for (const auto& compartment : algorithm.compartments)
    if (compartment->type == "compartment") result.push_back(compartment);
  return result;
}

learning_planner::PlanInputs planInputs(const models::V2LearningAlgorithm& algorithm, records::Instant now,
                                        records::Instant goalDate) {
  learning_planner::PlanInputs inputs;
  for (const auto& compartment : regularCompartments(algorithm))
    inputs.forgettingDays.push_back(compartment->forgettingDays);
  inputs.maxLevelUpAmount = algorithm.maxLevelUpAmount;
  inputs.maxLevelUpDurationDays = algorithm.maxLevelUpDurationDays;
  inputs.now = now;
  // Each instant becomes a day number by its own zone flag, so the two days are comparable only if
  // both instants carry the same flag.
  inputs.today = dayIndexOf(now);
  inputs.goalDay = dayIndexOf(goalDate);
  return inputs;
}

std::int64_t forgetAnswersAfterDays(const models::V2LearningAlgorithm& algorithm) {
  // Saturates at the 64-bit edge: huge forgetting days mean "never forget", not a negative window.
  std::int64_t sum = 10;
  // Forgetting days of 2, 5 and absent give 10 + 2 + 5 + 0 = 17. The wrapped sum of an overflow is
  // dropped, since the function returns at once.
  for (const auto& compartment : regularCompartments(algorithm)) {
    const std::int64_t days = compartment->forgettingDays.value_or(0);
    if (__builtin_add_overflow(sum, days, &sum))
      return days > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  return sum;
}

TopicList topics(const models::V2ExamModel& examModel) {
  TopicList result;
  for (const auto& part : examModel.examModelParts)
    for (const auto& topic : part->topics) result.push_back(topic);
  return result;
}

std::optional<records::Instant> answersAge(const std::unordered_map<std::int64_t, AnswerList>& answers,
                                           const models::V2Question& question) {
  const auto it = answers.find(question.id);
  if (it == answers.end()) return std::nullopt;
  // Stays absent for an entry with an empty list, just as for an id without an entry.
  std::optional<records::Instant> newest;
  for (const auto& answer : it->second)
    if (!newest || answer->date.micros > newest->micros) newest = answer->date;
  return newest;
}

}  // namespace learning_algorithm
