// Recommended practice sets: a set of a chosen size from the exam models the student currently
// studies, optionally limited to some difficulties. Pure computation on the UI thread; every draw
// comes from a generator seeded with the time of the call, so two calls in one microsecond agree.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "intl/text_key.h"
#include "records/models/account.h"
#include "records/models/catalog.h"
#include "models/support/instant.h"

namespace learning_algorithm {

class QuestionCalculator;

// What the entry shows; the screens fill it in.
class RecommendedQuestionsUi {
 public:
  virtual ~RecommendedQuestionsUi() = default;
  // An information dialog over the current screen, not awaited; title and message are German
  // source texts, looked up in the current language before they are shown.
  virtual void infoDialog(intl::IntlText title, intl::IntlText message) = 0;
  // Opens the question screen over the set (training mode, no exam models) as a full-screen page.
  virtual void pushQuestionScreen(records::List<models::V2Question> questions) = 0;
};

// Opens the question screen on a recommended set; returns false, after explaining why in a dialog,
// when the set is empty or shorter than asked for.
bool openRecommendedQuestionsScreen(const std::shared_ptr<models::V2Student>& student, QuestionCalculator& calculator,
                                    RecommendedQuestionsUi& ui, const std::vector<std::int64_t>& difficultyIDs,
                                    std::int64_t count, records::Instant now);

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
