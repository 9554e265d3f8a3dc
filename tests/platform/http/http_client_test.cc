/*
 * Runs the HTTP client and its transport against real loopback peers and checks what callers,
 * hooks and servers see. LocalHttpServer answers properly and records the requests it saw, while
 * RawPeer plays fixed bytes for the broken or silent cases. Client and peers share one GLib main
 * loop in one thread, so a server handler runs only while a test drives the loop, through
 * runUntilDone or by iterating the context itself. Handlers capture test variables by reference,
 * which lets a test change the next answer without starting a new server.
 */
#include "platform/http/http_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "local_http_server.h"
#include "platform/async/clock.h"
#include "platform/async/task.h"
#include "platform/async/timer.h"

using namespace std::chrono_literals;
using testing_http::LocalHttpServer;
using testing_http::RawPeer;
using testing_http::reply;

namespace {

// Writes each hook call into a log shared by several recorders. The log is held by reference, so
// the vector must outlive every recorder that writes to it. Returning nullopt from the request and
// error hooks supplies no answer, so the chain goes on to the next hook.
struct Recorder : http::Interceptor {
  Recorder(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log) {}
  async::Task<std::optional<http::Response>> onRequest(std::shared_ptr<http::Request> request) override {
    log.push_back("request " + name);
    // Appends to the header instead of replacing it: with hooks A, B, C it grows from "A" to "AB"
    // to "ABC". The server thus sees the order too, and that a hook's change to the request is
    // really sent.
    request->headers.set("x-seen-by", request->headers.get("x-seen-by").value_or("") + name);
    co_return std::nullopt;
  }
  async::Task<void> onResponse(std::shared_ptr<http::Request>, std::shared_ptr<http::Response>) override {
    log.push_back("response " + name);
    co_return;
  }
  async::Task<std::optional<http::Response>> onError(std::shared_ptr<http::Request>,
                                                     std::shared_ptr<http::RequestFailure>) override {
    log.push_back("error " + name);
    co_return std::nullopt;
  }
  std::string name;
  std::vector<std::string>& log;
};

std::shared_ptr<http::Request> get(std::string url) {
  auto request = std::make_shared<http::Request>();
  request->url = std::move(url);
  return request;
}

// The failure of a request that must fail.
http::RequestFailure failureOf(http::HttpClient& client, std::shared_ptr<http::Request> request) {
  try {
    async::runUntilDone(client.send(std::move(request)));
  } catch (const http::RequestFailure& failure) {
    return failure;
  }
  // ADD_FAILURE marks the test as failed but does not leave the function, so a placeholder has to
  // be returned. Some callers expect the kind Unknown themselves; the recorded failure is what
  // gives the success away, not the returned value.
  ADD_FAILURE() << "the request succeeded";
  return http::RequestFailure(http::FailureKind::Unknown, "none");
}

TEST(HttpClient, runsHooksInListOrderForAnswersAndFailuresAlike) {
  // Captured by reference in the handler, so the later assignment of 503 changes the answers of
  // the same running server.
  int status = 200;
  LocalHttpServer server(
      [&](SoupServerMessage* message, const testing_http::SeenRequest&) { reply(message, status, "{}"); });
  std::vector<std::string> log;
  http::HttpClient client(std::make_shared<http::Transport>());
  auto first = std::make_shared<Recorder>("A", log);
  client.addInterceptor(first);
  client.addInterceptor(std::make_shared<Recorder>("C", log));
  // B is added last but placed behind A, so the list becomes A, B, C and not A, C, B.
  client.insertInterceptorAfter(first.get(), std::make_shared<Recorder>("B", log));

  auto response = async::runUntilDone(client.send(get(server.url("ok"))));
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(server.seen().back().header("x-seen-by"), "ABC");
  EXPECT_EQ(log,
            (std::vector<std::string>{"request A", "request B", "request C", "response A", "response B", "response C"}));

  log.clear();
  status = 503;
  auto failure = failureOf(client, get(server.url("down")));
  EXPECT_EQ(failure.kind(), http::FailureKind::BadResponse);
  // Error hooks run in list order as well, not in reverse, and a 503 reaches no response hook.
  EXPECT_EQ(log, (std::vector<std::string>{"request A", "request B", "request C", "error A", "error B", "error C"}));
}

TEST(HttpClient, anAnswerFromARequestHookOrAnErrorHookEndsTheRequest) {
  struct Answering : http::Interceptor {
    async::Task<std::optional<http::Response>> onRequest(std::shared_ptr<http::Request> request) override {
      // Looks at the whole URL, so the second request gets past this hook only because nothing in
      // the server's address contains "local".
      if (request->url.find("local") == std::string::npos) co_return std::nullopt;
      http::Response response;
      response.status = 200;
      response.body = "from the hook";
      co_return response;
    }
    async::Task<std::optional<http::Response>> onError(std::shared_ptr<http::Request>,
                                                       std::shared_ptr<http::RequestFailure> failure) override {
      http::Response response;
      response.status = 299;
      // Carries the status of the failure into the body, so the caller's "mended 404" proves that
      // the hook was given the server's real answer.
      response.body = "mended " + std::to_string(failure->status().value_or(0));
      co_return response;
    }
  };
  LocalHttpServer server([](SoupServerMessage* message, const testing_http::SeenRequest&) { reply(message, 404, "{}"); });
  http::HttpClient client(std::make_shared<http::Transport>());
  client.addInterceptor(std::make_shared<Answering>());
  EXPECT_EQ(async::runUntilDone(client.send(get(server.url("local")))).body, "from the hook");
  // The hook's answer replaced the exchange altogether: nothing was sent.
  EXPECT_TRUE(server.seen().empty());
  EXPECT_EQ(async::runUntilDone(client.send(get(server.url("remote")))).body, "mended 404");
}

TEST(HttpClient, transportFailuresReachTheCallerAsTheirKind) {
  LocalHttpServer server([](SoupServerMessage* message, const testing_http::SeenRequest& seen) {
    if (seen.path == "/html") reply(message, 500, "<html><body>Internal Server Error</body></html>", "text/html");
    if (seen.path == "/big") reply(message, 200, std::string(10000, 'x'));
  });
  RawPeer closing("", false);
  // Promises 100 body bytes but delivers 5 before the connection closes.
  RawPeer truncated("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"a\":", false);
  // Three chunks of 2 KiB: the limit (4096 bytes) is passed only by the third.
  std::string chunks;
  for (int i = 0; i < 3; ++i) chunks += "800\r\n" + std::string(0x800, 'y') + "\r\n";
  RawPeer chunkedBig("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunks + "0\r\n\r\n", false);
  // A plain HTTP peer that answers at once and keeps the connection open (a SoupServer would wait
  // silently for the end of headers that a TLS hello never has, which is a connect time-out).
  RawPeer plain("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n", true);
  // One row of the failure table: the URL to ask for and what the resulting failure must report.
  // Kind is the client's own classification, inner tells which layer the cause came from.
  struct Case {
    const char* name;
    std::string url;
    http::FailureKind kind;
    const char* textPart;  // in the message or the inner text
    http::InnerError inner;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"refused", "http://127.0.0.1:" + std::to_string(testing_http::closedLoopbackPort()) + "/", http::FailureKind::ConnectionError,
       "", http::InnerError::Socket},
      {"500 with a page", server.url("html"), http::FailureKind::BadResponse, "status code 500", http::InnerError::None},
      {"closed without an answer", closing.url(), http::FailureKind::Unknown, "", http::InnerError::Other},
      {"cut short", truncated.url(), http::FailureKind::Unknown, "", http::InnerError::Other},
      {"over the limit by length", server.url("big"), http::FailureKind::Unknown, "larger than the limit of 4096", http::InnerError::Other},
      {"over the limit in chunks", chunkedBig.url(), http::FailureKind::Unknown, "larger than the limit of 4096", http::InnerError::Other},
      {"TLS to a plain peer", plain.url("https"), http::FailureKind::Unknown, "tls",
       http::InnerError::Tls},
  };
  // clang-format on
  http::TransportOptions options;
  // Lies below the 10000 bytes of /big, yet above the error page and the other small answers, so
  // the limit decides only the two cases meant for it.
  options.maxBodyBytes = 4096;
  http::HttpClient client(std::make_shared<http::Transport>(options));
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    auto failure = failureOf(client, get(each.url));
    EXPECT_EQ(failure.kind(), each.kind) << failure.what();
    EXPECT_EQ(failure.inner(), each.inner);
    // Both texts are lowered before the search, so the match does not depend on how a library
    // spells "TLS". g_autofree releases both copies at the end of each round.
    g_autofree char* text = g_ascii_strdown((failure.message() + " " + failure.innerText()).c_str(), -1);
    g_autofree char* part = g_ascii_strdown(each.textPart, -1);
    EXPECT_NE(std::string(text).find(part), std::string::npos) << text;
  }
  auto page = failureOf(client, get(server.url("html")));
  // Must be an ASSERT, because the next lines dereference the response.
  ASSERT_TRUE(page.response());
  EXPECT_EQ(page.response()->status, 500);
  EXPECT_NE(page.response()->body.find("Internal Server Error"), std::string::npos);
}

