/*
 * Checks the HTTP clients, their interceptors and the answer parser by sending real requests to
 * servers started inside each test. A server's handler decides the answer, and its list of seen
 * requests shows which headers went out and whether a request left at all. The fixture supplies
 * the language, token, version and API addresses through callbacks, which a test changes between
 * two requests by assigning a field. Server ports are known only at run time, so the endpoints are
 * set after the servers exist and before the first request. Tests of the cache call
 * registerDioInterceptors first; those of the parser wrap either a plain client or the app's.
 */
#include "utils/network/dio.h"

#include <gdkmm/pixbuf.h>
#include <gdkmm/wrap_init.h>
#include <glibmm/init.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "local_http_server.h"
#include "models/records/all.h"
#include "platform/async/task.h"
#include "platform/http/uuid.h"
#include "utils/env/environment.h"
#include "utils/network/dio_parser.h"
#include "utils/network/map_tiles.h"

using testing_http::LocalHttpServer;
using testing_http::RawPeer;
using testing_http::reply;

namespace {

namespace fs = std::filesystem;

// The stamp callbacks capture this fixture and read its fields when they are called, so assigning
// token or language takes effect on the next request, even for a client obtained earlier. Client,
// stamps and environment are shared by the whole process, which is why a test must leave nothing
// of its own in them.
class Dio : public ::testing::Test {
 protected:
  void SetUp() override {
    // The cache test expects exactly four interceptors in the chain, so nothing registered by an
    // earlier test may still be there.
    network::resetAppDioForTesting();
    auto& stamps = network::requestStamps();
    stamps.languageCode = [this] { return language; };
    stamps.authToken = [this] { return token; };
    stamps.appVersion = []() -> async::Task<std::string> { co_return "app 1.0.0 7 linux"; };
    stamps.apiEndpoints = [this] { return endpoints; };
    // A fresh UUID gives each test a folder of its own; answers stored by another test or a
    // parallel run would otherwise change the request counts.
    _directory = fs::temp_directory_path() / ("dio_test_" + http::uuidV4());
  }
  void TearDown() override {
    network::resetAppDioForTesting();
    // The callbacks point into this fixture and have to be gone before it is destroyed.
    network::resetRequestStamps();
    fs::remove_all(_directory);
  }
  std::string directory() const { return _directory.string(); }

  std::string language = "de";
  // Without a value the user is signed out and requests carry no Authorization header.
  std::optional<std::string> token;
  // The addresses that may receive the token. A test with several servers lists just those meant
  // to count as API hosts.
  std::vector<std::string> endpoints;

