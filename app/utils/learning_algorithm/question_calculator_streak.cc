// Today's answers and the learning streak of the question calculator.
#include "utils/learning_algorithm/question_calculator.h"

namespace learning_algorithm {

// Counts today's answers to questions of every exam model in the settings, including those not
// currently studied. Version 2 and later counts each answer, while version 1 or a missing
// algorithm counts only correct ones.
std::int64_t QuestionCalculator::todayMadeAnswers(const GoalSettings& settings) const {
  const records::Instant now = _now();
  const records::Instant startOfToday = learning_planner::localMidnightPlusDays(now, 0);
  const records::Instant startOfTomorrow = learning_planner::localMidnightPlusDays(now, 1);
  std::unordered_set<std::int64_t> ids;
  for (const auto& setting : settings) {
    const auto it = _examModelQuestions.find(setting->examModelID);
    if (it == _examModelQuestions.end()) continue;
    for (const auto& question : it->second) ids.insert(question->id);
  }
  const auto algo = algorithm();
  const std::int64_t version = algo ? algo->implementationVersion : 1;

  // The list is chronological (new answers are appended), so the walk stops at yesterday.
  const auto& answers = _questionProgress->questionAnswers;
  std::int64_t count = 0;
  for (std::size_t i = answers.size(); i-- > 0;) {
    const auto& answer = *answers[i];
    if (!ids.count(answer.questionID)) continue;
    // An answer dated after now is passed over, not taken as the end of the walk, since today's
    // answers may stand before it.
    if (answer.date.micros > now.micros) continue;
    if (answer.date.micros < startOfToday.micros) break;
    if (answer.date.micros < startOfTomorrow.micros && (version >= 2 || answer.correct)) ++count;
  }
  return count;
}

// The day set is built on first use and shared by the three methods below. The returned reference
// points into the cache, so it must not be held across a reset.
const std::unordered_set<std::int64_t>& QuestionCalculator::_answeredDayIndexes() {
  if (!_answeredDaysCache) {
    std::unordered_set<std::int64_t> days;
    // Answers stored in UTC count on their local day.
    for (const auto& answer : _questionProgress->questionAnswers)
      days.insert(dayIndexOf(records::Instant::local(answer->date.micros)));
    _answeredDaysCache = std::move(days);
  }
  return *_answeredDaysCache;
}

bool QuestionCalculator::hasLearnedToday() { return _answeredDayIndexes().count(dayIndexOf(_now())) > 0; }

// Counts answered days backwards; the forgiven day is bridged but not counted. With today = 10 and
// answers on days 10, 9, 7 and 6, day 8 is bridged and the streak is 4.
std::int64_t QuestionCalculator::learningStreakDays() {
  const auto& days = _answeredDayIndexes();
  if (days.empty()) return 0;
  const std::int64_t today = dayIndexOf(_now());
  // Today never breaks a streak before it is over; one other missing day is forgiven.
  std::int64_t day = days.count(today) ? today : today - 1;
  bool bridge = true;
  // Reached when yesterday is missing too; this uses up the one forgiven day, so the streak must
  // continue on the day before yesterday.
  if (!days.count(day)) {
    bridge = false;
    --day;
  }
  if (!days.count(day)) return 0;
  std::int64_t streak = 0;
  while (true) {
    if (days.count(day)) {
      ++streak;
      --day;
    } else if (bridge) {
      bridge = false;
      --day;
    } else {
      break;
    }
  }
  return streak;
}

// True only when today and yesterday are both empty but the day before was answered. The forgiven
// day is then already spent, and without an answer today the streak is 0 tomorrow.
bool QuestionCalculator::streakNeedsRescue() {
  const auto& days = _answeredDayIndexes();
  const std::int64_t today = dayIndexOf(_now());
  return !days.count(today) && !days.count(today - 1) && learningStreakDays() > 0;
}

}  // namespace learning_algorithm
