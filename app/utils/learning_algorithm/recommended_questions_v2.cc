/*
 * Builds a practice set in stages that share one budget of places: today's units of the goal plan,
 * then the rest of the pool by randomised score, then plan questions that were put off. Each stage
 * adds through tryAdd, which charges 2 for a linked question and marks its partner as taken.
 * balance() then trades weak questions for easier ones at equal cost, and the two easiest move to
 * the end. The constructor must have counted today's answers first, since the stages use those
 * counts to hold back questions answered three times today.
 */
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "platform/randomness/random_source.h"
#include "utils/learning_algorithm/learning_algorithm.h"
#include "utils/learning_algorithm/question_calculator.h"
#include "utils/learning_algorithm/question_ordering.h"
#include "utils/learning_algorithm/recommended_pool.h"
#include "utils/learning_algorithm/recommended_questions.h"

namespace learning_algorithm {
namespace {

class VersionTwo {
 public:
  VersionTwo(QuestionCalculator& calculator, CandidatePool pool, std::int64_t count, records::Instant now)
      : _calculator(calculator),
        _pool(std::move(pool)),
        _remaining(count),
        _now(now),
        _random(static_cast<std::uint64_t>(now.micros)) {
    const auto& answers = calculator.questionAnswers();
    if (!answers.empty()) _lastQuestion = answers.back()->questionID;
    const std::int64_t today = dayIndexOf(records::Instant::local(now.micros));
    // Counts answers by local calendar day, so the counts start again at local midnight and not
    // after 24 hours.
    for (const auto& answer : answers)
      if (dayIndexOf(records::Instant::local(answer->date.micros)) == today) ++_todayCounts[answer->questionID];
  }

  records::List<models::V2Question> run(const std::shared_ptr<models::V2Student>& student,
                                        const models::V2LearningAlgorithm& algorithm) {
    std::vector<QuestionPtr> deferred;
    const auto& goal = student->goal;
    // A goal whose date has passed brings no plan, and the set then comes from the scored stage
    // alone.
    if (goal && goal->targetDate.micros > _now.micros) {
      GoalSettings settings(goal->examModelSettings.begin(), goal->examModelSettings.end());
      auto plan = _calculator.planForGoal(algorithm, settings, goal->targetDate, goal->percentage);
      for (const auto& planned : plan.todayUnits) {
        if (_remaining < 1) break;
        auto question = _pool.find(planned.unit.questionID);
        // The lookup also drops planned questions outside the pool, for example those the
        // difficulty filter removed.
        if (!question || finishedToday(*question) || reviewDoneToday(*question)) continue;
        if (question->id != _lastQuestion && todayCount(question->id) < 3 &&
            !_calculator.reachedLimitForQuestionInPeriod(question->id)) {
          // Only these picks are protected from swaps in balance(); a deferred question added
          // later is not.
          if (tryAdd(question)) _plannedPicks.insert(question->id);
          continue;
        }
        // Put off, not excluded: the scored stage may still take it, and tryAdd then refuses it in
        // the last stage.
        deferred.push_back(question);
      }
    }

    if (_remaining > 0) {
      std::vector<std::pair<double, QuestionPtr>> scored;
      for (const auto& question : _pool.questions) {
        // A pair enters through its main question; scoring the additional one as well would give
        // the pair two chances.
        if (_taken.count(question->id) || isPairedAdditional(question->id)) continue;
        // Scored once before sorting, because scoreOf draws a random number and would give the
        // comparison a different value each time.
        scored.emplace_back(scoreOf(*question), question);
      }
      std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
      for (const auto& [score, question] : scored) {
        if (_remaining < 1) break;
        // A refusal does not end the loop: with one place left a pair is turned down, and a single
        // question further on can still fill it.
        tryAdd(question);
      }
    }

    for (const auto& question : deferred) {
      if (_remaining < 1) break;
      if (todayCount(question->id) < 3) tryAdd(question);
    }

    if (_result.empty()) return {};
    balance();
    if (_result.size() >= 4) {
      std::vector<QuestionPtr> byProbability = _result;
      std::stable_sort(byProbability.begin(), byProbability.end(),
                       [this](const auto& a, const auto& b) { return probabilityOf(*a) > probabilityOf(*b); });
      // The second easiest moves first, so the easiest ends last. Probabilities 0.9, 0.7, 0.95,
      // 0.6 become 0.7, 0.6, 0.9, 0.95. The braces hold copies of the pointers, so erasing from
      // _result does not disturb them.
      for (const auto& easy : {byProbability[1], byProbability[0]}) {
        _result.erase(std::find(_result.begin(), _result.end(), easy));
        _result.push_back(easy);
      }
    }
    records::List<models::V2Question> list;
    for (const auto& question : _result) list.push_back(question);
    return reorderQuestions(CalculatorOrdering(_calculator), list);
  }

