// Grades per exam model and topic statistics of the question calculator.
#include <cmath>

#include "utils/learning_algorithm/question_calculator.h"

namespace learning_algorithm {

void QuestionCalculator::_updateExamModelMaps() {
  const auto algo = algorithm();
  if (!algo) return;
  const std::size_t n = regularCompartments(*algo).size();

  // Every answered id, whatever the answer's date or catalogue membership.
  const auto& answers = _questionProgress->questionAnswers;
  if (!_answeredProgress || _answeredProgress->progress != _questionProgress.get() ||
      _answeredProgress->counted > answers.size()) {
    _answeredProgress.emplace();
    _answeredProgress->progress = _questionProgress.get();
  }
  for (std::size_t i = _answeredProgress->counted; i < answers.size(); ++i)
    _answeredProgress->ids.insert(answers[i]->questionID);
  _answeredProgress->counted = answers.size();
  const auto& answered = _answeredProgress->ids;

  std::unordered_map<std::int64_t, std::vector<Grade>> grades;
  std::unordered_map<std::int64_t, QuestionList> unanswered;
  // Shared by all models: a question is graded under the first model that holds it.
  std::unordered_set<std::int64_t> placed;
  for (const auto& model : _allExamModels) {
    GradesContainer container(n);
    for (const auto& topic : topics(*model)) {
      const auto questions = _topicQuestions.find(topic->id);
      if (questions == _topicQuestions.end()) continue;
      for (const auto& question : questions->second) {
        if (!placed.insert(question->id).second) continue;
        const auto percentage = _questionPercentages.find(question->id);
        const double p = percentage == _questionPercentages.end() ? 0.0 : percentage->second;
        for (std::size_t k = n; k-- > 0;) {
          if (p >= static_cast<double>(k) / static_cast<double>(n) * 100.0) {
            container.grades[n - 1 - k].questions.push_back(question);
            break;
          }
        }
        if (!answered.count(question->id)) unanswered[model->id].push_back(question);
      }
    }
    container.updateValues();
    grades[model->id] = std::move(container.grades);
  }
  _examModelGrades = std::move(grades);
  _examModelUnansweredQuestions = std::move(unanswered);
}

void QuestionCalculator::_updateTopicMap() {
  std::unordered_map<std::int64_t, double> means;
  std::unordered_map<std::int64_t, std::int64_t> counts;
  auto take = [&](const models::V2Topic& topic) {
    const auto count = static_cast<std::int64_t>(topic.questions.size());
    double sum = 0;
    for (const auto& question : topic.questions) {
      const auto percentage = _questionPercentages.find(question->id);
      if (percentage != _questionPercentages.end()) sum += percentage->second;
    }
    means[topic.id] = count == 0 ? 0.0 : sum / static_cast<double>(count);
    counts[topic.id] = count;
  };
  for (const auto& topic : _catalogTopics) take(*topic);
  for (const auto& view : _examModelTopicViews)
    for (const auto& topic : view.second) take(*topic);
  _topicPercentages = std::move(means);
  _topicQuestionCounts = std::move(counts);
}

std::vector<Grade> QuestionCalculator::getExamModelGrades(const models::V2ExamModel& model) const {
  const auto it = _examModelGrades.find(model.id);
  return it == _examModelGrades.end() ? std::vector<Grade>{} : it->second;
}

QuestionList QuestionCalculator::getExamModelUnansweredQuestions(const models::V2ExamModel& model) const {
  const auto it = _examModelUnansweredQuestions.find(model.id);
  return it == _examModelUnansweredQuestions.end() ? QuestionList{} : it->second;
}

PercentageCount QuestionCalculator::getTopicPercentageCount(const models::V2Topic& topic) const {
  PercentageCount result;
  if (const auto it = _topicPercentages.find(topic.id); it != _topicPercentages.end()) result.percentage = it->second;
  if (const auto it = _topicQuestionCounts.find(topic.id); it != _topicQuestionCounts.end()) result.count = it->second;
  return result;
}

std::vector<ExamModelPtr> QuestionCalculator::getTopicExamModels(const models::V2Topic& topic) const {
  std::vector<ExamModelPtr> result;
  for (const auto& view : _examModelTopicViews)
    for (const auto& candidate : view.second)
      if (candidate->id == topic.id) {
        result.push_back(view.first);
        break;
      }
  return result;
}

double QuestionCalculator::totalPercentage(const GoalSettings& settings) const {
  double weighted = 0;
  double questions = 0;
  for (const auto& setting : settings) {
    const auto it = _examModelGrades.find(setting->examModelID);
    if (it == _examModelGrades.end()) continue;
    const auto count = ListGrade::questionsCount(it->second);
    if (count == 0) continue;
    const double p = ListGrade::totalPercentage(it->second);
    if (!std::isfinite(p)) continue;
    weighted += p * static_cast<double>(count);
    questions += static_cast<double>(count);
  }
  return questions == 0 ? 0.0 : weighted / questions;
}

}  // namespace learning_algorithm
