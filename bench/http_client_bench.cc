// GETs per second on loopback through the program's HTTP client (its interceptors; once with an
// answer the response cache serves, once with the cache kept out) next to libsoup's own bare
// request loop against the same server in the same run. The client's rows report "vs_bare": its
// requests per second over the bare loop's.
#include <benchmark/benchmark.h>
#include <glib/gstdio.h>
#include <libsoup/soup.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/async/task.h"
#include "utils/network/dio.h"

namespace {

// A small JSON answer that may be cached for an hour, served from a thread of its own so that
// the client's main loop does only the client's work.
class Server {
 public:
  Server() {
    std::atomic<bool> ready = false;
    _thread = std::thread([this, &ready] {
      GMainContext* context = g_main_context_new();
      g_main_context_push_thread_default(context);
      _loop = g_main_loop_new(context, FALSE);
      SoupServer* server = soup_server_new(nullptr, nullptr);
      soup_server_add_handler(server, "/", &Server::answer, nullptr, nullptr);
      GError* error = nullptr;
      if (!soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error))
        throw std::runtime_error(error->message);
      GSList* uris = soup_server_get_uris(server);
      _port = g_uri_get_port(static_cast<GUri*>(uris->data));
      g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
      ready = true;
      g_main_loop_run(_loop);
      g_object_unref(server);
      g_main_loop_unref(_loop);
      g_main_context_pop_thread_default(context);
      g_main_context_unref(context);
    });
    while (!ready) std::this_thread::yield();
  }
  ~Server() {
    g_main_loop_quit(_loop);
    _thread.join();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(_port) + "/" + path; }

 private:
  static void answer(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer) {
    static const std::string body = [] {
      std::string text = "{\"id\":7,\"first_name\":\"Lukas\",\"last_name\":\"Berger\",\"topics\":[";
      for (int i = 0; i < 40; ++i) text += (i ? ",\"" : "\"") + std::string("Thema ") + std::to_string(i) + "\"";
      return text + "]}";
    }();
    auto* headers = soup_server_message_get_response_headers(message);
    soup_message_headers_append(headers, "Cache-Control", "max-age=3600");
    soup_message_headers_append(headers, "ETag", "\"v1\"");
    soup_server_message_set_status(message, 200, nullptr);
    soup_server_message_set_response(message, "application/json", SOUP_MEMORY_STATIC, body.data(), body.size());
  }

  std::thread _thread;
  GMainLoop* _loop = nullptr;
  guint _port = 0;
};

Server& server() {
  static Server instance;
  return instance;
}

double gBareRate = 0;

void stampRequests() {
  auto& stamps = network::requestStamps();
  stamps.languageCode = [] { return std::string("de"); };
  stamps.authToken = [] { return std::optional<std::string>("bench-token"); };
  stamps.appVersion = []() -> async::Task<std::string> { co_return "app 1.0.0 7 linux"; };
  stamps.apiEndpoints = [] { return std::vector<std::string>{server().url("")}; };
}

// Reports the rate as a counter and next to the bare loop's, measured in the same run.
void reportRate(benchmark::State& state, double seconds) {
  const double rate = state.iterations() / seconds;
  state.counters["requests_per_second"] = rate;
  if (gBareRate > 0) state.counters["vs_bare"] = rate / gBareRate;
}

template <typename Client>
double timeGets(benchmark::State& state, Client& client, std::optional<http::CachePolicy> policy) {
  const std::string url = server().url("v2/student");
  const gint64 start = g_get_monotonic_time();
  for (auto _ : state) {
    auto request = std::make_shared<http::Request>();
    request->url = url;
    request->cachePolicy = policy;
    auto response = async::runUntilDone(client->send(request));
    if (response.status != 200) state.SkipWithError("the request failed");
    benchmark::DoNotOptimize(response.body.size());
  }
  return (g_get_monotonic_time() - start) / 1e6;
}

// libsoup alone: one asynchronous GET after another on one session, on the main loop.
void BM_BareLibsoupRate(benchmark::State& state) {
  SoupSession* session = soup_session_new();
  const std::string url = server().url("v2/student");
  struct Exchange {
    GBytes* body = nullptr;
    bool done = false;
  };
  const gint64 start = g_get_monotonic_time();
  for (auto _ : state) {
    SoupMessage* message = soup_message_new("GET", url.c_str());
    Exchange exchange;
    soup_session_send_and_read_async(
        session, message, G_PRIORITY_DEFAULT, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* each = static_cast<Exchange*>(data);
          each->body = soup_session_send_and_read_finish(SOUP_SESSION(source), result, nullptr);
          each->done = true;
        },
        &exchange);
    while (!exchange.done) g_main_context_iteration(nullptr, TRUE);
    if (!exchange.body || soup_message_get_status(message) != 200) state.SkipWithError("the bare request failed");
    if (exchange.body) {
      benchmark::DoNotOptimize(g_bytes_get_size(exchange.body));
      g_bytes_unref(exchange.body);
    }
    g_object_unref(message);
  }
  const double seconds = (g_get_monotonic_time() - start) / 1e6;
  g_object_unref(session);
  gBareRate = state.iterations() / seconds;
  state.counters["requests_per_second"] = gBareRate;
}

void BM_ClientUncachedGet(benchmark::State& state) {
  stampRequests();
  auto client = network::buildBaseDio();
  reportRate(state, timeGets(state, client, std::nullopt));
  network::resetRequestStamps();
}

void BM_ClientCachedGet(benchmark::State& state) {
  stampRequests();
  network::resetAppDioForTesting();
  g_autofree char* directory = g_dir_make_tmp("http-bench-XXXXXX", nullptr);
  async::runUntilDone(network::registerDioInterceptors(directory));
  auto client = network::appDio();
  {
    // The first answer fills the cache; the timed ones are served from it.
    auto request = std::make_shared<http::Request>();
    request->url = server().url("v2/student");
    async::runUntilDone(client->send(request));
  }
  reportRate(state, timeGets(state, client, http::CachePolicy::Standard));
  async::runUntilDone(network::CustomDioCacheInterceptor::clear());
  network::resetAppDioForTesting();
  network::resetRequestStamps();
  // The store's folder holds only the emptied cache directory now.
  g_autoptr(GDir) dir = g_dir_open(directory, 0, nullptr);
  while (const char* name = dir ? g_dir_read_name(dir) : nullptr) {
    g_autofree char* child = g_build_filename(directory, name, nullptr);
    g_rmdir(child);
  }
  g_rmdir(directory);
}

}  // namespace

BENCHMARK(BM_BareLibsoupRate)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_ClientUncachedGet)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_ClientCachedGet)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
