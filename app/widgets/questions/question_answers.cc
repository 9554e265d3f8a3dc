/*
 * Picks the language version of a question to display and the one beneath it, and derives its
 * flags, number line and option order. dataByLanguageID finds a content, dataByLanguage adds the
 * German fallback, and translationByLanguage and isOnlyGerman start from that result.
 * correctAnswers and answersOrder read the first content alone, so they speak for the other
 * languages only while options stand in the same order everywhere. randomizeOrder, the one
 * function here that changes the question, keeps that by applying a single permutation to each
 * content.
 */
#include "widgets/questions/question_answers.h"

#include <numeric>

#include "intl/intl_localizations.h"
#include "utils/learning_algorithm/question_calculator.h"

namespace questions {

ContentPtr dataByLanguageID(const models::V2Question& question, std::string_view languageID) {
  for (const auto& content : question.questionContents)
    if (content->languageID == languageID) return content;
  return nullptr;
}

ContentPtr dataByLanguage(const models::V2Question& question, const models::V2Language& language) {
  ContentPtr own = dataByLanguageID(question, language.id);
  if (own && !own->generated) return own;
  if (ContentPtr german = dataByLanguageID(question, "de")) return german;
  // Reached without a German content: the result is then the machine translation, or null when the
  // language has no content either, so callers must check it.
  return own;
}

ContentPtr translationByLanguage(const models::V2Question& question, const models::V2Language& language,
                                 const std::optional<std::string>& secondaryLanguageID, bool examComputer) {
  if (examComputer) return nullptr;
  ContentPtr shown = dataByLanguage(question, language);
  std::vector<std::string> candidates;
  if (secondaryLanguageID) candidates.push_back(*secondaryLanguageID);
  candidates.push_back(language.id);
  for (const auto& code : candidates) {
    ContentPtr candidate = dataByLanguageID(question, code);
    // The displayed language is never offered as its own translation. With a generated "tr"
    // content and German displayed, "tr" passes this test and is returned if its question text
    // differs.
    if (!candidate || (shown && candidate->languageID == shown->languageID)) continue;
    if (!shown || candidate->question != shown->question) return candidate;
  }
  return nullptr;
}

bool isOnlyGerman(const models::V2Question& question, const models::V2Language& language,
                  const models::V2Language* secondaryLanguage) {
  ContentPtr shown = dataByLanguage(question, language);
  if (!shown || shown->languageID != "de") return false;
  if (language.id != "de") return true;
  // A German-speaking student counts as German-only just when the secondary language is one the
  // exam supports and the question has no content of its own in it, or merely a generated one.
  if (!secondaryLanguage || secondaryLanguage->id == "de" || !secondaryLanguage->supportedExamLanguage) return false;
  ContentPtr secondary = dataByLanguageID(question, secondaryLanguage->id);
  return !secondary || secondary->generated;
}

std::vector<bool> correctAnswers(const models::V2Question& question) {
  std::vector<bool> flags;
  if (question.questionContents.empty()) return flags;
  for (const auto& answer : question.questionContents.front()->answers) flags.push_back(answer->correct);
  return flags;
}

std::vector<std::int64_t> answersOrder(const models::V2Question& question) {
  std::vector<std::int64_t> order;
  if (question.questionContents.empty()) return order;
  for (const auto& answer : question.questionContents.front()->answers) order.push_back(answer->originalIndex);
  return order;
}

std::string getQuestionNumber(const models::V2Question& question, const learning_algorithm::QuestionCalculator& calculator,
                              const models::V2ExamModel* examModel, const Localize& localize) {
  std::string text;
  if (examModel) {
    if (auto abbreviation = localize ? localize(examModel->abbreviations) : std::nullopt) text += *abbreviation;
    text += " - ";
  }
  const bool additional = calculator.isAdditionalQuestion(question);
  text += additional ? intl::intl("Zusatzfrage") : intl::intl("Hauptfrage");
  text += " " + std::to_string(question.number);
  if (auto difficulty = calculator.questionDifficulty(question)) {
    const std::int64_t points = additional ? difficulty->ratingAdditionalQuestionOne : difficulty->ratingMainQuestion;
    text += " - " + std::to_string(points) + " " + (points == 1 ? intl::intl("Punkt") : intl::intl("Punkte"));
  }
  return text;
}

std::optional<std::string> randomizeOrder(models::V2Question& question, randomness::RandomSource& random) {
  if (question.questionContents.empty()) return std::nullopt;
  const std::size_t n = question.questionContents.front()->answers.size();
  if (n < 1 || n > 4) return "Only 1–4 answers are supported; found " + std::to_string(n) + ".";
  // Every content is checked before any is touched, so a malformed question keeps its order.
  for (const auto& content : question.questionContents)
    if (content->answers.size() != n)
      return "Inconsistent answer counts: expected " + std::to_string(n) + ", found " +
             std::to_string(content->answers.size()) + ".";
  std::vector<std::size_t> permutation(n);
  std::iota(permutation.begin(), permutation.end(), 0);
  randomness::shuffle(permutation, random);
  for (const auto& content : question.questionContents) {
    records::List<models::V2QuestionContentAnswer> reordered;
    // permutation[j] is the old index of the option that moves to place j: {2, 0, 1} puts the
    // third option first. Using the same permutation for each content keeps place j the same
    // option in every language, which the pairing of options with translations and correct flags
    // by index relies on.
    for (std::size_t j = 0; j < n; ++j) reordered.push_back(content->answers[permutation[j]]);
    content->answers = std::move(reordered);
  }
  return std::nullopt;
}

}  // namespace questions
