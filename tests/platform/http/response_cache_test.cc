/*
 * Checks the HTTP cache from end to end: requests go through a client whose interceptor reads and
 * writes a store of files, and the tests look at the answer, at what the server saw and at the
 * files on disk. Each fixture test gets its own directory and a manual clock, so freshness and
 * staleness are reached by advancing time. Store, interceptor and client belong together: after
 * the store is opened again, a new client has to be made for it. Truncated answers come from raw
 * peers with exact bytes, built by the compression and chunking helpers.
 */
#include "platform/http/response_cache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <sys/stat.h>

#include "local_http_server.h"
#include "platform/async/clock.h"
#include "platform/async/task.h"
#include "platform/http/uuid.h"

using namespace std::chrono_literals;
using testing_http::LocalHttpServer;
using testing_http::reply;

namespace {

namespace fs = std::filesystem;

// Gives each test an empty store in its own directory, plus a client that caches into it.
class ResponseCache : public ::testing::Test {
 protected:
  void SetUp() override {
    // A random name keeps tests that run at the same time out of each other's files.
    _directory = fs::temp_directory_path() / ("http_cache_test_" + http::uuidV4());
    // Entries may be kept for 365 days at most. The store takes its time from the manual clock,
    // passed by address.
    store = async::runUntilDone(http::CacheStore::open(_directory, 24h * 365, &clock));
  }
  void TearDown() override { fs::remove_all(_directory); }

  // Builds a new client around the current store and drops the previous one, so a reference from
  // an earlier call is invalid afterwards. A test that replaces the store must call this again, or
  // its requests would still go to the old one.
  http::HttpClient& client(http::CacheOptions options = {}) {
    options.store = store;
    _client = std::make_unique<http::HttpClient>(std::make_shared<http::Transport>());
    _client->addInterceptor(std::make_shared<http::CacheInterceptor>(std::move(options)));
    return *_client;
  }
  static std::shared_ptr<http::Request> request(std::string url, std::string method = "GET") {
    auto request = std::make_shared<http::Request>();
    request->url = std::move(url);
    request->method = std::move(method);
    return request;
  }
  // Counts whatever lies in the directory, not just bodies, so zero also means that no refresh
  // file or partial file was left behind.
  std::size_t storedFiles() const {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& item : fs::directory_iterator(_directory)) ++count;
    return count;
  }

  // Declared before the store, which uses its address, and so destroyed after it.
  async::ManualClock clock;
  std::shared_ptr<http::CacheStore> store;

 private:
  fs::path _directory;
  std::unique_ptr<http::HttpClient> _client;
};

TEST_F(ResponseCache, revalidatesWithTheStoredValidatorsAndServesTheStoredAnswerOn304) {
  int version = 1;
  LocalHttpServer server([&](SoupServerMessage* message, const testing_http::SeenRequest& seen) {
    // The validator follows the version: version 1 gives "v1" with the quotes as part of the
    // value. Raising the version therefore makes a stored validator fail to match.
    const std::string etag = "\"v" + std::to_string(version) + "\"";
    if (seen.path == "/etag") {
      if (seen.header("if-none-match") == etag) return reply(message, 304, "", "", {{"ETag", etag}});
      return reply(message, 200, "{\"v\":" + std::to_string(version) + "}", "application/json", {{"ETag", etag}});
    }
    // The other path sends only a date and no ETag, so revalidation has to work with
    // If-Modified-Since alone.
    const std::string modified = "Tue, 06 Jan 2026 10:00:00 GMT";
    if (seen.header("if-modified-since") == modified) return reply(message, 304, "");
    reply(message, 200, "{\"dated\":1}", "application/json", {{"Last-Modified", modified}});
  });
  auto& http = client();

  auto first = async::runUntilDone(http.send(request(server.url("etag"))));
  EXPECT_FALSE(first.fromCache);
  auto second = async::runUntilDone(http.send(request(server.url("etag"))));
  EXPECT_EQ(server.seen().back().header("if-none-match"), "\"v1\"");
  // The server answered 304 without a body. The caller gets the stored status 200 and the stored
  // body instead, and can tell only by fromCache.
  EXPECT_TRUE(second.fromCache);
  EXPECT_EQ(second.status, 200);
  EXPECT_EQ(second.body, "{\"v\":1}");

  version = 2;  // a changed answer replaces the stored one
  EXPECT_EQ(async::runUntilDone(http.send(request(server.url("etag")))).body, "{\"v\":2}");
  // The repeat shows that version 2 was stored and not merely passed through: its validator is the
  // one now sent.
  EXPECT_EQ(async::runUntilDone(http.send(request(server.url("etag")))).body, "{\"v\":2}");
  EXPECT_EQ(server.seen().back().header("if-none-match"), "\"v2\"");

  async::runUntilDone(http.send(request(server.url("dated"))));
  auto dated = async::runUntilDone(http.send(request(server.url("dated"))));
  EXPECT_EQ(server.seen().back().header("if-modified-since"), "Tue, 06 Jan 2026 10:00:00 GMT");
  EXPECT_FALSE(server.seen().back().hasHeader("if-none-match"));
  EXPECT_TRUE(dated.fromCache);
}

