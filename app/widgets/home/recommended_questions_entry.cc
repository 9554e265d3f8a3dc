/*
 * Calculates the set first and settles what to show by its size alone, so one call brings up
 * either one dialog or the question screen.
 */
#include "widgets/home/recommended_questions_entry.h"

#include "utils/learning_algorithm/recommended_questions.h"

namespace home {

bool openRecommendedQuestionsScreen(const std::shared_ptr<models::V2Student>& student, QuestionCalculator& calculator,
                                    RecommendedQuestionsUi& ui, const std::vector<std::int64_t>& difficultyIDs,
                                    std::int64_t count, records::Instant now) {
  auto questions = learning_algorithm::calculateRecommendedQuestions(student, calculator, difficultyIDs, count, now);
  // Has to come before the size test: an empty set is also shorter than a positive count and would
  // otherwise get the other message. Asked for 30 and given 12, the call opens nothing.
  if (questions.empty()) {
    ui.infoDialog("Keine Prüfungsmodelle ausgewählt",
                  "Es können keine Fragen zusammengestellt werden, wenn du in deinen Ziel-Einstellungen keine Module "
                  "ausgewählt hast.");
    return false;
  }
  if (static_cast<std::int64_t>(questions.size()) < count) {
    ui.infoDialog("Zu viele Fragen",
                  "Die Anzahl an Fragen übersteigt die Anzahl der Fragen in den Modulen, welche in den "
                  "Ziel-Einstellungen ausgewählt wurden.");
    return false;
  }
  ui.pushQuestionScreen(std::move(questions));
  return true;
}

}  // namespace home
