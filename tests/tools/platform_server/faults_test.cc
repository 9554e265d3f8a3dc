// Conditional reads and the fault switches of the control path, seen from an HTTP client.

#include <gtest/gtest.h>

#include <chrono>

#include "json_text.h"
#include "server_process.h"

namespace {

namespace json = boost::json;
using namespace server_test;

// Walks one student's progress read through revalidation. A plain read yields a tag, repeats with
// that tag answer 304, then a write to the same data makes the old tag fail. The order matters:
// the 304 checks have to run before the save, since the save is expected to change the tag.
TEST(PlatformServerCaching, matchingEtagAnswersNotModifiedUntilTheDataChanges) {
  ServerProcess server;
  const std::string token = kLukasToken;
  const Response first = server.get("v2/student/question/progress", token);
  ASSERT_EQ(first.status, 200u);
  const std::string etag = first.header("etag");
  ASSERT_FALSE(etag.empty());
  EXPECT_EQ(first.header("cache-control"), "no-cache");

  // If-None-Match compares weakly and may hold a list. A tag "a1" is therefore sent as "a1", as
  // W/"a1" and as "other", "a1", and each form has to match.
  for (const std::string& header : {etag, "W/" + etag, "\"other\", " + etag}) {
    Request conditional;
    conditional.path = "v2/student/question/progress";
    conditional.token = token;
    conditional.headers = {{"If-None-Match", header}};
    const Response again = server.send(conditional);
    EXPECT_EQ(again.status, 304u) << header;
    EXPECT_TRUE(again.body.empty());
    EXPECT_EQ(again.header("etag"), etag);
    // The length on a 304 is that of the full answer, although no body follows.
    EXPECT_EQ(again.header("content-length"), std::to_string(first.body.size()));  // the connection stays usable
  }

  Request save;
  save.method = "PUT";
  save.path = "v2/student/question/10002/save";
  save.body = R"({"saved_at": "2026-12-15T09:00:00.000Z"})";
  save.token = token;
  const Response saved = server.send(save);
  // Stops here on failure, because the comparison below only means something once the write has
  // gone through.
  ASSERT_EQ(saved.status, 204u);
  EXPECT_EQ(saved.header("connection"), "close");  // an answer without a body ends its connection, and says so
  // Sends the tag from before the save. The 200 with a new tag shows that the server derives tags
  // from current data.
  Request stale;
  stale.path = "v2/student/question/progress";
  stale.token = token;
  stale.headers = {{"If-None-Match", etag}};
  const Response changed = server.send(stale);
  EXPECT_EQ(changed.status, 200u);
  EXPECT_NE(changed.header("etag"), etag);
  // Each account has its own answer: another student's tag does not match.
  EXPECT_EQ(server.get("v2/student", token).header("etag") ==
                server.get("v2/student", std::string(kSophieToken)).header("etag"),
            false);
}

// Switches are keyed by route name and stand until replaced, used up or cleared. The 410 on
// getAppSettings has no "times", so it outlasts the other switches set here until clearFaults.
TEST(PlatformServerFaults, statusSwitchAnswersWithItsBodyForTheRouteOnly) {
  ServerProcess server;
  server.setFault({{"route", "getAppSettings"}, {"status", 410}, {"body", {{"error", "update required"}}}});
  const Response r = server.get("app/settings");
  EXPECT_EQ(r.status, 410u);
  EXPECT_EQ(r.json().at("error").as_string(), "update required");
  // A switched answer carries no tag, so a client cannot later revalidate against a fault.
  EXPECT_TRUE(r.header("etag").empty());
  EXPECT_EQ(server.get("v2/languages").status, 200u);

  // With "times" 1 the switch is spent by the first request: 417 once, then the real 200.
  server.setFault({{"route", "getV2StudentQuestionCatalogs"}, {"status", 417}, {"times", 1}});
  EXPECT_EQ(server.get("v2/student/question/catalogs", std::string(kLukasToken)).status, 417u);
  EXPECT_EQ(server.get("v2/student/question/catalogs", std::string(kLukasToken)).status, 200u);

  // A string body goes out as raw text, which is how cut-off JSON can be sent under a 200 and a
  // JSON content type. An array or object body is serialized instead.
  server.setFault({{"route", "getV2Student"}, {"status", 200}, {"body", "{\"id\": "}, {"contentType", "application/json"}});
  const Response malformed = server.get("v2/student", std::string(kLukasToken));
  EXPECT_EQ(malformed.status, 200u);
  EXPECT_THROW(malformed.json(), platform_server::JsonError);
  server.setFault({{"route", "getV2Student"}, {"status", 200}, {"body", json::array{1, 2}}});
  EXPECT_TRUE(server.get("v2/student", std::string(kLukasToken)).json().is_array());  // the wrong kind for a student

  server.clearFaults();
  EXPECT_EQ(server.get("app/settings").status, 200u);
  // A route name the server does not know is refused, so a mistyped switch shows up at once
  // instead of silently doing nothing. The same holds for an unknown key, as "colour" below shows.
  const Response unknown = server.post("__control/faults", R"({"route": "getNothing", "status": 500})");
  EXPECT_EQ(unknown.status, 400u);
  EXPECT_EQ(server.post("__control/faults", R"({"route": "getAppSettings", "status": 500, "colour": 1})").status, 400u);
}

// Runs one route through each way an answer can break and checks that the client can tell them
// apart. Each new switch for the catalogs route takes the place of the one before, so no clearing
// is needed in between.
TEST(PlatformServerFaults, brokenAnswersReachTheClientAsDistinctFailures) {
  ServerProcess server;
  const std::string catalogs = "v2/student/question/catalogs";
  const std::string token = kLukasToken;
  // Measured before any switch is set, since the truncation check needs the size of the intact
  // answer.
  const std::size_t whole = server.get(catalogs, token).body.size();

  server.setFault({{"route", "getV2StudentQuestionCatalogs"}, {"html", true}, {"status", 502}});
  const Response html = server.get(catalogs, token);
  EXPECT_EQ(html.status, 502u);
  EXPECT_EQ(html.header("content-type"), "text/html; charset=utf-8");
  EXPECT_EQ(html.body.rfind("<!DOCTYPE html>", 0), 0u);

  // A cut body: the headers promise the whole answer, half of it comes, then the connection ends.
  // Read on a bare socket, since an HTTP client may hand the shorter body on as if it were whole.
  server.setFault({{"route", "getV2StudentQuestionCatalogs"}, {"truncate", true}});
  const RawExchange cut = rawGet(server.port(), catalogs, token);
  // The message after << is evaluated only when the check fails, so the error is not dereferenced
  // when there is none.
  EXPECT_FALSE(cut.readError) << *cut.readError;
  EXPECT_NE(cut.head().find("Content-Length: " + std::to_string(whole)), std::string::npos) << cut.head();
  // Integer division: an answer of 1001 bytes is cut after 500.
  EXPECT_EQ(cut.body().size(), whole / 2);
  EXPECT_THROW(platform_server::parseJson(cut.body()), platform_server::JsonError);

  server.setFault({{"route", "getV2StudentQuestionCatalogs"}, {"drop", true}});
  const Response dropped = server.get(catalogs, token);
  ASSERT_TRUE(dropped.error);
  // Status 0 stands for no HTTP answer at all, as opposed to an error status sent by the server.
  EXPECT_EQ(dropped.status, 0u);

  server.setFault({{"route", "getV2StudentQuestionCatalogs"}, {"reset", true}});
  const Response reset = server.get(catalogs, token);
  ASSERT_TRUE(reset.error);
  EXPECT_EQ(reset.errorDomain, G_IO_ERROR);
  EXPECT_EQ(reset.errorCode, G_IO_ERROR_CONNECTION_CLOSED) << *reset.error;
  server.setFault({{"route", "getV2StudentQuestionCatalogs"}, {"reset", true}});
  // The bare socket shows what separates the two: a reset surfaces as a read error, a drop as an
  // ordinary end of stream. Neither delivers a single byte.
  const RawExchange rawReset = rawGet(server.port(), catalogs, token);
  ASSERT_TRUE(rawReset.readError) << "a reset is no clean end";
  EXPECT_TRUE(rawReset.received.empty());
  server.setFault({{"route", "getV2StudentQuestionCatalogs"}, {"drop", true}});
  const RawExchange rawDrop = rawGet(server.port(), catalogs, token);
  EXPECT_FALSE(rawDrop.readError) << "a drop ends the connection cleanly, without an answer";
  EXPECT_TRUE(rawDrop.received.empty());

  server.setFault({{"route", "getV2StudentQuestionCatalogs"}, {"oversizeBytes", 8 * 1024 * 1024}});
  const Response huge = server.get(catalogs, token);
  EXPECT_EQ(huge.status, 200u);
  // The size is exact, 8 × 1024 × 1024 = 8388608 bytes, and the enlarged body still has to parse
  // as an object. A client limit is thus tested by size alone, not by broken JSON.
  EXPECT_EQ(huge.body.size(), 8u * 1024 * 1024);
  EXPECT_TRUE(huge.json().is_object());

  // A trickle sends the real answer whole, a byte at a time.
  const std::string settings = "app/settings";
  const Response quick = server.get(settings);
  server.setFault({{"route", "getAppSettings"}, {"trickleMs", 2}, {"times", 1}});
  const auto started = std::chrono::steady_clock::now();
  const Response slow = server.get(settings);
  EXPECT_EQ(slow.status, 200u);
  EXPECT_EQ(slow.body, quick.body);
  // One pause of 2 ms per byte gives the lower bound: a 300-byte answer takes at least 600 ms.
  // There is no upper bound, as a busy machine may take longer.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2 * quick.body.size()));

  // The oversize switch on the catalogs route has no "times" and is still standing here.
  server.clearFaults();
  EXPECT_EQ(server.get(catalogs, token).status, 200u);
}

TEST(PlatformServerFaults, delayHoldsTheAnswerAndThenServesIt) {
  ServerProcess server;
  server.setFault({{"route", "getV2Languages"}, {"delayMs", 400}});
  const auto start = std::chrono::steady_clock::now();
  const Response slow = server.get("v2/languages");
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(slow.status, 200u);
  EXPECT_GE(waited, std::chrono::milliseconds(400));
  // Another route is not held meanwhile.
  const auto other = std::chrono::steady_clock::now();
  EXPECT_EQ(server.get("app/settings").status, 200u);
  // The limit lies below the 400 ms hold, so a delay that spilled over to this route would break
  // it.
  EXPECT_LT(std::chrono::steady_clock::now() - other, std::chrono::milliseconds(300));

  // Delay and status combine in one switch: the request is held and then answered with the fault.
  server.setFault({{"route", "getV2Languages"}, {"delayMs", 200}, {"status", 503}});
  EXPECT_EQ(server.get("v2/languages").status, 503u);
}

// Covers a write that took effect while its answer got lost. The retry repeats the same
// X-Request-ID, by which the server recognises it and answers without writing again.
TEST(PlatformServerFaults, appliedWriteWhoseAnswerWasLostIsAnsweredOnRetry) {
  ServerProcess server;
  const std::map<std::string, std::string> headers = {{"X-Request-ID", "lost-answer-1"}};
  const std::string body = R"({"client_id": "cs-lost", "type": "exam", "start": "2026-12-15T08:00:00.000Z", "questions": [],
                              "exam_model_ids": [101], "language_id": "de"})";
  // "apply" lets the write happen before the connection is dropped. "times" 1 frees the route for
  // the retry.
  server.setFault({{"route", "postV2StudentLearningSession"}, {"drop", true}, {"apply", true}, {"times", 1}});
  EXPECT_TRUE(server.post("v2/student/learning-session", body, std::string(kLukasToken), headers).error);
  const Response retried = server.post("v2/student/learning-session", body, std::string(kLukasToken), headers);
  ASSERT_EQ(retried.status, 200u);
  EXPECT_EQ(retried.json().at("client_id").as_string(), "cs-lost");
  const json::object counters = server.counters();
  // Two requests arrived, but only one counts as a write and the other as a duplicate.
  EXPECT_EQ(counters.at("writes").as_int64(), 1);
  EXPECT_EQ(counters.at("duplicates").as_int64(), 1);

  // Without "apply" a refused write leaves nothing behind.
  server.setFault({{"route", "postV2StudentQuestionAnswers"}, {"status", 503}, {"times", 1}});
  EXPECT_EQ(server
                .post("v2/student/question/answers", R"({"answers": []})", std::string(kLukasToken),
                      {{"X-Request-ID", "r-503"}})
                .status,
            503u);
  // The same ID as the refused request, yet it is handled as new: a 503 without "apply" must not
  // record the ID, or this retry would count as a duplicate.
  EXPECT_EQ(server
                .post("v2/student/question/answers", R"({"answers": []})", std::string(kLukasToken),
                      {{"X-Request-ID", "r-503"}})
                .status,
            204u);
  // Still the single duplicate from the learning session above.
  EXPECT_EQ(server.counters().at("duplicates").as_int64(), 1);
}