// A 304 refreshes validators and dates beside the entry: the body's file is never written again,
// the refresh outlives the store, and a newer body is never paired with an older refresh.
TEST_F(ResponseCache, a304RefreshesTheEntryWithoutRewritingItsBody) {
  int version = 1;
  // Sent with 304 answers only, while a 200 says max-age=0 throughout. Any freshness seen later
  // must therefore come from the refresh and not from the stored body.
  std::string maxAge = "max-age=0";
  LocalHttpServer server([&](SoupServerMessage* message, const testing_http::SeenRequest& seen) {
    const std::string etag = "\"v" + std::to_string(version) + "\"";
    if (seen.header("if-none-match") == etag)
      return reply(message, 304, "", "", {{"ETag", etag}, {"Cache-Control", maxAge}});
    reply(message, 200, "{\"v\":" + std::to_string(version) + "}", "application/json",
          {{"ETag", etag}, {"Cache-Control", "max-age=0"}});
  });
  auto& http = client();
  // The store names its files by the version 5 UUID of the URL, so the test can work out the path
  // by itself.
  const std::string key = http::uuidV5(http::kUrlNamespace, server.url("item"));
  const fs::path body = store->directory() / (key + ".entry");
  auto identity = [&] {
    struct stat info {};
    EXPECT_EQ(::stat(body.c_str(), &info), 0);
    // Inode and modification time together reveal both ways of writing: an overwrite in place
    // changes the time, a replacement by renaming changes the inode. Seconds are scaled to
    // nanoseconds before the two are added.
    return std::make_pair(info.st_ino, info.st_mtim.tv_sec * 1'000'000'000LL + info.st_mtim.tv_nsec);
  };
  async::runUntilDone(http.send(request(server.url("item"))));
  const auto written = identity();

  maxAge = "max-age=600";
  // Separates the time of the refresh from the time at which the body was stored, so the check of
  // storedAt below can tell them apart.
  clock.advance(5s);
  auto revalidated = async::runUntilDone(http.send(request(server.url("item"))));
  EXPECT_TRUE(revalidated.fromCache);
  EXPECT_EQ(revalidated.body, "{\"v\":1}");
  EXPECT_EQ(identity(), written);
  // The header comes from the 304, merged over the stored max-age=0.
  EXPECT_EQ(revalidated.headers.get("cache-control"), "max-age=600");
  const auto seen = server.seen().size();
  // Fresh now for ten minutes, also after the store is opened again.
  store = async::runUntilDone(http::CacheStore::open(store->directory(), 24h * 365, &clock));
  // The earlier client still holds the old store, and this call destroys it, so the reference http
  // must not be used from here on.
  auto& reopened = client();
  EXPECT_TRUE(async::runUntilDone(reopened.send(request(server.url("item")))).fromCache);
  EXPECT_EQ(server.seen().size(), seen);
  // The clock has not moved since the 304, so this is the moment of the refresh, 5 s after the
  // body was written.
  EXPECT_EQ(async::runUntilDone(store->get(key))->storedAt, clock.wallNow());

  // A changed answer replaces the body; the refresh of the old one no longer counts.
  const fs::path side = store->directory() / (key + ".meta");
  ASSERT_TRUE(fs::exists(side));
  // Kept beside the store's directory and not in it, so that the store never comes across the
  // copy.
  const fs::path kept = store->directory().parent_path() / (key + ".kept");
  fs::copy_file(side, kept, fs::copy_options::overwrite_existing);
  // One second past the 600 s of the refresh, so the next request goes to the server again.
  clock.advance(601s);
  version = 2;
  EXPECT_EQ(async::runUntilDone(reopened.send(request(server.url("item")))).body, "{\"v\":2}");
  EXPECT_FALSE(fs::exists(side));
  // Puts the refresh of version 1 next to the body of version 2, a state the store has to
  // recognise and ignore.
  fs::copy_file(kept, side);
  fs::remove(kept);
  const auto entry = async::runUntilDone(store->get(key));
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->headers.get("etag"), "\"v2\"");
  EXPECT_EQ(entry->body, "{\"v\":2}");
  EXPECT_EQ(async::runUntilDone(reopened.send(request(server.url("item")))).body, "{\"v\":2}");
  // Had the old refresh been applied, the request would have carried "v1" here.
  EXPECT_EQ(server.seen().back().header("if-none-match"), "\"v2\"");
}

