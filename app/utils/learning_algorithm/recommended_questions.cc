#include "utils/learning_algorithm/recommended_questions.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "platform/randomness/random_source.h"
#include "utils/learning_algorithm/question_calculator.h"
#include "utils/learning_algorithm/question_ordering.h"
#include "utils/learning_algorithm/recommended_pool.h"

namespace learning_algorithm {

records::List<models::V2Question> calculateRecommendedQuestions(const std::shared_ptr<models::V2Student>& student,
                                                                QuestionCalculator& calculator,
                                                                const std::vector<std::int64_t>& difficultyIDs,
                                                                std::int64_t count, records::Instant now) {
  std::shared_ptr<models::V2LearningAlgorithm> algorithm;
  if (student && student->drivingSchool) algorithm = student->drivingSchool->learningAlgorithm;
  if (!algorithm || algorithm->implementationVersion < 2)
    return _calculateRecommendedQuestionsV1(student, calculator, difficultyIDs, count, now);
  return _calculateRecommendedQuestionsV2(student, calculator, *algorithm, difficultyIDs, count, now);
}

CandidatePool buildCandidatePool(const std::shared_ptr<models::V2Student>& student, const QuestionCalculator& calculator,
                                 const std::vector<std::int64_t>& difficultyIDs, std::int64_t count) {
  CandidatePool pool;
  if (count <= 0 || !student || !student->goal) return pool;
  std::unordered_set<std::int64_t> difficulties(difficultyIDs.begin(), difficultyIDs.end());
  for (const auto& setting : student->goal->examModelSettings) {
    if (!setting->currentlyStudying) continue;
    auto questions = calculator.examModelQuestions().find(setting->examModelID);
    if (questions == calculator.examModelQuestions().end()) continue;
    for (const auto& question : questions->second) {
      if (!difficulties.empty() && !difficulties.count(question->difficultyID)) continue;
      if (pool.index.emplace(question->id, pool.questions.size()).second) pool.questions.push_back(question);
    }
  }
  return pool;
}

std::int64_t minutesSinceNewestAnswer(const QuestionCalculator& calculator, const models::V2Question& question,
                                      records::Instant now) {
  auto age = answersAge(calculator.answersByQuestion(), question);
  if (!age) return kNeverAnsweredMinutes;
  return (now.micros - age->micros) / 60'000'000;
}

namespace {

struct Weighted {
  QuestionPtr item;
  double weight;
};

QuestionPtr weightedPick(const std::vector<Weighted>& entries, randomness::RandomSource& random) {
  double sum = 0;
  for (const auto& entry : entries) sum += entry.weight;
  double r = random.unit() * sum;
  for (const auto& entry : entries) {
    r -= entry.weight;
    if (r <= 0) return entry.item;
  }
  return entries.back().item;
}

class VersionOne {
 public:
  VersionOne(QuestionCalculator& calculator, CandidatePool pool, std::int64_t count, records::Instant now)
      : _calculator(calculator), _pool(std::move(pool)), _count(count), _now(now), _random(static_cast<std::uint64_t>(now.micros)) {
    // The newest answers, newest first and the earlier listed first among equal dates: only the
    // newest 30 matter, so they are selected in one pass instead of sorting the whole history.
    const auto& answers = calculator.questionAnswers();
    const auto newer = [&answers](std::size_t a, std::size_t b) {
      const auto da = answers.ptr(a)->date.micros, db = answers.ptr(b)->date.micros;
      return da > db || (da == db && a < b);
    };
    std::vector<std::size_t> newest;  // a heap whose front is the oldest of the kept ones
    newest.reserve(kNewestBlocked + 1);
    for (std::size_t i = 0; i < answers.size(); ++i) {
      const auto& answer = *answers.ptr(i);
      if (answer.date.micros >= now.micros - kRecentMicros) {
        _answeredJustNow.insert(answer.questionID);
        _recent.insert(answer.questionID);
      }
      if (newest.size() < kNewestBlocked) {
        newest.push_back(i);
        std::push_heap(newest.begin(), newest.end(), newer);
      } else if (newer(i, newest.front())) {
        std::pop_heap(newest.begin(), newest.end(), newer);
        newest.back() = i;
        std::push_heap(newest.begin(), newest.end(), newer);
      }
    }
    for (const std::size_t i : newest) _recent.insert(answers.ptr(i)->questionID);
    if (!newest.empty()) _lastQuestion = answers.ptr(*std::min_element(newest.begin(), newest.end(), newer))->questionID;
    for (const auto& question : _pool.questions)
      if (question->additionalQuestionID) {
        _partners[question->id] = *question->additionalQuestionID;
        _partners[*question->additionalQuestionID] = question->id;
      }
  }

  records::List<models::V2Question> run() {
    std::unordered_set<std::int64_t> seenPartners;
    std::int64_t poolYield = 0;
    for (const auto& question : _pool.questions) {
      if (seenPartners.count(question->id)) continue;
      seenPartners.insert(question->id);
      if (auto partner = partnerOf(question->id)) seenPartners.insert(*partner);
      poolYield += cost(*question);
    }

    std::vector<QuestionPtr> picked;
    for (int pass = 0; pass < 4; ++pass) {
      picked = pickUnique(blockedForPass(pass), pass);
      if (yield(picked) == _count) return ordered(picked);
      if (poolYield < _count) {
        fillWithRepeats(picked, pass);
        return ordered(picked);
      }
    }
    if (picked.empty()) picked.push_back(_pool.questions[_random.below(_pool.questions.size())]);
    fillWithRepeats(picked, 3);
    return ordered(picked);
  }

