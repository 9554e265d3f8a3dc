#include "utils/learning_algorithm/question_ordering.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "models/models/extensions/exam_question.h"
#include "utils/learning_algorithm/question_calculator.h"

namespace learning_algorithm {
namespace {

// The same question drawn for two exam models is two entries of a list. Numbers, not texts:
// lists of a whole catalogue are ordered on every change of a list's sort.
using IdentityKey = std::pair<std::int64_t, std::int64_t>;
struct IdentityHash {
  std::size_t operator()(const IdentityKey& key) const noexcept {
    return std::hash<std::int64_t>()(key.first) * 1'000'003u ^ std::hash<std::int64_t>()(key.second);
  }
};
IdentityKey identityKey(const models::V2Question& question) { return {question.id, 0}; }
IdentityKey identityKey(const models::V2ExamQuestion& question) {
  return {question.id, question.examModel ? question.examModel->id : 0};
}

std::shared_ptr<models::V2Question> partnerOf(const std::shared_ptr<models::V2Question>&,
                                              std::shared_ptr<models::V2Question> partner) {
  return partner;
}
std::shared_ptr<models::V2ExamQuestion> partnerOf(const std::shared_ptr<models::V2ExamQuestion>& question,
                                                  std::shared_ptr<models::V2Question> partner) {
  return models::fromV2Question(*partner, question->examModel);
}

template <class T>
records::List<T> reorder(const QuestionOrderingSource& source, const records::List<T>& questions,
                         MissingQuestions addMissingQuestions) {
  std::unordered_set<IdentityKey, IdentityHash> keys;
  keys.reserve(questions.size());
  for (const auto& question : questions) keys.insert(identityKey(*question));

  records::List<T> ordered;
  for (const auto& question : questions) {
    bool additional = source.isAdditionalQuestion(question->id);
    if (!additional) ordered.push_back(question);
    if (auto partner = source.getAdditionalQuestion(question->id, question->additionalQuestionID)) {
      auto entry = partnerOf(question, std::move(partner));
      if (addMissingQuestions == MissingQuestions::add || keys.count(identityKey(*entry)))
        ordered.push_back(std::move(entry));
    }
    if (additional) ordered.push_back(question);
  }

  std::unordered_set<IdentityKey, IdentityHash> seen;
  seen.reserve(ordered.size());
  records::List<T> result;
  for (const auto& question : ordered)
    if (seen.insert(identityKey(*question)).second) result.push_back(question);
  return result;
}

template <class T>
using Unit = std::vector<std::shared_ptr<T>>;

template <class T>
void flushGroup(const QuestionOrderingSource& source, std::vector<Unit<T>> run, records::List<T>& out) {
  auto append = [&out](const Unit<T>& unit) {
    for (const auto& question : unit) out.push_back(question);
  };
  if (run.size() < 4) {
    for (const auto& unit : run) append(unit);
    return;
  }
  auto probabilityOf = [&source](const Unit<T>& unit) {
    double sum = 0;
    for (const auto& question : unit) sum += source.successProbabilityFor(question->id);
    return sum / static_cast<double>(unit.size());
  };
  std::vector<std::pair<double, Unit<T>>> scored;
  for (auto& unit : run) scored.emplace_back(probabilityOf(unit), std::move(unit));
  std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first > b.first;
    return a.second.front()->id < b.second.front()->id;
  });

  std::size_t headSize = scored.size() >= 8 ? 2 : 1;
  std::size_t restSize = scored.size() - headSize;
  std::size_t easySize = std::min(restSize, restSize / 2 + 1);
  // Both halves start with their hardest unit.
  std::vector<const Unit<T>*> easy, hard;
  for (std::size_t i = headSize + easySize; i-- > headSize;) easy.push_back(&scored[i].second);
  for (std::size_t i = scored.size(); i-- > headSize + easySize;) hard.push_back(&scored[i].second);

