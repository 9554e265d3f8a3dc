// The learning state over large histories: a full update with its longest main-loop slice, one
// answer post on top of it, the ordering of a long list and version 1's recommended sets, at
// 1k/5k/20k questions and 10k/100k/1M answers.
#include <benchmark/benchmark.h>
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <random>

#include "fixed_clock.h"
#include "models/models/account.h"
#include "models/records/instant.h"
#include "platform/async/task.h"
#include "utils/learning_algorithm/question_calculator.h"
#include "utils/learning_algorithm/question_ordering.h"
#include "utils/learning_algorithm/recommended_questions.h"

namespace {

// Times four uses of the question calculator on generated data: a full update, a single answer
// post, reordering a shuffled list and picking a recommended set. makeLearner builds the
// catalogue, settings and answer history, but computes nothing from the answers. A case that needs
// computed state therefore runs updateQuestionAnswers itself, before its timed loop. The full
// update is instead the timed work, driven one main-loop turn at a time so that its longest turn
// can be reported next to its total time.
constexpr std::int64_t kMicrosPerDay = 86'400'000'000;
constexpr std::int64_t kToday = 20000;

// What a case needs to run. The student and the calculator share one driving school object, so
// both see the same algorithm settings. The goal is reached through the student only.
struct Learner {
  std::unique_ptr<learning_algorithm::QuestionCalculator> calculator;
  std::shared_ptr<models::V2Student> student;
};

// Ten exam models of 50 topics; every tenth question has an additional question. Answers over the
// last 200 days, oldest first, as the server sends them (UTC).
Learner makeLearner(std::int64_t questions, std::int64_t answerCount, bool linked, std::int64_t version = 2) {
  // Puts the clock at 15:00 on day kToday, after the newest generated answer, so no answer lies in
  // the future.
  fixed_clock::standAt(kToday * kMicrosPerDay + 15 * 3'600'000'000LL);
  Learner learner;
  learner.calculator = std::make_unique<learning_algorithm::QuestionCalculator>();
  auto& calculator = *learner.calculator;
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
  algorithm->implementationVersion = version;
  algorithm->linkAdditionalQuestions = linked;
  auto school = std::make_shared<models::V2DrivingSchool>();
  school->learningAlgorithm = algorithm;
  calculator.setDrivingSchool(school);

  auto catalog = std::make_shared<models::V2QuestionCatalog>();
  auto goal = std::make_shared<models::V2Goal>();
  std::int64_t id = 1;
  for (std::int64_t m = 0; m < 10; ++m) {
    auto model = std::make_shared<models::V2ExamModel>();
    model->id = m + 1;
    auto part = std::make_shared<models::V2ExamModelPart>();
    for (std::int64_t t = 0; t < 50; ++t) {
      auto topic = std::make_shared<models::V2Topic>();
      // Leaves 100 ids per model for its 50 topics, so ids stay unique: the first model has 1 to
      // 50, the second 101 to 150.
      topic->id = m * 100 + t + 1;
      // Ten models of 50 topics make 500 topics, so 1,000 questions give 2 per topic and 20,000
      // give 40. The division drops any remainder, so the count must be a multiple of 500, or
      // answers below would name questions that don't exist.
      for (std::int64_t q = 0; q < questions / 500; ++q, ++id) {
        auto question = std::make_shared<models::V2Question>();
        question->id = id;
        question->difficultyID = id % 5 + 1;
        // Question 1 links to 2, 11 to 12 and so on. The linked id always exists, because a
        // multiple of 500 never ends on an id with last digit 1.
        if (id % 10 == 1) question->additionalQuestionID = id + 1;
        topic->questions.push_back(question);
      }
      part->topics.push_back(topic);
    }
    model->examModelParts.push_back(part);
    catalog->examModels.push_back(model);
    auto setting = std::make_shared<models::V2GoalExamModelSetting>();
    setting->examModelID = model->id;
    setting->currentlyStudying = true;
    goal->examModelSettings.push_back(setting);
  }
  calculator.updateCatalog({catalog});
  learner.student = std::make_shared<models::V2Student>();
  learner.student->drivingSchool = school;
  learner.student->goal = goal;

  // A fixed seed gives the same questions and results on each run, so timings of two runs compare
  // the same work.
  std::mt19937_64 random(42);
  auto& answers = calculator.questionProgress()->questionAnswers;
  for (std::int64_t i = 0; i < answerCount; ++i) {
    auto answer = std::make_shared<models::V2QuestionAnswer>();
    answer->questionID = static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(questions)) + 1;
    // Wrong when the draw is divisible by four, so about three quarters of the answers are
    // correct.
    answer->correct = random() % 4 != 0;
    answer->answerTimeSeconds = 8;
    // Spreads the answers evenly whatever their number: 10,000 are 28.8 minutes apart, 1,000,000
    // are 17.28 seconds apart. The index rises with the date, which keeps the list oldest first.
    answer->date = records::Instant::utc((kToday - 200) * kMicrosPerDay + i * (200 * kMicrosPerDay / answerCount));
    // Integer division puts 30 consecutive answers in one session: 0 to 29 in the first, 30 to 59
    // in the second.
    answer->learningSessionID = "session-" + std::to_string(i / 30);
    answers.push_back(answer);
  }
  return learner;
}

// Only the difference of two readings taken on the same thread means anything.
double threadCpuMillis() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct Slices {
  double wallMs = 0;
  // The same stretch in this thread's CPU time: what our code costs on a loaded machine, where
  // the wall figure also holds the time the scheduler gave to other processes.
  double cpuMs = 0;
};

// Runs one full update by hand and returns its longest stretch between two yields.
Slices fullUpdateLongestSlice(learning_algorithm::QuestionCalculator& calculator) {
  using Clock = std::chrono::steady_clock;
  // The two maxima are kept independently, so they may come from different turns.
  Slices longest;
  auto task = calculator.updateQuestionAnswers();
  bool started = false;
  while (!task.done()) {
    const auto begin = Clock::now();
    const double cpuBegin = threadCpuMillis();
    // The first slice is the task's start up to its first yield; each later one is a turn of the
    // default main context. That turn may block until something is ready, and such a wait counts
    // in the wall figure but not in the CPU one.
    if (started) {
      g_main_context_iteration(nullptr, TRUE);
    } else {
      task.start();
      started = true;
    }
    longest.wallMs = std::max(longest.wallMs, std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
    longest.cpuMs = std::max(longest.cpuMs, threadCpuMillis() - cpuBegin);
  }
  task.result();
  return longest;
}

void sizes(benchmark::internal::Benchmark* bench) {
  for (std::int64_t questions : {1000, 5000, 20000})
    for (std::int64_t answers : {10'000, 100'000, 1'000'000}) bench->Args({questions, answers, 0});
  // The last argument switches on linked additional questions, measured at two of the nine sizes
  // only.
  bench->Args({5000, 100'000, 1});
  bench->Args({20000, 1'000'000, 1});
}

void fullUpdate(benchmark::State& state) {
  auto learner = makeLearner(state.range(0), state.range(1), state.range(2) != 0);
  Slices longest;
  for (auto _ : state) {
    const Slices slices = fullUpdateLongestSlice(*learner.calculator);
    // Keeps the worst slice over all iterations, not an average.
    longest.wallMs = std::max(longest.wallMs, slices.wallMs);
    longest.cpuMs = std::max(longest.cpuMs, slices.cpuMs);
  }
  state.counters["longest_slice_ms"] = longest.wallMs;
  state.counters["longest_slice_cpu_ms"] = longest.cpuMs;
  benchmark::DoNotOptimize(learner.calculator->questionPercentages().size());
}
BENCHMARK(fullUpdate)->Apply(sizes)->ArgNames({"questions", "answers", "linked"})->Unit(benchmark::kMillisecond);

void answerPost(benchmark::State& state) {
  auto learner = makeLearner(state.range(0), state.range(1), state.range(2) != 0);
  auto& calculator = *learner.calculator;
  // Computes the state from the whole history first, outside the timing, so the loop measures only
  // what one more answer adds.
  async::runUntilDone(calculator.updateQuestionAnswers());
  std::int64_t next = 0;
  for (auto _ : state) {
    models::V2QuestionAnswersPost post;
    auto item = std::make_shared<models::V2QuestionAnswerPost>();
    // Steps through the ids as 1, 38, 75 and so on. As 37 shares no factor with 5,000 or 20,000,
    // every question gets its turn before one repeats.
    item->questionID = (next++ * 37) % state.range(0) + 1;
    item->correct = true;
    item->answerTimeSeconds = 6;
    item->date = records::now();
    post.answers.push_back(item);
    calculator.updateQuestionAnswersPost(post);
  }
  benchmark::DoNotOptimize(calculator.questionPercentages().size());
}
BENCHMARK(answerPost)
    ->Args({5000, 100'000, 0})
    ->Args({20000, 100'000, 0})
    ->Args({20000, 1'000'000, 0})
    ->Args({20000, 100'000, 1})
    ->ArgNames({"questions", "answers", "linked"})
    ->Unit(benchmark::kMicrosecond);

// The whole catalogue in a shuffled order, each main question then put before its additional one.
void reorderLongList(benchmark::State& state) {
  auto learner = makeLearner(state.range(0), 10'000, false);
  learning_algorithm::QuestionList shuffled = learner.calculator->catalogQuestions();
  // Seeded, so each run sorts the same starting order.
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937_64(7));
  records::List<models::V2Question> list;
  for (const auto& question : shuffled) list.push_back(question);
  const learning_algorithm::CalculatorOrdering source(*learner.calculator);
  for (auto _ : state) benchmark::DoNotOptimize(learning_algorithm::reorderQuestions(source, list).size());
}
BENCHMARK(reorderLongList)->Arg(20000)->ArgName("questions")->Unit(benchmark::kMillisecond);

// One version-1 recommended set of 20 over a long history.
void recommendedVersionOne(benchmark::State& state) {
  // The final argument selects implementation version 1; the other cases use the default of 2.
  auto learner = makeLearner(state.range(0), state.range(1), false, 1);
  async::runUntilDone(learner.calculator->updateQuestionAnswers());
  for (auto _ : state)
    benchmark::DoNotOptimize(
        learning_algorithm::calculateRecommendedQuestions(learner.student, *learner.calculator, {}, 20, records::now())
            .size());
}
BENCHMARK(recommendedVersionOne)
    ->Args({5000, 1'000'000})
    ->Args({20000, 1'000'000})
    ->ArgNames({"questions", "answers"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
