// The synchronisation pass pushing 10,000 waiting answers to the local platform server in
// batches of 100: answers per second, and the longest time the main loop was held by one
// dispatch meanwhile (a 1 ms heartbeat measures the gaps). Target: at least 1,000 answers/s,
// no block longer than a frame (16 ms).
#include <benchmark/benchmark.h>
#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "offline_db_support.h"
#include "provider/api/api_provider.h"
#include "utils/network/dio.h"
#include "utils/offline/sync_service.h"
#include "platform_server_process.h"

namespace {

using Server = bench::PlatformServer;

constexpr int kAnswers = 10000;
constexpr const char* kToken = "wl-seed-lukas-3f9c2e71";

// The longest gap between two beats of a 1 ms heartbeat on the main loop, in wall time and in
// the main thread's own CPU time (which leaves out the time the machine gave to others).
class Heartbeat {
 public:
  // High priority lets a due beat run ahead of ordinary sources, so a late beat points to a
  // dispatch that held the loop. GLib keeps the raw pointer, so the object must stay at its
  // address until the destructor removes the source.
  Heartbeat() { _source = g_timeout_add_full(G_PRIORITY_HIGH, 1, &Heartbeat::beat, this, nullptr); }
  ~Heartbeat() { g_source_remove(_source); }
  // Stamping the present moment makes the next gap start here, so time spent before the call isn't
  // counted.
  void reset() {
    _last = g_get_monotonic_time();
    _lastCpu = cpuNow();
    _longest = 0;
    _longestCpu = 0;
  }
  double longestMs() const { return static_cast<double>(_longest) / 1000.0; }
  double longestCpuMs() const { return static_cast<double>(_longestCpu) / 1000.0; }

 private:
  // Microseconds, to match g_get_monotonic_time. The clock belongs to the calling thread, so
  // reset() must run on the same thread as the beats.
  static gint64 cpuNow() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<gint64>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
  }
  static gboolean beat(gpointer data) {
    auto* self = static_cast<Heartbeat*>(data);
    const gint64 now = g_get_monotonic_time();
    const gint64 cpu = cpuNow();
    // A zero stamp means there is nothing to measure from yet, so that beat only records its time.
    // Beats at 1,000, 2,100 and 19,100 µs leave a longest gap of 17,000 µs, reported as 17 ms; the
    // timer's own 1 ms wait is part of each gap.
    if (self->_last) self->_longest = std::max(self->_longest, now - self->_last);
    if (self->_lastCpu) self->_longestCpu = std::max(self->_longestCpu, cpu - self->_lastCpu);
    self->_last = now;
    self->_lastCpu = cpu;
    return G_SOURCE_CONTINUE;
  }
  guint _source = 0;
  gint64 _last = 0;
  gint64 _lastCpu = 0;
  gint64 _longest = 0;
  gint64 _longestCpu = 0;
};

void BM_SyncPushesWaitingAnswers(benchmark::State& state) {
  Server server;
  offline_test::FreshDatabase fresh;
  std::vector<std::string> bases = {server.url()};
  auto& stamps = network::requestStamps();
  stamps.languageCode = [] { return std::string("de"); };
  stamps.authToken = [] { return std::optional<std::string>(kToken); };
  stamps.appVersion = []() -> async::Task<std::string> { co_return "app 1.0.0 7 linux"; };
  stamps.apiEndpoints = [bases] { return bases; };
  provider::ApiProvider provider(std::make_shared<network::DioParser>(network::buildBaseDio(), bases),
                                 async::defaultClock());
  offline::SyncSettings settings;
  settings.baseUrls = bases;
  offline::SyncService service(provider, settings, async::defaultClock());
  auto& store = provider.offlineStore();
  Heartbeat heartbeat;
  // Goes into the ids, so that rounds sharing one store never repeat an id, and later gives the
  // number of answers pushed.
  int round = 0;
  double longest = 0;
  double longestCpu = 0;
  double totalSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Filling the store is kept out of the timing. Question ids cycle through 1 to 60: i = 59
    // gives 60, i = 60 gives 1 again.
    for (int i = 0; i < kAnswers; ++i) {
      const std::string id = "bench-" + std::to_string(round) + "-" + std::to_string(i);
      async::runUntilDone(store.insertQuestionAnswer(id, std::nullopt,
                                                     {{"correct", i % 2 == 0},
                                                      {"question_id", 1 + i % 60},
                                                      {"answer_time_seconds", 4.5},
                                                      {"date", "2026-12-15T08:00:00.000Z"},
                                                      {"client_id", id}}));
    }
    ++round;
    // Drops gaps measured while the store was being filled.
    heartbeat.reset();
    state.ResumeTiming();
    const auto started = std::chrono::steady_clock::now();
    async::runUntilDone(service.sync());
    totalSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Read before the count below can run the loop again, and kept as a maximum because reset()
    // clears the heartbeat each round.
    longest = std::max(longest, heartbeat.longestMs());
    longestCpu = std::max(longestCpu, heartbeat.longestCpuMs());
    state.PauseTiming();
    if (async::runUntilDone(store.unsyncedQuestionAnswerCount()) != 0) state.SkipWithError("answers were left behind");
    state.ResumeTiming();
  }
  service.stop();
  // Already a rate, hence a plain counter: three rounds in 15 s would give 30,000 / 15 = 2,000.
  state.counters["answers_per_s"] = benchmark::Counter(static_cast<double>(kAnswers) * round / totalSeconds);
  state.counters["longest_block_ms"] = longest;
  state.counters["longest_block_cpu_ms"] = longestCpu;
  network::resetRequestStamps();
}
// Wall time, because waiting for the server's replies uses hardly any CPU time here.
BENCHMARK(BM_SyncPushesWaitingAnswers)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