// Redirects are followed by the client, hop by hop: credentials never travel to another origin
// unless the request's own check says so, a 303 turns a POST into a GET, and loops end.
TEST(HttpClient, redirectsAreFollowedHopByHopAndCredentialsStayWithTheirOrigin) {
  // Declared before the server whose handler refers to it, and so destroyed after that server.
  LocalHttpServer other(
      [](SoupServerMessage* message, const testing_http::SeenRequest&) { reply(message, 200, "{\"other\":1}"); });
  LocalHttpServer server([&](SoupServerMessage* message, const testing_http::SeenRequest& seen) {
    auto to = [&](const std::string& location) {
      reply(message, seen.path == "/post" ? 303 : 302, "", "text/plain", {{"Location", location}});
    };
    if (seen.path == "/same") return to("/final");
    if (seen.path == "/away") return to(other.url("x"));
    // A relative Location without a slash: resolved against /post it gives /final, which the check
    // of the path below relies on.
    if (seen.path == "/post") return to("final");
    if (seen.path == "/loop") return to("/loop");
    if (seen.path == "/file") return to("file:///etc/passwd");
    reply(message, 200, "{\"final\":1}");
  });
  http::HttpClient client(std::make_shared<http::Transport>());
  auto withToken = [](std::string url) {
    auto request = get(std::move(url));
    request->headers.set("Authorization", "AuthToken secret");
    return request;
  };

  EXPECT_EQ(async::runUntilDone(client.send(withToken(server.url("same")))).body, "{\"final\":1}");
  EXPECT_EQ(server.seen().back().path, "/final");
  EXPECT_EQ(server.seen().back().header("authorization"), "AuthToken secret");

  EXPECT_EQ(async::runUntilDone(client.send(withToken(server.url("away")))).body, "{\"other\":1}");
  // Stops the test if nothing arrived, since back() on an empty list is undefined.
  ASSERT_EQ(other.seen().size(), 1u);
  EXPECT_FALSE(other.seen().back().hasHeader("authorization"));

  // The request's own check runs on every hop, here taking the header off even on the same origin.
  auto checked = withToken(server.url("same"));
  std::vector<std::string> hops;
  // The hook gets the next hop by reference and may edit it before it is sent. The URL it sees is
  // already absolute, and the first request is not reported: one redirect gives one entry.
  checked->onRedirect = [&](http::Request& hop) {
    hops.push_back(hop.url);
    hop.headers.remove("authorization");
  };
  async::runUntilDone(client.send(checked));
  EXPECT_EQ(hops, (std::vector<std::string>{server.url("final")}));
  EXPECT_FALSE(server.seen().back().hasHeader("authorization"));

  auto post = withToken(server.url("post"));
  post->method = "POST";
  post->body = "{\"a\":1}";
  async::runUntilDone(client.send(post));
  EXPECT_EQ(server.seen().back().method, "GET");
  EXPECT_EQ(server.seen().back().path, "/final");
  EXPECT_TRUE(server.seen().back().body.empty());

  // The server has already recorded the earlier requests, so only the difference counts. Eleven
  // requests are the first one plus ten followed redirects.
  const std::size_t before = server.seen().size();
  EXPECT_NE(std::string(failureOf(client, get(server.url("loop"))).what()).find("redirects"), std::string::npos);
  EXPECT_EQ(server.seen().size() - before, 11u);
  // A redirect to something other than the web is no redirect: the 302 is the answer.
  EXPECT_EQ(failureOf(client, get(server.url("file"))).status(), 302);
}

