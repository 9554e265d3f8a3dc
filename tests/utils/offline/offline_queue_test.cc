// The offline request queue: writes tagged with a request id, kept when the server was out of
// reach, and replayed oldest first with that id against the real platform server.
#include "sync_fixture.h"
#include "utils/offline/offline_queue.h"

namespace sync_test {
namespace {

namespace json = boost::json;
using network::CustomDioOfflineQueueInterceptor;

// Port 1 on the own machine normally has no listener, so a connection is refused at once instead
// of running into a timeout. The slash at the end lets tests append a path directly.
constexpr const char* kDeadBase = "http://127.0.0.1:1/";

// Adds to the sync fixture the two ways a row gets into the queue: sendFailing goes through the
// interceptor as the application does, while enqueue writes straight to the store with an id
// chosen by the test.
class Queue : public Sync {
 protected:
  // The application client's chain as far as the queue needs it.
  std::shared_ptr<http::HttpClient> client() {
    auto c = network::buildBaseDio();
    c->addInterceptor(std::make_shared<CustomDioOfflineQueueInterceptor>());
    return c;
  }
  // The request is handed out before it is sent, so that a test can still change its method,
  // address or headers.
  std::shared_ptr<http::Request> post(const std::string& url, std::string body = R"({"a":1})") {
    auto request = std::make_shared<http::Request>();
    request->method = "POST";
    request->url = url;
    request->body = std::move(body);
    request->headers.set("Content-Type", "application/json");
    request->headers.set("X-Custom", "kept");
    return request;
  }
  // Sends and returns the failure (none when it succeeded).
  std::optional<http::RequestFailure> sendFailing(std::shared_ptr<http::Request> request) {
    // Client and request are parameters and not captures: a coroutine keeps its parameters in its
    // own frame, while captures live in the lambda object, which may be gone by the time it
    // resumes.
    auto send = [](std::shared_ptr<http::HttpClient> c,
                   std::shared_ptr<http::Request> r) -> async::Task<std::optional<http::RequestFailure>> {
      try {
        co_await c->send(r);
      } catch (const http::RequestFailure& failure) {
        co_return failure;
      }
      co_return std::nullopt;
    };
    return run(send(client(), std::move(request)));
  }
  std::size_t queued() {
    pumpFor(50ms);  // the store write runs after the failure went on
    return run(store().offlineRequests()).size();
  }
  // Headers are fixed and the query is empty. Passing nullopt as the body queues a request without
  // one.
  void enqueue(const std::string& id, const std::string& url, std::string method = "POST",
               std::optional<std::string> body = std::string(R"({"data":{"id":"n1"}})")) {
    json::object headers{{"Accept-Language", "de"}};
    run(store().saveOfflineRequest(std::move(body), headers, method, url, {}, id));
  }
  offline::QueueReplaySettings replaySettings() {
    offline::QueueReplaySettings settings;
    // The replay client carries the queue interceptor too, so a replay that fails passes through
    // it again and must not be queued a second time.
    settings.client = client();
    settings.receiveTimeout = 2s;
    return settings;
  }
};

// The four writing methods end up with an id and GET does not. An id that the caller set, here
// mine, is left alone.
TEST_F(Queue, writesLeaveWithARequestIdAndReadsWithout) {
  CustomDioOfflineQueueInterceptor interceptor;
  struct Case {
    const char* method;
    std::optional<std::string> given;
    bool tagged;
  } cases[] = {{"PATCH", std::nullopt, true},
               {"GET", std::nullopt, false},
               {"DELETE", std::string("mine"), true},
               {"POST", std::nullopt, true},
               {"PUT", std::nullopt, true}};
  std::set<std::string> ids;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    auto request = std::make_shared<http::Request>();
    request->method = c.method;
    if (c.given) request->headers.set("X-Request-ID", *c.given);
    run(interceptor.onRequest(request));
    const auto id = request->headers.get("X-Request-ID");
    EXPECT_EQ(id.has_value(), c.tagged);
    if (c.given) {
      EXPECT_EQ(id, c.given);
    }
    if (id) ids.insert(*id);
  }
  // Three generated ids and the given one: four different values show that no generated id
  // repeats.
  EXPECT_EQ(ids.size(), 4u);
}

// The query is split off the address and stored as an object of texts, so x=1 becomes the text 1
// and not a number. The caller still gets the connection error, now marked as queued, and the row
// carries the same request id as the failed request.
TEST_F(Queue, aWriteThatCouldNotReachTheServerIsKeptWholeAndTheCallerStillFails) {
  auto request = post(std::string(kDeadBase) + "v2/student/notifications/chat/read?x=1&y=two");
  auto failure = sendFailing(request);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind(), http::FailureKind::ConnectionError);
  EXPECT_TRUE(CustomDioOfflineQueueInterceptor::isQueued(*failure));
  ASSERT_EQ(queued(), 1u);
  const auto row = run(store().offlineRequests()).front();
  EXPECT_EQ(row.method, "POST");
  EXPECT_EQ(row.path, std::string(kDeadBase) + "v2/student/notifications/chat/read");
  EXPECT_EQ(row.queryParameters, (json::object{{"x", "1"}, {"y", "two"}}));
  EXPECT_EQ(row.body, std::optional<std::string>(R"({"a":1})"));
  EXPECT_EQ(row.headers.at("X-Custom").as_string(), "kept");
  EXPECT_EQ(row.requestId, *failure->request()->headers.get("X-Request-ID"));
}

