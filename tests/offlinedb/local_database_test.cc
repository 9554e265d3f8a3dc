/*
 * Opens offline databases on real SQLite files and checks two results: whether the store counts as
 * available, and what the file holds afterwards. A test sets up its scripts or damages the path,
 * runs warmUp to its end, then reads the file through a separate direct session. warmUp finishes
 * without throwing when the opening fails; the error comes out of database(). The availability
 * flag is static and shared, so it says something only about the warmUp just run.
 */
#include "offlinedb/local_database.h"

#include <gtest/gtest.h>

#include "offline_db_support.h"
#include "utils/assets/asset_bundle.h"

namespace {

using offline::OfflineStore;
using offline_test::FreshDatabase;
using offlinedb::LocalDatabase;
using offlinedb::OfflineDatabase;

// Reads the versions in rowid order, the order they were recorded in, so callers can check the
// running order and not just the set.
std::vector<std::string> appliedVersions(const std::string& path) {
  auto session = sqlite::openDirect(path);
  std::vector<std::string> versions;
  for (const auto& row : session->query("SELECT version FROM schema_migrations ORDER BY rowid")) {
    versions.push_back(std::get<std::string>(row[0]));
  }
  return versions;
}

TEST(LocalDatabase, aFirstStartCreatesTheFileAppliesEveryScriptOnceInNameOrderAndEnablesTheStore) {
  FreshDatabase fresh(false);
  auto& database = fresh.database;
  database.setScriptLoader(offline_test::loaderOf({{"0010_b", "CREATE TABLE b (x);"},
                                                   {"0001_a", "CREATE TABLE a (x);"},
                                                   {"10_x", "CREATE TABLE c (x);"},
                                                   {"2_y", "CREATE TABLE d (x);"}}));
  async::runUntilDone(database.warmUp());
  EXPECT_TRUE(OfflineStore::isAvailable());
  EXPECT_EQ(fresh.path(), fresh.dir.file("tavik_offlinedb.sqlite"));
  // Names are ordered as text, not by number: 10_x comes before 2_y because '1' sorts before '2'.
  EXPECT_EQ(appliedVersions(fresh.path()), (std::vector<std::string>{"0001_a", "0010_b", "10_x", "2_y"}));

  // The next start ships one more script: only that one runs (the old ones would fail again).
  database.setScriptLoader(offline_test::loaderOf({{"0010_b", "CREATE TABLE b (x);"},
                                                   {"0001_a", "CREATE TABLE a (x);"},
                                                   {"10_x", "CREATE TABLE c (x);"},
                                                   {"2_y", "CREATE TABLE d (x);"},
                                                   {"3_z", "CREATE TABLE e (x);"}}));
  // The flag is still true from the first start; clearing it makes the next check prove that the
  // second warmUp sets it again.
  OfflineStore::enabled = false;
  async::runUntilDone(database.warmUp());
  EXPECT_TRUE(OfflineStore::isAvailable());
  EXPECT_EQ(appliedVersions(fresh.path()).back(), "3_z");
  EXPECT_EQ(appliedVersions(fresh.path()).size(), 5u);
}

// A script takes effect whole or not at all. 0002_bad creates b and fills it before its third
// statement fails, so b and its version are undone, 0001_ok keeps its result, and 0003_later
// leaves no trace.
TEST(LocalDatabase, aFailingScriptIsUndoneWholeAndLeavesTheStoreDisabled) {
  FreshDatabase fresh(false);
  auto& database = fresh.database;
  database.setScriptLoader(offline_test::loaderOf(
      {{"0001_ok", "CREATE TABLE a (x);"},
       {"0002_bad", "CREATE TABLE b (x);\nINSERT INTO b VALUES (1);\nINSERT INTO nowhere VALUES (1);"},
       {"0003_later", "CREATE TABLE c (x);"}}));
  async::runUntilDone(database.warmUp());
  EXPECT_FALSE(OfflineStore::isAvailable());
  EXPECT_TRUE(static_cast<bool>(OfflineStore::databaseOpener));  // the opener stays installed
  EXPECT_EQ(appliedVersions(fresh.path()), (std::vector<std::string>{"0001_ok"}));
  auto session = sqlite::openDirect(fresh.path());
  EXPECT_TRUE(session->query("SELECT name FROM sqlite_master WHERE name IN ('b', 'c')").empty());
}

TEST(LocalDatabase, withoutScriptsTheOpeningFailsAndTheStoreStaysDisabled) {
  FreshDatabase fresh(false);
  fresh.database.setScriptLoader(offline_test::loaderOf({}));
  async::runUntilDone(fresh.database.warmUp());
  EXPECT_FALSE(OfflineStore::isAvailable());
  try {
    // FAIL returns from the test instead of throwing, so the handler below cannot mistake it for
    // the expected error.
    async::runUntilDone(fresh.database.database());
    FAIL();
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "no offline database migrations found - are the assets bundled?");
  }
}

