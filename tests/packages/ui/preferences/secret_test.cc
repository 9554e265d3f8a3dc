/*
 * Follows credentials between memory, the preference file and the secret store, with and without a
 * working secret service. The first tests use the controlled store of the fixture; those on the
 * session keyring are skipped unless the test environment provides one. Tokens must stay out of
 * the file, except for an old copy that cannot move yet. One further test lets two processes
 * rewrite the same file to show that a reader meets only complete contents.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/json/json.h"
#include "preference_fixture.h"
#include "ui/preferences/atomic_file.h"

namespace {

const ui::StringPreference kToken("auth_token");

TEST_F(PreferenceTest, theTokenLivesInTheSecretStoreNeverInTheFile) {
  run(ui::Preference::init());
  // An ordinary value makes the store write its file, so the searches below have a text to look
  // through.
  run(ui::IntPreference("theme_mode").set(1));
  EXPECT_TRUE(run(kToken.set("secret-token-1")));
  EXPECT_EQ(kToken.value(), "secret-token-1");
  EXPECT_EQ(secrets->items.items().at("auth_token"), "secret-token-1");
  EXPECT_EQ(fileText().find("secret-token"), std::string::npos);
  EXPECT_EQ(fileText().find("auth_token"), std::string::npos);

  restart();
  run(ui::Preference::init());
  EXPECT_EQ(kToken.value(), "secret-token-1");
  run(kToken.remove());
  // Removing the preference must delete the stored secret as well, not just the value in memory.
  EXPECT_EQ(secrets->items.items().count("auth_token"), 0u);
}

TEST_F(PreferenceTest, aTokenInAnOldFileMovesToTheSecretStoreOnce) {
  writeFile(R"({"auth_token":"old-token","theme_mode":1})");
  run(ui::Preference::init());
  EXPECT_EQ(kToken.value(), "old-token");
  EXPECT_EQ(secrets->items.items().at("auth_token"), "old-token");
  // The exact text shows that the token was cut out of the file while the other key stayed.
  EXPECT_EQ(fileText(), R"({"theme_mode":1})");
}

TEST_F(PreferenceTest, withoutASecretServiceTheTokenLastsForTheRunOnly) {
  secrets->available = false;
  run(ui::Preference::init());
  // The value can still be read during this run; false tells the caller that it will not last.
  EXPECT_FALSE(run(kToken.set("run-only")));  // not persisted, and said so
  run(ui::IntPreference("theme_mode").set(1));
  EXPECT_EQ(kToken.value(), "run-only");
  EXPECT_EQ(fileText().find("run-only"), std::string::npos);
  restart();
  run(ui::Preference::init());
  EXPECT_EQ(kToken.value(), std::nullopt);
}

TEST_F(PreferenceTest, withoutASecretServiceAnOldTokenStaysUntilItCanMove) {
  writeFile(R"({"auth_token":"old-token"})");
  secrets->available = false;
  run(ui::Preference::init());
  EXPECT_EQ(kToken.value(), "old-token");
  // Forces a rewrite of the file while the token cannot move. Dropping it here would lose the only
  // lasting copy.
  run(ui::IntPreference("theme_mode").set(1));
  EXPECT_NE(fileText().find("old-token"), std::string::npos);  // not lost, and not copied anew

  secrets->available = true;
  restart();
  run(ui::Preference::init());
  EXPECT_EQ(secrets->items.items().at("auth_token"), "old-token");
  EXPECT_EQ(fileText().find("old-token"), std::string::npos);
}

TEST_F(PreferenceTest, aSecondProcessWritingConcurrentlyCannotTearTheFile) {
  run(ui::Preference::init());
  const std::string big(20000, 'x');
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Another instance of the program rewriting the same store.
    for (int i = 0; i < 300; ++i) {
      // A result that tests true means the write failed; the exit code carries that to the parent.
      if (ui::writeFileAtomicallyOnWorker(path, "{\"other\":\"" + big + "\",\"i\":" + std::to_string(i) + "}")) _exit(1);
    }
    // _exit ends the child at once, without running the test framework's remaining work a second
    // time.
    _exit(0);
  }
  int torn = 0;
  for (int i = 0; i < 300; ++i) {
    run(ui::StringPreference("white_label_color_scheme_dark").set(big + std::to_string(i)));
    try {
      // The text read may come from either process, and both are fine as long as it parses. A file
      // caught half written would break off inside the long string and raise the error.
      json::parse(fileText());
    } catch (const json::ParseError&) {
      ++torn;
    }
  }
  int status = 0;
  // The child must have ended before the directory is counted, or one of its temporary files could
  // still be there.
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(torn, 0);
  // No temporary file is left behind.
  GDir* d = g_dir_open((dir + "/store").c_str(), 0, nullptr);
  int entries = 0;
  while (g_dir_read_name(d)) ++entries;
  g_dir_close(d);
  // g_dir_read_name leaves out "." and "..", so the one entry is the preference file.
  EXPECT_EQ(entries, 1);
}

// The real Secret Service of the test session (gnome-keyring under dbus-run-session).
TEST(LibsecretStore, storesLooksUpAndClearsInTheSessionKeyring) {
  if (!g_getenv("TAVIK_TEST_SESSION")) GTEST_SKIP() << "needs the keyring of scripts/test";
  ui::LibsecretStore store;
  // The process id keeps parallel runs apart, and the key is cleared below because the keyring
  // outlives the test.
  const std::string key = "test_key_" + std::to_string(getpid());
  async::runUntilDone(store.store(key, "geheim"));
  EXPECT_EQ(async::runUntilDone(store.lookup(key)), "geheim");
  async::runUntilDone(store.clear(key));
  EXPECT_EQ(async::runUntilDone(store.lookup(key)), std::nullopt);
}

// The start's one search: only the keys asked for, only this application's items, and nothing
// (no error) while none is stored.
TEST(LibsecretStore, looksUpSeveralKeysInOneSearch) {
  if (!g_getenv("TAVIK_TEST_SESSION")) GTEST_SKIP() << "needs the keyring of scripts/test";
  const std::string application = "wenlow-test-" + std::to_string(getpid());
  // Two application names on one keyring: the same key stored through the other must not turn up
  // in this one's results.
  ui::LibsecretStore store(application), other(application + "-other");
  using Values = std::map<std::string, std::string>;
  EXPECT_EQ(async::runUntilDone(store.lookupAll({"auth_token", "exam_code"})), Values{});
  async::runUntilDone(store.store("auth_token", "token-1"));
  async::runUntilDone(store.store("exam_code", "code-1"));
  async::runUntilDone(store.store("unasked", "x"));
  async::runUntilDone(other.store("auth_token", "someone else's"));
  // A key with no item is left out of the map, and the stored "unasked" does not appear because it
  // was not requested.
  EXPECT_EQ(async::runUntilDone(store.lookupAll({"auth_token", "exam_code", "missing"})),
            (Values{{"auth_token", "token-1"}, {"exam_code", "code-1"}}));
  async::runUntilDone(store.clear("exam_code"));
  EXPECT_EQ(async::runUntilDone(store.lookupAll({"auth_token", "exam_code"})), (Values{{"auth_token", "token-1"}}));
  for (const char* key : {"auth_token", "unasked"}) async::runUntilDone(store.clear(key));
  async::runUntilDone(other.clear("auth_token"));
}

}  // namespace

namespace {

TEST_F(PreferenceTest, theTokenRoundTripsThroughTheSessionKeyring) {
  if (!g_getenv("TAVIK_TEST_SESSION")) GTEST_SKIP() << "needs the keyring of scripts/test";
  // Replaces the fixture's controlled secret store with the real one while keeping the temporary
  // file.
  ui::Preference::resetForTesting({path, std::make_shared<ui::LibsecretStore>()});
  run(ui::Preference::init());
  const ui::StringPreference examCode("exam_code");
  ASSERT_TRUE(run(examCode.set("code-" + std::to_string(getpid()))));
  run(ui::IntPreference("theme_mode").set(1));
  // A new store object plays the restart, so the code read next can only come from the keyring.
  ui::Preference::resetForTesting({path, std::make_shared<ui::LibsecretStore>()});
  run(ui::Preference::init());
  EXPECT_EQ(examCode.value(), "code-" + std::to_string(getpid()));
  EXPECT_EQ(fileText().find("code-"), std::string::npos);
  // The keyring is not part of the temporary directory, so the item has to be removed here.
  EXPECT_TRUE(run(examCode.remove()));
}

}  // namespace
