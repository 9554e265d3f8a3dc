#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "models/models/catalog.h"

namespace learning_algorithm {

// What the ordering reads of the student's learning state. The question calculator answers these;
// tests answer them from a small table.
class QuestionOrderingSource {
 public:
  virtual ~QuestionOrderingSource() = default;
  // Whether some catalogue question names this id as its additional question.
  virtual bool isAdditionalQuestion(std::int64_t questionID) const = 0;
  // The partner of a question: the catalogue question it names as additional question, or the one
  // that names it; null when there is none.
  virtual std::shared_ptr<models::V2Question> getAdditionalQuestion(
      std::int64_t questionID, std::optional<std::int64_t> additionalQuestionID) const = 0;
  // The other question of a linked pair, absent when the question is not linked.
  virtual std::optional<std::int64_t> linkedQuestionID(std::int64_t questionID) const = 0;
  // Whether any catalogue question carries a statistic.
  virtual bool hasQuestionStatistics() const = 0;
  // The learning percentage now, 0 when the question has none.
  virtual double questionPercentage(std::int64_t questionID) const = 0;
  // The chance of a correct answer at the next attempt, 0.3 to 0.98.
  virtual double successProbabilityFor(std::int64_t questionID) const = 0;
};

class QuestionCalculator;

// The ordering's view of the student's learning state.
class CalculatorOrdering : public QuestionOrderingSource {
 public:
  explicit CalculatorOrdering(QuestionCalculator& calculator) : _calculator(calculator) {}

  bool isAdditionalQuestion(std::int64_t questionID) const override;
  std::shared_ptr<models::V2Question> getAdditionalQuestion(std::int64_t questionID,
                                                            std::optional<std::int64_t> additionalQuestionID) const override;
  std::optional<std::int64_t> linkedQuestionID(std::int64_t questionID) const override;
  bool hasQuestionStatistics() const override;
  double questionPercentage(std::int64_t questionID) const override;
  double successProbabilityFor(std::int64_t questionID) const override;

 private:
  QuestionCalculator& _calculator;
};

enum class MissingQuestions { add, leaveOut };

// Each main question followed by its additional question (added when missing, unless told to leave
// it out); repeats of a question (same id and exam model) are dropped, the first kept.
records::List<models::V2Question> reorderQuestions(const QuestionOrderingSource& source,
                                                   const records::List<models::V2Question>& questions,
                                                   MissingQuestions addMissingQuestions = MissingQuestions::add);
records::List<models::V2ExamQuestion> reorderQuestions(const QuestionOrderingSource& source,
                                                       const records::List<models::V2ExamQuestion>& questions,
                                                       MissingQuestions addMissingQuestions = MissingQuestions::add);

// Reorders a list sorted by learning percentage within each run of equal percentage, so that
// easier and harder questions alternate and the run ends on its easiest; linked pairs that stand
// together stay together.
records::List<models::V2Question> weaveGroupsByStatistics(const QuestionOrderingSource& source,
                                                          const records::List<models::V2Question>& questions);
records::List<models::V2ExamQuestion> weaveGroupsByStatistics(const QuestionOrderingSource& source,
                                                              const records::List<models::V2ExamQuestion>& questions);

}  // namespace learning_algorithm