  double ratio = hard.empty() ? 0.0 : static_cast<double>(easy.size()) / static_cast<double>(hard.size());
  double credit = 1.0;
  std::size_t nextEasy = 0;
  for (const auto* unit : hard) {
    while (credit >= 1.0 && nextEasy < easy.size()) {
      append(*easy[nextEasy++]);
      credit -= 1.0;
    }
    append(*unit);
    credit += ratio;
  }
  while (nextEasy < easy.size()) append(*easy[nextEasy++]);
  for (std::size_t i = headSize; i-- > 0;) append(scored[i].second);
}

template <class T>
records::List<T> weave(const QuestionOrderingSource& source, const records::List<T>& questions) {
  if (!source.hasQuestionStatistics() || questions.size() <= 3) return questions;

  std::vector<Unit<T>> units;
  for (std::size_t i = 0; i < questions.size(); ++i) {
    auto question = questions[i];
    auto partner = source.linkedQuestionID(question->id);
    if (partner && i + 1 < questions.size() && questions[i + 1]->id == *partner) {
      units.push_back({question, questions[i + 1]});
      ++i;
      continue;
    }
    units.push_back({question});
  }

  records::List<T> result;
  std::vector<Unit<T>> run;
  double runPercentage = 0;
  for (auto& unit : units) {
    double percentage = source.questionPercentage(unit.front()->id);
    if (!run.empty() && percentage != runPercentage) {
      flushGroup(source, std::move(run), result);
      run.clear();
    }
    if (run.empty()) runPercentage = percentage;
    run.push_back(std::move(unit));
  }
  if (!run.empty()) flushGroup(source, std::move(run), result);
  return result;
}

}  // namespace

bool CalculatorOrdering::isAdditionalQuestion(std::int64_t questionID) const {
  return _calculator.additionalQuestionIDs().count(questionID) > 0;
}

std::shared_ptr<models::V2Question> CalculatorOrdering::getAdditionalQuestion(
    std::int64_t questionID, std::optional<std::int64_t> additionalQuestionID) const {
  models::V2Question probe;
  probe.id = questionID;
  probe.additionalQuestionID = additionalQuestionID;
  return _calculator.getAdditionalQuestion(probe);
}

std::optional<std::int64_t> CalculatorOrdering::linkedQuestionID(std::int64_t questionID) const {
  auto it = _calculator.linkedQuestionIDs().find(questionID);
  if (it == _calculator.linkedQuestionIDs().end()) return std::nullopt;
  return it->second;
}

bool CalculatorOrdering::hasQuestionStatistics() const { return !_calculator.questionStatistics().empty(); }

double CalculatorOrdering::questionPercentage(std::int64_t questionID) const {
  auto it = _calculator.questionPercentages().find(questionID);
  return it == _calculator.questionPercentages().end() ? 0.0 : it->second;
}

double CalculatorOrdering::successProbabilityFor(std::int64_t questionID) const {
  return _calculator.successProbabilityFor(questionID);
}

records::List<models::V2Question> reorderQuestions(const QuestionOrderingSource& source,
                                                   const records::List<models::V2Question>& questions,
                                                   MissingQuestions addMissingQuestions) {
  return reorder(source, questions, addMissingQuestions);
}

records::List<models::V2ExamQuestion> reorderQuestions(const QuestionOrderingSource& source,
                                                       const records::List<models::V2ExamQuestion>& questions,
                                                       MissingQuestions addMissingQuestions) {
  return reorder(source, questions, addMissingQuestions);
}

records::List<models::V2Question> weaveGroupsByStatistics(const QuestionOrderingSource& source,
                                                          const records::List<models::V2Question>& questions) {
  return weave(source, questions);
}

records::List<models::V2ExamQuestion> weaveGroupsByStatistics(const QuestionOrderingSource& source,
                                                              const records::List<models::V2ExamQuestion>& questions) {
  return weave(source, questions);
}

}  // namespace learning_algorithm