 private:
  fs::path _directory;
};

// Makes a new request for each call, so headers set on one, such as the ID in the first test,
// cannot leak into another.
std::shared_ptr<http::Request> request(std::string url, std::string method = "GET") {
  auto made = std::make_shared<http::Request>();
  made->url = std::move(url);
  made->method = std::move(method);
  return made;
}

// Gives the header names in the order they arrived. They are lowered because HTTP header names
// ignore case, while the order check compares plain text.
std::vector<std::string> names(const testing_http::SeenRequest& seen) {
  std::vector<std::string> result;
  for (const auto& [name, value] : seen.headers) {
    g_autofree char* lower = g_ascii_strdown(name.c_str(), -1);
    result.push_back(lower);
  }
  return result;
}

TEST_F(Dio, stampsLanguageAuthAndVersionInOrderAndAuthorizationOnlyTowardsApiHosts) {
  LocalHttpServer api([](SoupServerMessage* message, const testing_http::SeenRequest&) { reply(message, 200, "{}"); });
  LocalHttpServer other([](SoupServerMessage* message, const testing_http::SeenRequest&) { reply(message, 200, "{}"); });
  endpoints = {api.url()};
  auto client = network::appDio();

  async::runUntilDone(client->send(request(api.url("v2/student"))));
  const auto& anonymous = api.seen().back();
  EXPECT_FALSE(anonymous.hasHeader("Authorization"));
  EXPECT_EQ(anonymous.header("accept-language"), "de");
  EXPECT_EQ(anonymous.header("X-Client-Version"), "app 1.0.0 7 linux");
  EXPECT_FALSE(anonymous.hasHeader("X-Request-ID"));  // reads carry none

  // The blank and the slash show that the token is sent as it stands, with no escaping.
  token = "tok en/1";
  language = "en";
  async::runUntilDone(client->send(request(api.url("v2/student/goal"), "PATCH")));
  const auto& signedIn = api.seen().back();
  EXPECT_EQ(signedIn.header("Authorization"), "AuthToken tok en/1");
  EXPECT_EQ(signedIn.header("accept-language"), "en");
  // A UUID written as text has 36 characters: 32 hex digits and 4 hyphens.
  EXPECT_EQ(signedIn.header("X-Request-ID").size(), 36u);
  const auto order = names(signedIn);
  // Gives a header's position, or order.size() if it is missing. A missing header therefore fails
  // the comparison that has it on the left; the last one, x-request-id, stands only on the right,
  // but its length was checked above.
  const auto at = [&](const char* name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
  EXPECT_LT(at("accept-language"), at("content-type"));
  EXPECT_LT(at("content-type"), at("authorization"));
  EXPECT_LT(at("authorization"), at("x-client-version"));
  EXPECT_LT(at("x-client-version"), at("x-request-id"));

  auto tagged = request(api.url("v2/x"), "POST");
  // An ID set by the caller survives. The PATCH above got a generated one, so a write without this
  // line would not show the difference.
  tagged->headers.set("X-Request-ID", "kept");
  async::runUntilDone(client->send(tagged));
  EXPECT_EQ(api.seen().back().header("X-Request-ID"), "kept");

  // This server is missing from endpoints, so the token set above has to stay behind although the
  // client is the same.
  async::runUntilDone(client->send(request(other.url("image.png"))));
  EXPECT_FALSE(other.seen().back().hasHeader("Authorization"));
}

// Each redirect hop passes the host check again: the token reaches a second API address but
// never a host outside the configured ones, not even one on the same machine.
TEST_F(Dio, theTokenFollowsRedirectsOnlyToApiHosts) {
  LocalHttpServer second([](SoupServerMessage* message, const testing_http::SeenRequest&) { reply(message, 200, "{}"); });
  LocalHttpServer other([](SoupServerMessage* message, const testing_http::SeenRequest&) { reply(message, 200, "{}"); });
  // Declared after the two targets because its handler uses their addresses. The path /v2/moved
  // leads to the second API host, any other path to the server outside the list.
  LocalHttpServer api([&](SoupServerMessage* message, const testing_http::SeenRequest& seen) {
    const std::string target = seen.path == "/v2/moved" ? second.url("v2/here") : other.url("picture.png");
    reply(message, 302, "", "text/plain", {{"Location", target}});
  });
  endpoints = {api.url(), second.url()};
  token = "tok";
  auto client = network::appDio();
  async::runUntilDone(client->send(request(api.url("v2/moved"))));
  EXPECT_EQ(second.seen().back().header("Authorization"), "AuthToken tok");
  async::runUntilDone(client->send(request(api.url("v2/away"))));
  // Proves that the redirect was followed; without a request at the target, the missing header
  // would say nothing.
  ASSERT_EQ(other.seen().size(), 1u);
  EXPECT_FALSE(other.seen().back().hasHeader("Authorization"));
}

TEST_F(Dio, cacheStandsBehindAuthAndKeysAnswersByLanguageAndUser) {
  int served = 0;
  // Each answer carries the running number of the call that made it, so a repeated number means
  // that the store answered and a new one that the server did.
  LocalHttpServer api([&](SoupServerMessage* message, const testing_http::SeenRequest&) {
    ++served;
    reply(message, 200, "{\"n\":" + std::to_string(served) + "}", "application/json", {{"Cache-Control", "max-age=600"}});
  });
  endpoints = {api.url()};
  auto client = network::appDio();
  // The client was fetched before this call and is inspected after it: registration has to extend
  // the existing client, not only those fetched later.
  async::runUntilDone(network::registerDioInterceptors(directory()));
  const auto& chain = client->interceptors();
  // The later checks index into the chain, hence the ASSERT. Auth at 1 has to precede the cache at
  // 2, since stored answers are told apart by the language and user that auth deals with.
  ASSERT_EQ(chain.size(), 4u);
  EXPECT_TRUE(dynamic_cast<network::CustomDioAuthInterceptor*>(chain[1].get()));
  EXPECT_TRUE(dynamic_cast<network::CustomDioCacheInterceptor*>(chain[2].get()));
  EXPECT_TRUE(dynamic_cast<network::CustomDioOfflineQueueInterceptor*>(chain[3].get()));

  auto body = [&] { return async::runUntilDone(client->send(request(api.url("v2/student")))).body; };
  token = "first";
  EXPECT_EQ(body(), "{\"n\":1}");
  EXPECT_EQ(body(), "{\"n\":1}");  // stored
  language = "en";
  // Only the language differs from the stored request, and the server is asked again. The next
  // step changes only the token, with the same effect.
  EXPECT_EQ(body(), "{\"n\":2}");
  token = "second";
  EXPECT_EQ(body(), "{\"n\":3}");
  // The pair "first" and "de" was stored as number 1 at the start. After clearing, the same pair
  // gives number 4, so the old entry is really gone.
  async::runUntilDone(network::CustomDioCacheInterceptor::clear());
  token = "first";
  language = "de";
  EXPECT_EQ(body(), "{\"n\":4}");

  // Credentials are never stored.
  async::runUntilDone(client->send(request(api.url("v2/auth/login"))));
  async::runUntilDone(client->send(request(api.url("user"))));
  // The round before gave both answers a chance to be stored, and the server allows 600 seconds.
  // The count must still rise by two, one for each address.
  const int before = served;
  async::runUntilDone(client->send(request(api.url("v2/auth/login"))));
  async::runUntilDone(client->send(request(api.url("user"))));
  EXPECT_EQ(served, before + 2);
}

// Encodes a picture of one colour as PNG. The colour is RGBA, but its alpha byte has no effect
// because the picture is made without an alpha channel.
std::string pngOf(int width, int height) {
  auto pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, width, height);
  pixbuf->fill(0x336699FF);
  gchar* buffer = nullptr;
  gsize size = 0;
  pixbuf->save_to_buffer(buffer, size, "png");
  std::string out(buffer, size);
  // save_to_buffer hands over memory allocated by GLib; the string above holds its own copy, so
  // the buffer can be released here.
  g_free(buffer);
  return out;
}

// The tile server here is also the API host, the strongest case for the token: it still never
// goes along, nor the language; a tile comes from the cache under its answer's freshness.
TEST_F(Dio, tilesGoWithoutTokenOrLanguageEvenToAnApiHostAndComeFromTheCache) {
  // The pictures' C++ wrappers, which the program has from its toolkit.
  Glib::init();
  Gdk::wrap_init();
  // The large picture exceeds the limit in width only, its height lying exactly on 1024: one side
  // too long is enough for a refusal.
  const std::string tile = pngOf(256, 256), huge = pngOf(2048, 1024);
  LocalHttpServer server([&](SoupServerMessage* message, const testing_http::SeenRequest& seen) {
    reply(message, 200, seen.path == "/tiles/1/1/1.png" ? huge : tile, "image/png", {{"Cache-Control", "max-age=600"}});
  });
  endpoints = {server.url()};
  token = "geheim";
  // The template contains the server's port, so the environment can be loaded only now, and it
  // must be loaded before mapTileSource reads it.
  env::loadEnvironmentFromText("MAP_TILE_SERVER=" + server.url("tiles/{z}/{x}/{y}.png") + "\n");
  async::runUntilDone(network::registerDioInterceptors(directory()));
  const map::TileSource source = network::mapTileSource();
  EXPECT_EQ(source.urlTemplate, server.url("tiles/{z}/{x}/{y}.png"));
  EXPECT_EQ(source.client, network::tileDio());

  const auto first = async::runUntilDone(source.client->send(request(server.url("tiles/17/5/6.png"))));
  // One request seen so far; the same count after the second send shows that it did not reach the
  // server.
  ASSERT_EQ(server.seen().size(), 1u);
  EXPECT_FALSE(server.seen().back().hasHeader("Authorization"));
  EXPECT_FALSE(server.seen().back().hasHeader("accept-language"));
  const auto again = async::runUntilDone(source.client->send(request(server.url("tiles/17/5/6.png"))));
  EXPECT_EQ(server.seen().size(), 1u) << "the second is served from the cache";
  EXPECT_TRUE(again.fromCache);
  EXPECT_EQ(again.body, first.body);
  // The API client on the same host does send the token.
  async::runUntilDone(network::appDio()->send(request(server.url("v2/student"))));
  // The counterpart to the checks above: token and host are the same, so the tile client alone
  // accounts for the missing header.
  EXPECT_EQ(server.seen().back().header("Authorization"), "AuthToken geheim");

  // Tiles decode through the capped decoder; one announcing more than 1024 × 1024 is refused.
  const auto picture = async::runUntilDone(source.decode(first.body));
  // The decoder answers with an empty pointer when it refuses a picture, so this has to hold
  // before the width is read.
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->get_width(), 256);
  const auto large = async::runUntilDone(source.client->send(request(server.url("tiles/1/1/1.png"))));
  EXPECT_FALSE(async::runUntilDone(source.decode(large.body)));
  // TearDown does not touch the environment, so the tile address is replaced here for the tests
  // that follow.
  env::loadEnvironmentFromText("");
}

