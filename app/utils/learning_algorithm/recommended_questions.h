// Recommended practice sets: a set of a chosen size from the exam models the student currently
// studies, optionally limited to some difficulties. Pure computation on the UI thread; every draw
// comes from a generator seeded with the time of the call, so two calls in one microsecond agree.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "models/models/account.h"
#include "models/models/catalog.h"
#include "models/records/instant.h"

namespace learning_algorithm {

class QuestionCalculator;

// The set under the school's algorithm version; empty when nothing can be chosen.
records::List<models::V2Question> calculateRecommendedQuestions(const std::shared_ptr<models::V2Student>& student,
                                                                QuestionCalculator& calculator,
                                                                const std::vector<std::int64_t>& difficultyIDs,
                                                                std::int64_t count, records::Instant now);

// Version 1: overdue questions first under a simple spacing rule, recent answers held back.
records::List<models::V2Question> _calculateRecommendedQuestionsV1(const std::shared_ptr<models::V2Student>& student,
                                                                   QuestionCalculator& calculator,
                                                                   const std::vector<std::int64_t>& difficultyIDs,
                                                                   std::int64_t count, records::Instant now);

// Version 2: the goal plan's questions, a scored draw, the deferred ones, then balanced towards a
// target success probability with the two easiest at the end.
records::List<models::V2Question> _calculateRecommendedQuestionsV2(const std::shared_ptr<models::V2Student>& student,
                                                                   QuestionCalculator& calculator,
                                                                   const models::V2LearningAlgorithm& algorithm,
                                                                   const std::vector<std::int64_t>& difficultyIDs,
                                                                   std::int64_t count, records::Instant now);

}  // namespace learning_algorithm
