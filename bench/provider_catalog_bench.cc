// From the catalogue answer arriving to the learning state being ready, through the data
// provider: the answer's bytes go through the program's client and parser, the provider's apply
// step (catalogue, saved questions, picture pre-caching) and the full answer update that follows
// the catalogue after sign-in. The data is the local platform server's generated catalogue of
// 5,000 questions with 100,000 answers, read from the server once and then served from memory,
// so the network does not count. Reported against parsing the same bytes alone: into records
// (the part no apply step can avoid) and into the JSON document only. The longest piece of the
// work between two main-loop turns is reported too: it is what a key press would wait for.
#include <benchmark/benchmark.h>
#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/async/clock.h"
#include "platform/async/task.h"
#include "platform/http/http_client.h"
#include "platform/json/json.h"
#include "provider/api/api_provider.h"
#include "utils/network/dio_parser.h"
#include "platform_server_process.h"

namespace {

using Server = bench::PlatformServer;

using Clock = std::chrono::steady_clock;

// Answers every request from answers recorded earlier, by path, at once.
class RecordedTransport : public http::Transport {
 public:
  std::map<std::string, http::Response> answers;
  async::Task<http::Response> send(std::shared_ptr<http::Request> request) override {
    const std::string path = request->url.substr(request->url.find("/v2/") + 1);
    auto found = answers.find(path.substr(0, path.find('?')));
    if (found == answers.end()) throw std::runtime_error("nothing recorded for " + path);
    co_return found->second;
  }
};

async::Task<http::Response> download(std::shared_ptr<http::HttpClient> client, std::string url) {
  auto request = std::make_shared<http::Request>();
  request->url = std::move(url);
  request->headers.set("Authorization", "AuthToken wl-seed-lukas-3f9c2e71");
  request->headers.set("Accept-Language", "de");
  co_return co_await client->send(request);
}

struct Recorded {
  std::shared_ptr<RecordedTransport> transport = std::make_shared<RecordedTransport>();
  std::string catalogBytes;
};

Recorded record(int questions, int answers) {
  Server server({"--synthetic-questions", std::to_string(questions), "--synthetic-answers", std::to_string(answers)});
  auto client = std::make_shared<http::HttpClient>(std::make_shared<http::Transport>());
  Recorded recorded;
  for (const char* path : {"v2/student", "v2/student/question/progress", "v2/student/question/catalogs"}) {
    auto response = async::runUntilDone(download(client, server.url() + path));
    if (response.status != 200) throw std::runtime_error(std::string("the server refused ") + path);
    recorded.transport->answers[path] = response;
  }
  recorded.catalogBytes = recorded.transport->answers["v2/student/question/catalogs"].body;
  return recorded;
}

template <typename Work>
double medianMillis(int runs, Work work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void BM_CatalogueAnswerToLearningState(benchmark::State& state) {
  Recorded recorded;
  try {
    recorded = record(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  // After the generated answers (the 120 days before 2026-12-01), so every one counts.
  async::ManualClock clock(async::MonotonicTime(1'000'000), 1'797'336'000'000'000);
  auto client = std::make_shared<http::HttpClient>(recorded.transport);
  auto api = std::make_shared<network::DioParser>(client, std::vector<std::string>{"http://127.0.0.1:9/"});
  provider::ApiProvider provider(api, clock);
  // The student and the progress arrived first, as after sign-in.
  auto student = network::parser<std::shared_ptr<models::V2Student>>(
      json::parse(recorded.transport->answers["v2/student"].body));
  provider.questionCalculator.setDrivingSchool((*student)->drivingSchool);
  async::runUntilDone(provider.getV2StudentQuestionProgress());
  const std::size_t answerCount = provider.questionCalculator.questionAnswers().size();

  auto ready = [&provider]() -> async::Task<void> {
    co_await provider.getV2StudentQuestionCatalogs();
    co_await provider.questionCalculator.updateQuestionAnswers();
  };
  std::vector<double> times;
  double longestSlice = 0;  // the longest the main loop was held by one piece of this work
  auto slice = [&longestSlice](auto&& step) {
    const auto start = Clock::now();
    step();
    longestSlice = std::max(longestSlice, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  };
  for (auto _ : state) {
    const auto start = Clock::now();
    auto task = ready();
    slice([&task] { task.start(); });
    while (!task.done()) slice([] { g_main_context_iteration(nullptr, TRUE); });
    task.result();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  if (provider.questionCalculator.answeredQuestionIDs().empty()) state.SkipWithError("no answer reached the learning state");

  const std::string& bytes = recorded.catalogBytes;
  const double parseRecords = medianMillis(9, [&bytes] {
    auto catalogs = network::parser<records::List<models::V2QuestionCatalog>>(json::parse(bytes));
    benchmark::DoNotOptimize(catalogs);
  });
  const double parseDocument = medianMillis(9, [&bytes] {
    auto document = json::parse(bytes);
    benchmark::DoNotOptimize(document);
  });
  // The catalogue's own structure pass, which runs in one piece when the answer is applied.
  const auto parsed = *network::parser<records::List<models::V2QuestionCatalog>>(json::parse(bytes));
  const double updateCatalog = medianMillis(5, [&provider, &parsed] { provider.questionCalculator.updateCatalog(parsed); });
  std::sort(times.begin(), times.end());
  const double median = times[times.size() / 2];
  state.counters["questions"] = static_cast<double>(provider.questionCalculator.catalogQuestions().size());
  state.counters["answers"] = static_cast<double>(answerCount);
  state.counters["catalogue_MiB"] = static_cast<double>(bytes.size()) / (1 << 20);
  state.counters["ready_ms"] = median;
  state.counters["longest_slice_ms"] = longestSlice;
  state.counters["parse_records_ms"] = parseRecords;
  state.counters["parse_json_ms"] = parseDocument;
  state.counters["update_catalog_ms"] = updateCatalog;
  state.counters["x_parse_records"] = median / parseRecords;
  state.counters["x_parse_json"] = median / parseDocument;
}
BENCHMARK(BM_CatalogueAnswerToLearningState)
    ->Args({5000, 100000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(7);

}  // namespace