TEST_F(ResponseCache, freshAnswersAreServedWithoutTheNetworkUntilTheyExpire) {
  LocalHttpServer server([](SoupServerMessage* message, const testing_http::SeenRequest&) {
    reply(message, 200, "{}", "application/json", {{"Cache-Control", "max-age=60"}});
  });
  auto& http = client();
  async::runUntilDone(http.send(request(server.url("fresh"))));
  EXPECT_TRUE(async::runUntilDone(http.send(request(server.url("fresh")))).fromCache);
  EXPECT_EQ(server.seen().size(), 1u);
  // One second beyond max-age=60. The answer has no validator, so it is fetched anew as a whole.
  clock.advance(61s);
  EXPECT_FALSE(async::runUntilDone(http.send(request(server.url("fresh")))).fromCache);
  EXPECT_EQ(server.seen().size(), 2u);
}

TEST_F(ResponseCache, fallsBackToTheStoredAnswerWithoutNetworkButNotOnClientOrServerErrors) {
  int status = 200;
  LocalHttpServer server([&](SoupServerMessage* message, const testing_http::SeenRequest&) {
    // Never answers 304, so each request that reaches it gets a full answer or an error.
    reply(message, status, status == 200 ? "{\"ok\":1}" : "{}", "application/json", {{"ETag", "\"e\""}});
  });
  auto& http = client();
  async::runUntilDone(http.send(request(server.url("item"))));

  for (int failing : {404, 500}) {
    status = failing;
    // An entry is stored at this point, yet an error status is an answer from the server and must
    // reach the caller. Only a missing connection may fall back to the entry.
    EXPECT_THROW(async::runUntilDone(http.send(request(server.url("item")))), http::RequestFailure) << failing;
  }
  status = 200;
  async::runUntilDone(http.send(request(server.url("item"))));
  // From here on connecting fails, which is the case the stored answer is meant for.
  server.stop();
  auto offline = async::runUntilDone(http.send(request(server.url("item"))));
  EXPECT_TRUE(offline.fromCache);
  EXPECT_EQ(offline.body, "{\"ok\":1}");

  // 366 days against a limit of 365: the entry is now too old even as a fallback.
  clock.advance(24h * 366);  // beyond the longest staleness
  EXPECT_THROW(async::runUntilDone(http.send(request(server.url("item")))), http::RequestFailure);
}

TEST_F(ResponseCache, policiesAndStorageRules) {
  int served = 0;
  LocalHttpServer server([&](SoupServerMessage* message, const testing_http::SeenRequest& seen) {
    // Each answer gets its own ETag and body, and the counter shows whether a request reached the
    // server at all.
    ++served;
    std::vector<std::pair<std::string, std::string>> headers = {{"ETag", "\"e" + std::to_string(served) + "\""}};
    if (seen.path == "/nostore") headers.emplace_back("Cache-Control", "no-store");
    reply(message, 200, "{\"n\":" + std::to_string(served) + "}", "application/json", headers);
  });
  http::CacheOptions options;
  // Stops the storing of chosen requests whatever the answer's headers allow; here it goes by the
  // URL.
  options.neverStore = [](const http::Request& request) { return request.url.find("/secret") != std::string::npos; };
  auto& http = client(options);

  for (const char* path : {"nostore", "secret"}) {
    async::runUntilDone(http.send(request(server.url(path))));
    EXPECT_FALSE(server.seen().back().hasHeader("if-none-match")) << path;
  }
  EXPECT_EQ(storedFiles(), 0u);

  auto post = request(server.url("posted"), "POST");
  async::runUntilDone(http.send(post));
  // The answer to the POST is a 200 with an ETag like the others, so it is the method that keeps
  // it out.
  EXPECT_EQ(storedFiles(), 0u);

  async::runUntilDone(http.send(request(server.url("item"))));
  auto cacheFirst = request(server.url("item"));
  // The stored answer has no max-age. CacheFirst serves it all the same, without asking the
  // server.
  cacheFirst->cachePolicy = http::CachePolicy::CacheFirst;
  const int before = served;
  EXPECT_TRUE(async::runUntilDone(http.send(cacheFirst)).fromCache);
  EXPECT_EQ(served, before);

  auto refresh = request(server.url("item"));
  refresh->cachePolicy = http::CachePolicy::Refresh;
  EXPECT_FALSE(async::runUntilDone(http.send(refresh)).fromCache);
  // An entry exists, but Refresh asks without its validator, so the server cannot reply with a
  // 304.
  EXPECT_FALSE(server.seen().back().hasHeader("if-none-match"));

  auto noCache = request(server.url("item"));
  noCache->cachePolicy = http::CachePolicy::NoCache;
  async::runUntilDone(http.send(noCache));
  // NoCache does more than skip storing: the entry left by the earlier requests for this URL is
  // gone as well.
  EXPECT_EQ(storedFiles(), 0u);

  async::runUntilDone(http.send(request(server.url("item"))));
  EXPECT_EQ(storedFiles(), 1u);
  EXPECT_TRUE(fs::exists(store->directory() / (http::uuidV5(http::kUrlNamespace, server.url("item")) + ".entry")));
  async::runUntilDone(store->clear());
  EXPECT_EQ(storedFiles(), 0u);
}

