/*
 * Adds up a session in one pass over its questions: points for the whole session, for its answered
 * part and for the exam models, from which the percentages and pass decisions follow. Questions
 * and answers are matched by index, and the calculator supplies the points of a question. The exam
 * and the model cards compare points with the mark directly, while the summary sentence and the
 * celebration compare the rounded-down percentages.
 */
#include "screens/exam/exam_result.h"

#include <algorithm>

#include "intl/intl_localizations.h"
#include "provider/api/api_provider.h"
#include "utils/learning_algorithm/question_calculator.h"

namespace screens::exam {

std::int64_t percentOf(std::int64_t points, std::int64_t total) {
  if (total <= 0 || points <= 0) return 0;
  return points * 100 / total;
}

bool reachesMark(std::int64_t points, std::int64_t total, std::int64_t mark) {
  if (total <= 0) return false;
  return points * 100 >= mark * total;
}

// Unanswered questions count in totalPoints but not in answeredPoints. With 4 points correct, 3
// wrong and 3 unanswered, percent is 400 / 10 = 40 and answeredPercent is 400 / 7 = 57.
ExamResult ExamQuestionResultData::calculate(const learning_algorithm::QuestionCalculator& calculator) const {
  ExamResult result;
  std::int64_t answeredPoints = 0;
  // Keyed by model id, in the order the models first appear among the questions.
  std::vector<ExamModelResult> byModel;
  for (std::size_t i = 0; i < questions.size(); ++i) {
    const auto& question = questions[i];
    if (!question.question) continue;
    const AnswerState state = i < answers.size() ? answers[i].state : AnswerState::notAnswered;
    // The main-question rating for a main question with a pair, else the first
    // additional-question rating; 0 without a difficulty.
    const std::int64_t p = calculator.questionPoints(*question.question);
    result.totalPoints += p;
    if (state != AnswerState::notAnswered) answeredPoints += p;
    if (state == AnswerState::correct) {
      result.points += p;
      ++result.correctAnswers;
    } else if (state == AnswerState::wrong) {
      ++result.wrongAnswers;
    }
    if (!question.examModel) continue;
    auto entry = std::find_if(byModel.begin(), byModel.end(),
                              [&](const ExamModelResult& r) { return r.examModel->id == question.examModel->id; });
    // Inserting can move the vector's storage, so the iterator is taken anew from the return value
    // before the points are added.
    if (entry == byModel.end()) entry = byModel.insert(byModel.end(), ExamModelResult{question.examModel, 0, 0});
    entry->totalPoints += p;
    if (state == AnswerState::correct) entry->points += p;
  }
  result.percent = percentOf(result.points, result.totalPoints);
  result.answeredPercent = percentOf(result.points, answeredPoints);
  // A model without an order sorts as 0, and models of equal order stay in the sequence of their
  // first question.
  std::stable_sort(byModel.begin(), byModel.end(), [](const ExamModelResult& a, const ExamModelResult& b) {
    return a.examModel->order.value_or(0) < b.examModel->order.value_or(0);
  });
  result.examModelResults = std::move(byModel);
  return result;
}

ExamResult ExamQuestionResultData::calculate(const provider::ApiProvider& provider) const {
  return calculate(provider.questionCalculator);
}

bool examPassed(const ExamResult& result, std::int64_t passedPercentage) {
  return reachesMark(result.points, result.totalPoints, passedPercentage);
}

bool modelCardPassed(const ExamModelResult& result, std::int64_t passedPercentage) {
  return reachesMark(result.points, result.totalPoints, passedPercentage);
}

bool modelPassedInSummary(const ExamModelResult& result) { return result.percent() >= kSummaryPassMark; }

// Unanswered questions don't lower this share: 40 points out of 50 answered give 80, even if the
// whole session has 100 points and examPassed sees 40.
bool celebrates(const ExamResult& result, std::int64_t passedPercentage, bool finishedSession) {
  return finishedSession && result.answeredPercent >= passedPercentage;
}

std::vector<DifficultyType> buildDifficulties() {
  return {{1, intl::intl("Leicht")}, {2, intl::intl("Mittel")}, {3, intl::intl("Schwer")}};
}

ExamQuestionResultData resultDataOf(const question::SessionResult& session) {
  QuestionResultData data;
  data.questions = session.questions;
  data.answers = session.answers;
  data.passedPercentage = session.passedPercentage;
  return ExamQuestionResultData(std::move(data));
}

}  // namespace screens::exam
