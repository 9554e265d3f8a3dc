// Success probabilities and expected answer times of the question calculator.
#include <algorithm>
#include <cmath>

#include "utils/learning_algorithm/question_calculator.h"

namespace learning_algorithm {

namespace {

// Only the newest answers describe the student's current skill and pace.
constexpr std::size_t kRecentAnswers = 200;
// The skill factor applies this minimum twice, to the whole answer list and to the attempts
// actually considered. The time rank applies it to the list only and has its own minimum of usable
// positions.
constexpr std::size_t kMinAnswers = 20;

}  // namespace

// An answer given in under 1.5 seconds does not advance a question's attempt number, neither here
// nor in the planner units.
bool QuestionCalculator::_countsAsAttempt(const models::V2QuestionAnswer& answer) { return answer.answerTimeSeconds >= 1.5; }

// Averages the first recorded rate over all questions that have one. Below 50 such questions the
// average is replaced by 0.75. The value is kept until the cache is cleared.
double QuestionCalculator::_globalFirstAttemptRateValue() {
  if (_firstAttemptRateCache) return *_firstAttemptRateCache;
  double sum = 0;
  std::size_t count = 0;
  for (const auto& [id, statistic] : _questionStatistics) {
    if (!statistic || statistic->attempts.empty()) continue;
    sum += statistic->attempts.front();
    ++count;
  }
  _firstAttemptRateCache = count < 50 ? 0.75 : sum / static_cast<double>(count);
  return *_firstAttemptRateCache;
}

// Attempts are zero-based. With two or more recorded rates the matching one is used, and attempts
// past the end reuse the last. Otherwise the rate is extrapolated from the single recorded rate or
// the global one: a first rate of 0.75 gives 1 - 0.25 * 0.36 = 0.91 for attempt 2.
double QuestionCalculator::_baseSuccessRateForAttempt(std::int64_t questionID, std::int64_t attempt) {
  const auto it = _questionStatistics.find(questionID);
  const models::V2QuestionStatistic* statistic = it == _questionStatistics.end() ? nullptr : it->second.get();
  if (statistic && statistic->attempts.size() >= 2) {
    const auto last = static_cast<std::int64_t>(statistic->attempts.size()) - 1;
    return statistic->attempts[static_cast<std::size_t>(std::clamp(attempt, std::int64_t{0}, last))];
  }
  const double first = statistic && statistic->attempts.size() == 1 ? statistic->attempts.front()
                                                                    : _globalFirstAttemptRateValue();
  // Each repetition removes 40 % of the remaining error rate.
  return 1 - (1 - first) * std::pow(0.6, static_cast<double>(attempt));
}

// Walks the whole list so that attempt numbers include older answers, but visits only those among
// the newest 200. With 250 answers, a question answered at positions 10 and 60 is visited once, as
// attempt 1. Skipped answers still take up room in that window, so there may be fewer than 200
// visits.
void QuestionCalculator::_forEachRecentAttempt(
    const std::function<void(const models::V2QuestionAnswer&, std::int64_t, std::int64_t)>& visit) const {
  const auto& answers = _questionProgress->questionAnswers;
  const std::size_t recentFrom = answers.size() > kRecentAnswers ? answers.size() - kRecentAnswers : 0;
  std::unordered_map<std::int64_t, std::int64_t> attempts;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    const auto& answer = *answers[i];
    if (!_countsAsAttempt(answer)) continue;
    // Attempts are counted under the mapped ID, so answer IDs that map to the same question share
    // one count. IDs without a mapping are skipped.
    const auto key = _answerQuestionIDs.find(answer.questionID);
    if (key == _answerQuestionIDs.end()) continue;
    const std::int64_t attempt = attempts[key->second]++;
    if (i >= recentFrom) visit(answer, key->second, attempt);
  }
}

// Compares the correct answers with the number the base rates predict: 44 correct where 40 were
// expected give 1.1. With too few answers the factor stays 1, which leaves the base rates
// unchanged.
double QuestionCalculator::_studentSkillFactor() {
  if (_skillFactorCache) return *_skillFactorCache;
  const auto& answers = _questionProgress->questionAnswers;
  double factor = 1;
  if (answers.size() >= kMinAnswers) {
    double expected = 0;
    std::size_t considered = 0;
    std::size_t correct = 0;
    _forEachRecentAttempt([&](const models::V2QuestionAnswer& answer, std::int64_t questionID, std::int64_t attempt) {
      expected += std::clamp(_baseSuccessRateForAttempt(questionID, attempt), 0.05, 0.98);
      ++considered;
      if (answer.correct) ++correct;
    });
    // The limits of 0.7 and 1.2 keep a lucky or poor stretch from distorting every later estimate.
    if (considered >= kMinAnswers && expected > 0) factor = std::clamp(static_cast<double>(correct) / expected, 0.7, 1.2);
  }
  _skillFactorCache = factor;
  return factor;
}