TEST(HttpClient, onlyConnectingIsTimedNotWaitingForTheAnswer) {
  // Time on this clock moves only through advance(), so the connect time-out is tested without
  // real waiting.
  async::ManualClock clock;
  RawPeer silent("", true);
  http::HttpClient client(std::make_shared<http::Transport>(http::TransportOptions{}, clock));
  // A TLS peer that never answers the handshake: the connection is never made.
  auto hanging = client.send(get(silent.url("https")));
  // Starts the request without blocking, which leaves the test in charge of the main loop between
  // steps.
  hanging.start();
  while (silent.connections() == 0) g_main_context_iteration(nullptr, TRUE);
  // One second short of the limit: 14 s must not end the request, and the further 1 s below brings
  // it to 15 s, where it must.
  clock.advance(14s);
  // Iterates without blocking, because no event may be due and a blocking call could hang. The
  // repeated turns give a time-out that fired too early the chance to finish the request.
  for (int i = 0; i < 20; ++i) g_main_context_iteration(nullptr, FALSE);
  EXPECT_FALSE(hanging.done());
  clock.advance(1s);
  while (!hanging.done()) g_main_context_iteration(nullptr, TRUE);
  try {
    // Rethrows the failure with which the task ended.
    hanging.result();
    ADD_FAILURE() << "the request succeeded";
  } catch (const http::RequestFailure& failure) {
    EXPECT_EQ(failure.kind(), http::FailureKind::ConnectionTimeout);
  }

  // A server that takes longer than the time-out to answer is waited for.
  SoupServerMessage* held = nullptr;
  LocalHttpServer slow([&](SoupServerMessage* message, const testing_http::SeenRequest&) {
    held = message;
    soup_server_message_pause(message);
  });
  auto waiting = client.send(get(slow.url("slow")));
  waiting.start();
  while (!held) g_main_context_iteration(nullptr, TRUE);
  // Four times the connect limit passes while the request waits on a connection that is already
  // made.
  clock.advance(60s);
  // The answer is filled in first, since unpausing lets libsoup go on and write what the message
  // then holds.
  reply(held, 200, "{\"late\":true}");
  soup_server_message_unpause(held);
  while (!waiting.done()) g_main_context_iteration(nullptr, TRUE);
  EXPECT_EQ(waiting.result().body, "{\"late\":true}");
}

}  // namespace

