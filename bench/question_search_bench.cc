// Search, filter and sort of a question list over a synthetic catalogue of 20,000 questions: one
// keystroke (the typed text grows letter by letter, then a number), a change of sort (the
// learning-percentage orders run the pair ordering and, with statistics, the weave too), a filter
// toggle and a change of the learning state while a progress order is shown. The
// number lines are read ahead, as the screen does between frames after it opened. Each
// iteration times our list and a bare baseline in turn (a scan of pre-lowered texts with
// std::string::find; a std::sort of the keys), so the "ratio" counters compare the two on the
// same machine at the same moment. The target is under one frame (16 ms) for every operation;
// "median_ms" is the middle of the iterations, "worst_ms" the slowest.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "widgets/questions/question_search.h"

namespace {

using namespace questions;
using Clock = std::chrono::steady_clock;

constexpr std::int64_t kQuestions = 20'000;

const char* kWords[] = {"Überholen", "Kreuzung", "Vorrang",      "Straßenbahn", "Nebel",   "Fußgänger",       "Ampel",
                        "Autobahn",  "Parken",   "Kreisverkehr", "Radfahrer",   "Zeichen", "Geschwindigkeit", "Bremsweg"};

// Every tenth question is the additional question of the one before; question statistics (and so
// the weave of the progress orders) only when asked for.
class SyntheticCatalogue : public QuestionSearchSource, public learning_algorithm::QuestionOrderingSource {
 public:
  SyntheticCatalogue() {
    std::mt19937_64 random(1949);
    for (std::int64_t id = 1; id <= kQuestions; ++id) {
      auto q = std::make_shared<models::V2Question>();
      q->id = id;
      q->number = id;
      q->difficultyID = id % 3 + 1;
      q->topicID = id % 200;
      if (id % 10 == 9) q->additionalQuestionID = id + 1;
      list.push_back(q);
      byID[id] = q;
      std::string text = "Was gilt";
      for (int w = 0; w < 12; ++w) text += std::string(" ") + kWords[random() % std::size(kWords)];
      texts.push_back(text + "?");
      percentages.push_back(double(random() % 101));
    }
  }
  double percentage(std::int64_t id) const override { return percentages[std::size_t(id - 1)]; }
  std::int64_t points(const models::V2Question& q) const override { return q.id % 5 + 1; }
  bool isSaved(std::int64_t id) const override { return id % 97 == 0; }
  std::int64_t catalogVersionID(std::int64_t id) const override { return id % 3; }
  const learning_algorithm::QuestionOrderingSource& ordering() const override { return *this; }
  std::optional<std::string> displayedText(const models::V2Question& q) const override {
    return texts[std::size_t(q.id - 1)];
  }
  std::string numberLine(const models::V2Question& q) const override {
    return std::string(isAdditionalQuestion(q.id) ? "Zusatzfrage " : "Hauptfrage ") + std::to_string(q.number) + " - " +
           std::to_string(points(q)) + " Punkte";
  }
  std::string textKey() const override { return "de"; }

  bool isAdditionalQuestion(std::int64_t id) const override { return id % 10 == 0; }
  std::shared_ptr<models::V2Question> getAdditionalQuestion(std::int64_t id,
                                                            std::optional<std::int64_t> additional) const override {
    if (additional) return byID.at(*additional);
    if (id % 10 == 0) return byID.at(id - 1);
    return nullptr;
  }
  std::optional<std::int64_t> linkedQuestionID(std::int64_t) const override { return std::nullopt; }
  bool hasQuestionStatistics() const override { return statistics; }
  double questionPercentage(std::int64_t id) const override { return percentage(id); }
  double successProbabilityFor(std::int64_t id) const override { return 0.3 + double(id % 69) / 100; }

  bool statistics = false;

