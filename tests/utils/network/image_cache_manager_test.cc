/*
 * Checks the picture cache against a local server that answers each path with bytes naming that
 * path, so a mixed-up file would show in its content. The number of requests the server has seen
 * tells a download from a cached answer. In its usual mode the cache keeps files in a directory
 * that a later instance can reopen; in memory-only mode it keeps bytes and creates no folder. Both
 * modes are also filled beyond their limits to see which picture leaves first.
 */
#include "utils/network/image_cache_manager.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "local_http_server.h"
#include "platform/async/task.h"
#include "platform/http/failure.h"

namespace {

namespace fs = std::filesystem;
using network::ImageCacheManager;

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

// Gives each test an empty directory and a server of its own, so request counts start at zero. The
// limits are passed through options(), since only some tests need small ones.
class ImageCache : public ::testing::Test {
 protected:
  void SetUp() override {
    // GLib replaces the XXXXXX to get an unused name and creates the directory; the returned
    // string is copied in the next line and freed on leaving the function.
    g_autofree char* made = g_dir_make_tmp("image-cache-XXXXXX", nullptr);
    directory = made;
  }
  void TearDown() override { fs::remove_all(directory); }

  ImageCacheManager::Options options(std::size_t maxFiles = 8000) {
    ImageCacheManager::Options o;
    o.directory = directory;
    o.maxFiles = maxFiles;
    return o;
  }

