// The local platform server under the synchronisation's load: answer batches of 100 pushed one
// after another over one connection, each with its own request id, and the read of a large
// generated catalogue and history. The server must keep well above the client's 1,000 answers
// per second, so that a synchronisation benchmark measures the client.
#include <benchmark/benchmark.h>
#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>
#include "platform_server_process.h"

namespace {

using Server = bench::PlatformServer;

// HTTP/1.1 on one kept-alive connection; enough for answers with a Content-Length.
class Connection {
 public:
  explicit Connection(guint16 port) : port_(port) { open(); }
  ~Connection() { g_object_unref(connection_); }

  // Returns the status; the body is read and dropped.
  unsigned exchange(const std::string& method, const std::string& path, const std::string& body,
                    const std::string& requestId) {
    std::string request = method + " /" + path +
                          " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: AuthToken wl-seed-lukas-3f9c2e71\r\n";
    if (!requestId.empty()) request += "X-Request-ID: " + requestId + "\r\nX-Request-Retry: 1\r\n";
    request += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    g_output_stream_write_all(g_io_stream_get_output_stream(G_IO_STREAM(connection_)), request.data(), request.size(),
                              nullptr, nullptr, nullptr);
    GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection_));
    std::string head;
    char buffer[65536];
    while (head.find("\r\n\r\n") == std::string::npos) {
      const gssize n = g_input_stream_read(in, buffer, sizeof buffer, nullptr, nullptr);
      if (n <= 0) throw std::runtime_error("the connection ended");
      head.append(buffer, static_cast<std::size_t>(n));
    }
    const std::size_t end = head.find("\r\n\r\n") + 4;
    std::size_t length = 0;
    if (const std::size_t at = head.find("Content-Length: "); at != std::string::npos && at < end)
      length = std::stoul(head.substr(at + 16));
    for (std::size_t have = head.size() - end; have < length;) {
      const gssize n = g_input_stream_read(in, buffer, sizeof buffer, nullptr, nullptr);
      if (n <= 0) throw std::runtime_error("the body ended early");
      have += static_cast<std::size_t>(n);
    }
    // An answer without a body ends its connection; the next request opens a new one.
    if (head.find("Connection: close") < end) {
      g_object_unref(connection_);
      open();
    }
    return static_cast<unsigned>(std::stoul(head.substr(9, 3)));
  }

 private:
  void open() {
    GSocketClient* client = g_socket_client_new();
    connection_ = g_socket_client_connect_to_host(client, "127.0.0.1", port_, nullptr, nullptr);
    g_object_unref(client);
    if (!connection_) throw std::runtime_error("cannot connect");
  }

  guint16 port_;
  GSocketConnection* connection_ = nullptr;
};

std::string answerBatch(int batch) {
  std::string body = "{\"answers\":[";
  for (int i = 0; i < 100; ++i) {
    if (i) body += ',';
    body +=
        "{\"client_id\":\"bench-" + std::to_string(batch) + "-" + std::to_string(i) +
        "\",\"correct\":true,\"answers_selection\":[true,false,false],\"answers_order\":[0,1,2],\"question_id\":" +
        std::to_string(10001 + (batch * 100 + i) % 67) +
        ",\"question_catalog_version_id\":12,\"answer_time_seconds\":6.5,\"review_time_seconds\":null,\"exam_model_id\":101,"
        "\"date\":\"2026-12-15T08:00:00.000Z\",\"learning_session_id\":null,\"learning_session_client_id\":null}";
  }
  return body + "]}";
}

void BM_AnswerBatchesOf100(benchmark::State& state) {
  std::unique_ptr<Server> server;
  try {
    server = std::make_unique<Server>(std::vector<std::string>{});
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  Connection connection(server->port());
  int batch = 0;
  std::vector<std::string> bodies;
  for (int i = 0; i < 64; ++i) bodies.push_back(answerBatch(i));
  for (auto _ : state) {
    const unsigned status = connection.exchange("POST", "v2/student/question/answers", bodies[batch % bodies.size()],
                                                "bench-request-" + std::to_string(batch));
    ++batch;
    if (status != 204) state.SkipWithError("the server refused a batch");
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_AnswerBatchesOf100)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reads of the progress with a generated history: the first read renders it, later ones are
// served from memory until a write changes it.
void BM_ProgressRead(benchmark::State& state) {
  const std::string questions = std::to_string(state.range(0)), answers = std::to_string(state.range(1));
  std::unique_ptr<Server> server;
  try {
    server = std::make_unique<Server>(
        std::vector<std::string>{"--synthetic-questions", questions, "--synthetic-answers", answers});
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  Connection connection(server->port());
  for (auto _ : state) {
    if (connection.exchange("GET", "v2/student/question/progress", "", "") != 200) state.SkipWithError("the read failed");
  }
}
BENCHMARK(BM_ProgressRead)
    ->Args({5000, 100000})
    ->Args({20000, 1000000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace
