// The numbers of a finished session: points, counts and percentages of the whole session and of
// every exam model of an exam, and the pass decisions the result screen shows. Pure computation
// on the learning state's catalogue; computed again, it gives the same result.
//
// Every percentage is whole-number arithmetic (floor(points * 100 / total)) and a pass is
// points * 100 >= mark * total, so a share never misses a mark it reaches by a rounding step.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "intl/text_key.h"
#include "models/models/catalog.h"
#include "screens/question/question_session_controller.h"

namespace learning_algorithm {
class QuestionCalculator;
}
namespace provider {
class ApiProvider;
}

namespace screens::exam {

using question::Answer;
using question::AnswerState;
using question::SessionQuestion;

// floor(points * 100 / total), 0 for a zero (or negative) total.
std::int64_t percentOf(std::int64_t points, std::int64_t total);
// The share points / total reaches `mark` percent; never for a zero total.
bool reachesMark(std::int64_t points, std::int64_t total, std::int64_t mark);

struct QuestionResult {
  std::int64_t correctAnswers = 0;
  std::int64_t wrongAnswers = 0;
  std::int64_t percent = 0;
};

struct ExamModelResult {
  std::shared_ptr<models::V2ExamModel> examModel;
  std::int64_t points = 0;
  std::int64_t totalPoints = 0;

  // The share shown on the model's card, rounded down.
  std::int64_t percent() const { return percentOf(points, totalPoints); }
};

struct ExamResult : QuestionResult {
  std::int64_t points = 0;
  std::int64_t totalPoints = 0;
  std::int64_t answeredPercent = 0;
  std::vector<ExamModelResult> examModelResults;
};

// The session's questions (in exams tagged with their exam model), one answer per question in
// the same order, and the pass mark.
struct QuestionResultData {
  std::vector<SessionQuestion> questions;
  std::vector<Answer> answers;
  std::int64_t passedPercentage = 80;
};

struct ExamQuestionResultData : QuestionResultData {
  ExamQuestionResultData() = default;
  explicit ExamQuestionResultData(QuestionResultData data) : QuestionResultData(std::move(data)) {}

  // Never throws; answers missing at the end of the list count as not answered.
  ExamResult calculate(const learning_algorithm::QuestionCalculator& calculator) const;
  ExamResult calculate(const provider::ApiProvider& provider) const;
};

// The mark of the exam summary sentence, whatever the session's pass mark is: it describes the
// real exam.
inline constexpr std::int64_t kSummaryPassMark = 80;

// The exam is passed: its points reach the pass mark.
bool examPassed(const ExamResult& result, std::int64_t passedPercentage);
// A model's card shows "bestanden".
bool modelCardPassed(const ExamModelResult& result, std::int64_t passedPercentage);
// A model counts as passed in the summary sentence.
bool modelPassedInSummary(const ExamModelResult& result);
// The session counts for the celebration.
bool celebrates(const ExamResult& result, std::int64_t passedPercentage, bool finishedSession);

struct DifficultyType {
  int level = 1;
  std::string label;
};
// Level 1 "Leicht", 2 "Mittel", 3 "Schwer", labels in the current language.
std::vector<DifficultyType> buildDifficulties();

// The result record of a session as the session screen hands it over.
ExamQuestionResultData resultDataOf(const question::SessionResult& session);

}  // namespace screens::exam