 private:
  std::optional<std::int64_t> partnerOf(std::int64_t id) const {
    auto it = _calculator.linkedQuestionIDs().find(id);
    if (it == _calculator.linkedQuestionIDs().end()) return std::nullopt;
    return it->second;
  }
  std::int64_t cost(std::int64_t id) const { return partnerOf(id) ? 2 : 1; }
  bool isPairedAdditional(std::int64_t id) const {
    return _calculator.additionalQuestionIDs().count(id) && partnerOf(id).has_value();
  }
  std::int64_t todayCount(std::int64_t id) const {
    auto it = _todayCounts.find(id);
    return it == _todayCounts.end() ? 0 : it->second;
  }
  double percentage(std::int64_t id) const {
    auto it = _calculator.questionPercentages().find(id);
    return it == _calculator.questionPercentages().end() ? 0.0 : it->second;
  }
  double percentageStartOfDay(std::int64_t id) const {
    auto it = _calculator.questionPercentagesStartOfDay().find(id);
    return it == _calculator.questionPercentagesStartOfDay().end() ? 0.0 : it->second;
  }

  // Adds a question only if neither it nor its partner is in the set and its full cost fits;
  // otherwise nothing changes. A caller can therefore offer the same question repeatedly.
  bool tryAdd(const QuestionPtr& question) {
    if (!question || _remaining <= 0 || _taken.count(question->id)) return false;
    auto partner = partnerOf(question->id);
    if (partner && _taken.count(*partner)) return false;
    if (_remaining < cost(question->id)) return false;
    _result.push_back(question);
    take(question->id);
    _remaining -= cost(question->id);
    return true;
  }
  void take(std::int64_t id) {
    _taken.insert(id);
    if (auto partner = partnerOf(id)) _taken.insert(*partner);
  }
  // Undoes take() for both questions of a pair. Freeing just one would leave the other barred from
  // the set for good.
  void release(std::int64_t id) {
    _taken.erase(id);
    if (auto partner = partnerOf(id)) _taken.erase(*partner);
  }

  // Reached 100 percent during today: 80 at the start of the day and 100 now counts, 100 at both
  // times does not. That second case is left to reviewDoneToday.
  bool finishedToday(const models::V2Question& question) const {
    return percentage(question.id) >= 100 && percentageStartOfDay(question.id) < 100;
  }
  bool reviewDoneToday(const models::V2Question& question) const {
    return percentageStartOfDay(question.id) >= 100 && todayCount(question.id) > 0;
  }
  // A pair is judged by the mean of its two questions, so 0.9 and 0.7 count as 0.8.
  double probabilityOf(const models::V2Question& question) const {
    double probability = _calculator.successProbabilityFor(question.id);
    if (auto partner = partnerOf(question.id)) return (probability + _calculator.successProbabilityFor(*partner)) / 2.0;
    return probability;
  }
  // Divides by the size of the set, so it must not be empty. run() returns before balancing an
  // empty one, and each swap keeps the size.
  double sessionMean() const {
    double sum = 0;
    for (const auto& question : _result) sum += probabilityOf(*question);
    return sum / static_cast<double>(_result.size());
  }