  std::string directory;
  // Pictures answer with their own path as bytes.
  testing_http::LocalHttpServer server{[](SoupServerMessage* message, const testing_http::SeenRequest& seen) {
    // The one path that fails, for the test of failed downloads; the return keeps the second reply
    // from being sent as well.
    if (seen.path == "/missing.png") return testing_http::reply(message, 404, "", "image/png");
    testing_http::reply(message, 200, "bytes of " + seen.path, "image/png");
  }};
};

TEST_F(ImageCache, downloadsOnceAndServesLaterRequestsFromItsFileAlsoAfterReopening) {
  {
    // The block ends this cache's life, so the one opened after it can know the picture only from
    // what is left in the directory.
    ImageCacheManager cache(options());
    const auto file = async::runUntilDone(cache.getSingleFile(server.url("q/1.png")));
    EXPECT_EQ(readAll(file), "bytes of /q/1.png");
    EXPECT_EQ(fs::path(file).parent_path(), fs::path(directory));
    EXPECT_EQ(async::runUntilDone(cache.getSingleFile(server.url("q/1.png"))), file);
    EXPECT_EQ(async::runUntilDone(cache.getBytes(server.url("q/1.png"))), "bytes of /q/1.png");
    // Three calls, two for the file and one for its bytes, share a single download.
    EXPECT_EQ(server.seen().size(), 1u);
    // The plain client: no credentials of the program's own client reach picture hosts.
    EXPECT_FALSE(server.seen()[0].hasHeader("Authorization"));
  }
  ImageCacheManager reopened(options());
  ASSERT_TRUE(reopened.cachedFile(server.url("q/1.png")));
  EXPECT_EQ(readAll(*reopened.cachedFile(server.url("q/1.png"))), "bytes of /q/1.png");
  async::runUntilDone(reopened.getSingleFile(server.url("q/1.png")));
  EXPECT_EQ(server.seen().size(), 1u);

  // A file removed behind the cache's back is downloaded again.
  fs::remove(*reopened.cachedFile(server.url("q/1.png")));
  // An index entry alone is not enough: the lookup notices that the file is gone and gives no
  // path, and the next request fetches it a second time.
  EXPECT_FALSE(reopened.cachedFile(server.url("q/1.png")));
  async::runUntilDone(reopened.getSingleFile(server.url("q/1.png")));
  EXPECT_EQ(server.seen().size(), 2u);
}

TEST_F(ImageCache, failedDownloadsStoreNothingAndOnlyWebAddressesAreTaken) {
  ImageCacheManager cache(options());
  EXPECT_THROW(async::runUntilDone(cache.getSingleFile(server.url("missing.png"))), http::RequestFailure);
  EXPECT_FALSE(cache.cachedFile(server.url("missing.png")));
  // The 404 must leave no entry behind, or a later request would be served from a picture that
  // does not exist.
  EXPECT_EQ(cache.size(), 0u);
  for (const char* address : {"file:///etc/passwd", "data:image/png;base64,AAAA", "", "/tmp/x.png", "ftp://127.0.0.1/x"})
    EXPECT_THROW(async::runUntilDone(cache.getSingleFile(address)), std::invalid_argument) << address;
  // The one request is that for missing.png. The addresses in the loop fail with invalid_argument,
  // not with the RequestFailure of a failed download.
  EXPECT_EQ(server.seen().size(), 1u);
}

// The pre-cacher asks for thousands of pictures at once: ten run side by side, the rest wait,
// and asking twice for one address makes one download.
TEST_F(ImageCache, runsTenDownloadsAtOnceAndJoinsRequestsForOneAddress) {
  std::vector<SoupServerMessage*> held;
  std::size_t peak = 0;
  server.setHandler([&](SoupServerMessage* message, const testing_http::SeenRequest& seen) {
    testing_http::reply(message, 200, "bytes of " + seen.path, "image/png");
    // Pausing keeps the finished reply from going out, so the download stays open. The length of
    // held is then the number of downloads running side by side.
    soup_server_message_pause(message);
    held.push_back(message);
    peak = std::max(peak, held.size());
  });
  ImageCacheManager cache(options());
  std::vector<async::Task<std::string>> tasks;
  for (int i = 0; i < 25; ++i) tasks.push_back(cache.getSingleFile(server.url("p/" + std::to_string(i) + ".png")));
  // Three more requests for the first address, made while its download is still outstanding; they
  // end up as tasks 25 to 27.
  for (int i = 0; i < 3; ++i) tasks.push_back(cache.getSingleFile(server.url("p/0.png")));
  for (auto& task : tasks) task.start();
  auto allDone = [&] {
    for (auto& task : tasks)
      if (!task.done()) return false;
    return true;
  };
  // Ends the loop after 20 seconds if a download never finishes, so the test fails at the ASSERT
  // below instead of hanging.
  const gint64 deadline = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
  // Held answers go out once no further request has arrived for 100 ms.
  std::size_t seenBefore = 0;
  gint64 quietSince = g_get_monotonic_time();
  while (!allDone() && g_get_monotonic_time() < deadline) {
    // Does not block, because the quiet time below has to be checked even when no event arrives.
    g_main_context_iteration(nullptr, FALSE);
    if (server.seen().size() != seenBefore) {
      seenBefore = server.seen().size();
      // Each new request restarts the wait. An eleventh parallel download thus has 100 ms to show
      // up and raise the peak before the held answers go out; with a limit of ten the 25 pictures
      // come in rounds of 10, 10 and 5.
      quietSince = g_get_monotonic_time();
    } else if (!held.empty() && g_get_monotonic_time() - quietSince > 100'000) {
      for (auto* message : held) soup_server_message_unpause(message);
      held.clear();
    }
  }
  ASSERT_TRUE(allDone());
  // Equality checks both sides: no more than ten at once, and the ten places really used.
  EXPECT_EQ(peak, 10u);
  EXPECT_EQ(server.seen().size(), 25u);
  const std::string first = tasks[0].result();
  for (int i = 25; i < 28; ++i) EXPECT_EQ(tasks[i].result(), first);
  EXPECT_EQ(cache.size(), 25u);
}

TEST_F(ImageCache, theLeastRecentlyUsedLeaveBeyondTheFileLimit) {
  ImageCacheManager cache(options(3));
  std::vector<std::string> files;
  for (const char* name : {"a.png", "b.png", "c.png"})
    files.push_back(async::runUntilDone(cache.getSingleFile(server.url(name))));
  async::runUntilDone(cache.getSingleFile(server.url("a.png")));  // a is used again: b is now the oldest
  async::runUntilDone(cache.getSingleFile(server.url("d.png")));
  EXPECT_EQ(cache.size(), 3u);
  EXPECT_TRUE(cache.cachedFile(server.url("a.png")));
  EXPECT_FALSE(cache.cachedFile(server.url("b.png")));
  // The file itself must be deleted too; dropping only the entry would let the folder grow past
  // the limit.
  EXPECT_FALSE(fs::exists(files[1]));
  EXPECT_TRUE(cache.cachedFile(server.url("c.png")));
  EXPECT_TRUE(cache.cachedFile(server.url("d.png")));
}

// A public computer's cache: the bytes in memory within their limit, the folder never made.
TEST_F(ImageCache, inMemoryOnlyModeKeepsBytesWithinTheirLimitAndNeverTouchesTheFolder) {
  auto o = options();
  // The fixture has already created its own directory, so the check needs a subfolder that does
  // not exist yet.
  o.directory = directory + "/pictures";
  // Each picture has 15 bytes, so the limit is 30: two fit, and a third brings the total to 45 and
  // pushes one out.
  o.maxMemoryBytes = 2 * std::string("bytes of /a.png").size();
  auto url = [&](const char* name) { return server.url(name); };
  {
    ImageCacheManager cache(o);
    cache.setMemoryOnly(true);
    EXPECT_EQ(async::runUntilDone(cache.getBytes(url("a.png"))), "bytes of /a.png");
    EXPECT_EQ(async::runUntilDone(cache.getBytes(url("a.png"))), "bytes of /a.png");
    EXPECT_EQ(server.seen().size(), 1u);
    async::runUntilDone(cache.precache(url("b.png")));
    async::runUntilDone(cache.getBytes(url("a.png")));  // a is used again: b is now the oldest
    async::runUntilDone(cache.precache(url("c.png")));  // three are over the limit: b leaves
    EXPECT_EQ(cache.size(), 2u);
    // One download each for a, b and c; the repeated read of a in between came from memory.
    EXPECT_EQ(server.seen().size(), 3u);
    async::runUntilDone(cache.getBytes(url("a.png")));
    async::runUntilDone(cache.getBytes(url("c.png")));
    EXPECT_EQ(server.seen().size(), 3u);
    // b was pushed out by c, so it is fetched again as the fourth request.
    EXPECT_EQ(async::runUntilDone(cache.getBytes(url("b.png"))), "bytes of /b.png");
    EXPECT_EQ(server.seen().size(), 4u);

    EXPECT_FALSE(cache.cachedFile(url("a.png")));
    // Without files there is no path to return, so asking for one is refused, although the bytes
    // of a were read successfully before.
    EXPECT_THROW(async::runUntilDone(cache.getSingleFile(url("a.png"))), std::logic_error);
    // Past the delayed index write of the file cache.
    g_usleep(1'100'000);
    // Runs what became due during the sleep. The cache is still alive here, so a delayed write
    // would happen now and create the folder.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }
  EXPECT_FALSE(fs::exists(o.directory));
}

}  // namespace
