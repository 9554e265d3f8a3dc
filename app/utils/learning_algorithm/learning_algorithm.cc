/*
 * Replays a question's answers in time order and tracks a level that ends as a percentage. Both
 * versions filter the input to the window, sort it into a walk, and then for each step adjust the
 * level and let it decay over the days until the next step. They share the penalty, the lock and
 * the cap on raises, but differ in how they read the forgetting days and treat locked answers. The
 * event builders at the end prepare the input of version 2, for a single question or a linked
 * pair.
 */
#include "utils/learning_algorithm/learning_algorithm.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>

namespace learning_algorithm {

namespace {

constexpr std::int64_t kMillisPerDay = 86'400'000;

// Day counts come from the school's settings: sums at the 64-bit edge stay there instead of
// wrapping round (a lock of "for ever" must not end at once).
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
  std::int64_t result = 0;
  if (!__builtin_add_overflow(a, b, &result)) return result;
  // An addition overflows only if both operands have the same sign, so the sign of b tells which
  // edge was crossed.
  return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

std::int64_t saturatingSub(std::int64_t a, std::int64_t b) {
  std::int64_t result = 0;
  if (!__builtin_sub_overflow(a, b, &result)) return result;
  return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

// A wrong answer never lifts the level above the top, whatever the penalty.
std::int64_t penalised(std::int64_t level, std::int64_t penalty, std::int64_t top) {
  // The clamp needs top to be at least 0; both callers return early when top is 0 or less. Level 2
  // with penalty 3 gives 0.
  return std::clamp(saturatingSub(level, penalty), std::int64_t{0}, top);
}

double percentageOf(std::int64_t level, std::int64_t top) {
  return std::clamp(static_cast<double>(level) / static_cast<double>(top) * 100.0, 0.0, 100.0);
}

// What both versions need of the algorithm record, read once per call.
struct Config {
  std::int64_t top = 0;
  std::int64_t maxLevelUp = 0;
  std::int64_t maxLevelUpDays = 0;
  std::int64_t penalty = 0;
  std::int64_t lockDays = 0;
  // Forgetting days per regular compartment, absent kept in place.
  std::vector<std::optional<std::int64_t>> forgetting;
};

Config configOf(const models::V2LearningAlgorithm& algorithm) {
  Config config;
  for (const auto& compartment : regularCompartments(algorithm)) config.forgetting.push_back(compartment->forgettingDays);
  // Five regular compartments give levels 0 to 4. With one or none, top is 0 or -1, and the
  // calculations return 0 before they divide by it.
  config.top = static_cast<std::int64_t>(config.forgetting.size()) - 1;
  config.maxLevelUp = algorithm.maxLevelUpAmount;
  config.maxLevelUpDays = algorithm.maxLevelUpDurationDays;
  config.penalty = algorithm.penaltyAmount;
  config.lockDays = algorithm.penaltyLockDays;
  return config;
}

struct Step {
  std::int64_t micros;
  bool correct;
};

// The steps inside the window, earliest first, with their day indexes.
struct Walk {
  std::vector<Step> steps;
  std::vector<std::int64_t> days;
  // One flag per step, set during the forward walk, so that the cap check looks back only on steps
  // already decided.
  std::vector<char> raised;
};

// Expects dates to run parallel to the unsorted steps. The day is taken from the full instant
// because a step holds no zone flag. Steps with equal times keep their input order.
void finishWalk(Walk& walk, const std::vector<records::Instant>& dates) {
  std::vector<std::size_t> order(walk.steps.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return walk.steps[a].micros < walk.steps[b].micros; });
  std::vector<Step> sorted;
  sorted.reserve(order.size());
  walk.days.reserve(order.size());
  for (std::size_t i : order) {
    sorted.push_back(walk.steps[i]);
    walk.days.push_back(dayIndexOf(dates[i]));
  }
  walk.steps = std::move(sorted);
  walk.raised.assign(walk.steps.size(), 0);
}

// Whether step i may raise the level: fewer than M earlier steps raised it on a day inside the
// cap window (the step's own day and the D - 1 days before).
bool capAllows(const Walk& walk, std::size_t i, const Config& config) {
  // This test comes first: an amount of 0 blocks every raise, even when a duration of 0 would
  // otherwise lift the cap.
  if (config.maxLevelUp <= 0) return false;
  if (config.maxLevelUpDays <= 0) return true;
  // On day 100 with a duration of 3 the floor is 97, so raises on days 98, 99 and 100 count.
  // Walking backwards may stop at the floor because the steps are sorted by time.
  const std::int64_t windowFloor = saturatingSub(walk.days[i], config.maxLevelUpDays);
  std::int64_t count = 0;
  for (std::size_t j = i; j-- > 0;) {
    if (walk.days[j] <= windowFloor) break;
    if (walk.raised[j]) ++count;
  }
  return count < config.maxLevelUp;
}

std::int64_t gapAfter(const Walk& walk, std::size_t i, std::int64_t today) {
  // The last step has no successor, so its gap runs up to today and the level keeps decaying
  // without new answers.
  const std::int64_t next = i + 1 < walk.days.size() ? walk.days[i + 1] : today;
  return next - walk.days[i];
}

}  // namespace

std::int64_t dayIndexOf(const records::Instant& instant) {
  const std::int64_t millis = instant.micros / 1000;
  // The offset is looked up for this very instant, so it can differ between dates, as with
  // daylight saving time. At an offset of one hour, 23:30 UTC already belongs to the next local
  // day.
  const std::int64_t offsetMillis = instant.isUtc ? 0 : (records::utcToLocalMicros(instant.micros) - instant.micros) / 1000;
  return (millis + offsetMillis) / kMillisPerDay;
}

double calculateQuestionPercentageV1(const AnswerList& answers, const models::V2LearningAlgorithm& algorithm,
                                     records::Instant now, records::Instant windowStart) {
  const Config config = configOf(algorithm);
  if (config.top <= 0) return 0;
  Walk walk;
  std::vector<records::Instant> dates;
  for (const auto& answer : answers) {
    // Both edges of the window are inclusive; answers dated after now are left out.
    if (answer->date.micros < windowStart.micros || answer->date.micros > now.micros) continue;
    walk.steps.push_back({answer->date.micros, answer->correct});
    dates.push_back(answer->date);
  }
  if (walk.steps.empty()) return 0;
  finishWalk(walk, dates);

  // Version 1 reads the forgetting days from the front of the list without the absent ones.
  std::vector<std::int64_t> forgetting;
  // With absent, 3 and 7 the list becomes 3 and 7, so the later entries move one position forward.
  for (const auto& days : config.forgetting)
    if (days) forgetting.push_back(*days);

  const std::int64_t today = dayIndexOf(now);
  std::int64_t level = 0;
  std::optional<std::int64_t> lockUntil;
  for (std::size_t i = 0; i < walk.steps.size(); ++i) {
    if (walk.steps[i].correct) {
      // A locked correct answer counts for nothing, not even for the decay of the gap after it.
      if (lockUntil && walk.days[i] < *lockUntil) continue;
      if (capAllows(walk, i, config)) {
        // A correct answer at the top leaves the level as it is but is still marked as a raise, so
        // it uses up part of the cap.
        level = std::min(level + 1, config.top);
        walk.raised[i] = 1;
      }
    } else {
      level = penalised(level, config.penalty, config.top);
      // A wrong answer on day 10 with 3 lock days locks days 10 to 12; day 13 counts again. A
      // later wrong answer restarts the lock from its own day.
      if (config.lockDays > 0) lockUntil = saturatingAdd(walk.days[i], config.lockDays);
    }
    const std::int64_t gap = gapAfter(walk, i, today);
    while (level > 0) {
      // The top level reads the front entry, and each lower level the next one. Every entry is
      // compared with the whole gap: from top level 2 with entries 3 and 5, a gap of 6 lowers the
      // level to 0. The range check is needed because leaving out absent entries can make the list
      // too short.
      const std::int64_t position = config.top - level;
      if (position < 0 || position >= static_cast<std::int64_t>(forgetting.size())) break;
      if (forgetting[static_cast<std::size_t>(position)] > gap) break;
      --level;
    }
  }
  return percentageOf(level, config.top);
}

double calculateQuestionPercentageV2(const std::vector<AlgorithmEvent>& events, const models::V2LearningAlgorithm& algorithm,
                                     records::Instant now, records::Instant windowStart) {
  const Config config = configOf(algorithm);
  if (config.top <= 0) return 0;
  Walk walk;
  std::vector<records::Instant> dates;
  for (const auto& event : events) {
    if (event.date.micros < windowStart.micros || event.date.micros > now.micros) continue;
    walk.steps.push_back({event.date.micros, event.correct});
    dates.push_back(event.date);
  }
  if (walk.steps.empty()) return 0;
  finishWalk(walk, dates);

  const std::int64_t today = dayIndexOf(now);
  std::int64_t level = 0;
  std::optional<std::int64_t> lockUntil;
  // Unlike in version 1, a locked correct event still goes through the decay below.
  for (std::size_t i = 0; i < walk.steps.size(); ++i) {
    if (!walk.steps[i].correct) {
      level = penalised(level, config.penalty, config.top);
      if (config.lockDays > 0) lockUntil = saturatingAdd(walk.days[i], config.lockDays);
    } else if ((!lockUntil || walk.days[i] >= *lockUntil) && level < config.top && capAllows(walk, i, config)) {
      // Reached only below the top, so a correct event at the top does not use up the cap.
      ++level;
      walk.raised[i] = 1;
    }
    // The gap is used up compartment by compartment.
    std::int64_t gap = gapAfter(walk, i, today);
    while (level > 0 && gap > 0) {
      // Indexed by the level itself, which works because absent entries keep their place. An
      // absent or non-positive entry stops the decay at this level.
      const auto& forgetting = config.forgetting[static_cast<std::size_t>(level)];
      if (!forgetting || *forgetting <= 0 || gap < *forgetting) break;
      // With 3 days at level 2 and 5 at level 1, a gap of 6 leaves 3 after the first drop, which
      // is too little for the second, so the level ends at 1.
      gap -= *forgetting;
      --level;
    }
  }
  return percentageOf(level, config.top);
}

std::vector<AlgorithmEvent> buildSingleEvents(const AnswerList& answers) {
  std::vector<AlgorithmEvent> events;
  events.reserve(answers.size());
  for (const auto& answer : answers) events.push_back({answer->date, answer->correct});
  return events;
}

namespace {

// Collects the answers of one session or day; the newest date becomes the date of the event.
struct PairGroup {
  std::optional<records::Instant> newestDate;
  bool anyWrong = false;
  bool hasMain = false;
  bool hasAdditional = false;