TEST(PlatformServerFaults, switchForEveryRouteTakesTheServerOffline) {
  ServerProcess server;
  server.setFault({{"route", "*"}, {"drop", true}});
  EXPECT_TRUE(server.get("app/settings").error);
  EXPECT_TRUE(server.get("v2/student", std::string(kLukasToken)).error);
  // The control path is not a route and stays reachable.
  EXPECT_EQ(server.get("__control/faults").status, 200u);
  // The last path segment names the switch to remove, here the "*" set above.
  Request clear;
  clear.method = "DELETE";
  clear.path = "__control/faults/*";
  EXPECT_EQ(server.send(clear).status, 200u);
  EXPECT_EQ(server.get("app/settings").status, 200u);
  EXPECT_EQ(server.get("__control/nothing").status, 404u);
}

// A browser page on the same machine can reach the port: its requests carry an Origin, or, after
// a name was rebound to 127.0.0.1, that name as their Host. Neither may switch a fault or reset.
TEST(PlatformServerFaults, theControlPathRefusesPagesAndOtherHostNames) {
  ServerProcess server;
  const std::string own = "127.0.0.1:" + std::to_string(server.port());
  // Only the request without extra headers gets through. An Origin is refused whatever its value,
  // even the server's own address or "null", and so are the Host values listed here.
  const struct {
    std::map<std::string, std::string> headers;
    unsigned status;
  } cases[] = {
      {{}, 200u},
      {{{"Origin", "http://evil.test"}}, 403u},
      {{{"Origin", "http://" + own}}, 403u},
      {{{"Origin", "null"}}, 403u},
      {{{"Host", "evil.test:" + std::to_string(server.port())}}, 403u},
      {{{"Host", "localhost"}}, 403u},
  };
  for (const auto& c : cases) {
    Request reset;
    reset.method = "POST";
    reset.path = "__control/faults";
    // Despite the variable's name this sets a switch. The body is the same for each case, so the
    // headers alone decide the outcome.
    reset.body = R"({"route": "getAppSettings", "status": 500})";
    reset.headers = c.headers;
    EXPECT_EQ(server.send(reset).status, c.status) << testing::PrintToString(c.headers);
  }
  // The refused ones switched nothing; routes themselves still answer any host.
  EXPECT_EQ(server.get("__control/faults").json().as_array().size(), 1u);
  Request page;
  page.path = "app/settings";
  page.headers = {{"Origin", "http://evil.test"}};
  // The 500 comes from the switch the first case set. A refusal over the Origin would be 403, so
  // this shows that the route did handle the request.
  EXPECT_EQ(server.send(page).status, 500u);
}

}  // namespace