// All rows start from the same failing post and change only what the name says. In the first the
// request stays as it is and only the store is switched off.
TEST_F(Queue, someFailedWritesAreNeverQueued) {
  struct Case {
    const char* name;
    std::function<void(http::Request&)> change;
    bool storeAvailable;
  } cases[] = {
      // clang-format off
      {"store unavailable", [](http::Request&) {}, false},
      {"multipart upload", [](http::Request& r) { r.bodyContentType = "multipart/form-data; boundary=x"; }, true},
      {"exam computer", [](http::Request& r) { r.url = std::string(kDeadBase) + "v2/exam-computer/answer"; }, true},
      {"sign-in", [](http::Request& r) { r.url = std::string(kDeadBase) + "v2/auth/auth-token"; }, true},
      {"a replay", [](http::Request& r) { r.headers.set("X-Request-Retry", "2"); }, true},
      // Interactive writes: the person was told they failed and tries again.
      {"booking", [](http::Request& r) { r.url = std::string(kDeadBase) + "v2/student/booking/services/51/book"; }, true},
      {"cancel", [](http::Request& r) { r.url = std::string(kDeadBase) + "v2/student/booking/plannings/7/cancel"; }, true},
      {"confirm", [](http::Request& r) { r.url = std::string(kDeadBase) + "v2/student/booking/plannings/7/confirm"; }, true},
      {"payment mail", [](http::Request& r) { r.url = std::string(kDeadBase) + "v2/student/shop/payments/p1/confirmation"; }, true},
      {"course vote", [](http::Request& r) { r.url = std::string(kDeadBase) + "v2/student/vote"; }, true},
      {"feedback", [](http::Request& r) { r.url = std::string(kDeadBase) + "v2/student/feedback/driving-school"; }, true},
      {"employee signature", [](http::Request& r) { r.url = std::string(kDeadBase) + "employee/driving-lesson/3/student/4/signature"; }, true},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OfflineStore::enabled = c.storeAvailable;
    auto request = post(std::string(kDeadBase) + "v2/student/goal");
    c.change(*request);
    auto failure = sendFailing(request);
    ASSERT_TRUE(failure);
    EXPECT_FALSE(CustomDioOfflineQueueInterceptor::isQueued(*failure));
    // The store is switched on again before counting, because queued reads through it, and because
    // the flag is shared with the cases that follow.
    OfflineStore::enabled = true;
    EXPECT_EQ(queued(), 0u);
  }
  // A status is the server's answer: never queued.
  server.setFault({{"route", "*"}, {"status", 503}});
  auto failure = sendFailing(post(server.url("v2/student/goal")));
  ASSERT_TRUE(failure);
  EXPECT_FALSE(CustomDioOfflineQueueInterceptor::isQueued(*failure));
  EXPECT_EQ(queued(), 0u);
}

