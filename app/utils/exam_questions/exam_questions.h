#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "models/models/catalog.h"
#include "platform/randomness/random_source.h"

namespace learning_algorithm {
class QuestionOrderingSource;
}

namespace exam_questions {

// A try that cannot meet the exam model's demands with the questions it has.
class StateError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// A drawn set whose counts per difficulty or per part differ from the exam model's demands.
class ValidationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One edge of the residual graph of the flow network.
struct Edge {
  int to = 0;
  int capacity = 0;      // residual: lowered by flow sent along the edge, raised by flow sent back
  int reverseIndex = 0;  // the paired edge in the list of node `to`
};
using Graph = std::vector<std::vector<Edge>>;

// Appends the edge and its reverse (capacity 0).
void addEdge(Graph& graph, int from, int to, int capacity);
// The maximum flow from node 0 to the sink (Edmonds–Karp); the residual capacities stay in the graph.
int maxFlow(Graph& graph, int sink);

// Draws simulated exams: per exam model a fixed number of questions from each of its parts and,
// at the same time, of each difficulty. Pure computation on loaded records.
class ExamQuestions {
 public:
  ExamQuestions(const learning_algorithm::QuestionOrderingSource& calculator, randomness::RandomSource& random)
      : _calculator(calculator), _random(random) {}

  // The exam set of the model, additional questions behind their main question, grouped by topic;
  // empty when no try of fifty succeeded. Never throws.
  records::List<models::V2ExamQuestion> calculateExamQuestions(const std::shared_ptr<models::V2ExamModel>& examModel);

  // One try; throws StateError when supply or flow fall short, ValidationError when the drawn set
  // does not fit the model.
  records::List<models::V2Question> _calculateExamQuestions(const models::V2ExamModel& examModel);

  static void validate(const models::V2ExamModel& examModel, const records::List<models::V2Question>& questions);

  // The questions in one run per topic, topics by ascending id, order kept inside a topic.
  static records::List<models::V2ExamQuestion> sortQuestionsByTopics(const records::List<models::V2ExamQuestion>& questions);

  static constexpr int maxTries = 50;

 private:
  friend class ExamAssembly;
  const learning_algorithm::QuestionOrderingSource& _calculator;
  randomness::RandomSource& _random;
};

// One model's assembly, one try per step, so that a caller can spread the tries over turns of
// the main loop. Stepping it to the end gives what calculateExamQuestions gives.
class ExamAssembly {
 public:
  ExamAssembly(ExamQuestions& engine, std::shared_ptr<models::V2ExamModel> examModel);

  // Runs one try; true once the set is decided (a full set drawn, or the last try done).
  bool step();
  bool done() const { return _done; }
  int tries() const { return _tries; }
  // The set (empty when no try succeeded), grouped by topic; only once done.
  records::List<models::V2ExamQuestion> takeResult();

 private:
  ExamQuestions& _engine;
  std::shared_ptr<models::V2ExamModel> _examModel;
  std::int64_t _total = 0;
  int _tries = 0;
  bool _done = false;
  records::List<models::V2ExamQuestion> _result;
};

}  // namespace exam_questions
