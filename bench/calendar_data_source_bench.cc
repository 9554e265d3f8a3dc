// The employee calendar's merge of fetched entries: 10,000 entries merged into an empty source,
// and 10,000 more into a source holding 10,000 of which half share an id with held ones (a
// re-fetched range overlapping what was loaded). Each iteration times the data source and a bare
// baseline in turn (a hash map from id to entry, then std::sort of the entries by start), so the
// "ratio" counter compares the two on the same machine at the same moment. Target: under 5 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "widgets/calendar/tavik_calendar_data_source.h"

namespace {

using namespace calendar;
using Clock = std::chrono::steady_clock;

constexpr int kEntries = 10'000;

// Entries over a year, in random order, with ids "d<first>"…; `firstId` shifts the ids.
Appointments makeEntries(int firstId, unsigned seed) {
  std::mt19937_64 random(seed);
  const std::int64_t yearStart = 1'767'225'600'000'000;  // 2026-01-01
  Appointments out;
  out.reserve(kEntries);
  for (int i = 0; i < kEntries; ++i) {
    auto lesson = std::make_shared<schemas::DrivingLesson>();
    lesson->id = "driving-lesson-" + std::to_string(firstId + i);
    auto entry = std::make_shared<TavikAppointment>();
    entry->drivingLesson = lesson;
    entry->from = records::Instant::local(yearStart + std::int64_t(random() % (365LL * 48)) * 1'800'000'000);
    entry->to = records::Instant::local(entry->from.micros + 3'600'000'000);
    entry->eventName = "Fahrstunde";
    out.push_back(std::move(entry));
  }
  return out;
}

Appointments baselineMerge(const Appointments& held, const Appointments& fetched) {
  std::unordered_map<std::string, std::shared_ptr<TavikAppointment>> byId;
  byId.reserve(held.size() + fetched.size());
  for (const auto& e : held) byId[e->id()] = e;
  for (const auto& e : fetched) byId[e->id()] = e;
  Appointments out;
  out.reserve(byId.size());
  for (auto& [id, e] : byId) out.push_back(e);
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a->from.micros < b->from.micros; });
  return out;
}

double millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void merge(benchmark::State& state, bool intoHeld) {
  const Appointments held = intoHeld ? makeEntries(0, 7) : Appointments{};
  const Appointments fetched = makeEntries(intoHeld ? kEntries / 2 : 0, 11);
  Clock::duration ours{}, baseline{}, worst{};
  std::size_t size = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TavikCalendarDataSource source(intl::kTextsAsWritten);
    if (intoHeld) source.addAppointments(held);
    state.ResumeTiming();

    const auto start = Clock::now();
    source.addAppointments(fetched);
    const auto took = Clock::now() - start;
    ours += took;
    worst = std::max(worst, took);
    size = source.entries().size();

    const auto baselineStart = Clock::now();
    const Appointments plain = baselineMerge(held, fetched);
    baseline += Clock::now() - baselineStart;
    benchmark::DoNotOptimize(plain.data());
    if (plain.size() != size) state.SkipWithError("the two merges disagree");
  }
  const double n = double(state.iterations());
  state.counters["ms"] = millis(ours) / n;
  state.counters["baseline_ms"] = millis(baseline) / n;
  state.counters["ratio"] = millis(ours) / std::max(millis(baseline), 1e-6);
  state.counters["worst_ms"] = millis(worst);
  state.counters["entries"] = double(size);
}

void mergeIntoEmpty(benchmark::State& state) { merge(state, false); }
void mergeIntoHeld(benchmark::State& state) { merge(state, true); }

BENCHMARK(mergeIntoEmpty)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(mergeIntoHeld)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace
