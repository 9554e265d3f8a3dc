// Getters on the algorithm and exam-model records that the learning engine reads everywhere.
// Each is recomputed on every call; none keeps state.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "models/models/catalog.h"
#include "models/models/learning.h"
#include "utils/learning_planner/learning_planner.h"

namespace learning_algorithm {

using AnswerList = std::vector<std::shared_ptr<models::V2QuestionAnswer>>;
using QuestionList = std::vector<std::shared_ptr<models::V2Question>>;
using TopicList = std::vector<std::shared_ptr<models::V2Topic>>;

// The compartments of type "compartment", in list order; every other type is ignored by the
// engine. Their number is the number of learning levels and of grades.
std::vector<std::shared_ptr<models::V2LearningAlgorithmCompartment>> regularCompartments(
    const models::V2LearningAlgorithm& algorithm);

// The sum of the regular compartments' forgetting days (absent = 0) plus 10: answers older than
// that never count.
std::int64_t forgetAnswersAfterDays(const models::V2LearningAlgorithm& algorithm);

// What the goal planner needs of the algorithm, at `now` for a goal on `goalDate`.
learning_planner::PlanInputs planInputs(const models::V2LearningAlgorithm& algorithm, records::Instant now,
                                        records::Instant goalDate);

// The topics of all parts of the model, part after part, duplicates kept.
TopicList topics(const models::V2ExamModel& examModel);

// The newest answer date listed under the question's id, or absent.
std::optional<records::Instant> answersAge(const std::unordered_map<std::int64_t, AnswerList>& answers,
                                           const models::V2Question& question);

}  // namespace learning_algorithm