// The handler answers any conditional request with 304 and any other with a full body, until
// alwaysNotModified makes it answer 304 to both. The stored answer has an ETag but no freshness,
// so asking again leads to a conditional request.
TEST_F(Dio, a304TheStoreCannotServeIsRepairedByOneUnconditionalResend) {
  std::string etag = "\"a\"";
  bool alwaysNotModified = false;
  LocalHttpServer api([&](SoupServerMessage* message, const testing_http::SeenRequest& seen) {
    if (alwaysNotModified || seen.hasHeader("if-none-match")) return reply(message, 304, "", "", {{"ETag", etag}});
    reply(message, 200, "{\"fresh\":true}", "application/json", {{"ETag", etag}});
  });
  endpoints = {api.url()};
  auto client = network::appDio();
  async::runUntilDone(network::registerDioInterceptors(directory()));

  async::runUntilDone(client->send(request(api.url("v2/catalog"))));
  etag = "\"b\"";  // the server answers 304 with an ETag the store does not hold
  const auto before = api.seen().size();
  // Two requests follow from this one call: the first carries if-none-match and gets a 304 with
  // the tag "b", the second goes without the condition and brings the body. Hence before + 2, and
  // no if-none-match on the last one.
  auto repaired = async::runUntilDone(client->send(request(api.url("v2/catalog"))));
  EXPECT_EQ(repaired.body, "{\"fresh\":true}");
  ASSERT_EQ(api.seen().size(), before + 2);
  EXPECT_FALSE(api.seen().back().hasHeader("if-none-match"));

  alwaysNotModified = true;
  try {
    // A path not asked before, so the store has nothing to offer for the 304. The caller must get
    // a failure with that status, not an empty answer or an endless round of resends.
    async::runUntilDone(client->send(request(api.url("v2/other"))));
    ADD_FAILURE() << "a second 304 must fail";
  } catch (const http::RequestFailure& failure) {
    EXPECT_EQ(failure.kind(), http::FailureKind::BadResponse);
    EXPECT_EQ(failure.status(), 304);
  }
}