  QuestionList list;
  std::unordered_map<std::int64_t, std::shared_ptr<models::V2Question>> byID;
  std::vector<std::string> texts;
  std::vector<double> percentages;
};

SyntheticCatalogue& catalogue() {
  static auto* shared = new SyntheticCatalogue;
  return *shared;
}

double millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The least any search must do: one find per question over texts already lowered.
std::size_t baselineScan(const std::vector<std::string>& lowered, const std::string& needle) {
  std::size_t hits = 0;
  for (const auto& text : lowered) hits += text.find(needle) != std::string::npos;
  return hits;
}

double medianMillis(std::vector<Clock::duration> took) {
  if (took.empty()) return 0;
  std::sort(took.begin(), took.end());
  const std::size_t middle = took.size() / 2;
  return took.size() % 2 ? millis(took[middle]) : (millis(took[middle - 1]) + millis(took[middle])) / 2;
}

void report(benchmark::State& state, Clock::duration ours, Clock::duration baseline, Clock::duration worst,
            std::vector<Clock::duration> each) {
  const double n = double(state.iterations());
  state.counters["ms"] = millis(ours) / n;
  state.counters["median_ms"] = medianMillis(std::move(each));
  state.counters["baseline_ms"] = millis(baseline) / n;
  state.counters["ratio"] = millis(ours) / std::max(millis(baseline), 1e-6);
  state.counters["worst_ms"] = millis(worst);
}

void keystroke(benchmark::State& state) {
  auto& data = catalogue();
  QuestionSearch search(data.list, QuestionSort::questionNrAsc, false, data);
  // As the screen does between frames after it opened.
  while (search.warmUp(500)) {
  }
  std::vector<std::string> lowered;
  for (const auto& text : data.texts) lowered.push_back(lowerCased(text));
  const std::vector<std::string> typed = {"k",  "kr",   "kre", "kreu", "kreuz", "kreuzu", "kreuzung", "ü",
                                          "üb", "über", "1",   "12",   "123",   "1234",   "12345",    ""};
  Clock::duration ours{}, baseline{}, worst{};
  std::vector<Clock::duration> each;
  std::size_t step = 0;
  for (auto _ : state) {
    const auto& text = typed[step++ % typed.size()];
    auto start = Clock::now();
    search.setSearchText(text);
    auto took = Clock::now() - start;
    ours += took;
    each.push_back(took);
    worst = std::max(worst, took);
    benchmark::DoNotOptimize(search.displayed().size());
    start = Clock::now();
    benchmark::DoNotOptimize(baselineScan(lowered, text));
    baseline += Clock::now() - start;
  }
  report(state, ours, baseline, worst, std::move(each));
}
BENCHMARK(keystroke)->Unit(benchmark::kMillisecond)->Iterations(160);

// The baseline of the orders: a stable sort of the percentages.
void baselineSort(const SyntheticCatalogue& data) {
  std::vector<std::pair<double, std::size_t>> keys;
  keys.reserve(data.percentages.size());
  for (std::size_t i = 0; i < data.percentages.size(); ++i) keys.emplace_back(data.percentages[i], i);
  std::stable_sort(keys.begin(), keys.end());
  benchmark::DoNotOptimize(keys.data());
}

void sortChange(benchmark::State& state) {
  auto& data = catalogue();
  const auto sort = QuestionSort(state.range(0));
  data.statistics = state.range(1) != 0;
  QuestionSearch search(data.list, QuestionSort::questionNrDesc, false, data);
  Clock::duration ours{}, baseline{}, worst{};
  std::vector<Clock::duration> each;
  for (auto _ : state) {
    search.setSort(QuestionSort::questionNrDesc);
    auto start = Clock::now();
    search.setSort(sort);
    auto took = Clock::now() - start;
    ours += took;
    each.push_back(took);
    worst = std::max(worst, took);
    start = Clock::now();
    baselineSort(data);
    baseline += Clock::now() - start;
  }
  state.SetLabel(toString(sort) + (data.statistics ? " woven" : ""));
  data.statistics = false;
  report(state, ours, baseline, worst, std::move(each));
}
BENCHMARK(sortChange)
    ->Args({int(QuestionSort::progressAsc), 0})
    ->Args({int(QuestionSort::progressAsc), 1})
    ->Args({int(QuestionSort::progressDesc), 1})
    ->Args({int(QuestionSort::difficultyDesc), 0})
    ->Args({int(QuestionSort::questionNrAsc), 0})
    ->Args({int(QuestionSort::defaultSort), 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// A change of the learning state while the list is open in a progress order: what the orders read
// is taken anew and the list sorted again.
void learningStateChange(benchmark::State& state) {
  auto& data = catalogue();
  data.statistics = state.range(0) != 0;
  QuestionSearch search(data.list, QuestionSort::progressAsc, false, data);
  Clock::duration ours{}, baseline{}, worst{};
  std::vector<Clock::duration> each;
  for (auto _ : state) {
    auto start = Clock::now();
    search.dataChanged();
    auto took = Clock::now() - start;
    ours += took;
    each.push_back(took);
    worst = std::max(worst, took);
    start = Clock::now();
    baselineSort(data);
    baseline += Clock::now() - start;
  }
  state.SetLabel(data.statistics ? "woven" : "");
  data.statistics = false;
  report(state, ours, baseline, worst, std::move(each));
}
BENCHMARK(learningStateChange)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

void filterToggle(benchmark::State& state) {
  auto& data = catalogue();
  QuestionSearch search(data.list, QuestionSort::progressAsc, false, data);
  search.setSearchText("kreuzung");
  Clock::duration ours{}, baseline{}, worst{};
  std::vector<Clock::duration> each;
  bool excluded = false;
  for (auto _ : state) {
    excluded = !excluded;
    auto start = Clock::now();
    search.setExcluded(QuestionFilter::difficultyEasy, excluded);
    auto took = Clock::now() - start;
    ours += took;
    each.push_back(took);
    worst = std::max(worst, took);
    start = Clock::now();
    std::vector<std::pair<double, std::size_t>> keys;
    for (std::size_t i = 0; i < data.percentages.size(); ++i)
      if (data.list.ptr(i)->difficultyID != 1 || !excluded) keys.emplace_back(data.percentages[i], i);
    std::stable_sort(keys.begin(), keys.end());
    benchmark::DoNotOptimize(keys.data());
    baseline += Clock::now() - start;
  }
  report(state, ours, baseline, worst, std::move(each));
}
BENCHMARK(filterToggle)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
