/*
 * Routes a request for a practice set to version 1 or 2 of the algorithm and carries out version
 * 1, a weighted random draw without replacement. The pool and answer-age steps here serve both
 * versions. VersionOne reads the answer history once when it is built; run() then tries up to four
 * passes, each holding back fewer recently answered questions, until the picks cost exactly the
 * requested count, where a linked question costs 2. When distinct questions cannot reach the
 * count, repeats fill it at reduced weights. All draws share one generator, so their order is part
 * of the result.
 */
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
  // A missing student, school or algorithm falls to version 1, so the dereference below is reached
  // only with an algorithm of version 2 or higher.
  if (!algorithm || algorithm->implementationVersion < 2)
    return _calculateRecommendedQuestionsV1(student, calculator, difficultyIDs, count, now);
  return _calculateRecommendedQuestionsV2(student, calculator, *algorithm, difficultyIDs, count, now);
}

CandidatePool buildCandidatePool(const std::shared_ptr<models::V2Student>& student, const QuestionCalculator& calculator,
                                 const std::vector<std::int64_t>& difficultyIDs, std::int64_t count) {
  CandidatePool pool;
  if (count <= 0 || !student || !student->goal) return pool;
  // An empty set switches the filter off further down, so an empty list lets questions of all
  // difficulties through.
  std::unordered_set<std::int64_t> difficulties(difficultyIDs.begin(), difficultyIDs.end());
  for (const auto& setting : student->goal->examModelSettings) {
    if (!setting->currentlyStudying) continue;
    auto questions = calculator.examModelQuestions().find(setting->examModelID);
    if (questions == calculator.examModelQuestions().end()) continue;
    for (const auto& question : questions->second) {
      if (!difficulties.empty() && !difficulties.count(question->difficultyID)) continue;
      // The size before the push is the position the question is about to get. A question that
      // sits in two studied models fails the second emplace and is not pushed again, which keeps
      // index and questions in step.
      if (pool.index.emplace(question->id, pool.questions.size()).second) pool.questions.push_back(question);
    }
  }
  return pool;
}

std::int64_t minutesSinceNewestAnswer(const QuestionCalculator& calculator, const models::V2Question& question,
                                      records::Instant now) {
  const auto newest = calculator.newestAnswerMicros(question.id);
  if (!newest) return kNeverAnsweredMinutes;
  // Integer division drops the started minute: an answer 90 seconds old gives 1, one 59 seconds
  // old gives 0.
  return (now.micros - *newest) / 60'000'000;
}