TEST_F(Dio, parserRotatesToTheNextAddressOnlyOnTlsFailures) {
  LocalHttpServer plain(
      [](SoupServerMessage* message, const testing_http::SeenRequest&) { reply(message, 200, "[1,2,3]"); });
  // A plain HTTP peer answering a TLS hello at once: the handshake fails as TLS.
  RawPeer notTls("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n", true);
  const std::string tlsToPlain = "https://127.0.0.1:" + std::to_string(notTls.port());
  // The first two addresses fail in the TLS handshake and the third answers, so one call moves the
  // index from 0 over 1 to 2. One address ends in a slash and one does not; the parser completes
  // the second, as the next check shows.
  network::DioParser parser(network::buildBaseDio(), {tlsToPlain + "/", tlsToPlain, plain.url()});
  EXPECT_EQ(parser.baseUrls()[1], tlsToPlain + "/");

  auto numbers = async::runUntilDone(parser.get<std::vector<std::int64_t>>("/v2/numbers"));
  EXPECT_EQ(numbers, (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_EQ(parser.currentBaseIndex(), 2u);
  // The index stays at 2, so this request starts at the working address. With and without a
  // leading slash the path arrives as /v2/numbers, without a doubled slash.
  async::runUntilDone(parser.get<std::vector<std::int64_t>>("v2/numbers"));
  EXPECT_EQ(plain.seen().size(), 2u);
  EXPECT_EQ(plain.seen().back().path, "/v2/numbers");

  // A reset connection is not a TLS failure: no rotation.
  RawPeer closing("", false);
  network::DioParser resetting(network::buildBaseDio(), {closing.url(), plain.url()});
  EXPECT_THROW(async::runUntilDone(resetting.get<std::vector<std::int64_t>>("v2/numbers")), http::RequestFailure);
  // Still at the first address although a working one follows in the list: had the parser moved
  // on, the call above would have returned numbers instead of throwing.
  EXPECT_EQ(resetting.currentBaseIndex(), 0u);

  // One address: the TLS failure reaches the caller.
  network::DioParser single(network::buildBaseDio(), {tlsToPlain});
  try {
    async::runUntilDone(single.get<std::vector<std::int64_t>>("v2/numbers"));
    ADD_FAILURE() << "expected a failure";
  } catch (const http::RequestFailure& failure) {
    EXPECT_TRUE(network::isTlsFailure(failure));
  }
  // With nowhere to move to, the index stays within the list.
  EXPECT_EQ(single.currentBaseIndex(), 0u);
}

// A year's freshness in its headers keeps no answer that does not read: the next request asks
// the server again instead of failing from the cache for a year.
TEST_F(Dio, anAnswerThatDoesNotReadIsNeverKeptInTheCache) {
  // The handler reads this variable on each request, so a test step changes the server's answer by
  // assigning it.
  std::string answer;
  int served = 0;
  LocalHttpServer api([&](SoupServerMessage* message, const testing_http::SeenRequest&) {
    ++served;
    reply(message, 200, answer, "application/json", {{"Cache-Control", "max-age=31536000"}});
  });
  endpoints = {api.url()};
  async::runUntilDone(network::registerDioInterceptors(directory()));
  network::DioParser parser(network::appDio(), {api.url()});
  // Counts the files in the cache folder; is_regular_file() adds 0 or 1, so subfolders do not
  // count.
  auto stored = [&] {
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(directory()) / "http_cache")) files += entry.is_regular_file();
    return files;
  };
  // The answers fail in different ways: JSON that is cut off, a number among texts, and an object
  // where a list is asked for. The last two are valid JSON, so checking the syntax alone before
  // storing would not be enough.
  for (const char* broken : {"[\"a\",", "[\"a\",1]", "{\"a\":1}"}) {
    SCOPED_TRACE(broken);
    answer = broken;
    const int before = served;
    EXPECT_ANY_THROW(async::runUntilDone(parser.get<std::vector<std::string>>("v2/texts")));
    // The second call must fail on a new answer from the server. A kept one would fail too, but
    // served would then rise by one instead of two.
    EXPECT_ANY_THROW(async::runUntilDone(parser.get<std::vector<std::string>>("v2/texts")));
    EXPECT_EQ(served, before + 2);
    EXPECT_EQ(stored(), 0u);
  }
  // The same path that failed six times now reads and is stored, so the earlier failures did not
  // bar the address.
  answer = "[\"a\"]";
  EXPECT_TRUE(async::runUntilDone(parser.get<std::vector<std::string>>("v2/texts")));
  EXPECT_EQ(stored(), 1u);
}