// The first three times are read as first quartile, median and third quartile over all attempts,
// and entries 3 to 6 as medians of attempts 1 to 4 and later. Quartiles of 10, 20 and 40 with an
// attempt median of 10 become 5, 10 and 20.
std::optional<QuestionCalculator::TimeQuartiles> QuestionCalculator::_timeQuartilesForAttempt(std::int64_t questionID,
                                                                                              std::int64_t attempt) const {
  const auto it = _questionStatistics.find(questionID);
  if (it == _questionStatistics.end() || !it->second) return std::nullopt;
  const auto& times = it->second->times;
  // Seven entries are needed because the highest index read is 6, and times[1] is a divisor below.
  if (times.size() < 7 || times[0] <= 0 || times[1] <= 0 || times[2] <= 0) return std::nullopt;
  const double median = attempt <= 0 ? times[1] : times[static_cast<std::size_t>(std::min(attempt, std::int64_t{4}) + 2)];
  if (median <= 0) return std::nullopt;
  // The attempt's median with the overall quartile spread scaled to it.
  return TimeQuartiles{times[0] * median / times[1], median, times[2] * median / times[1]};
}

// Places each correct recent answer within its question's time distribution and takes the middle
// position. A rank of 0.5 is typical pace and higher is slower; it is also the result when data is
// scarce.
double QuestionCalculator::_studentTimeRank() {
  if (_timeRankCache) return *_timeRankCache;
  const auto& answers = _questionProgress->questionAnswers;
  double rank = 0.5;
  if (answers.size() >= kMinAnswers) {
    std::vector<double> positions;
    _forEachRecentAttempt([&](const models::V2QuestionAnswer& answer, std::int64_t questionID, std::int64_t attempt) {
      if (!answer.correct) return;
      const double t = answer.answerTimeSeconds + answer.reviewTimeSeconds.value_or(0.0);
      if (t > 300) return;
      const auto quartiles = _timeQuartilesForAttempt(questionID, attempt);
      if (!quartiles) return;
      // The median maps to 0.5 and the quartiles to 0.25 and 0.75, linearly in between and beyond.
      // With a median of 20 and a third quartile of 30, 25 seconds give 0.625. The 0.001 prevents
      // a division by zero when a quartile equals the median.
      const double m = quartiles->median;
      const double position = t > m ? 0.5 + (t - m) * 0.25 / std::max(quartiles->thirdQuartile - m, 0.001)
                                    : 0.5 - (m - t) * 0.25 / std::max(m - quartiles->firstQuartile, 0.001);
      positions.push_back(std::clamp(position, 0.05, 0.95));
    });
    if (positions.size() >= 10) {
      std::sort(positions.begin(), positions.end());
      rank = std::clamp(positions[positions.size() / 2], 0.05, 0.95);
    }
  }
  _timeRankCache = rank;
  return rank;
}

// The clamp comes after the skill factor, so callers get 0.3 to 0.98 whatever the factor is.
double QuestionCalculator::successProbabilityForAttempt(std::int64_t questionID, std::int64_t attempt) {
  return std::clamp(_baseSuccessRateForAttempt(questionID, attempt) * _studentSkillFactor(), 0.3, 0.98);
}

double QuestionCalculator::successProbabilityFor(std::int64_t questionID) {
  return successProbabilityForAttempt(questionID, 0);
}

// Reverses the mapping of _studentTimeRank: rank 0.625 with a median of 20 and a third quartile of
// 30 gives 25 seconds again. Questions without usable times fall back to base seconds scaled by
// difficulty and pace.
double QuestionCalculator::expectedAnswerSeconds(std::int64_t questionID, std::int64_t attempt) {
  const double rank = _studentTimeRank();
  if (const auto quartiles = _timeQuartilesForAttempt(questionID, attempt)) {
    const double m = quartiles->median;
    if (rank > 0.5) return m + (rank - 0.5) / 0.25 * (quartiles->thirdQuartile - m);
    // Extrapolating below the first quartile can go negative: median 20, first quartile 5 and rank
    // 0.05 give -7, so the floor of 0.4 quartiles returns 2.
    return std::max(m - (0.5 - rank) / 0.25 * (m - quartiles->firstQuartile), quartiles->firstQuartile * 0.4);
  }
  // Seconds of the first to the fifth and later attempt of an average question.
  static constexpr double kBaseSeconds[] = {30, 17, 12, 10, 9};
  const double base = kBaseSeconds[std::clamp(attempt, std::int64_t{0}, std::int64_t{4})];
  // The first-attempt rate stands for the question's difficulty, whichever attempt is being
  // estimated.
  const double successRate = _baseSuccessRateForAttempt(questionID, 0);
  const double speed = rank > 0.5 ? 1 + (rank - 0.5) / 0.25 * (1.45 - 1)
                                  : std::max(1 - (0.5 - rank) / 0.25 * (1 - 0.7), 0.7 * 0.4);
  // Harder questions take up to 1.6 times the base, easy ones down to 0.7 times.
  return base * ((1 - successRate) * 0.9 + 0.7) * speed;
}

}  // namespace learning_algorithm
