// The exam sets of several exam models, drawn one model after the other and joined in that
// order, without holding the main loop: the tries run in slices of the learning engine's time
// budget, with the rest of the turn left to the frame.
#pragma once

#include <cstdint>

#include "models/models/catalog.h"
#include "platform/async/task.h"
#include "platform/randomness/random_source.h"

namespace learning_algorithm {
class QuestionCalculator;
}

namespace screens::exam {

struct AssemblyStats {
  // Slices run and the longest one, in microseconds.
  std::int64_t slices = 0;
  std::int64_t longestSliceMicros = 0;
};

// A model whose set cannot be drawn adds no question. The calculator and the random source must
// outlive the task; the learning state may change between slices (the set is drawn from what
// holds at each try).
async::Task<records::List<models::V2ExamQuestion>> assembleExamQuestions(records::List<models::V2ExamModel> examModels,
                                                                         learning_algorithm::QuestionCalculator& calculator,
                                                                         randomness::RandomSource& random,
                                                                         AssemblyStats* stats = nullptr);

}  // namespace screens::exam
