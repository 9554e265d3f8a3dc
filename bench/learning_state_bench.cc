// The learning state over a large history: a full update (5,000 questions, 100,000 answers)
// and one answer post on top of it.
#include <benchmark/benchmark.h>

#include <random>

#include "fixed_clock.h"
#include "models/records/instant.h"
#include "models/models/account.h"
#include "platform/async/task.h"
#include "utils/learning_algorithm/question_calculator.h"

namespace {

constexpr std::int64_t kQuestions = 5000;
constexpr std::int64_t kAnswers = 100000;
constexpr std::int64_t kMicrosPerDay = 86'400'000'000;
constexpr std::int64_t kToday = 20000;

std::unique_ptr<learning_algorithm::QuestionCalculator> makeCalculator(bool linked) {
  fixed_clock::standAt(kToday * kMicrosPerDay + 15 * 3'600'000'000LL);
  auto calculator = std::make_unique<learning_algorithm::QuestionCalculator>();
  auto algorithm = std::make_shared<models::V2LearningAlgorithm>();
  for (std::int64_t days : {1, 3, 7, 14, 30}) {
    auto compartment = std::make_shared<models::V2LearningAlgorithmCompartment>();
    compartment->type = "compartment";
    compartment->forgettingDays = days;
    algorithm->compartments.push_back(compartment);
  }
  algorithm->maxLevelUpAmount = 1;
  algorithm->maxLevelUpDurationDays = 1;
  algorithm->penaltyAmount = 1;
  algorithm->penaltyLockDays = 1;
  algorithm->implementationVersion = 2;
  algorithm->linkAdditionalQuestions = linked;
  auto school = std::make_shared<models::V2DrivingSchool>();
  school->learningAlgorithm = algorithm;
  calculator->setDrivingSchool(school);

  // Ten exam models of 50 topics; every tenth question has an additional question.
  auto catalog = std::make_shared<models::V2QuestionCatalog>();
  std::int64_t id = 1;
  for (std::int64_t m = 0; m < 10; ++m) {
    auto model = std::make_shared<models::V2ExamModel>();
    model->id = m + 1;
    auto part = std::make_shared<models::V2ExamModelPart>();
    for (std::int64_t t = 0; t < 50; ++t) {
      auto topic = std::make_shared<models::V2Topic>();
      topic->id = m * 100 + t + 1;
      for (std::int64_t q = 0; q < kQuestions / 500; ++q, ++id) {
        auto question = std::make_shared<models::V2Question>();
        question->id = id;
        if (id % 10 == 1) question->additionalQuestionID = id + 1;
        topic->questions.push_back(question);
      }
      part->topics.push_back(topic);
    }
    model->examModelParts.push_back(part);
    catalog->examModels.push_back(model);
  }
  calculator->updateCatalog({catalog});

  std::mt19937_64 random(42);
  auto& answers = calculator->questionProgress()->questionAnswers;
  for (std::int64_t i = 0; i < kAnswers; ++i) {
    auto answer = std::make_shared<models::V2QuestionAnswer>();
    answer->questionID = static_cast<std::int64_t>(random() % kQuestions) + 1;
    answer->correct = random() % 4 != 0;
    answer->answerTimeSeconds = 8;
    // Over the last 200 days, oldest first, as the server sends them (UTC).
    answer->date = records::Instant::utc((kToday - 200) * kMicrosPerDay + i * (200 * kMicrosPerDay / kAnswers));
    answer->learningSessionID = "session-" + std::to_string(i / 30);
    answers.push_back(answer);
  }
  return calculator;
}

void fullUpdate(benchmark::State& state) {
  auto calculator = makeCalculator(state.range(0) != 0);
  for (auto _ : state) async::runUntilDone(calculator->updateQuestionAnswers());
  benchmark::DoNotOptimize(calculator->questionPercentages().size());
}
BENCHMARK(fullUpdate)->Arg(0)->Arg(1)->ArgName("linked")->Unit(benchmark::kMillisecond);

void answerPost(benchmark::State& state) {
  auto calculator = makeCalculator(state.range(0) != 0);
  async::runUntilDone(calculator->updateQuestionAnswers());
  std::int64_t next = 0;
  for (auto _ : state) {
    models::V2QuestionAnswersPost post;
    auto item = std::make_shared<models::V2QuestionAnswerPost>();
    item->questionID = (next++ * 37) % kQuestions + 1;
    item->correct = true;
    item->answerTimeSeconds = 6;
    item->date = records::now();
    post.answers.push_back(item);
    calculator->updateQuestionAnswersPost(post);
  }
  benchmark::DoNotOptimize(calculator->questionPercentages().size());
}
BENCHMARK(answerPost)->Arg(0)->Arg(1)->ArgName("linked")->Unit(benchmark::kMicrosecond);

}  // namespace
