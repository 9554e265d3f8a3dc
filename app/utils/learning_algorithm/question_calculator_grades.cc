// Grades per exam model and topic statistics of the question calculator.
#include <algorithm>
#include <cmath>

#include "utils/learning_algorithm/question_calculator.h"
#include "utils/learning_algorithm/slice_budget.h"

namespace learning_algorithm {

namespace {

// Puts `value` into the slot and leaves the slot's previous content in `value`.
template <class T>
void swapInto(std::optional<T>& slot, T& value) {
  if (slot) {
    std::swap(*slot, value);
  } else {
    // A moved-from container may still hold anything, so the value is emptied explicitly to match
    // a slot that had no content.
    slot = std::move(value);
    value = {};
  }
}

// The grade of a percentage among n grades, best first.
std::size_t gradeOf(double percentage, std::size_t n) {
  // Tries the thresholds from the highest down; grade index 0 is the best. With n = 4 the
  // thresholds are 75, 50, 25 and 0, so 80 gives index 0, 30 gives index 2 and exactly 50 gives
  // index 1.
  for (std::size_t k = n; k-- > 0;)
    if (percentage >= static_cast<double>(k) / static_cast<double>(n) * 100.0) return n - 1 - k;
  return n;  // below every threshold (negative): in no grade
}

}  // namespace

// Works from a watermark: `counted` answers were already read, so only the tail of the list is
// visited. This relies on answers being added at the end. A different record or a shorter list
// starts over from zero, and then every answered id is returned as new.
std::vector<std::int64_t> QuestionCalculator::_catchUpAnsweredIDs() {
  const auto& answers = _questionProgress->questionAnswers;
  if (!_answeredProgress || _answeredProgress->progress != _questionProgress.get() ||
      _answeredProgress->counted > answers.size()) {
    _answeredProgress.emplace();
    _answeredProgress->progress = _questionProgress.get();
  }
  std::vector<std::int64_t> added;
  // A question answered several times in the tail is returned once, because only its first
  // insertion succeeds.
  for (std::size_t i = _answeredProgress->counted; i < answers.size(); ++i)
    if (_answeredProgress->ids.insert(answers[i]->questionID).second) added.push_back(answers[i]->questionID);
  _answeredProgress->counted = answers.size();
  return added;
}

void QuestionCalculator::_updateExamModelMaps() {
  // Without a learning algorithm the build yields nothing and the old grades stay. The dropped
  // index then makes the next incremental update rebuild in full instead of patching those grades.
  _gradeIndex.reset();
  // Every answered id, whatever the answer's date or catalogue membership.
  _catchUpAnsweredIDs();
  // With a null budget the build never reaches its co_await, so it can be run to the end within
  // this call.
  if (auto maps = inOneGo(_buildExamModelMaps(_questionPercentages, _answeredProgress->ids, nullptr)))
    _installExamModelMaps(std::move(*maps));
}

// Swapped in: the caller's maps leave with the previous state, for the caller to release.
void QuestionCalculator::_installExamModelMaps(ExamModelMaps&& maps) {
  std::swap(_examModelGrades, maps.grades);
  std::swap(_examModelUnansweredQuestions, maps.unanswered);
  swapInto(_gradeIndex, maps.index);
}

// Both containers are held by reference across the yields, so a caller that passes a budget must
// keep them alive until the task has finished.
async::Task<std::optional<QuestionCalculator::ExamModelMaps>> QuestionCalculator::_buildExamModelMaps(
    const std::unordered_map<std::int64_t, double>& percentages, const std::unordered_set<std::int64_t>& answered,
    SliceBudget* budget) const {
  const auto algo = algorithm();
  if (!algo) co_return std::nullopt;
  const std::size_t n = regularCompartments(*algo).size();
  ExamModelMaps maps;
  auto& index = maps.index;
  index.generation = _structureGeneration;
  index.gradeCount = n;
  index.placements.reserve(_catalogQuestions.size());

  auto& grades = maps.grades;
  auto& unanswered = maps.unanswered;
  // Shared by all models: a question is graded under the first model that holds it.
  std::unordered_set<std::int64_t> placed;
  const std::uint64_t generation = _structureGeneration;
  // The walk holds its models, topics and questions by share: the structure may be replaced
  // while it yields, and what it built is then dropped.
  const auto models = _allExamModels;
  for (const auto& model : models) {
    GradesContainer container(n);
    const TopicList modelTopics = topics(*model);
    for (const auto& topic : modelTopics) {
      const auto found = _topicQuestions.find(topic->id);
      if (found == _topicQuestions.end()) continue;
      // Copied before the loop can yield: replacing the topic map meanwhile would invalidate
      // `found` and any reference into it.
      const QuestionList questions = found->second;
      for (const auto& question : questions) {
        if (budget && budget->spend()) {
          co_await async::nextTurn();
          budget->restart();
          // Checked right after resuming, before any more state is read. The result is empty maps
          // rather than none, since none stands for a missing algorithm.
          if (generation != _structureGeneration) co_return ExamModelMaps{};
        }
        // A question held by models A and B, with A first, counts only in A's grades and
        // unanswered list, which also gives it exactly one placement.
        if (!placed.insert(question->id).second) continue;
        const auto percentage = percentages.find(question->id);
        // A question without a computed percentage counts as 0 and so lands in the last grade.
        const double p = percentage == percentages.end() ? 0.0 : percentage->second;
        const std::size_t grade = gradeOf(p, n);
        if (grade < n) container.grades[grade].questions.push_back(question);
        // The placement is recorded even when the question is in no grade, so that a later update
        // can still move it into one. The ordinal is the map's size before the insertion: 0, 1, 2
        // and so on.
        index.placements.emplace(question->id, Placement{model->id, index.placements.size(), grade});
        // The entry is created by the first unanswered question, so a model with none has no entry
        // at all.
        if (!answered.count(question->id)) unanswered[model->id].push_back(question);
      }
    }
    container.updateValues();
    grades[model->id] = std::move(container.grades);
  }
  co_return maps;
}

// Expects the new percentages to be in `_questionPercentages` already and `changed` to name the
// questions they changed for. It first moves regraded questions between the grade lists, then
// removes newly answered ones from the unanswered lists.
void QuestionCalculator::_updateExamModelMapsFor(const std::vector<std::int64_t>& changed) {
  const auto algo = algorithm();
  if (!algo) return;
  const std::size_t n = regularCompartments(*algo).size();
  // Stored grade indexes only mean something for the same number of grades. The unanswered lists
  // are only shrunk further down, so a progress record that was replaced or became shorter needs
  // the full rebuild, which can put questions back.
  if (!_gradeIndex || _gradeIndex->generation != _structureGeneration || _gradeIndex->gradeCount != n ||
      !_answeredProgress || _answeredProgress->progress != _questionProgress.get() ||
      _answeredProgress->counted > _questionProgress->questionAnswers.size()) {
    _updateExamModelMaps();
    return;
  }
  auto& placements = _gradeIndex->placements;
  // Lists keep the grading walk's order: find and insert by the walk position.
  const auto byOrdinal = [&](const QuestionPtr& question, std::size_t ordinal) {
    // Listed questions come from the grading walk, so each has a placement and `at` finds it.
    // Ordinals stay fixed between rebuilds, which keeps the lists sorted for the binary searches.
    return placements.at(question->id).ordinal < ordinal;
  };
  std::unordered_set<std::int64_t> regraded;
  for (const std::int64_t id : changed) {
    const auto placement = placements.find(id);
    if (placement == placements.end()) continue;
    Placement& place = placement->second;
    const auto percentage = _questionPercentages.find(id);
    const std::size_t grade = gradeOf(percentage == _questionPercentages.end() ? 0.0 : percentage->second, n);
    // Going from 60 to 70 with four grades stays at index 1, so no list changes. An id repeated in
    // `changed` also stops here the second time.
    if (grade == place.grade) continue;
    auto& grades = _examModelGrades[place.modelID];
    // A stored grade of n means the question is in no list, so there is nothing to remove.
    if (place.grade < n) {
      auto& from = grades[place.grade].questions;
      const auto at = std::lower_bound(from.begin(), from.end(), place.ordinal, byOrdinal);
      // The search returns a position even when the question is absent; the id check keeps a
      // neighbour from being erased.
      if (at != from.end() && (*at)->id == id) from.erase(at);
    }
    if (grade < n) {
      auto& to = grades[grade].questions;
      // Inserted before the first larger ordinal: 7 goes between 5 and 9, where a full rebuild
      // would also have put it.
      to.insert(std::lower_bound(to.begin(), to.end(), place.ordinal, byOrdinal), _questionsByID.at(id));
    }
    place.grade = grade;
    regraded.insert(place.modelID);
  }
  // Runs once per affected model, after all its questions have moved.
  for (const std::int64_t modelID : regraded) {
    // Starts with no grades because the model's existing list is moved in whole; it goes back into
    // the map after the update.
    GradesContainer container(0);
    container.grades = std::move(_examModelGrades[modelID]);
    container.updateValues();
    _examModelGrades[modelID] = std::move(container.grades);
  }

  for (const std::int64_t id : _catchUpAnsweredIDs()) {
    const auto placement = placements.find(id);
    if (placement == placements.end()) continue;
    const auto list = _examModelUnansweredQuestions.find(placement->second.modelID);
    if (list == _examModelUnansweredQuestions.end()) continue;
    auto& questions = list->second;
    const auto at = std::lower_bound(questions.begin(), questions.end(), placement->second.ordinal, byOrdinal);
    if (at != questions.end() && (*at)->id == id) questions.erase(at);
    // Drops the emptied entry, as the full build creates none for a model without unanswered
    // questions.
    if (questions.empty()) _examModelUnansweredQuestions.erase(list);
  }
}

void QuestionCalculator::_updateTopicMap() { _installTopicMaps(inOneGo(_buildTopicMaps(_questionPercentages, nullptr))); }

void QuestionCalculator::_installTopicMaps(TopicMaps&& maps) {
  std::swap(_topicPercentages, maps.means);
  std::swap(_topicQuestionCounts, maps.counts);
  swapInto(_topicIndex, maps.index);
}

async::Task<QuestionCalculator::TopicMaps> QuestionCalculator::_buildTopicMaps(
    const std::unordered_map<std::int64_t, double>& percentages, SliceBudget* budget) const {
  TopicMaps maps;
  auto& means = maps.means;
  auto& counts = maps.counts;
  // The mean runs over all questions of the topic, and those without a percentage add 0 but still
  // count: 100, 50 and two missing give 150 / 4 = 37.5. An empty topic gets 0 instead of a
  // division by zero.
  auto take = [&](const models::V2Topic& topic) {
    const auto count = static_cast<std::int64_t>(topic.questions.size());
    double sum = 0;
    for (const auto& question : topic.questions) {
      const auto percentage = percentages.find(question->id);
      if (percentage != percentages.end()) sum += percentage->second;
    }
    means[topic.id] = count == 0 ? 0.0 : sum / static_cast<double>(count);
    counts[topic.id] = count;
  };
  auto& index = maps.index;
  const std::uint64_t generation = _structureGeneration;
  index.generation = generation;
  index.topicsOfQuestion.reserve(_catalogQuestions.size());
  // Topics are held by share, so the walk survives the structure being replaced while it yields;
  // what it built is then dropped.
  std::vector<std::shared_ptr<models::V2Topic>> walk(_catalogTopics.begin(), _catalogTopics.end());
  // The views follow the catalogue topics, so a view's topic replaces a catalogue topic with the
  // same id, and its own question list determines the mean and the count.
  for (const auto& view : _examModelTopicViews) walk.insert(walk.end(), view.second.begin(), view.second.end());
  // The last topic of an id wins, as in the maps above.
  for (const auto& topic : walk) {
    take(*topic);
    index.topics[topic->id] = topic;
    // The extra 1 makes a topic without questions use up budget too.
    if (budget && budget->spend(topic->questions.size() + 1)) {
      co_await async::nextTurn();
      budget->restart();
      if (generation != _structureGeneration) co_return TopicMaps{};
    }
  }
  // Goes over the winning topics rather than the walk, so a replaced topic does not link its
  // questions to a mean they no longer enter.
  for (const auto& [topicID, topic] : index.topics) {
    for (const auto& question : topic->questions) {
      auto& ids = index.topicsOfQuestion[question->id];
      if (std::find(ids.begin(), ids.end(), topicID) == ids.end()) ids.push_back(topicID);
    }
    if (budget && budget->spend(topic->questions.size() + 1)) {
      co_await async::nextTurn();
      budget->restart();
      if (generation != _structureGeneration) co_return TopicMaps{};
    }
  }
  co_return maps;
}

// Sums each affected topic afresh from its questions, with the same formula as the full build. The
// counts stay untouched because a topic's question list is taken as fixed within one generation.
void QuestionCalculator::_updateTopicMapFor(const std::vector<std::int64_t>& changed) {
  if (!_topicIndex || _topicIndex->generation != _structureGeneration) {
    _updateTopicMap();
    return;
  }
  std::unordered_set<std::int64_t> done;
  for (const std::int64_t id : changed) {
    const auto topicIDs = _topicIndex->topicsOfQuestion.find(id);
    if (topicIDs == _topicIndex->topicsOfQuestion.end()) continue;
    for (const std::int64_t topicID : topicIDs->second) {
      // Several changed questions in one topic cause a single recalculation.
      if (!done.insert(topicID).second) continue;
      const auto& topic = *_topicIndex->topics.at(topicID);
      double sum = 0;
      for (const auto& question : topic.questions) {
        const auto percentage = _questionPercentages.find(question->id);
        if (percentage != _questionPercentages.end()) sum += percentage->second;
      }
      const auto count = topic.questions.size();
      _topicPercentages[topicID] = count == 0 ? 0.0 : sum / static_cast<double>(count);
    }
  }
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
        // Lists a model once even if its view holds the topic id twice.
        break;
      }
  return result;
}

// Models with 100 questions at 80 and 300 at 40 give (8000 + 12000) / 400 = 50. A model without
// grades, without questions or with a non-finite percentage is left out of both sums, so it does
// not pull the result down. If none remains, the result is 0.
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