namespace {

// A peer that takes the connection and never answers: the receive time-out ends the request,
// and so does its cancellation; a request without either would wait for ever.
TEST(HttpClient, aSilentPeerEndsAtTheReceiveTimeOutOrWhenCancelled) {
  RawPeer silent("", true);
  http::HttpClient client(std::make_shared<http::Transport>());

  auto timed = get(silent.url());
  // This client runs on real time, so the limit is kept short.
  timed->receiveTimeout = std::chrono::milliseconds(200);
  const auto started = std::chrono::steady_clock::now();
  auto failure = failureOf(client, timed);
  EXPECT_EQ(failure.kind(), http::FailureKind::ReceiveTimeout) << failure.what();
  // A loose upper bound: it allows for a slow machine but still shows that the request's own 200
  // ms ended the wait and not some much longer limit.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  // Compares pointers: the failure refers to the caller's own request object, not to a copy.
  EXPECT_EQ(failure.request().get(), timed.get());

  auto cancelled = get(silent.url());
  cancelled->cancellation = std::make_shared<http::Cancellation>();
  async::Timer later;
  // Armed before the request is sent, because failureOf drives the loop until the request ends and
  // the timer has to fire inside that loop. The callback holds the cancellation itself, not the
  // request.
  later.start(std::chrono::milliseconds(150), [c = cancelled->cancellation] { c->cancel(); });
  EXPECT_EQ(failureOf(client, cancelled).kind(), http::FailureKind::Cancelled);

  // Once cancelled, a request that carries it fails before it is sent.
  auto again = get(silent.url());
  again->cancellation = cancelled->cancellation;
  EXPECT_EQ(failureOf(client, again).kind(), http::FailureKind::Cancelled);
}

}  // namespace

namespace {

// A server that sends one byte now and then cannot hold a request: the deadline covers the whole
// answer, not the wait for its next part.
TEST(HttpClient, aTricklingAnswerEndsAtTheDeadlineOfTheWholeAnswer) {
  // Holds the messages that are still being fed. It is declared before the server, so a "finished"
  // signal raised while the server goes down still finds it.
  struct Drip {
    std::vector<SoupServerMessage*> open;
    static void finished(SoupServerMessage* message, gpointer data) {
      auto& open = static_cast<Drip*>(data)->open;
      // Once a message has finished, the timer must not touch its pointer again. The client's
      // time-out ends the connection while the timer is still running, so this removal is what
      // keeps the list valid.
      open.erase(std::remove(open.begin(), open.end(), message), open.end());
    }
  } drip;
  LocalHttpServer server([&](SoupServerMessage* message, const testing_http::SeenRequest&) {
    soup_server_message_set_status(message, 200, nullptr);
    // At one byte every 40 ms, 1000 bytes would take about 40 s, so the answer cannot complete
    // before the 400 ms deadline.
    soup_message_headers_set_content_length(soup_server_message_get_response_headers(message), 1000);
    g_signal_connect(message, "finished", G_CALLBACK(&Drip::finished), &drip);
    drip.open.push_back(message);
  });
  // A gap of 40 ms is a tenth of the request's limit. A time-out that started afresh with each
  // byte would never fire; only one over the whole answer does. The callback captures nothing, so
  // that it converts to a C function pointer, and gets drip as its data.
  const guint source = g_timeout_add(
      40,
      [](gpointer data) -> gboolean {
        for (auto* message : static_cast<Drip*>(data)->open) {
          soup_message_body_append(soup_server_message_get_response_body(message), SOUP_MEMORY_COPY, "x", 1);
          // libsoup pauses a message when it has no more body to write, so each appended byte
          // needs a wake-up.
          soup_server_message_unpause(message);
        }
        return G_SOURCE_CONTINUE;
      },
      &drip);

  http::HttpClient client(std::make_shared<http::Transport>());
  auto timed = get(server.url("trickle"));
  timed->receiveTimeout = 400ms;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(failureOf(client, timed).kind(), http::FailureKind::ReceiveTimeout);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
  // The source holds the address of drip, a local variable, so it must be gone before the function
  // returns.
  g_source_remove(source);
}

}  // namespace