  double scoreOf(const models::V2Question& question) {
    double m = std::clamp(percentage(question.id), 0.0, 100.0) / 100.0;
    std::int64_t minutes = minutesSinceNewestAnswer(_calculator, question, _now);
    bool neverAnswered = minutes == kNeverAnsweredMinutes;
    double overdue = std::clamp(static_cast<double>(minutes) / (std::pow(2.0, 10.0 * m) * 30.0), 0.0, 2.5);
    double s = _calculator.successProbabilityFor(question.id);
    double l = question.id == _lastQuestion ? 0.35 : 1.0;
    // From the third answer today a question keeps 2 percent of its score, so a 4 falls to 0.08.
    // It sinks in the order but can still fill a set when little else is left.
    double c = todayCount(question.id) < 3 ? 1.0 : 0.02;
    double weight = (1.2 * overdue + 0.15 + 0.8 * (1.0 - m) + 0.8 * (neverAnswered ? 1.0 : 0.0) + 0.6 * (1.0 - s)) * l * c *
                    (0.9 + 0.2 * _random.unit());
    return std::max(weight, 0.001);
  }

  // Swaps the weakest unplanned questions for easier ones of the same cost until the set's mean
  // success probability reaches the target.
  void balance() {
    const double target = _calculator.questionAnswers().size() >= 300 ? 0.88 : 0.92;
    std::vector<QuestionPtr> easy, hard;
    for (const auto& question : _pool.questions) {
      if (isPairedAdditional(question->id) || todayCount(question->id) > 2 || percentage(question->id) >= 100) continue;
      (probabilityOf(*question) >= target ? easy : hard).push_back(question);
    }
    // Each easy question already meets the target, so their order is left to chance; the hard ones
    // follow from most to least likely to succeed.
    randomness::shuffle(easy, _random);
    std::stable_sort(hard.begin(), hard.end(),
                     [this](const auto& a, const auto& b) { return probabilityOf(*a) > probabilityOf(*b); });
    std::vector<QuestionPtr> candidates = std::move(easy);
    candidates.insert(candidates.end(), hard.begin(), hard.end());

    for (int swap = 0; swap < 6; ++swap) {
      if (sessionMean() >= target) return;
      auto weakest = _result.end();
      for (auto it = _result.begin(); it != _result.end(); ++it) {
        if (_plannedPicks.count((*it)->id)) continue;
        if (weakest == _result.end() || probabilityOf(**it) < probabilityOf(**weakest)) weakest = it;
      }
      // Happens when all questions in the set come from the plan, which leaves nothing to trade.
      if (weakest == _result.end()) return;
      const bool weakestLinked = partnerOf((*weakest)->id).has_value();
      QuestionPtr replacement;
      for (const auto& candidate : candidates) {
        if (_taken.count(candidate->id)) continue;
        auto partner = partnerOf(candidate->id);
        // Trading pair for pair and single for single keeps the cost of the set, which is why
        // _remaining needs no update here.
        if (partner.has_value() != weakestLinked || (partner && _taken.count(*partner))) continue;
        replacement = candidate;
        break;
      }
      // The gain must exceed 0.02: a weakest question at 0.60 is not traded for one at 0.61.
      // Balancing ends here without trying further candidates.
      if (!replacement || !(probabilityOf(*replacement) > probabilityOf(**weakest) + 0.02)) return;
      // Has to come before the erase, which makes the iterator invalid.
      release((*weakest)->id);
      _result.erase(weakest);
      _result.push_back(replacement);
      take(replacement->id);
    }
  }

  QuestionCalculator& _calculator;
  CandidatePool _pool;
  // Places still free, counted in cost: a pair uses two although _result holds one entry for it.
  std::int64_t _remaining;
  records::Instant _now;
  randomness::SeededRandomSource _random;
  std::optional<std::int64_t> _lastQuestion;
  std::unordered_map<std::int64_t, std::int64_t> _todayCounts;
  std::vector<QuestionPtr> _result;
  // Holds the partners of chosen questions too, so it can be larger than _result.
  std::unordered_set<std::int64_t> _taken;
  std::unordered_set<std::int64_t> _plannedPicks;
};

}  // namespace

records::List<models::V2Question> _calculateRecommendedQuestionsV2(const std::shared_ptr<models::V2Student>& student,
                                                                   QuestionCalculator& calculator,
                                                                   const models::V2LearningAlgorithm& algorithm,
                                                                   const std::vector<std::int64_t>& difficultyIDs,
                                                                   std::int64_t count, records::Instant now) {
  auto pool = buildCandidatePool(student, calculator, difficultyIDs, count);
  if (pool.questions.empty()) return {};
  return VersionTwo(calculator, std::move(pool), count, now).run(student, algorithm);
}

}  // namespace learning_algorithm
