// Start → home with a large student, warm: the student signed in on an earlier run, and the
// program starts again with its token and its answer store, so the catalogue and the answer
// history come back as 304s over stored answers. The run ends at the data fetcher's openHome()
// (no window: no page is built or painted). Against the local platform server with a synthetic
// catalogue (questions × answers from the arguments), next to a bare libsoup loop reading the same
// road's answers whole in the same run.
//
// Figures per side: the time to home; the longest main-loop hold (from one return of the loop's
// poll to its next call, so waiting never counts) and how many holds exceed 16 and 50 ms; the
// process's peak resident memory during the run, in MiB and over the answer history's bytes.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bare_soup_reads.h"
#include "headless_fetcher_ui.h"
#include "intl/intl_config.h"
#include "intl/intl_localizations.h"
#include "provider/api/api_provider.h"
#include "provider/auth/auth_token.h"
#include "screens/fetcher/data_fetcher_controller.h"
#include "server_process.h"
#include "ui/preferences/preference.h"
#include "ui/preferences/secret_store.h"
#include "utils/env/environment.h"
#include "utils/network/dio.h"

namespace {

using Clock = std::chrono::steady_clock;

// Main-loop holds, taken at the loop's poll: the time between a poll's return and the next call.
struct Holds {
  double longestMs = 0;
  int over16 = 0;
  int over50 = 0;
};
Holds* gHolds = nullptr;
Clock::time_point gPollReturned;

gint probedPoll(GPollFD* fds, guint count, gint timeout) {
  const auto entered = Clock::now();
  if (gHolds) {
    const double held = std::chrono::duration<double, std::milli>(entered - gPollReturned).count();
    gHolds->longestMs = std::max(gHolds->longestMs, held);
    gHolds->over16 += held > 16;
    gHolds->over50 += held > 50;
  }
  const gint ready = g_poll(fds, count, timeout);
  gPollReturned = Clock::now();
  return ready;
}

// Peak resident memory, reset before each measured run.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }
double peakMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

struct Figures {
  double ms = 0;
  Holds holds;
  double peak = 0;
};

// A measured run: holds counted and peak reset from its start to its end.
template <class Run>
Figures measure(Run run) {
  Figures figures;
  for (int i = 0; i < 50; ++i) g_main_context_iteration(nullptr, FALSE);
  resetPeak();
  gPollReturned = Clock::now();
  gHolds = &figures.holds;
  const auto start = Clock::now();
  run();
  figures.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  gHolds = nullptr;
  figures.peak = peakMiB();
  return figures;
}

// The fetcher's road to home on a new provider, after a sign-in with the ticket when asked.
// Returns how the road ended: empty at home.
std::string road(bool signIn, std::unique_ptr<provider::ApiProvider>& provider) {
  provider = std::make_unique<provider::ApiProvider>();
  auto services = fetcher::FetcherServices::standard(*provider);
  services.exchange.preferredLanguage = [] { return std::string("de"); };
  services.pushToken = []() -> async::Task<std::optional<std::string>> { co_return std::nullopt; };
  auto ui = std::make_shared<bench::HeadlessUi>();
  if (signIn) async::runUntilDone(sign_in::signInWithTicket(services.exchange, server_test::kFreshTicket));
  auto controller = std::make_shared<fetcher::DataFetcherController>(*provider, services, ui);
  controller->start();
  while (!ui->home && ui->failure.empty()) g_main_context_iteration(nullptr, TRUE);
  return ui->failure;
}

// The loads the road left running in the background end before their provider goes: the loop
// runs until it has been quiet for a second.
void settle(std::unique_ptr<provider::ApiProvider>& provider) {
  auto quietSince = Clock::now();
  while (Clock::now() - quietSince < std::chrono::seconds(1)) {
    if (g_main_context_iteration(nullptr, FALSE)) quietSince = Clock::now();
    else g_usleep(1000);
  }
  provider.reset();
}

struct Student {
  std::int64_t questions = 0, answers = 0;
  std::unique_ptr<server_test::ServerProcess> server;
  std::filesystem::path directory;
  std::string token;
  double answerBytes = 0;
};

Student& student(std::int64_t questions, std::int64_t answers) {
  static Student current;
  static bool displayed = false;
  if (!std::exchange(displayed, true)) {
    if (!gtk_init_check(nullptr, nullptr)) throw std::runtime_error("the benchmark needs a display (run under xvfb-run)");
    g_main_context_set_poll_func(nullptr, probedPoll);
    intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
  }
  if (current.questions == questions && current.answers == answers) return current;
  current.server.reset();
  if (!current.directory.empty()) std::filesystem::remove_all(current.directory);
  current = Student();
  current.questions = questions;
  current.answers = answers;
  current.server = std::make_unique<server_test::ServerProcess>(
      std::vector<std::string>{"--synthetic-questions", std::to_string(questions), "--synthetic-answers",
                               std::to_string(answers)});
  current.directory = std::filesystem::temp_directory_path() / ("large-student-bench-" + std::to_string(questions));
  std::filesystem::remove_all(current.directory);
  std::filesystem::create_directories(current.directory);
  ui::Preference::resetForTesting(
      {(current.directory / "preferences.json").string(), std::make_shared<ui::MemorySecretStore>()});
  async::runUntilDone(ui::Preference::init());
  env::loadEnvironmentFromText("BASE_URL=" + current.server->url("") + "\n");
  network::resetAppDioForTesting();
  async::runUntilDone(network::registerDioInterceptors((current.directory / "support").string()));
  // The earlier run: sign-in and the whole road, which fills the answer store.
  std::unique_ptr<provider::ApiProvider> first;
  const std::string failure = road(true, first);
  settle(first);
  if (!failure.empty()) throw std::runtime_error("the first road ended on " + failure);
  current.token = provider::authToken().value_or("");
  current.answerBytes = static_cast<double>(current.server->get("v2/student/question/progress", current.token).body.size());
  return current;
}

Figures gBare;

void report(benchmark::State& state, const Figures& figures, double answerBytes) {
  const double answersMiB = answerBytes / (1 << 20);
  state.counters["ms"] = figures.ms;
  state.counters["longest_hold_ms"] = figures.holds.longestMs;
  state.counters["holds_over_16ms"] = figures.holds.over16;
  state.counters["holds_over_50ms"] = figures.holds.over50;
  state.counters["peak_MiB"] = figures.peak;
  state.counters["answers_MiB"] = answersMiB;
  state.counters["peak_x_answers"] = figures.peak / answersMiB;
}

void BM_LargeStudentWarmStartToHome(benchmark::State& state) {
  Student* large = nullptr;
  try {
    large = &student(state.range(0), state.range(1));
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
    return;
  }
  Figures worst;
  for (auto _ : state) {
    std::string failure;
    std::unique_ptr<provider::ApiProvider> provider;
    const Figures run = measure([&] { failure = road(false, provider); });
    settle(provider);
    if (!failure.empty()) {
      state.SkipWithError(("the road ended on " + failure).c_str());
      return;
    }
    worst.ms = std::max(worst.ms, run.ms);
    worst.holds.longestMs = std::max(worst.holds.longestMs, run.holds.longestMs);
    worst.holds.over16 = std::max(worst.holds.over16, run.holds.over16);
    worst.holds.over50 = std::max(worst.holds.over50, run.holds.over50);
    worst.peak = std::max(worst.peak, run.peak);
  }
  report(state, worst, large->answerBytes);
  if (gBare.ms > 0) {
    state.counters["vs_bare_ms"] = worst.ms / gBare.ms;
    state.counters["vs_bare_peak"] = worst.peak / gBare.peak;
  }
  state.SetLabel("warm start to the fetcher's openHome(), no frame; worst of the runs");
}

void BM_BareLibsoupSameReads(benchmark::State& state) {
  Student* large = nullptr;
  try {
    large = &student(state.range(0), state.range(1));
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
    return;
  }
  const std::string token = large->token;
  SoupSession* session = soup_session_new_with_options("max-conns", 64, "max-conns-per-host", 24, nullptr);
  Figures worst;
  for (auto _ : state) {
    const Figures run = measure([&] {
      bench::BareRun reads;
      for (const auto& path : bench::kFetcherRoadReads) {
        ++reads.pending;
        SoupMessage* m = soup_message_new("GET", large->server->url(path).c_str());
        soup_message_headers_append(soup_message_get_request_headers(m), "Authorization", ("AuthToken " + token).c_str());
        soup_session_send_and_read_async(session, m, G_PRIORITY_DEFAULT, nullptr, bench::bareReadFinished, &reads);
        g_object_unref(m);
      }
      while (reads.pending > 0) g_main_context_iteration(nullptr, TRUE);
    });
    worst.ms = std::max(worst.ms, run.ms);
    worst.holds.longestMs = std::max(worst.holds.longestMs, run.holds.longestMs);
    worst.holds.over16 = std::max(worst.holds.over16, run.holds.over16);
    worst.holds.over50 = std::max(worst.holds.over50, run.holds.over50);
    worst.peak = std::max(worst.peak, run.peak);
  }
  g_object_unref(session);
  gBare = worst;
  report(state, worst, large->answerBytes);
  state.SetLabel("bare libsoup, the road's reads whole");
}

// Per size the bare loop first, so the road's row can report the ratios.
BENCHMARK(BM_BareLibsoupSameReads)->Args({5000, 100000})->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_LargeStudentWarmStartToHome)->Args({5000, 100000})->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_BareLibsoupSameReads)->Args({20000, 1000000})->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_LargeStudentWarmStartToHome)
    ->Args({20000, 1000000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace
