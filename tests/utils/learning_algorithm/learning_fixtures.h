// Small builders for the learning engine's tests: algorithms, answers and catalogues, and a
// wall clock fixed at a chosen instant. The tests run in the Vienna time zone.
// `internals` opens the calculator's caches and inner steps to the tests.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue_builders.h"
#include "fixed_clock.h"
#include "models/records/instant.h"
#include "models/models/account.h"
#include "models/models/catalog.h"
#include "models/models/communication.h"
#include "models/models/learning.h"
#include "utils/learning_algorithm/question_calculator.h"

namespace learning_algorithm {

// Gives tests a way to the calculator's underscore members. The accessors hand out references into
// the calculator itself, so a test can read, overwrite or reset a cache in place, and such a
// reference stays good after this small object is gone. It holds the calculator by reference and
// must not outlive it.
struct QuestionCalculatorTestAccess {
  QuestionCalculator& calculator;

  // An empty optional means that the value has not been calculated; a test that assigns one plants
  // the result, and one that resets it forces a new calculation.
  std::optional<double>& firstAttemptRateCache() { return calculator._firstAttemptRateCache; }
  std::optional<double>& skillFactorCache() { return calculator._skillFactorCache; }
  std::optional<double>& timeRankCache() { return calculator._timeRankCache; }
  std::optional<learning_planner::LearningPlan>& planCache() { return calculator._planCache; }
  std::optional<std::string>& planCacheKey() { return calculator._planCacheKey; }
  std::optional<std::unordered_set<std::int64_t>>& answeredDaysCache() { return calculator._answeredDaysCache; }
  // The live container, not a copy: entries added here are what the calculator's later queries
  // see.
  auto& examModelGrades() { return calculator._examModelGrades; }
  auto& questionStatistics() { return calculator._questionStatistics; }

  records::Instant startingDate(std::int64_t questionID, records::Instant now,
                                const models::V2LearningAlgorithm& algorithm) const {
    return calculator._startingDate(questionID, now, algorithm);
  }
  // Works on the map passed in, so a test can supply percentages of its own and look at what the
  // cap changed.
  void applyCapToMainQuestion(std::unordered_map<std::int64_t, double>& percentages) const {
    calculator._applyCapToMainQuestion(percentages);
  }
  double baseSuccessRateForAttempt(std::int64_t questionID, std::int64_t attempt) {
    return calculator._baseSuccessRateForAttempt(questionID, attempt);
  }
  double studentSkillFactor() { return calculator._studentSkillFactor(); }
  double studentTimeRank() { return calculator._studentTimeRank(); }
  // Reports just whether quartiles exist for the attempt, so tests need not know the type that
  // holds them. Their values are tested through the expected answer seconds.
  bool timeQuartilesForAttempt(std::int64_t questionID, std::int64_t attempt) const {
    return calculator._timeQuartilesForAttempt(questionID, attempt).has_value();
  }
};

}  // namespace learning_algorithm

