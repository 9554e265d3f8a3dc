/*
 * Draws the models' questions with one engine in a coroutine, stepping each model's assembly and
 * yielding to the loop once a slice has used its time budget. A slice runs on across models, so
 * several quick ones can share a turn.
 */
#include "screens/exam/exam_assembly.h"

#include <glib.h>

#include <algorithm>

#include "utils/exam_questions/exam_questions.h"
#include "utils/learning_algorithm/question_calculator.h"
#include "utils/learning_algorithm/question_ordering.h"
#include "utils/learning_algorithm/slice_budget.h"

namespace screens::exam {

async::Task<records::List<models::V2ExamQuestion>> assembleExamQuestions(records::List<models::V2ExamModel> examModels,
                                                                         learning_algorithm::QuestionCalculator& calculator,
                                                                         randomness::RandomSource& random,
                                                                         AssemblyStats* stats) {
  learning_algorithm::CalculatorOrdering ordering(calculator);
  exam_questions::ExamQuestions engine(ordering, random);
  records::List<models::V2ExamQuestion> joined;
  gint64 sliceStart = g_get_monotonic_time();
  auto endSlice = [&] {
    if (!stats) return;
    ++stats->slices;
    stats->longestSliceMicros = std::max<std::int64_t>(stats->longestSliceMicros, g_get_monotonic_time() - sliceStart);
  };
  for (const auto& model : examModels) {
    exam_questions::ExamAssembly assembly(engine, model);
    while (!assembly.step()) {
      // The budget is checked only between steps, so one long step can overrun it.
      if (g_get_monotonic_time() - sliceStart < learning_algorithm::kSliceBudgetMicros) continue;
      endSlice();
      co_await async::nextTurn();
      // Restarted after the wait, or the time spent in the loop would count as drawing time.
      sliceStart = g_get_monotonic_time();
    }
    for (const auto& question : assembly.takeResult()) joined.push_back(question);
  }
  // Counts the slice still open at the end; an empty model list therefore reports one slice.
  endSlice();
  co_return joined;
}

}  // namespace screens::exam
