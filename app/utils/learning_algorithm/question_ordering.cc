/*
 * Puts question lists into learning order in two independent steps, each written once as a
 * template and offered for plain and exam questions. Reordering places linked partners next to
 * each other, main question first, and then drops repeats. Weaving hands the list to weaveRuns
 * together with small accessors for ID, link, percentage and success chance. Both read the
 * learning state only through QuestionOrderingSource, and CalculatorOrdering answers that
 * interface from a live question calculator.
 */
#include "utils/learning_algorithm/question_ordering.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "models/models/extensions/exam_question.h"
#include "utils/learning_algorithm/question_calculator.h"
#include "utils/learning_algorithm/question_weave.h"

namespace learning_algorithm {
namespace {

// The same question drawn for two exam models is two entries of a list. Numbers, not texts:
// lists of a whole catalogue are ordered on every change of a list's sort.
using IdentityKey = std::pair<std::int64_t, std::int64_t>;
// The standard library has no hash for pairs. Multiplying the question ID before mixing in the
// exam model ID keeps (1, 2) and (2, 1) from colliding by symmetry.
struct IdentityHash {
  std::size_t operator()(const IdentityKey& key) const noexcept {
    return std::hash<std::int64_t>()(key.first) * 1'000'003u ^ std::hash<std::int64_t>()(key.second);
  }
};
IdentityKey identityKey(const models::V2Question& question) { return {question.id, 0}; }
// Entries without an exam model share the key part 0, so two of them with the same question ID
// count as repeats.
IdentityKey identityKey(const models::V2ExamQuestion& question) {
  return {question.id, question.examModel ? question.examModel->id : 0};
}

std::shared_ptr<models::V2Question> partnerOf(const std::shared_ptr<models::V2Question>&,
                                              std::shared_ptr<models::V2Question> partner) {
  return partner;
}
// The partner takes over the exam model of the question that brought it in. Its key therefore
// matches an entry of the same exam model already in the list, and the repeat can be recognised.
std::shared_ptr<models::V2ExamQuestion> partnerOf(const std::shared_ptr<models::V2ExamQuestion>& question,
                                                  std::shared_ptr<models::V2Question> partner) {
  return models::fromV2Question(*partner, question->examModel);
}

// Emits every question together with its partner and then removes repeats. If 11 is the additional
// question of 10, the list 11, 10 first becomes 10, 11, 10, 11 and then 10, 11. A pair thus lands
// where its first member stood.
template <class T>
records::List<T> reorder(const QuestionOrderingSource& source, const records::List<T>& questions,
                         MissingQuestions addMissingQuestions) {
  // All keys are collected beforehand because a partner may stand later in the list than the
  // question that asks for it.
  std::unordered_set<IdentityKey, IdentityHash> keys;
  keys.reserve(questions.size());
  for (const auto& question : questions) keys.insert(identityKey(*question));

  records::List<T> ordered;
  for (const auto& question : questions) {
    // An additional question is pushed after its partner, any other question before it, so the
    // main question leads whichever of the two is met.
    bool additional = source.isAdditionalQuestion(question->id);
    if (!additional) ordered.push_back(question);
    if (auto partner = source.getAdditionalQuestion(question->id, question->additionalQuestionID)) {
      auto entry = partnerOf(question, std::move(partner));
      // With leaveOut, a partner is placed only if the incoming list already contains it for the
      // same exam model.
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

// Returns the list unchanged when there are no statistics to judge difficulty by, or when it has
// three entries or fewer.
template <class T>
records::List<T> weave(const QuestionOrderingSource& source, const records::List<T>& questions) {
  if (!source.hasQuestionStatistics() || questions.size() <= 3) return questions;
  const std::vector<std::shared_ptr<T>> items = questions.toVector();
  auto id = [](const std::shared_ptr<T>& question) { return question->id; };
  // The accessors capture the source by reference, which is fine because weaveRuns is called and
  // its result consumed before this function returns.
  auto linkedID = [&source](const std::shared_ptr<T>& question) { return source.linkedQuestionID(question->id); };
  auto percentage = [&source](const std::shared_ptr<T>& question) { return source.questionPercentage(question->id); };
  auto probability = [&source](const std::shared_ptr<T>& question) { return source.successProbabilityFor(question->id); };
  records::List<T> result;
  result.reserve(items.size());
  for (auto& question : weaveRuns(items, id, linkedID, percentage, probability)) result.push_back(std::move(question));
  return result;
}

}  // namespace

bool CalculatorOrdering::isAdditionalQuestion(std::int64_t questionID) const {
  return _calculator.additionalQuestionIDs().count(questionID) > 0;
}

// The interface passes bare IDs while the calculator expects a question, so a temporary one is
// filled with just the two IDs.
std::shared_ptr<models::V2Question> CalculatorOrdering::getAdditionalQuestion(
    std::int64_t questionID, std::optional<std::int64_t> additionalQuestionID) const {
  models::V2Question probe;
  probe.id = questionID;
  probe.additionalQuestionID = additionalQuestionID;
  return _calculator.getAdditionalQuestion(probe);
}

// Gives the partner's ID for either half of a pair that has an entry in the calculator's link map.
std::optional<std::int64_t> CalculatorOrdering::linkedQuestionID(std::int64_t questionID) const {
  auto it = _calculator.linkedQuestionIDs().find(questionID);
  if (it == _calculator.linkedQuestionIDs().end()) return std::nullopt;
  return it->second;
}

bool CalculatorOrdering::hasQuestionStatistics() const { return !_calculator.questionStatistics().empty(); }

// Reads the current percentages, unlike the goal plan, which works from those at the start of the
// day.
double CalculatorOrdering::questionPercentage(std::int64_t questionID) const {
  auto it = _calculator.questionPercentages().find(questionID);
  return it == _calculator.questionPercentages().end() ? 0.0 : it->second;
}

// This call can fill the calculator's caches, so the class holds a non-const reference although
// its own methods are const.
double CalculatorOrdering::successProbabilityFor(std::int64_t questionID) const {
  return _calculator.successProbabilityFor(questionID);
}

records::List<models::V2Question> reorderQuestions(const QuestionOrderingSource& source,
                                                   const records::List<models::V2Question>& questions,
                                                   MissingQuestions addMissingQuestions) {
  return reorder(source, questions, addMissingQuestions);
}

// Since the exam model is part of the identity here, a question listed for two exam models stays
// twice, each time next to the partner of its own model.
records::List<models::V2ExamQuestion> reorderQuestions(const QuestionOrderingSource& source,
                                                       const records::List<models::V2ExamQuestion>& questions,
                                                       MissingQuestions addMissingQuestions) {
  return reorder(source, questions, addMissingQuestions);
}

// Expects a list already sorted by percentage, because only neighbouring entries of equal
// percentage form a run.
records::List<models::V2Question> weaveGroupsByStatistics(const QuestionOrderingSource& source,
                                                          const records::List<models::V2Question>& questions) {
  return weave(source, questions);
}

records::List<models::V2ExamQuestion> weaveGroupsByStatistics(const QuestionOrderingSource& source,
                                                              const records::List<models::V2ExamQuestion>& questions) {
  return weave(source, questions);
}

}  // namespace learning_algorithm