// With the disk full and the server out of reach, the write is neither kept nor reported as
// queued: the caller learns that it is lost.
TEST_F(Queue, aWriteThatCouldNotBeKeptIsNotReportedAsQueued) {
  // The page limit stands in for a full disk, as no new page can be added to the database from
  // here on.
  auto db = run(OfflineStore::databaseOpener());
  const auto pages = std::get<std::int64_t>(run(db->connection().query("PRAGMA page_count")).front()[0]);
  run(db->connection().query("PRAGMA max_page_count = " + std::to_string(pages)));
  // The body of 64 KiB is far more than could slip into free room left in existing pages, so the
  // insert has to grow the file and fails.
  auto failure = sendFailing(
      post(std::string(kDeadBase) + "v2/student/goal", R"({"note":")" + std::string(64 * 1024, 'x') + R"("})"));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind(), http::FailureKind::ConnectionError);
  EXPECT_FALSE(CustomDioOfflineQueueInterceptor::isQueued(*failure));
  EXPECT_EQ(queued(), 0u);
}

// Three rows cover the three outcomes: r1 is accepted and removed, r2 is answered with 409 and
// dropped because the server has refused it, r3 finds no server and stays with its error recorded.
TEST_F(Queue, replaySendsOldestFirstDropsRefusalsAndKeepsWhatDidNotArrive) {
  auto& stamps = network::requestStamps();
  std::vector<std::string> bases = {server.url(""), kDeadBase};
  // The list is captured by value, since the function is kept in shared settings and is called
  // after this line.
  stamps.apiEndpoints = [bases] { return bases; };
  server.setFault({{"route", "putV2StudentNotificationTopicSubscription"}, {"status", 409}});
  enqueue("r1", server.url("v2/student/notifications/chat/read"), "PATCH");
  // The clock is moved between the rows so that they differ in age and oldest first has a clear
  // meaning.
  clock.advance(1s);
  enqueue("r2", server.url("v2/student/notification-topic/chat/subscription"), "PUT", std::nullopt);
  clock.advance(1s);
  enqueue("r3", std::string(kDeadBase) + "v2/student/notifications/chat/read", "PATCH");
  const auto started = std::chrono::steady_clock::now();
  run(offline::flushOfflineQueue(replaySettings()));
  // A pause of 200 ms after each of the two that were done with.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 400ms);
  const auto left = run(store().offlineRequests());
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].requestId, "r3");
  EXPECT_TRUE(left[0].lastError);
  const auto writes = writesOn(server, "patchV2StudentNotificationsRead");
  ASSERT_EQ(writes.size(), 1u);
  // The server sees the id the row was queued with, plus a retry header with the number of the
  // try.
  EXPECT_EQ(writes[0].at("requestId").as_string(), "r1");
  EXPECT_EQ(writes[0].at("retry").as_string(), "1");
  EXPECT_TRUE(log->has("FlushOfflineQueue: Retry #1: Success r1 " + server.url("v2/student/notifications/chat/read")));
  EXPECT_TRUE(log->has("FlushOfflineQueue: Retry #1: Dropped r2 " +
                       server.url("v2/student/notification-topic/chat/subscription") + " (409)"));
  EXPECT_TRUE(log->has("FlushOfflineQueue: Retry #1: Failed r3 " + std::string(kDeadBase) +
                       "v2/student/notifications/chat/read because of connectionError"));
  // The replayed request that failed again was not queued a second time.
  EXPECT_EQ(queued(), 1u);

  // The try number grows with every try (the recorded failure counts as well).
  run(offline::flushOfflineQueue(replaySettings()));
  // The first replay raised the count of r3 twice, once for the try and once for the recorded
  // failure, so the count stands at 2 and the next try is number 3, not 2.
  EXPECT_TRUE(log->has("FlushOfflineQueue: Retry #3: Failed r3 " + std::string(kDeadBase) +
                       "v2/student/notifications/chat/read because of connectionError"));
}