  void add(const models::V2QuestionAnswer& answer, bool isMain) {
    if (!newestDate || answer.date.micros > newestDate->micros) newestDate = answer.date;
    if (!answer.correct) anyWrong = true;
    if (isMain) hasMain = true;
    else hasAdditional = true;
  }
};

}  // namespace

std::vector<AlgorithmEvent> buildPairEvents(const AnswerList& mainAnswers, const AnswerList& additionalAnswers) {
  std::vector<PairGroup> groups;
  std::unordered_map<std::string, std::size_t> indexByKey;
  auto fold = [&](const AnswerList& answers, bool isMain) {
    for (const auto& answer : answers) {
      std::string key = answer->learningSessionID ? *answer->learningSessionID
                                                  : "day:" + std::to_string(dayIndexOf(answer->date));
      // The map holds positions and not pointers, since the group list may move its elements as it
      // grows. The size before the append is the new group's position.
      auto [it, inserted] = indexByKey.try_emplace(std::move(key), groups.size());
      if (inserted) groups.emplace_back();
      groups[it->second].add(*answer, isMain);
    }
  };
  fold(mainAnswers, true);
  fold(additionalAnswers, false);

  std::vector<AlgorithmEvent> events;
  for (const auto& group : groups) {
    if (!group.newestDate) continue;
    // One wrong answer decides the group, even if only one of the two questions was answered. A
    // group with correct answers to just one question gives no event.
    if (group.anyWrong) events.push_back({*group.newestDate, false});
    else if (group.hasMain && group.hasAdditional) events.push_back({*group.newestDate, true});
  }
  // Groups stand in order of first appearance, main answers first, so they still have to be put in
  // date order.
  std::stable_sort(events.begin(), events.end(),
                   [](const AlgorithmEvent& a, const AlgorithmEvent& b) { return a.date.micros < b.date.micros; });
  return events;
}

}  // namespace learning_algorithm