namespace fixtures {

// Takes a non-const reference, so a temporary calculator does not compile here; the returned
// object would otherwise refer to something already destroyed.
inline learning_algorithm::QuestionCalculatorTestAccess internals(learning_algorithm::QuestionCalculator& calculator) {
  return {calculator};
}

// 3.6 billion does not fit into 32 bits, so the constants and the arithmetic built on them stay in
// 64 bits.
constexpr std::int64_t kMicrosPerHour = 3'600'000'000;
constexpr std::int64_t kMicrosPerDay = 24 * kMicrosPerHour;

// Noon UTC of a day index (a UTC instant, as the server sends answer dates).
inline records::Instant utcDay(std::int64_t day, std::int64_t hour = 12) {
  // The hour is simply added, without a range check: 12 is noon, while 24 would be midnight of the
  // following day.
  return records::Instant::utc(day * kMicrosPerDay + hour * kMicrosPerHour);
}

// Day index of a UTC calendar date.
inline std::int64_t civilDay(int year, int month, int day) {
  // The remaining fields stay zero, so the date stands at midnight and the division by 86400
  // seconds leaves no remainder. 28 March 2026, for example, gives 20540.
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  // timegm reads the fields as UTC. mktime would apply the Vienna zone the tests run in and land
  // on the day before.
  return static_cast<std::int64_t>(timegm(&tm)) / 86400;
}

// One compartment is added per entry, from lowest to highest, so n entries make a level worth 100
// / (n - 1) percent. The numeric settings share one type and swapped arguments would compile:
// rises allowed, days of the cap window, levels lost by an error, days locked after it, then the
// version.
inline std::shared_ptr<models::V2LearningAlgorithm> algorithm(std::vector<std::optional<std::int64_t>> forgetting,
                                                              std::int64_t maxLevelUp, std::int64_t maxLevelUpDays,
                                                              std::int64_t penalty, std::int64_t lockDays,
                                                              std::int64_t version = 2, bool link = false) {
  auto algo = std::make_shared<models::V2LearningAlgorithm>();
  for (const auto& days : forgetting) {
    auto compartment = std::make_shared<models::V2LearningAlgorithmCompartment>();
    // The calculation counts compartments of this type; a test that wants another kind appends it
    // to the result itself.
    compartment->type = "compartment";
    compartment->forgettingDays = days;
    algo->compartments.push_back(compartment);
  }
  algo->maxLevelUpAmount = maxLevelUp;
  algo->maxLevelUpDurationDays = maxLevelUpDays;
  algo->penaltyAmount = penalty;
  algo->penaltyLockDays = lockDays;
  algo->implementationVersion = version;
  algo->linkAdditionalQuestions = link;
  return algo;
}

// The defaults suit tests that look at a single question: question 1, and 5 seconds, which is
// above the 1.5 seconds below which an answer is no attempt. Without a session, pairs are grouped
// by day. Each call returns a new object, so changing one answer afterwards leaves the others
// alone.
inline std::shared_ptr<models::V2QuestionAnswer> answer(records::Instant date, bool correct, std::int64_t questionID = 1,
                                                        double seconds = 5.0,
                                                        std::optional<std::string> session = std::nullopt) {
  auto result = std::make_shared<models::V2QuestionAnswer>();
  result->date = date;
  result->correct = correct;
  result->questionID = questionID;
  result->answerTimeSeconds = seconds;
  result->learningSessionID = std::move(session);
  return result;
}

// No statistic is set, so success rates and times fall back to their defaults unless the test adds
// one.
inline std::shared_ptr<models::V2Question> question(std::int64_t id, std::optional<std::int64_t> additional = std::nullopt) {
  auto result = std::make_shared<models::V2Question>();
  result->id = id;
  result->additionalQuestionID = additional;
  return result;
}

inline std::shared_ptr<models::V2Topic> topic(std::int64_t id, std::vector<std::shared_ptr<models::V2Question>> questions) {
  auto result = std::make_shared<models::V2Topic>();
  result->id = id;
  // Stores the pointers, not copies: a question passed to two topics remains one object in both.
  for (auto& q : questions) result->questions.push_back(q);
  return result;
}

using test_catalogue::catalog;
using test_catalogue::examModel;

// The school carries nothing but the algorithm, which is what the tests hand to the calculator
// through it.
inline std::shared_ptr<models::V2DrivingSchool> school(std::shared_ptr<models::V2LearningAlgorithm> algo) {
  auto result = std::make_shared<models::V2DrivingSchool>();
  result->learningAlgorithm = std::move(algo);
  return result;
}

// Fixes the wall clock for the life of the object.
class FixedClock {
 public:
  explicit FixedClock(records::Instant now) { set(now); }
  // Gives the real clock back even when a failed assertion leaves the test early. The clock is
  // shared by the whole program, so lifetimes should not overlap: the first object to go would
  // release it for the other.
  ~FixedClock() { fixed_clock::restoreClock(); }
  // Passes on the microseconds alone, so whether the instant is marked as UTC or local makes no
  // difference. It may be called repeatedly to move the time within a test.
  void set(records::Instant now) { fixed_clock::standAt(now.micros); }
};

}  // namespace fixtures