// Compresses the text in a single call. The output buffer is 1 KiB larger than the input, so even
// text that does not shrink has room for headers and checksum, and INPUT_AT_END makes the
// converter finish the stream. The buffer is then cut to the bytes written.
std::string compressed(const std::string& text, GZlibCompressorFormat format) {
  GConverter* compressor = G_CONVERTER(g_zlib_compressor_new(format, -1));
  std::string out(text.size() + 1024, '\0');
  gsize read = 0, written = 0;
  g_converter_convert(compressor, text.data(), text.size(), out.data(), out.size(), G_CONVERTER_INPUT_AT_END, &read,
                      &written, nullptr);
  g_object_unref(compressor);
  out.resize(written);
  return out;
}

// Frames a body in HTTP chunks: "abcde" with chunk 2 becomes the sizes 2, 2 and 1, each followed
// by its piece. The chunk size must not be zero, or the loop would never advance. Without the
// closing zero chunk the message stays visibly unfinished.
std::string chunked(const std::string& body, std::size_t chunk, bool terminated) {
  std::string out;
  for (std::size_t at = 0; at < body.size(); at += chunk) {
    const std::string piece = body.substr(at, chunk);
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
    out += size + piece + "\r\n";
  }
  return terminated ? out + "0\r\n\r\n" : out;
}

// An answer that breaks off must fail, whatever its framing and coding, and leave nothing in the
// cache, even with a year's freshness in its headers.
TEST_F(ResponseCache, answersCutShortFailAndAreNeverStored) {
  std::string body = "{\"questions\":[";
  // The changing ids (0, 7919, 15838 and so on, wrapped at 100003) keep the text from compressing
  // to almost nothing, so that half of the compressed data still fills several chunks.
  for (int i = 0; i < 2000; ++i) body += "{\"id\":" + std::to_string(i * 7919 % 100003) + "},";
  // The empty object takes up the comma left by the loop and keeps the JSON valid.
  body += "{}]}";
  const std::string gzip = compressed(body, G_ZLIB_COMPRESSOR_FORMAT_GZIP);
  // The HTTP coding "deflate" means the zlib format, not a raw deflate stream.
  const std::string deflate = compressed(body, G_ZLIB_COMPRESSOR_FORMAT_ZLIB);
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nCache-Control: max-age=31536000\r\n";
  // Announces the full length but sends only the first half, so the close comes too early.
  auto withLength = [&](const std::string& coding, const std::string& whole) {
    return head + coding + "Content-Length: " + std::to_string(whole.size()) + "\r\n\r\n" +
           whole.substr(0, whole.size() / 2);
  };
  // The cases differ in what can reveal the cut. A length or an open chunk shows it in the
  // framing: with 1000-byte chunks each frame takes 1007 bytes, so 3000 bytes end inside the
  // third. With complete chunk framing, or a body that ends at the close, HTTP itself looks
  // finished and only the compressed stream shows that its end is missing.
  const struct {
    const char* name;
    std::string answer;
  } cases[] = {
      // clang-format off
      {"identity by length", withLength("", body)},
      {"gzip by length", withLength("Content-Encoding: gzip\r\n", gzip)},
      {"deflate by length", withLength("Content-Encoding: deflate\r\n", deflate)},
      {"chunked, cut inside a chunk", head + "Transfer-Encoding: chunked\r\n\r\n" + chunked(body, 1000, true).substr(0, 3000)},
      // clang-format on
      {"gzip chunked, cut at a chunk's end", head + "Content-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n" +
                                                 chunked(gzip.substr(0, gzip.size() / 2), 100, false)},
      {"gzip chunked, ended early but framed whole", head + "Content-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n" +
                                                         chunked(gzip.substr(0, gzip.size() / 2), 100, true)},
      {"deflate until the connection closes",
       head + "Content-Encoding: deflate\r\nConnection: close\r\n\r\n" + deflate.substr(0, deflate.size() / 2)},
  };
  auto& http = client();
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    testing_http::RawPeer peer(each.answer, false);
    EXPECT_THROW(async::runUntilDone(http.send(request(peer.url() + "catalogue"))), http::RequestFailure);
    EXPECT_EQ(storedFiles(), 0u);
  }

  // The same answers whole are read, decoded and stored.
  for (const std::string& whole :
       {head + "Content-Encoding: gzip\r\nContent-Length: " + std::to_string(gzip.size()) + "\r\n\r\n" + gzip,
        head + "Content-Encoding: deflate\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked(deflate, 100, true)}) {
    // Both answers carry the same year of freshness as the broken ones, so the cut alone made the
    // difference there.
    testing_http::RawPeer peer(whole, false);
    const auto response = async::runUntilDone(http.send(request(peer.url() + "catalogue")));
    EXPECT_EQ(response.body, body);
    // The body is handed over decoded, so the header that called it compressed must not stay with
    // it.
    EXPECT_FALSE(response.headers.has("content-encoding"));
    EXPECT_EQ(storedFiles(), 1u);
    // Empties the store so that the next round can expect exactly one file again.
    async::runUntilDone(store->clear());
  }
}

