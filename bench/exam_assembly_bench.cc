// Exam assembly over large catalogues: one model's set drawn at once (the work of one start),
// and two models' sets drawn in slices on the main loop, with the longest slice reported, at
// 5k and 20k questions.
#include <benchmark/benchmark.h>
#include <glib.h>

#include <algorithm>

#include "models/models/catalog.h"
#include "platform/async/task.h"
#include "platform/randomness/random_source.h"
#include "screens/exam/exam_assembly.h"
#include "utils/exam_questions/exam_questions.h"
#include "utils/learning_algorithm/question_calculator.h"
#include "utils/learning_algorithm/question_ordering.h"

namespace {

// Ten exam models of five parts with ten topics each; three difficulties; every tenth question
// has an additional question. Each model asks 10 + 10 + 10 questions from 6 per part.
struct Catalogue {
  learning_algorithm::QuestionCalculator calculator;
  records::List<models::V2ExamModel> models;
};

std::unique_ptr<Catalogue> makeCatalogue(std::int64_t questions) {
  auto catalogue = std::make_unique<Catalogue>();
  auto catalog = std::make_shared<models::V2QuestionCatalog>();
  for (std::int64_t d = 1; d <= 3; ++d) {
    auto difficulty = std::make_shared<models::V2Difficulty>();
    difficulty->id = d;
    difficulty->ratingMainQuestion = d + 1;
    difficulty->ratingAdditionalQuestionOne = d;
    catalog->difficulties.push_back(difficulty);
  }
  const std::int64_t perTopic = questions / 500;
  std::int64_t id = 1;
  for (std::int64_t m = 0; m < 10; ++m) {
    auto model = std::make_shared<models::V2ExamModel>();
    model->id = m + 1;
    model->order = m;
    for (std::int64_t d = 1; d <= 3; ++d) model->difficultyQuestionsCount.set(d, 10);
    for (std::int64_t p = 0; p < 5; ++p) {
      auto part = std::make_shared<models::V2ExamModelPart>();
      part->id = m * 10 + p + 1;
      part->count = 6;
      for (std::int64_t t = 0; t < 10; ++t) {
        auto topic = std::make_shared<models::V2Topic>();
        topic->id = (m * 5 + p) * 10 + t + 1;
        for (std::int64_t q = 0; q < perTopic; ++q) {
          auto question = std::make_shared<models::V2Question>();
          question->id = id;
          question->number = id;
          question->difficultyID = id % 3 + 1;
          if (q % 10 == 0 && q + 1 < perTopic) question->additionalQuestionID = id + 1;
          topic->questions.push_back(question);
          ++id;
        }
        part->topics.push_back(topic);
      }
      model->examModelParts.push_back(part);
    }
    catalog->examModels.push_back(model);
    catalogue->models.push_back(model);
  }
  records::List<models::V2QuestionCatalog> catalogs;
  catalogs.push_back(catalog);
  catalogue->calculator.updateCatalog(catalogs);
  return catalogue;
}

void BM_OneModelAtOnce(benchmark::State& state) {
  auto catalogue = makeCatalogue(state.range(0));
  learning_algorithm::CalculatorOrdering ordering(catalogue->calculator);
  randomness::SeededRandomSource random(7);
  exam_questions::ExamQuestions engine(ordering, random);
  std::size_t drawn = 0;
  for (auto _ : state) {
    auto set = engine.calculateExamQuestions(catalogue->models[0]);
    drawn = set.size();
    benchmark::DoNotOptimize(set);
  }
  state.counters["questions"] = static_cast<double>(drawn);
}
BENCHMARK(BM_OneModelAtOnce)->Arg(5'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

// The start of a two-model exam as the pages run it; "longest_slice_ms" must stay within a frame.
void BM_TwoModelsInSlices(benchmark::State& state) {
  auto catalogue = makeCatalogue(state.range(0));
  randomness::SeededRandomSource random(7);
  records::List<models::V2ExamModel> two;
  two.push_back(catalogue->models[0]);
  two.push_back(catalogue->models[1]);
  std::int64_t longest = 0, slices = 0;
  for (auto _ : state) {
    screens::exam::AssemblyStats stats;
    auto set = async::runUntilDone(screens::exam::assembleExamQuestions(two, catalogue->calculator, random, &stats));
    benchmark::DoNotOptimize(set);
    longest = std::max(longest, stats.longestSliceMicros);
    slices += stats.slices;
  }
  state.counters["longest_slice_ms"] = static_cast<double>(longest) / 1000.0;
  state.counters["slices"] = benchmark::Counter(static_cast<double>(slices), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TwoModelsInSlices)->Arg(5'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

}  // namespace
