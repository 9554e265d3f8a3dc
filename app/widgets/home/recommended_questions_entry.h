// The entry to a recommended practice set: computes the set and opens the question screen on
// it, or explains in a dialog why it cannot.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "intl/text_key.h"
#include "models/models/account.h"
#include "models/models/catalog.h"
#include "models/records/instant.h"
namespace learning_algorithm {
class QuestionCalculator;
}

namespace home {

using learning_algorithm::QuestionCalculator;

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

}  // namespace home