TEST_F(ResponseCache, openingDropsEntriesPastTheirStalenessAndReadsBinaryBodiesBack) {
  // The explicit length is needed because the text begins with a NUL byte, at which a plain C
  // string would end.
  const std::string binary("\0\n\xff{", 4);
  async::runUntilDone(store->put("old", http::CacheEntry{"u", 200, {}, binary, clock.wallNow(), 0}));
  // Dated 300 days ahead, in microseconds. After the 366 days below it is 66 days old and stays,
  // while "old" is 366 days old and goes.
  async::runUntilDone(
      store->put("new", http::CacheEntry{"u", 200, {}, "{}", clock.wallNow() + 1'000'000LL * 86400 * 300, 0}));
  EXPECT_EQ(async::runUntilDone(store->get("old"))->body, binary);
  clock.advance(24h * 366);
  // Opening does the cleaning up, so the store has to be opened again after the time has passed.
  store = async::runUntilDone(http::CacheStore::open(store->directory(), 24h * 365, &clock));
  EXPECT_FALSE(async::runUntilDone(store->get("old")));
  EXPECT_TRUE(async::runUntilDone(store->get("new")));
}

TEST_F(ResponseCache, refusesKeysThatAreNotPlainFileNames) {
  // A key becomes part of a file name, so separators, absolute paths, parent steps and leading
  // dots are refused.
  for (const char* key : {"", "../outside", "a/b", "/tmp/x", ".hidden", "http://127.0.0.1/x"}) {
    SCOPED_TRACE(key);
    EXPECT_THROW(async::runUntilDone(store->put(key, http::CacheEntry{"u", 200, {}, "{}", clock.wallNow(), 0})),
                 std::invalid_argument);
    // Reading refuses such keys too, with an exception instead of the empty result of an unknown
    // key.
    EXPECT_THROW(async::runUntilDone(store->get(key)), std::invalid_argument);
  }
  EXPECT_FALSE(fs::exists(store->directory().parent_path() / "outside.entry"));
  EXPECT_EQ(storedFiles(), 0u);
}

// A version 5 UUID is computed from namespace and name alone, so fixed expectations are possible.
// They also guard the file names: a different result would leave existing entries unfound.
TEST(Uuid, nameBasedIdsMatchKnownVectors) {
  EXPECT_EQ(http::uuidV5(http::kUrlNamespace, "https://api.example.test/v2/student|accept-language:de|scope:anon"),
            "c16925f0-4311-5de1-8668-ed4a5dd8d213");
  // Differs from the name above only in the language, which is enough for an unrelated id.
  EXPECT_EQ(http::uuidV5(http::kUrlNamespace, "https://api.example.test/v2/student|accept-language:en|scope:anon"),
            "b27e6562-bf63-5de0-af8b-68fb145f2c04");
  // The DNS namespace example of Python's uuid module.
  EXPECT_EQ(http::uuidV5("6ba7b810-9dad-11d1-80b4-00c04fd430c8", "python.org"), "886313e1-3b8a-5372-9b90-0c9aee199e5d");
  // 32 hexadecimal digits and 4 hyphens.
  EXPECT_EQ(http::uuidV4().size(), 36u);
}

}  // namespace