TEST_F(Dio, parserBuildsQueriesAndReadsAnswersByTheAskedType) {
  std::string answer = "[]";
  std::string type = "application/json";
  LocalHttpServer api(
      [&](SoupServerMessage* message, const testing_http::SeenRequest&) { reply(message, 200, answer, type); });
  network::DioParser parser(network::buildBaseDio(), {api.url()});
  int notified = 0;
  auto subscription = parser.addListener([&] { ++notified; });

  // Covers the kinds of value a query takes. The entry without a value is left out, the names go
  // out sorted (code, id, open), and blank, slash and ampersand become %20, %2F and %26.
  network::Query query{{"code", std::string("a b/&c")}, {"absent", std::nullopt}, {"open", false}, {"id", std::int64_t{7}}};
  async::runUntilDone(parser.get<std::vector<std::string>>("v2/x/" + std::string("y"), query));
  EXPECT_EQ(api.seen().back().query, "code=a%20b%2F%26c&id=7&open=false");

  struct Case {
    const char* name;
    std::string body;
    bool fails;
  };
  const std::vector<Case> texts = {
      {"texts", "[\"a\",\"b\"]", false},
      {"null is an empty list", "null", false},
      {"a number among texts", "[\"a\",1]", true},
      {"an object for a list", "{\"a\":1}", true},
      {"malformed", "[\"a\",", true},
  };
  for (const auto& each : texts) {
    SCOPED_TRACE(each.name);
    answer = each.body;
    if (each.fails) {
      EXPECT_ANY_THROW(async::runUntilDone(parser.get<std::vector<std::string>>("v2/texts")));
    } else {
      // Checks that there is a value at all, so "null" has to give an empty list and not a missing
      // one.
      EXPECT_TRUE(async::runUntilDone(parser.get<std::vector<std::string>>("v2/texts")));
    }
  }
  // The 2 has no decimal point and counts as an integer, which a list of reals refuses; written as
  // 2.0 in the next answer it is accepted.
  answer = "[1.5,2]";
  EXPECT_THROW(async::runUntilDone(parser.get<std::vector<double>>("v2/reals")), network::ParseTypeError);
  answer = "[1.5,2.0]";
  EXPECT_EQ(async::runUntilDone(parser.get<std::vector<double>>("v2/reals")), (std::vector<double>{1.5, 2.0}));

  // A type without an entry ignores the body; an empty answer is none.
  answer = "{\"whatever\":1}";
  // int stands for a type the parser has no reader for: the call succeeds without a value although
  // the body is valid JSON. The posted object arrives in compact form.
  EXPECT_FALSE(async::runUntilDone(parser.post<int>("v2/action", boost::json::object{{"a", 1}})));
  EXPECT_EQ(api.seen().back().body, "{\"a\":1}");
  answer = "";
  EXPECT_FALSE(async::runUntilDone(parser.getBinary("v2/empty")));
  answer = "%PDF";
  type = "application/pdf";
  EXPECT_EQ(async::runUntilDone(parser.getBinary("v2/file.pdf")), "%PDF");

  // Notifications may still wait on the main loop. FALSE keeps a turn from blocking when nothing
  // is pending, and at least one is asked for because several changes may arrive as one.
  for (int i = 0; i < 5; ++i) g_main_context_iteration(nullptr, FALSE);
  EXPECT_GE(notified, 1);
}