namespace {

// A question of the pool by its position there.
struct Weighted {
  std::size_t position;
  double weight;
};

// Subtracts weights from a random share of their sum until it is used up, so an entry's chance is
// its weight over the sum. With weights 1 and 3 and a draw of 0.5, r starts at 2, drops to 1, then
// to -2, and the second entry wins. The list must not be empty: its last entry is the answer when
// rounding leaves r just above zero.
std::size_t weightedPick(const std::vector<Weighted>& entries, randomness::RandomSource& random) {
  double sum = 0;
  for (const auto& entry : entries) sum += entry.weight;
  double r = random.unit() * sum;
  for (const auto& entry : entries) {
    r -= entry.weight;
    if (r <= 0) return entry.position;
  }
  return entries.back().position;
}

class VersionOne {
 public:
  VersionOne(QuestionCalculator& calculator, CandidatePool pool, std::int64_t count, records::Instant now)
      : _calculator(calculator),
        _pool(std::move(pool)),
        _count(count),
        _now(now),
        _random(static_cast<std::uint64_t>(now.micros)) {
    // The newest answers, newest first and the earlier listed first among equal dates: only the
    // newest 30 matter, so they are selected in one pass instead of sorting the whole history.
    // The pass reads the calculator's timeline of dates, not the answer records.
    const auto& timeline = calculator.answerTimeline();
    const auto& dates = timeline.micros;
    const auto newer = [&dates](std::size_t a, std::size_t b) {
      return dates[a] > dates[b] || (dates[a] == dates[b] && a < b);
    };
    std::vector<std::size_t> newest;  // a heap whose front is the oldest of the kept ones
    newest.reserve(kNewestBlocked + 1);
    // From the end: histories come oldest first, so once the heap is full hardly an earlier
    // answer enters it. The order of the walk does not change what it selects.
    for (std::size_t i = dates.size(); i-- > 0;) {
      // Checked for every answer, not just for those in the heap, because more than 30 answers can
      // fall within the last five minutes.
      if (dates[i] >= now.micros - kRecentMicros) {
        _answeredJustNow.insert(timeline.questionIDs[i]);
        _recent.insert(timeline.questionIDs[i]);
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
    for (const std::size_t i : newest) _recent.insert(timeline.questionIDs[i]);
    // Ordered by newer, the smallest element is the newest answer, while the heap's front is the
    // oldest one kept.
    if (!newest.empty()) _lastQuestion = timeline.questionIDs[*std::min_element(newest.begin(), newest.end(), newer)];
    for (const auto& question : _pool.questions)
      if (question->additionalQuestionID) {
        // Links are stored both ways, so a question named only as another's partner finds its pair
        // too. The partner may lie outside the pool.
        _partners[question->id] = *question->additionalQuestionID;
        _partners[*question->additionalQuestionID] = question->id;
      }
    _costs.reserve(_pool.questions.size());
    // Must follow the loop that fills the partners, because cost() looks each question up there.
    for (const auto& question : _pool.questions) _costs.push_back(cost(*question));
    _bases.assign(_pool.questions.size(), 0.0);
    _basesKnown.assign(_pool.questions.size(), 0);
  }

  records::List<models::V2Question> run() {
    std::unordered_set<std::int64_t> seenPartners;
    std::int64_t poolYield = 0;
    for (const auto& question : _pool.questions) {
      // A pair adds its cost of 2 once, even when both of its questions are in the pool.
      if (seenPartners.count(question->id)) continue;
      seenPartners.insert(question->id);
      if (auto partner = partnerOf(question->id)) seenPartners.insert(*partner);
      poolYield += cost(*question);
    }

    std::vector<QuestionPtr> picked;
    for (int pass = 0; pass < 4; ++pass) {
      picked = pickUnique(blockedForPass(pass), pass);
      if (yield(picked) == _count) return ordered(picked);
      // Distinct questions cannot reach the count, so looser passes would not help and repeats
      // fill the gap right after the first one.
      if (poolYield < _count) {
        fillWithRepeats(picked, pass);
        return ordered(picked);
      }
    }
    // Pass 3 blocks nothing, so it comes back empty only when every question costs more than the
    // count: a count of 1 with a pool of linked questions. One is taken anyway, and the set then
    // costs 2.
    if (picked.empty()) picked.push_back(_pool.questions[_random.below(_pool.questions.size())]);
    // May still end short. With a count of 3 and a pool of two pairs, the picks stop at 2 and
    // nothing of cost 1 is left to add.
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

  // Loosens step by step: pass 0 holds back the newest 30 answers and those of the last five
  // minutes, pass 1 the last five minutes and the last question, pass 2 just the last question,
  // pass 3 nothing.
  std::unordered_set<std::int64_t> blockedForPass(int pass) const {
    std::unordered_set<std::int64_t> blocked;
    if (pass == 0) return _recent;
    if (pass == 1) blocked = _answeredJustNow;
    if (pass <= 2 && _lastQuestion) blocked.insert(*_lastQuestion);
    return blocked;
  }

  // What a question weighs before the pass and the jitter: the same for every pick of one call.
  double baseWeight(const models::V2Question& question) const {
    auto percentage = _calculator.questionPercentages().find(question.id);
    double m = std::clamp(percentage == _calculator.questionPercentages().end() ? 0.0 : percentage->second, 0.0, 100.0) /
               100.0;
    std::int64_t minutes = minutesSinceNewestAnswer(_calculator, question, _now);
    bool neverAnswered = minutes == kNeverAnsweredMinutes;
    double d = static_cast<double>(std::clamp<std::int64_t>(question.difficultyID, 1, 5));
    // Minutes until a question counts as due, doubling with every 10 points of percentage. At
    // difficulty 1 that is 30 minutes for 0 percent and 30 * 1024 = 30720 for 100; difficulty 5
    // halves both.
    double interval = std::pow(2.0, 10.0 * m) * 30.0 / (1.0 + 0.25 * (d - 1.0));
    double overdue = std::clamp(static_cast<double>(minutes) / interval, 0.0, 2.5);
    // The age of an unanswered question is capped at 2.5, so at 0 percent it weighs 3 + 0.15 + 0.8
    // + 0.8 = 4.75, the highest possible. One at 100 percent answered this minute keeps 0.15.
    return 1.2 * overdue + 0.15 + 0.8 * (1.0 - m) + 0.8 * (neverAnswered ? 1.0 : 0.0);
  }

  // Each pick weighs the whole pool again; a question's base weight is worked out once.
  double weightFor(std::size_t position, int pass) {
    if (!_basesKnown[position]) {
      _bases[position] = baseWeight(*_pool.questions[position]);
      _basesKnown[position] = 1;
    }
    // Rises from 0.35 in pass 0 to 0.95 in pass 3. Passes 0 to 2 block the last question from
    // unique picks, so there the factor matters only while repeats are filled in.
    double lastFactor = _pool.questions[position]->id == _lastQuestion ? std::max(0.35, 0.35 + 0.2 * pass) : 1.0;
    double jitter = 0.9 + 0.2 * _random.unit();
    double weight = _bases[position] * lastFactor * jitter;
    return std::max(weight, 0.001);
  }

  std::vector<QuestionPtr> pickUnique(const std::unordered_set<std::int64_t>& blocked, int pass) {
    // Blocked and picked questions by pool position; the ids outside the pool never come up.
    std::vector<char> used(_pool.questions.size(), 0);
    const auto block = [&](std::int64_t id) {
      const auto at = _pool.index.find(id);
      if (at != _pool.index.end()) used[at->second] = 1;
    };
    for (const std::int64_t id : blocked) block(id);
    std::vector<QuestionPtr> picked;
    std::vector<Weighted> entries;
    entries.reserve(_pool.questions.size());
    std::int64_t sum = 0;
    while (sum < _count) {
      entries.clear();
      // Skipping whatever costs more than the places left means the sum cannot pass the count; a
      // pair is out once a single place remains.
      for (std::size_t i = 0; i < _pool.questions.size(); ++i)
        if (!used[i] && _costs[i] <= _count - sum) entries.push_back({i, weightFor(i, pass)});
      if (entries.empty()) break;
      const std::size_t choice = weightedPick(entries, _random);
      const auto& question = _pool.questions[choice];
      picked.push_back(question);
      used[choice] = 1;
      // The pick has paid for both questions of the pair, so the other one must not be drawn on
      // its own.
      if (auto partner = partnerOf(question->id)) block(*partner);
      sum += _costs[choice];
    }
    return picked;
  }

  // Blocks nothing and only lowers weights, so a small pool can still fill the set. It appends to
  // the picks it is given and stops early when no question fits the places left.
  void fillWithRepeats(std::vector<QuestionPtr>& list, int pass) {
    std::unordered_map<std::int64_t, int> times;
    for (const auto& question : list) ++times[question->id];
    std::int64_t y = yield(list);
    while (y < _count) {
      std::vector<Weighted> entries;
      for (std::size_t i = 0; i < _pool.questions.size(); ++i) {
        const auto& question = _pool.questions[i];
        if (_costs[i] > _count - y) continue;
        double weight = weightFor(i, pass);
        if (_recent.count(question->id)) weight *= 0.15;
        if (!list.empty() && list.back()->id == question->id) weight *= 0.05;
        // Each earlier appearance cuts harder: the weight is divided by 3.5 after one, by 11 after
        // two and by 23.5 after three.
        if (int t = times[question->id]; t > 0) weight /= 2.5 * t * t + 1;
        if (!list.empty() && partnerOf(list.back()->id) == question->id) weight *= 0.2;
        entries.push_back({i, std::max(weight, 0.001)});
      }
      if (entries.empty()) break;
      const auto& choice = _pool.questions[weightedPick(entries, _random)];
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
  // By pool position.
  std::vector<std::int64_t> _costs;
  // An entry is valid only where _basesKnown holds 1. It can be kept for the object's life because
  // _now does not change.
  std::vector<double> _bases;
  std::vector<char> _basesKnown;
};

}  // namespace

records::List<models::V2Question> _calculateRecommendedQuestionsV1(const std::shared_ptr<models::V2Student>& student,
                                                                   QuestionCalculator& calculator,
                                                                   const std::vector<std::int64_t>& difficultyIDs,
                                                                   std::int64_t count, records::Instant now) {
  // run() draws from the pool by position and needs at least one question, so an empty pool ends
  // here.
  auto pool = buildCandidatePool(student, calculator, difficultyIDs, count);
  if (pool.questions.empty()) return {};
  return VersionOne(calculator, std::move(pool), count, now).run();
}

}  // namespace learning_algorithm