 private:
  static constexpr std::int64_t kRecentMicros = 300'000'000;
  static constexpr std::size_t kNewestBlocked = 30;

  std::optional<std::int64_t> partnerOf(std::int64_t id) const {
    auto it = _partners.find(id);
    if (it == _partners.end()) return std::nullopt;
    return it->second;
  }
  std::int64_t cost(const models::V2Question& question) const { return _partners.count(question.id) ? 2 : 1; }
  std::int64_t yield(const std::vector<QuestionPtr>& list) const {
    std::int64_t sum = 0;
    for (const auto& question : list) sum += cost(*question);
    return sum;
  }

  std::unordered_set<std::int64_t> blockedForPass(int pass) const {
    std::unordered_set<std::int64_t> blocked;
    if (pass == 0) return _recent;
    if (pass == 1) blocked = _answeredJustNow;
    if (pass <= 2 && _lastQuestion) blocked.insert(*_lastQuestion);
    return blocked;
  }

  double weightFor(const models::V2Question& question, int pass) {
    auto percentage = _calculator.questionPercentages().find(question.id);
    double m = std::clamp(percentage == _calculator.questionPercentages().end() ? 0.0 : percentage->second, 0.0, 100.0) / 100.0;
    // Each pick weighs the whole pool again; a question's newest answer is looked up once.
    auto [known, fresh] = _minutesSinceNewest.try_emplace(question.id, 0);
    if (fresh) known->second = minutesSinceNewestAnswer(_calculator, question, _now);
    std::int64_t minutes = known->second;
    bool neverAnswered = minutes == kNeverAnsweredMinutes;
    double d = static_cast<double>(std::clamp<std::int64_t>(question.difficultyID, 1, 5));
    double interval = std::pow(2.0, 10.0 * m) * 30.0 / (1.0 + 0.25 * (d - 1.0));
    double overdue = std::clamp(static_cast<double>(minutes) / interval, 0.0, 2.5);
    double lastFactor = question.id == _lastQuestion ? std::max(0.35, 0.35 + 0.2 * pass) : 1.0;
    double jitter = 0.9 + 0.2 * _random.unit();
    double weight = (1.2 * overdue + 0.15 + 0.8 * (1.0 - m) + 0.8 * (neverAnswered ? 1.0 : 0.0)) * lastFactor * jitter;
    return std::max(weight, 0.001);
  }

  std::vector<QuestionPtr> pickUnique(std::unordered_set<std::int64_t> used, int pass) {
    std::vector<QuestionPtr> picked;
    std::int64_t sum = 0;
    while (sum < _count) {
      std::vector<Weighted> entries;
      for (const auto& question : _pool.questions)
        if (!used.count(question->id) && cost(*question) <= _count - sum) entries.push_back({question, weightFor(*question, pass)});
      if (entries.empty()) break;
      auto choice = weightedPick(entries, _random);
      picked.push_back(choice);
      used.insert(choice->id);
      if (auto partner = partnerOf(choice->id)) used.insert(*partner);
      sum += cost(*choice);
    }
    return picked;
  }

  void fillWithRepeats(std::vector<QuestionPtr>& list, int pass) {
    std::unordered_map<std::int64_t, int> times;
    for (const auto& question : list) ++times[question->id];
    std::int64_t y = yield(list);
    while (y < _count) {
      std::vector<Weighted> entries;
      for (const auto& question : _pool.questions) {
        if (cost(*question) > _count - y) continue;
        double weight = weightFor(*question, pass);
        if (_recent.count(question->id)) weight *= 0.15;
        if (!list.empty() && list.back()->id == question->id) weight *= 0.05;
        if (int t = times[question->id]; t > 0) weight /= 2.5 * t * t + 1;
        if (!list.empty() && partnerOf(list.back()->id) == question->id) weight *= 0.2;
        entries.push_back({question, std::max(weight, 0.001)});
      }
      if (entries.empty()) break;
      auto choice = weightedPick(entries, _random);
      list.push_back(choice);
      ++times[choice->id];
      y += cost(*choice);
    }
  }

  records::List<models::V2Question> ordered(const std::vector<QuestionPtr>& list) const {
    records::List<models::V2Question> result;
    for (const auto& question : list) result.push_back(question);
    return reorderQuestions(CalculatorOrdering(_calculator), result);
  }

  QuestionCalculator& _calculator;
  CandidatePool _pool;
  std::int64_t _count;
  records::Instant _now;
  randomness::SeededRandomSource _random;
  std::unordered_set<std::int64_t> _recent;
  std::unordered_set<std::int64_t> _answeredJustNow;
  std::optional<std::int64_t> _lastQuestion;
  std::unordered_map<std::int64_t, std::int64_t> _partners;
  std::unordered_map<std::int64_t, std::int64_t> _minutesSinceNewest;
};

}  // namespace

records::List<models::V2Question> _calculateRecommendedQuestionsV1(const std::shared_ptr<models::V2Student>& student,
                                                                   QuestionCalculator& calculator,
                                                                   const std::vector<std::int64_t>& difficultyIDs,
                                                                   std::int64_t count, records::Instant now) {
  auto pool = buildCandidatePool(student, calculator, difficultyIDs, count);
  if (pool.questions.empty()) return {};
  return VersionOne(calculator, std::move(pool), count, now).run();
}

}  // namespace learning_algorithm