// An answer nests deeper than the JSON library's default limit and carries a real near the top of
// the double range: both read as sent (the last digit included).
TEST_F(Dio, parserReadsDeepAnswersAndRealsExactly) {
  std::string deep = "1";
  // The loop runs 39 times and so wraps the 1 in 39 arrays; with the object around them that makes
  // 40 levels, where Boost.JSON stops at 32 by default.
  for (int level = 1; level < 40; ++level) deep = "[" + deep + "]";
  const std::string answer = "{\"time\":8.988465674311579e307,\"nested\":" + deep + "}";
  LocalHttpServer api([&](SoupServerMessage* message, const testing_http::SeenRequest&) { reply(message, 200, answer); });
  network::DioParser parser(network::buildBaseDio(), {api.url()});
  auto view = async::runUntilDone(parser.get<std::shared_ptr<models::AppResourceViewPost>>("v2/view"));
  ASSERT_TRUE(view && *view);
  // Compared exactly and not within a tolerance, since a reader that rounds the last digit wrongly
  // would be off by one step of a double.
  EXPECT_EQ((*view)->time, 8.988465674311579e307);
}

}  // namespace

namespace {

// The answer history of `count` answers as the server writes it, over 1 MiB from about 6,000 on.
std::string answerHistory(int count) {
  std::string text = "{\"question_answers\":[";
  for (int i = 0; i < count; ++i) {
    if (i) text += ',';
    // Values repeat in cycles that stay valid: every third answer is false, question IDs run from
    // 1000 to 1996, days from 10 to 27, and 20 answers share a session. No value contains a square
    // bracket, which the test below needs to cut the list out.
    text += "{\"correct\":" + std::string(i % 3 ? "true" : "false") + ",\"questionID\":" + std::to_string(1000 + i % 997) +
            ",\"answer_time_seconds\":" + std::to_string(i % 60) + ".5,\"date\":\"2026-11-" + std::to_string(10 + i % 18) +
            "T10:00:00.000Z\",\"learning_session_id\":\"session-" + std::to_string(i / 20) + "\",\"client_id\":\"answer-" +
            std::to_string(i) + "\"}";
  }
  return text + "],\"progress_resets\":[],\"saved_questions\":[]}";
}

}  // namespace

