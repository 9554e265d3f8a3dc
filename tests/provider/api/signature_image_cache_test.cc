/*
 * Runs the signature image cache against the platform server's files and an offline database, and
 * checks which URLs are collected from a logbook. The fixture wraps the cache's download function,
 * so a test sees which URLs were asked from the network, and captures the root logger's lines so
 * that they can be counted. Tests then compare what was fetched, what the store holds and what was
 * logged. The root logger outlives a test, so the fixture puts a printer and the earlier level
 * back when it ends.
 */
#include "provider/api/signature_image_cache.h"

#include <gtest/gtest.h>

#include "provider_fixture.h"
#include "ui/log/logger.h"

namespace {

using namespace provider;
using namespace provider_test;
using offline::OfflineStore;

std::shared_ptr<models::V2Image> image(std::string url) {
  auto item = std::make_shared<models::V2Image>();
  // The URL is tested here before the next line moves it away. An empty one marks a signature that
  // has no address on the server yet.
  item->id = url.empty() ? "offline" : "img";
  item->url = std::move(url);
  return item;
}

class CapturedLog : public ui::LogPrinter {
 public:
  void onLog(const ui::LogRecord& record) override { lines.push_back(record.message); }
  std::vector<std::string> lines;
};

// The cache over the platform server's files, counting what it fetches.
class SignatureImages : public Provider {
 protected:
  // The level is saved before the body changes it. The original download function is copied before
  // `cache.fetch` is replaced, because a wrapper calling `cache.fetch` itself would recurse
  // without end.
  SignatureImages() : level(ui::Logger::rootLevel()) {
    auto download = cache.fetch;
    cache.fetch = [this, download](std::string url) {
      fetched.push_back(url);
      return download(url);
    };
    ui::Logger::setRootLevel(ui::LogLevel::all);
    ui::Logger::setRootPrinter(log);
  }
  ~SignatureImages() override {
    // The earlier printer was not kept, so a new one of the ordinary kind takes the place of the
    // capturing one.
    ui::Logger::setRootPrinter(std::make_shared<ui::CustomPrettyPrinter>());
    ui::Logger::setRootLevel(level);
  }
  std::set<std::string> stored() { return run(OfflineStore::instance().signatureImageUrls()); }

