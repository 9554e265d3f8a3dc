// The box-system learning algorithm: answers of one question (or events of a linked pair) to a
// learning percentage from 0 to 100. Pure functions; the caller reads the current time once per
// computation and passes it in, with the start of the answer window.
#pragma once

#include <cstdint>
#include <vector>

#include "utils/learning_algorithm/extensions.h"

namespace learning_algorithm {

// One step of version 2: an answer, or a whole session (or day) of a linked pair.
struct AlgorithmEvent {
  records::Instant date;
  bool correct = false;
};

// Calendar day number of the zone the instant carries: local days for local instants, UTC days
// for UTC ones. Consecutive days differ by one.
std::int64_t dayIndexOf(const records::Instant& instant);

// Version 1 (implementationVersion below 2): works on the answers of one question.
double calculateQuestionPercentageV1(const AnswerList& answers, const models::V2LearningAlgorithm& algorithm,
                                     records::Instant now, records::Instant windowStart);

// Version 2: works on learning events.
double calculateQuestionPercentageV2(const std::vector<AlgorithmEvent>& events, const models::V2LearningAlgorithm& algorithm,
                                     records::Instant now, records::Instant windowStart);

// One event per answer, in the given order.
std::vector<AlgorithmEvent> buildSingleEvents(const AnswerList& answers);

// One event per learning session (or per day, for answers without a session) in which both
// questions of the pair were answered correctly, or in which any answer was wrong; sorted by date.
std::vector<AlgorithmEvent> buildPairEvents(const AnswerList& mainAnswers, const AnswerList& additionalAnswers);

}  // namespace learning_algorithm