// A row keeps the path under the API address, so a request queued while the old address was out
// of reach reaches the server at the address configured when it is replayed.
TEST_F(Queue, aQueuedWriteGoesToTheAddressConfiguredAtItsReplay) {
  // The configured address changes between the failure and the replay: first only the dead one,
  // then only the running server.
  auto& stamps = network::requestStamps();
  stamps.apiEndpoints = [] { return std::vector<std::string>{kDeadBase}; };
  auto request = post(std::string(kDeadBase) + "v2/student/notifications/chat/read?x=1");
  request->method = "PATCH";
  auto failure = sendFailing(request);
  ASSERT_TRUE(failure);
  EXPECT_TRUE(CustomDioOfflineQueueInterceptor::isQueued(*failure));
  ASSERT_EQ(queued(), 1u);
  // The dead address is configured as an API address this time, so it is cut off and only the path
  // under it is stored. That is what lets the replay put another address in front.
  EXPECT_EQ(run(store().offlineRequests()).front().path, "v2/student/notifications/chat/read");
  const std::vector<std::string> moved = {server.url("")};
  // This has to happen before the flush, which reads the address anew and would otherwise go to
  // the dead one again.
  stamps.apiEndpoints = [moved] { return moved; };
  run(offline::flushOfflineQueue(replaySettings()));
  EXPECT_TRUE(run(store().offlineRequests()).empty());
  const auto writes = writesOn(server, "patchV2StudentNotificationsRead");
  ASSERT_EQ(writes.size(), 1u);
  // The id is the one given at the first, failed send; the change of address does not produce a
  // new one.
  EXPECT_EQ(writes[0].at("requestId").as_string(), *failure->request()->headers.get("X-Request-ID"));
  EXPECT_TRUE(log->has("FlushOfflineQueue: Retry #1: Success " + std::string(writes[0].at("requestId").as_string()) +
                       " v2/student/notifications/chat/read"));
}

// Unlike the 409 above, these answers do not drop the row: after 401, 403 and also 500 the write
// is kept for a later replay.
TEST_F(Queue, refusalsOfTheSignInStayQueued) {
  for (int status : {401, 403, 500}) {
    SCOPED_TRACE(status);
    server.setFault({{"route", "*"}, {"status", status}});
    // Each round queues the same id again, so the row left over from the round before has to go
    // first.
    run(store().clearAll());
    enqueue("r", server.url("v2/student/notifications/chat/read"), "PATCH");
    run(offline::flushOfflineQueue(replaySettings()));
    const auto left = run(store().offlineRequests());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].attempts, 2);  // the try and its recorded failure
  }
}

// The try fails before anything is sent, as the server has seen no write. The row is neither
// dropped nor lost but stays with its error.
TEST_F(Queue, aBodyThatIsNoJsonFailsItsTryAndStays) {
  enqueue("bad", server.url("v2/student/notifications/chat/read"), "PATCH", std::string("{not json"));
  run(offline::flushOfflineQueue(replaySettings()));
  const auto left = run(store().offlineRequests());
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(left[0].lastError);
  EXPECT_TRUE(writesOn(server, "patchV2StudentNotificationsRead").empty());
}

// The delay of 300 ms keeps the first replay waiting for its answer while the second is started.
// Two replays at the same time could send the same row twice.
TEST_F(Queue, aSecondReplayWhileOneRunsReturnsAtOnce) {
  server.setFault({{"route", "patchV2StudentNotificationsRead"}, {"delayMs", 300}});
  enqueue("r1", server.url("v2/student/notifications/chat/read"), "PATCH");
  auto first = offline::flushOfflineQueue(replaySettings());
  first.start();
  EXPECT_TRUE(offline::offlineQueueReplayRunning());
  auto second = offline::flushOfflineQueue(replaySettings());
  second.start();
  // Done without a single turn of the main loop: the second replay ended within start and did not
  // wait for the first.
  EXPECT_TRUE(second.done());
  while (!first.done()) g_main_context_iteration(nullptr, TRUE);
  EXPECT_FALSE(offline::offlineQueueReplayRunning());
  EXPECT_TRUE(run(store().offlineRequests()).empty());
  // One write on the server shows that the second call sent nothing of its own.
  EXPECT_EQ(writesOn(server, "patchV2StudentNotificationsRead").size(), 1u);
}

// The server holds its answer for 5 s, while the replay waits only 300 ms for it. Ending in less
// than 2 s shows that the time-out and not the answer ended the try.
TEST_F(Queue, aHungReplayEndsAtItsReceiveTimeOut) {
  server.setFault({{"route", "patchV2StudentNotificationsRead"}, {"delayMs", 5000}});
  enqueue("r1", server.url("v2/student/notifications/chat/read"), "PATCH");
  auto settings = replaySettings();
  settings.receiveTimeout = 300ms;
  const auto started = std::chrono::steady_clock::now();
  run(offline::flushOfflineQueue(settings));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  // A time-out leaves open whether the server acted on the write, so the row stays queued and
  // keeps its id for the next try.
  EXPECT_EQ(run(store().offlineRequests()).size(), 1u);
  EXPECT_TRUE(log->has("FlushOfflineQueue: Retry #1: Failed r1 " + server.url("v2/student/notifications/chat/read") +
                       " because of receiveTimeout"));
}

}  // namespace
}  // namespace sync_test
