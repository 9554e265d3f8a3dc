// Shared steps of both versions of the recommended sets.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "models/records/instant.h"
#include "models/models/account.h"
#include "models/models/catalog.h"

namespace learning_algorithm {

class QuestionCalculator;

// The questions of the studied exam models that pass the difficulty filter, in order of first
// appearance.
struct CandidatePool {
  std::vector<std::shared_ptr<models::V2Question>> questions;
  std::unordered_map<std::int64_t, std::size_t> index;

  std::shared_ptr<models::V2Question> find(std::int64_t id) const {
    auto it = index.find(id);
    return it == index.end() ? nullptr : questions[it->second];
  }
};

// Empty for a count of 0 or less, without a student or goal, or without studied exam models.
CandidatePool buildCandidatePool(const std::shared_ptr<models::V2Student>& student, const QuestionCalculator& calculator,
                                 const std::vector<std::int64_t>& difficultyIDs, std::int64_t count);

// Whole minutes from the question's newest answer to now; kNeverAnsweredMinutes when it has none.
inline constexpr std::int64_t kNeverAnsweredMinutes = 1'000'000'000'000;
std::int64_t minutesSinceNewestAnswer(const QuestionCalculator& calculator, const models::V2Question& question,
                                      records::Instant now);

}  // namespace learning_algorithm
