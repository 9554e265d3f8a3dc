#pragma once

// Small hand-built catalogues for the exam and ordering tests, and a learning state that answers
// from tables.

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "models/models/catalog.h"
#include "utils/learning_algorithm/question_ordering.h"

namespace fixture {

inline std::shared_ptr<models::V2Question> question(std::int64_t id, std::int64_t topicID, std::int64_t difficultyID,
                                                    std::optional<std::int64_t> additionalQuestionID = std::nullopt) {
  auto q = std::make_shared<models::V2Question>();
  q->id = id;
  q->number = id;
  q->topicID = topicID;
  q->difficultyID = difficultyID;
  q->additionalQuestionID = additionalQuestionID;
  return q;
}

inline std::shared_ptr<models::V2Topic> topic(std::int64_t id, std::vector<std::shared_ptr<models::V2Question>> questions) {
  auto t = std::make_shared<models::V2Topic>();
  t->id = id;
  for (auto& q : questions) {
    q->topicID = id;
    t->questions.push_back(q);
  }
  return t;
}

inline std::shared_ptr<models::V2ExamModelPart> part(std::int64_t id, std::int64_t count,
                                                     std::vector<std::shared_ptr<models::V2Topic>> topics) {
  auto p = std::make_shared<models::V2ExamModelPart>();
  p->id = id;
  p->count = count;
  for (auto& t : topics) p->topics.push_back(t);
  return p;
}

inline std::shared_ptr<models::V2ExamModel> examModel(std::int64_t id,
                                                      std::vector<std::shared_ptr<models::V2ExamModelPart>> parts,
                                                      std::vector<std::pair<std::int64_t, std::int64_t>> demand) {
  auto m = std::make_shared<models::V2ExamModel>();
  m->id = id;
  for (auto& p : parts) m->examModelParts.push_back(p);
  for (auto& [difficulty, count] : demand) m->difficultyQuestionsCount.set(difficulty, count);
  return m;
}

// Topics with questions 1..n of one difficulty, ids topicID*100 + i.
inline std::vector<std::shared_ptr<models::V2Question>> questions(std::int64_t topicID, std::int64_t difficultyID, int n,
                                                                  int first = 1) {
  std::vector<std::shared_ptr<models::V2Question>> list;
  for (int i = first; i < first + n; ++i) list.push_back(question(topicID * 100 + i, topicID, difficultyID));
  return list;
}

// The learning state the ordering reads, as tables over a catalogue.
class Learning : public learning_algorithm::QuestionOrderingSource {
 public:
  explicit Learning(std::vector<std::shared_ptr<models::V2Question>> catalogue = {}) { setCatalogue(std::move(catalogue)); }

  void setCatalogue(std::vector<std::shared_ptr<models::V2Question>> catalogue) {
    catalogue_ = std::move(catalogue);
    additional_.clear();
    linked_.clear();
    for (const auto& q : catalogue_)
      if (q->additionalQuestionID) additional_.insert(*q->additionalQuestionID);
    for (const auto& q : catalogue_) {
      if (!q->additionalQuestionID || additional_.count(q->id)) continue;
      for (const auto& other : catalogue_)
        if (other->id == *q->additionalQuestionID) {
          linked_[q->id] = other->id;
          linked_[other->id] = q->id;
        }
    }
  }
  void addModel(const models::V2ExamModel& model) {
    std::vector<std::shared_ptr<models::V2Question>> all = catalogue_;
    for (const auto& p : model.examModelParts)
      for (const auto& t : p->topics)
        for (const auto& q : t->questions) all.push_back(q);
    setCatalogue(all);
  }

  std::map<std::int64_t, double> percentages;
  std::map<std::int64_t, double> probabilities;
  bool statistics = true;

  bool isAdditionalQuestion(std::int64_t questionID) const override { return additional_.count(questionID) > 0; }
  std::shared_ptr<models::V2Question> getAdditionalQuestion(
      std::int64_t questionID, std::optional<std::int64_t> additionalQuestionID) const override {
    for (const auto& q : catalogue_)
      if ((additionalQuestionID && q->id == *additionalQuestionID) || q->additionalQuestionID == questionID) return q;
    return nullptr;
  }
  std::optional<std::int64_t> linkedQuestionID(std::int64_t questionID) const override {
    auto it = linked_.find(questionID);
    if (it == linked_.end()) return std::nullopt;
    return it->second;
  }
  bool hasQuestionStatistics() const override { return statistics; }
  double questionPercentage(std::int64_t questionID) const override {
    auto it = percentages.find(questionID);
    return it == percentages.end() ? 0.0 : it->second;
  }
  double successProbabilityFor(std::int64_t questionID) const override {
    auto it = probabilities.find(questionID);
    return it == probabilities.end() ? 0.75 : it->second;
  }

 private:
  std::vector<std::shared_ptr<models::V2Question>> catalogue_;
  std::set<std::int64_t> additional_;
  std::map<std::int64_t, std::int64_t> linked_;
};

template <class T>
std::vector<std::int64_t> ids(const records::List<T>& list) {
  std::vector<std::int64_t> result;
  for (const auto& q : list) result.push_back(q->id);
  return result;
}

}  // namespace fixture
