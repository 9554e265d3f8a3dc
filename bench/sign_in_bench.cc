// From "Jetzt starten" to the data fetcher's call that opens the home page (no window: the run
// ends at that call, before any page is built or painted): the ticket exchange and the fetcher's
// whole road (about twenty requests side by side, the learning state over the catalogue) against
// the local platform server with its 5,000-question synthetic catalogue, next to the same requests made by
// a bare libsoup loop in the same run. The road's row reports "vs_bare": its time over the bare
// loop's, which is what our layers (interceptors, records, learning state) cost.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "intl/intl_config.h"
#include "intl/intl_localizations.h"
#include "provider/api/api_provider.h"
#include "screens/fetcher/data_fetcher_controller.h"
#include "bare_soup_reads.h"
#include "headless_fetcher_ui.h"
#include "server_process.h"
#include "ui/preferences/preference.h"
#include "ui/preferences/secret_store.h"
#include "utils/env/environment.h"
#include "utils/network/dio.h"

namespace {

server_test::ServerProcess& server() {
  static auto* process = new server_test::ServerProcess({"--synthetic-questions", "5000", "--synthetic-answers", "20000"});
  return *process;
}

void iterate() { g_main_context_iteration(nullptr, TRUE); }

void prepare() {
  static bool done = false;
  if (std::exchange(done, true)) return;
  if (!gtk_init_check(nullptr, nullptr)) throw std::runtime_error("the benchmark needs a display (run under xvfb-run)");
  const auto dir = std::filesystem::temp_directory_path() / "sign-in-bench";
  std::filesystem::create_directories(dir);
  ui::Preference::resetForTesting({(dir / "preferences.json").string(), std::make_shared<ui::MemorySecretStore>()});
  async::runUntilDone(ui::Preference::init());
  intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
  env::loadEnvironmentFromText("BASE_URL=" + server().url("") + "\n");
}

double gRoadSeconds = 0, gBareSeconds = 0;

void BM_JetztStartenToHome(benchmark::State& state) {
  prepare();
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    server().reset();
    provider::ApiProvider provider;
    auto services = fetcher::FetcherServices::standard(provider);
    services.exchange.preferredLanguage = [] { return std::string("de"); };
    services.pushToken = []() -> async::Task<std::optional<std::string>> { co_return std::nullopt; };
    auto ui = std::make_shared<bench::HeadlessUi>();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    async::runUntilDone(sign_in::signInWithTicket(services.exchange, server_test::kFreshTicket));
    auto controller = std::make_shared<fetcher::DataFetcherController>(provider, services, ui);
    controller->start();
    while (!ui->home && ui->failure.empty()) iterate();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ui->failure.empty()) {
      state.SkipWithError(("the road ended on " + ui->failure).c_str());
      break;
    }
    state.PauseTiming();
    // The loads left running in the background finish before the provider goes.
    for (int i = 0; i < 200; ++i) g_main_context_iteration(nullptr, FALSE);
    state.ResumeTiming();
  }
  gRoadSeconds = total / std::max<benchmark::IterationCount>(1, state.iterations());
  state.counters["ms"] = gRoadSeconds * 1000;
  if (gBareSeconds > 0) state.counters["vs_bare"] = gRoadSeconds / gBareSeconds;
  state.SetLabel("to the fetcher's openHome(), no frame");
}

SoupMessage* message(const char* method, const std::string& path, const std::string& token) {
  SoupMessage* m = soup_message_new(method, server().url(path).c_str());
  if (!token.empty())
    soup_message_headers_append(soup_message_get_request_headers(m), "Authorization", ("AuthToken " + token).c_str());
  return m;
}

void BM_BareLibsoupSameRequests(benchmark::State& state) {
  prepare();
  SoupSession* session = soup_session_new_with_options("max-conns", 64, "max-conns-per-host", 24, nullptr);
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    server().reset();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    SoupMessage* post = message("POST", "v2/auth/auth-token", "");
    const std::string body = std::string("{\"ticket\":\"") + server_test::kFreshTicket + "\"}";
    GBytes* sent = g_bytes_new(body.data(), body.size());
    soup_message_set_request_body_from_bytes(post, "application/json", sent);
    g_bytes_unref(sent);
    GBytes* answer = soup_session_send_and_read(session, post, nullptr, nullptr);
    g_object_unref(post);
    std::string token;
    if (answer) {
      gsize size = 0;
      const char* data = static_cast<const char*>(g_bytes_get_data(answer, &size));
      const std::string text(data, size);
      const auto at = text.find("\"token\"");
      const auto open = text.find('"', text.find(':', at) + 1);
      token = text.substr(open + 1, text.find('"', open + 1) - open - 1);
      g_bytes_unref(answer);
    }
    bench::BareRun run;
    for (const auto& path : bench::kFetcherRoadReads) {
      ++run.pending;
      SoupMessage* m = message("GET", path, token);
      soup_session_send_and_read_async(session, m, G_PRIORITY_DEFAULT, nullptr, bench::bareReadFinished, &run);
      g_object_unref(m);
    }
    while (run.pending > 0) iterate();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  g_object_unref(session);
  gBareSeconds = total / std::max<benchmark::IterationCount>(1, state.iterations());
  state.counters["ms"] = gBareSeconds * 1000;
}

// The bare loop first, so the road's row can report the ratio.
BENCHMARK(BM_BareLibsoupSameRequests)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_JetztStartenToHome)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
