// The made-up answer history of demo students (the server marks them): every exam model between
// 60 and 80 percent learned, every grade of the algorithm in use, some questions answered today.
// In memory only: the next load of the question progress replaces it. Seeded, so that the same
// catalogue, algorithm and starting moment always give the same history.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "models/models/catalog.h"
#include "models/models/learning.h"
#include "models/records/instant.h"
#include "platform/async/task.h"
#include "utils/learning_algorithm/question_calculator.h"

namespace provider {
class ApiProvider;
}

namespace fetcher {

// The one generator of the builder; every draw comes from it in a fixed order.
class FakeDataRandom {
 public:
  explicit FakeDataRandom(std::uint32_t seed) : _engine(seed) {}
  // In [0, 1).
  double nextDouble();
  // Below n (n > 0).
  std::uint64_t nextInt(std::uint64_t n);
  // From the last position down to the second, each swapped with a position at or below it.
  template <typename T>
  void shuffle(std::vector<T>& items) {
    for (std::size_t i = items.size(); i > 1; --i) std::swap(items[i - 1], items[nextInt(i)]);
  }

 private:
  std::mt19937 _engine;
};

class FakeLearningData {
 public:
  static constexpr std::uint32_t kSeed = 1949;

  FakeLearningData(learning_algorithm::QuestionCalculator& calculator, const models::V2LearningAlgorithm& algorithm,
                   FakeDataRandom& random, records::Instant now);

  // Installs the history and waits for the calculator's recomputation; the lines written to the
  // debug log, one per round.
  async::Task<std::vector<std::string>> apply();

  const std::vector<int>& daysForGrade();
  const std::unordered_map<std::int64_t, int>& grades() const { return _grades; }
  const std::set<std::int64_t>& answeredToday() const { return _answeredToday; }

  // The answers made from the grades (one pass of draws).
  learning_algorithm::AnswerList buildAnswers();

 private:
  void _collect();
  void _drawTargets();
  int _initialGrade(const models::V2Question& question);
  void _ensureAllGradesUsed();
  void _shiftModule(std::int64_t moduleID, double percentage);
  std::shared_ptr<models::V2QuestionAnswer> _answer(std::int64_t questionID, records::Instant date, double seconds) const;

  learning_algorithm::QuestionCalculator& _calculator;
  const models::V2LearningAlgorithm& _algorithm;
  FakeDataRandom& _random;
  records::Instant _now;

  int _maxGrade = 0;
  std::optional<std::vector<int>> _daysForGrade;
  std::unordered_map<std::int64_t, int> _grades;
  std::unordered_map<std::int64_t, learning_algorithm::QuestionPtr> _partnerOf;
  learning_algorithm::QuestionList _mainQuestions;
  std::vector<std::int64_t> _moduleOrder;
  std::unordered_map<std::int64_t, learning_algorithm::QuestionList> _moduleQuestions;
  std::unordered_map<std::int64_t, std::set<std::int64_t>> _moduleMembers;
  std::optional<std::unordered_map<std::int64_t, double>> _moduleTargets;
  std::set<std::int64_t> _favoredTopicIDs;
  std::set<std::int64_t> _answeredToday;
};

// Does nothing unless a student with a learning algorithm is loaded and the catalogue holds a
// question.
async::Task<void> insertFakeLearningData(provider::ApiProvider& provider);

}  // namespace fetcher
