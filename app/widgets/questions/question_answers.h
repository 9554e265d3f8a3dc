// What every screen that shows a question reads of it: the content to display and its
// translation, whether it exists only in German, its correct options, its number line and the
// shuffle of its answer options.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/models/account.h"
#include "models/models/catalog.h"
#include "platform/randomness/random_source.h"

namespace learning_algorithm {
class QuestionCalculator;
}

namespace questions {

using ContentPtr = std::shared_ptr<models::V2QuestionContent>;

// The first content in that language, else none.
ContentPtr dataByLanguageID(const models::V2Question& question, std::string_view languageID);
// The content to display: the one in the language unless it is missing or machine-translated,
// then the German one when there is one.
ContentPtr dataByLanguage(const models::V2Question& question, const models::V2Language& language);
// The content shown under the displayed one: the secondary language's, else the language's own
// machine translation, when its question text differs from the displayed one. Never on an exam
// computer.
ContentPtr translationByLanguage(const models::V2Question& question, const models::V2Language& language,
                                 const std::optional<std::string>& secondaryLanguageID, bool examComputer);
// The question is asked only in German at the exam for this student.
bool isOnlyGerman(const models::V2Question& question, const models::V2Language& language,
                  const models::V2Language* secondaryLanguage);
// The correct flags of the first content's options, in the order shown.
std::vector<bool> correctAnswers(const models::V2Question& question);
// The catalogue position of every option of the first content, in the order shown.
std::vector<std::int64_t> answersOrder(const models::V2Question& question);

// "B - Hauptfrage 1234 - 3 Punkte": the exam model's short name (through `localize`), the kind,
// the number and, when the difficulty is known, the points.
using Localize = std::function<std::optional<std::string>(const records::OrderedMap<std::string, std::string>&)>;
std::string getQuestionNumber(const models::V2Question& question, const learning_algorithm::QuestionCalculator& calculator,
                              const models::V2ExamModel* examModel, const Localize& localize);

// Puts the options of every content into one random order, in place. A question whose contents
// cannot share one order (no options or more than four in the first content, or another count in
// a later one) is left exactly as it was; the reason is returned.
std::optional<std::string> randomizeOrder(models::V2Question& question, randomness::RandomSource& random);

}  // namespace questions
