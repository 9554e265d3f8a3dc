#include "utils/assets/asset_bundle.h"

#include <gtest/gtest.h>
#include <glib.h>
#include <glib/gstdio.h>

#include <unistd.h>

#include <cstdlib>

namespace {

class AssetBundleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/assets-test-XXXXXX";
    dir = mkdtemp(templ);
    put("assets/offlinedb/migrations/001_init.sql", "CREATE TABLE t(x);");
    put("assets/flavor/Logo.png", std::string("\x89PNG\0\1", 6));
    put("assets/a.txt", "Hallo");
    put("outside.txt", "secret");
  }
  void TearDown() override { ASSERT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0); }
  void put(const std::string& key, const std::string& contents) {
    std::string path = dir + "/data/" + key;
    gchar* parent = g_path_get_dirname(path.c_str());
    g_mkdir_with_parents(parent, 0700);
    g_free(parent);
    ASSERT_TRUE(g_file_set_contents(path.c_str(), contents.data(), static_cast<gssize>(contents.size()), nullptr));
  }
  std::string dir;
};

TEST_F(AssetBundleTest, listsEveryKeyInOrderAndLoadsTextAndBytes) {
  assets::AssetBundle bundle(dir + "/data");
  auto keys = async::runUntilDone(bundle.listAssetKeys());
  EXPECT_EQ(keys, (std::vector<std::string>{"assets/a.txt", "assets/flavor/Logo.png",
                                            "assets/offlinedb/migrations/001_init.sql", "outside.txt"}));
  EXPECT_EQ(async::runUntilDone(bundle.loadString("assets/offlinedb/migrations/001_init.sql")), "CREATE TABLE t(x);");
  auto bytes = async::runUntilDone(bundle.loadBytes("assets/flavor/Logo.png"));
  EXPECT_EQ(bytes.size(), 6u);
  EXPECT_EQ(bytes[4], 0);
}

TEST_F(AssetBundleTest, keysThatCouldLeaveTheBundleOrAreMissingFail) {
  assets::AssetBundle bundle(dir + "/data/assets");
  for (const char* key :
       {"../outside.txt", "flavor/../../outside.txt", "/etc/passwd", "", "a//b", "./a.txt", "missing.txt", "flavor"}) {
    EXPECT_THROW(async::runUntilDone(bundle.loadString(key)), assets::AssetNotFound) << key;
  }
  EXPECT_EQ(async::runUntilDone(bundle.loadString("a.txt")), "Hallo");
}

TEST_F(AssetBundleTest, symbolicLinksAreNeitherListedNorLoaded) {
  const std::string root = dir + "/data/assets";
  ASSERT_EQ(symlink((dir + "/data/outside.txt").c_str(), (root + "/link.txt").c_str()), 0);
  ASSERT_EQ(symlink((dir + "/data").c_str(), (root + "/up").c_str()), 0);
  ASSERT_EQ(symlink("a.txt", (root + "/inside.txt").c_str()), 0);
  assets::AssetBundle bundle(root);
  EXPECT_EQ(async::runUntilDone(bundle.listAssetKeys()),
            (std::vector<std::string>{"a.txt", "flavor/Logo.png", "offlinedb/migrations/001_init.sql"}));
  for (const char* key : {"link.txt", "up/outside.txt", "inside.txt"})
    EXPECT_THROW(async::runUntilDone(bundle.loadBytes(key)), assets::AssetNotFound) << key;
  EXPECT_EQ(async::runUntilDone(bundle.loadString("flavor/Logo.png")).size(), 6u);
}

TEST_F(AssetBundleTest, textsAreCachedForTheLifeOfTheBundle) {
  assets::AssetBundle bundle(dir + "/data");
  EXPECT_EQ(async::runUntilDone(bundle.loadString("assets/a.txt")), "Hallo");
  put("assets/a.txt", "Servus");
  EXPECT_EQ(async::runUntilDone(bundle.loadString("assets/a.txt")), "Hallo");
  EXPECT_EQ(async::runUntilDone(bundle.loadBytes("assets/a.txt")).size(), 6u);
}

TEST(AssetBundle, theBuildCopiesTheAssetsIntoTheBundle) {
  assets::AssetBundle bundle(TAVIK_BUNDLE_DIR "/data");
  auto keys = async::runUntilDone(bundle.listAssetKeys());
  EXPECT_NE(std::find(keys.begin(), keys.end(), "assets/.env"), keys.end());
}

TEST_F(AssetBundleTest, aPictureThatDoesNotShipIsStoodInForByOurDrawingOfTheSameName) {
  put("assets/banner/banner_9_time.svg", "<svg/>");
  put("assets/banner/banner_4_stop.webp", "RIFF");
  put("assets/banner/banner_4_stop.svg", "<svg/>");
  assets::AssetBundle bundle(dir + "/data");
  struct Case {
    const char* key;
    const char* expected;
  };
  const Case cases[] = {
      {"assets/banner/banner_9_time.webp", "assets/banner/banner_9_time.svg"},
      {"assets/banner/banner_4_stop.webp", "assets/banner/banner_4_stop.webp"},  // what ships comes first
      {"assets/flavor/Logo.png", "assets/flavor/Logo.png"},
      {"assets/banner/banner_0_none.webp", "assets/banner/banner_0_none.webp"},  // nothing: fails as before
      {"assets/banner", "assets/banner"},                                        // a folder, no ending
      {"assets.d/banner_9_time", "assets.d/banner_9_time"},                      // the dot of a folder
      {"../data/assets/banner/banner_9_time.webp", "../data/assets/banner/banner_9_time.webp"},
  };
  for (const auto& c : cases) EXPECT_EQ(bundle.pictureKey(c.key), c.expected) << c.key;
}

}  // namespace