  ui::LogLevel level;
  SignatureImageCache cache;
  std::vector<std::string> fetched;
  std::shared_ptr<CapturedLog> log = std::make_shared<CapturedLog>();
};

// The first entry gives "b" and "c" after the applicant's "a". The second entry's empty student
// URL is dropped, and its "c" is a repeat, as is the first companion's.
TEST(SignatureImageUrls, eachSignatureOnceInLogbookOrderWithoutOfflinePlaceholders) {
  models::V2Logbook logbook;
  logbook.applicantSignature = image("a");
  logbook.parentSignature = image("");
  for (const char* student : {"b", ""}) {
    auto entry = std::make_shared<models::V2LogbookEntry>();
    entry->signatureStudent = image(student);
    entry->signatureCompanion = image("c");
    logbook.entries.push_back(entry);
  }
  auto companion = std::make_shared<models::V2LogbookCompanion>();
  companion->signatureApplication = image("c");  // also an entry's companion signature
  logbook.companions.push_back(companion);
  // This companion's signature was never set, so collecting has to cope with an absent image as
  // well as with an empty URL.
  logbook.companions.push_back(std::make_shared<models::V2LogbookCompanion>());
  EXPECT_EQ(signatureImageUrls(logbook), (std::vector<std::string>{"a", "b", "c"}));

  models::V2Logbook offlineOnly;
  offlineOnly.applicantSignature = image("");
  offlineOnly.parentSignature = image("");
  EXPECT_TRUE(signatureImageUrls(offlineOnly).empty());
}

TEST_F(SignatureImages, aPrefetchSkipsStoredAndRefusedUrlsAndStopsAtTheFirstConnectionFailure) {
  const auto stop = server.url("files/stop.svg"), gone = server.url("files/removed.png"),
             crossing = server.url("files/kreuzung.svg"), logo = server.url("files/logo.svg");
  run(OfflineStore::instance().saveSignatureImage(logo, {1, 2, 3}));
  const std::string unreachable = "http://127.0.0.1:1/files/x.png";

  // The stored logo and the empty URL are passed over, the removed file is refused and the run
  // goes on, and the unreachable address ends it. The last URL is therefore not asked for,
  // although the server could be reached.
  run(cache.prefetch({logo, stop, gone, "", crossing, unreachable, server.url("files/autobahn.svg")}, [] {}));
  EXPECT_EQ(fetched, (std::vector<std::string>{stop, gone, crossing, unreachable}));
  EXPECT_EQ(stored(), (std::set<std::string>{logo, stop, crossing}));
  auto bytes = run(OfflineStore::instance().signatureImage(stop));
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + 4), "<svg");
  auto lineFor = [this](const std::string& start) {
    // rfind with position 0 matches only at the start of a line, so the reason that follows the
    // prefix may be any text.
    return std::count_if(log->lines.begin(), log->lines.end(),
                         [&](const std::string& line) { return line.rfind(start, 0) == 0; });
  };
  EXPECT_EQ(lineFor("SignatureImageCache: " + gone + " failed: "), 1);
  EXPECT_EQ(lineFor("SignatureImageCache: prefetch stopped: "), 1);

  // A stopped synchronisation run: the check throws before the next download.
  fetched.clear();
  int checks = 0;
  auto stopped = [&checks] {
    // The first check passes and the removed file is tried; the second throws before the next
    // download. Unlike a refused URL, this exception leaves prefetch and reaches the caller.
    if (++checks == 2) throw std::runtime_error("sync stopped");
  };
  EXPECT_THROW(run(cache.prefetch({gone, server.url("files/autobahn.svg")}, stopped)), std::runtime_error);
  EXPECT_EQ(fetched, (std::vector<std::string>{gone}));
}

TEST_F(SignatureImages, aLoadReadsStoredBytesWithoutTheNetworkAndStoresWhatItDownloads) {
  const auto stop = server.url("files/stop.svg");
  // These two bytes differ from the real file, so getting them back shows that the store answered
  // and not the server.
  run(OfflineStore::instance().saveSignatureImage(stop, {7, 8}));
  EXPECT_EQ(run(cache.load(stop)), (std::optional<SignatureImageCache::Bytes>{{7, 8}}));
  EXPECT_TRUE(fetched.empty());

  const auto crossing = server.url("files/kreuzung.svg");
  auto downloaded = run(cache.load(crossing));
  ASSERT_TRUE(downloaded.has_value());
  EXPECT_EQ(run(OfflineStore::instance().signatureImage(crossing)), downloaded);

  // A refused download gives no value and leaves nothing in the store, so a failure is not kept as
  // if it were an image.
  EXPECT_FALSE(run(cache.load(server.url("files/removed.png"))).has_value());
  EXPECT_FALSE(run(cache.load("")).has_value());
  EXPECT_EQ(fetched.size(), 2u);  // the empty URL is never fetched
  EXPECT_FALSE(stored().count(server.url("files/removed.png")));
}

TEST_F(ProviderWithoutStore, withoutTheStoreSignatureImagesAreNeitherLoadedNorPrefetched) {
  SignatureImageCache cache;
  int fetches = 0;
  // The replacement would deliver bytes at once, so an empty result and a count of 0 show that the
  // cache gives up before it fetches.
  cache.fetch = [&fetches](std::string) -> async::Task<std::string> {
    ++fetches;
    co_return "bytes";
  };
  EXPECT_FALSE(run(cache.load(server.url("files/stop.svg"))).has_value());
  run(cache.prefetch({server.url("files/stop.svg")}, [] {}));
  EXPECT_EQ(fetches, 0);
}

}  // namespace