TEST(LocalDatabase, aDamagedFileIsMovedAsideWithItsCompanionsAndAFreshOneIsMigrated) {
  FreshDatabase fresh(false);
  std::string path = fresh.path();
  { std::ofstream(path) << std::string(8192, 'x'); }
  { std::ofstream(path + "-wal") << "stale"; }
  { std::ofstream(path + "-journal") << "stale"; }
  // The temporary streams above closed at the end of their statements, so the damaged bytes, which
  // lack the SQLite header, are on disk before the opening starts.
  async::runUntilDone(fresh.database.warmUp());
  EXPECT_TRUE(OfflineStore::isAvailable());
  EXPECT_FALSE(appliedVersions(path).empty());
  int asideMain = 0, asideCompanions = 0;
  std::string listed;
  GDir* listing = g_dir_open(fresh.dir.path().c_str(), 0, nullptr);
  while (const char* name = g_dir_read_name(listing)) {
    std::string file = name;
    listed += file + " ";
    if (file.find(".corrupt-") == std::string::npos) continue;
    // The suffix stays last after the move. A moved file with another ending counts as the main
    // one, and the content check and the count of one below would then fail.
    bool companion = file.size() > 4 && (file.ends_with("-wal") || file.ends_with("-journal"));
    (companion ? asideCompanions : asideMain)++;
    if (!companion) {
      EXPECT_EQ(offline_test::readFile(fresh.dir.file(file)), std::string(8192, 'x'));
    }
  }
  g_dir_close(listing);
  EXPECT_EQ(asideMain, 1);
  // SQLite discards on its own the companions it finds unusable beside a damaged file; whatever
  // is left is moved with it, and the fresh file carries no stale log.
  EXPECT_LE(asideCompanions, 2) << listed;
  EXPECT_NE(offline_test::readFile(path + "-wal"), "stale");
}

// Either sign is enough: code 11 counts although its text says nothing, and the text counts in
// capitals without a code. Code 14, a file that cannot be opened, must not count as damage.
TEST(LocalDatabase, looksCorruptByCodeOrByText) {
  EXPECT_TRUE(LocalDatabase::looksCorrupt(sqlite::Error(26, "file is not a database")));
  EXPECT_TRUE(LocalDatabase::looksCorrupt(sqlite::Error(11, "whatever")));
  EXPECT_TRUE(LocalDatabase::looksCorrupt(std::runtime_error("database disk image is MALFORMED")));
  EXPECT_FALSE(LocalDatabase::looksCorrupt(sqlite::Error(14, "unable to open database file")));
}

async::Task<void> askForTheDatabase(LocalDatabase& database, std::shared_ptr<OfflineDatabase>* out) {
  *out = co_await database.database();
}

TEST(LocalDatabase, callersDuringTheOpeningReceiveTheSameDatabase) {
  FreshDatabase fresh(false);
  std::shared_ptr<OfflineDatabase> a, b;
  async::spawn(askForTheDatabase(fresh.database, &a));
  async::spawn(askForTheDatabase(fresh.database, &b));
  EXPECT_FALSE(a);  // both wait for the one opening
  while (!a || !b) g_main_context_iteration(nullptr, TRUE);
  EXPECT_EQ(a, b);
}

TEST(LocalDatabase, anUnwritableDirectoryGivesAClearErrorAndADisabledStore) {
  FreshDatabase fresh(false);
  // A directory nobody can create, whoever runs the tests.
  fresh.database.setDirectory("/proc/version/offline");
  // /proc/version is a regular file on Linux, so no directory can exist below it, not even for
  // root.
  async::runUntilDone(fresh.database.warmUp());
  EXPECT_FALSE(OfflineStore::isAvailable());
  try {
    async::runUntilDone(fresh.database.database());
    FAIL();
  } catch (const sqlite::Error& error) {
    EXPECT_EQ(error.primaryCode(), 14);  // SQLITE_CANTOPEN
  }
}

TEST(LocalDatabase, theBundledScriptsAreFoundUnderTheirAssetKeys) {
  assets::AssetBundle bundle(std::string(TAVIK_BUNDLE_DIR) + "/data");
  auto scripts = async::runUntilDone(LocalDatabase::migrationScriptsFrom(&bundle));
  EXPECT_EQ(scripts, offline_test::sourceScripts());
  // Two empty results would be equal as well; this key rules that out.
  EXPECT_TRUE(scripts.count("0001_offline_tables"));
}

}  // namespace