// A large answer is read on a worker and reaches the caller whole; one that does not read fails
// as a small one does and is not kept.
TEST_F(Dio, aLargeAnswerIsReadOnAWorkerAndArrivesWhole) {
  constexpr int kAnswers = 12000;
  std::string answer = answerHistory(kAnswers);
  // Guards the premise: below this size the answer would not be read on a worker, and the counters
  // checked later would mean nothing.
  ASSERT_GT(answer.size(), network::answerSizeLimits().readOnWorkerFrom);
  int served = 0;
  LocalHttpServer api([&](SoupServerMessage* message, const testing_http::SeenRequest&) {
    ++served;
    reply(message, 200, answer, "application/json", {{"Cache-Control", "max-age=31536000"}});
  });
  endpoints = {api.url()};
  async::runUntilDone(network::registerDioInterceptors(directory()));
  network::DioParser parser(network::appDio(), {api.url()});
  using Progress = std::shared_ptr<models::V2QuestionProgress>;
  network::RequestOptions catalogue;
  catalogue.size = network::AnswerSize::Catalogue;

  auto progress = async::runUntilDone(parser.get<Progress>("v2/progress", {}, catalogue));
  ASSERT_TRUE(progress && *progress);
  EXPECT_EQ(parser.answersReadOnWorker(), 1u);
  const auto& answers = (*progress)->questionAnswers;
  ASSERT_EQ(answers.size(), std::size_t(kAnswers));
  // The last record shows that nothing was cut off. Its index is 11999, and 11999 % 997 is 35, so
  // the question ID is 1035.
  EXPECT_EQ(*answers.back()->clientID, "answer-" + std::to_string(kAnswers - 1));
  EXPECT_EQ(answers.back()->questionID, 1000 + (kAnswers - 1) % 997);
  EXPECT_TRUE((*progress)->savedQuestions.empty());
  // The history alone, as a list of records.
  const std::string history = answer.substr(answer.find('['), answer.find(']') - answer.find('[') + 1);
  // From here on the server sends the bare list. The text runs from the first opening to the first
  // closing bracket, both included, which is why 1 is added to the length.
  answer = history;
  auto list = async::runUntilDone(parser.get<records::List<models::V2QuestionAnswer>>("v2/answers", {}, catalogue));
  ASSERT_TRUE(list);
  EXPECT_EQ(list->size(), std::size_t(kAnswers));
  EXPECT_EQ(parser.answersReadOnWorker(), 2u);
  // Both again, from the store, which hands their text over part by part: the same records.
  const int asked = served;
  // The server would now answer this path with the bare list, so a progress object can come only
  // from the store.
  auto stored = async::runUntilDone(parser.get<Progress>("v2/progress", {}, catalogue));
  ASSERT_TRUE(stored && *stored);
  ASSERT_EQ((*stored)->questionAnswers.size(), std::size_t(kAnswers));
  // Comparing the records as JSON text covers the fields written to it in one step.
  EXPECT_EQ((*stored)->toJsonText(), (*progress)->toJsonText());
  auto storedList = async::runUntilDone(parser.get<records::List<models::V2QuestionAnswer>>("v2/answers", {}, catalogue));
  ASSERT_TRUE(storedList);
  ASSERT_EQ(storedList->size(), std::size_t(kAnswers));
  EXPECT_EQ(storedList->back()->toJsonText(), list->back()->toJsonText());
  EXPECT_EQ(served, asked);
  // The counter adds up over the parser's life: two answers from the server and two from the
  // store, which are read on a worker as well.
  EXPECT_EQ(parser.answersReadOnWorker(), 4u);

  // One text loses its last 10 characters. The other has its closing bracket replaced by one more
  // record with a wrong type, so the error shows only after 12000 good records.
  const struct {
    const char* path;
    std::string body;
  } broken[] = {
      {"v2/cut-off", history.substr(0, history.size() - 10)},
      {"v2/text-for-a-number", history.substr(0, history.size() - 1) + ",{\"questionID\":\"x\"}]"},
  };
  // Each case has its own path, so no good answer stored earlier can step in.
  for (const auto& each : broken) {
    SCOPED_TRACE(each.path);
    answer = each.body;
    const int before = served;
    const std::string path = each.path;
    EXPECT_ANY_THROW(async::runUntilDone(parser.get<records::List<models::V2QuestionAnswer>>(path, {}, catalogue)));
    EXPECT_ANY_THROW(async::runUntilDone(parser.get<records::List<models::V2QuestionAnswer>>(path, {}, catalogue)));
    EXPECT_EQ(served, before + 2);  // never answered from the cache
  }
  answer = "{\"cut\":";
  // 2 << 20 is 2,097,152 blanks, or 2 MiB, which turns a tiny fragment into a large answer. JSON
  // allows blanks there, so the text fails only at its end, where the value is missing.
  answer += std::string(2 << 20, ' ');
  try {
    async::runUntilDone(parser.get<Progress>("v2/unreadable", {}, catalogue));
    ADD_FAILURE() << "an unreadable answer must fail";
  } catch (const http::RequestFailure& failure) {
    EXPECT_NE(failure.message().find("The answer is not valid JSON"), std::string::npos) << failure.message();
  }
}
