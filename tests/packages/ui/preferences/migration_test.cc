/*
 * Runs the preference store's migrations against files prepared in older states and checks which
 * steps ran, what was stored and where it ended up. Recorder supplies steps that only note their
 * version, so order and repetition can be read from a list. The later tests use the real migration
 * table instead. A restart from the fixture plays a new process on the same file and secret store,
 * which is how stored versions are shown to last.
 */
#include <gtest/gtest.h>

#include "preference_fixture.h"
#include "ui/preferences/local_storage_migrations.h"

namespace {

const ui::IntPreference kVersion(ui::Preference::kMigrationVersionKey);

struct Recorder {
  std::vector<std::int64_t> ran;
  ui::PreferenceMigration step(std::int64_t version, bool fails = false) {
    return [this, version, fails](std::shared_ptr<ui::PreferenceStore>) -> async::Task<void> {
      // The lambda only starts a static coroutine, whose parameters are copied into its own frame.
      // Were the lambda itself the coroutine, its captures would stay in the closure and could be
      // gone after a suspension.
      return run(&ran, version, fails);
    };
  }
  static async::Task<void> run(std::vector<std::int64_t>* ran, std::int64_t version, bool fails) {
    // Suspending makes the step finish on a later turn, so an init that failed to wait for it
    // would be caught. A failing step throws before it is recorded.
    co_await async::nextTurn();
    if (fails) throw std::runtime_error("step broke");
    ran->push_back(version);
  }
};

TEST_F(PreferenceTest, migrationsRunOnceInAscendingOrderAboveTheStoredVersion) {
  struct Case {
    const char* file;
    std::vector<std::int64_t> ran;
    std::int64_t version;
  };
  // A stored version 2 lies between the steps: 1 is skipped although it may never have run, and 3
  // still runs.
  const Case cases[] = {
      {nullptr, {1, 3}, 3},
      {"{\"migration_version\":2}", {3}, 3},
      {"{\"migration_version\":3}", {}, 3},
  };
  for (const auto& c : cases) {
    g_remove(path.c_str());
    if (c.file) writeFile(c.file);
    restart();
    Recorder r;
    // Step 3 is listed first, so the ascending order cannot come from the order of writing.
    run(ui::Preference::init({{3, r.step(3)}, {1, r.step(1)}}));
    EXPECT_EQ(r.ran, c.ran) << (c.file ? c.file : "fresh");
    EXPECT_EQ(kVersion.value(), c.version);
  }
  // Started again with the same table: nothing runs.
  restart();
  Recorder again;
  run(ui::Preference::init({{1, again.step(1)}, {3, again.step(3)}}));
  EXPECT_TRUE(again.ran.empty());
}

TEST_F(PreferenceTest, aFailingMigrationKeepsEarlierVersionsAndTheLoadedStore) {
  writeFile("{\"theme_mode\":1}");
  Recorder r;
  try {
    run(ui::Preference::init({{1, r.step(1)}, {3, r.step(3, true)}}));
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Failed to migrate preferences to version 3: step broke");
  }
  // Step 1 stored its version before step 3 failed, and the store stays readable. The retry needs
  // no restart and runs step 3 alone.
  EXPECT_EQ(kVersion.value(), 1);
  EXPECT_EQ(ui::IntPreference("theme_mode").value(), 1);
  // The next open starts anew.
  Recorder retry;
  run(ui::Preference::init({{1, retry.step(1)}, {3, retry.step(3)}}));
  EXPECT_EQ(retry.ran, std::vector<std::int64_t>{3});
}

TEST_F(PreferenceTest, aWriteBeforeTheEntryRoutineDoesNotSkipItsMigrations) {
  // This write comes before any init, yet the migrations must still run when init is called.
  run(ui::IntPreference("theme_mode").set(1));
  Recorder r;
  run(ui::Preference::init({{1, r.step(1)}}));
  EXPECT_EQ(r.ran, std::vector<std::int64_t>{1});
  EXPECT_EQ(kVersion.value(), 1);
}

TEST_F(PreferenceTest, clearingStorageRunsEveryMigrationAgainNextStart) {
  Recorder r;
  run(ui::Preference::init({{1, r.step(1)}}));
  run(ui::StringPreference("auth_token").set("t0k3n"));
  run(ui::Preference::clearStorage());
  EXPECT_EQ(kVersion.value(), std::nullopt);
  EXPECT_TRUE(secrets->items.items().empty());
  restart();
  run(ui::Preference::init({{1, r.step(1)}}));
  // One recorder serves both starts, so step 1 appears twice: clearing removed the stored version
  // along with the values.
  EXPECT_EQ(r.ran, (std::vector<std::int64_t>{1, 1}));
}

TEST_F(PreferenceTest, versionOneRenamesOldKeysKeepingTheirKinds) {
  writeFile(R"({"dialog_DialogOption.homescreen":true,"themeMode":2,"questionScreenFontSize":1.5,)"
            R"("questionScreenTtsSpeed":1.0,"examCode":"X-42","activated":[1],"theme_font_mode":1})");
  run(ui::Preference::init(ui::localStorageMigrations()));
  EXPECT_EQ(ui::BoolPreference("dialog_homescreen").value(), true);
  EXPECT_EQ(ui::IntPreference("theme_mode").value(), 2);
  EXPECT_EQ(ui::DoublePreference("question_screen_font_size").value(), 1.5);
  EXPECT_EQ(ui::DoublePreference("question_screen_tts_speed").value(), 1.0);
  EXPECT_EQ(ui::StringPreference("exam_code").value(), "X-42");
  // A value of another kind is not copied, but its old key goes.
  EXPECT_EQ(ui::BoolPreference("exam_activated").value(), std::nullopt);
  EXPECT_EQ(kVersion.value(), 1);

  const std::string text = fileText();
  // The search is for substrings, so "activated" would also be found inside a new "exam_activated"
  // key. "X-42" must be gone because the code now lives in the secret store.
  for (const char* gone : {"themeMode", "examCode", "activated", "dialog_DialogOption", "X-42"})
    EXPECT_EQ(text.find(gone), std::string::npos) << gone << " in " << text;
  EXPECT_NE(text.find("\"theme_font_mode\":1"), std::string::npos);
  EXPECT_EQ(secrets->items.items().at("exam_code"), "X-42");
}

TEST_F(PreferenceTest, anExamCodeKeepsItsClearCopyUntilTheSecretStoreHoldsIt) {
  writeFile(R"({"examCode":"X-42","activated":true})");
  secrets->available = false;
  run(ui::Preference::init(ui::localStorageMigrations()));
  EXPECT_EQ(ui::StringPreference("exam_code").value(), "X-42");
  // The migration counts as done even though the code could not move; only its key is renamed in
  // the file.
  EXPECT_EQ(kVersion.value(), 1);
  EXPECT_EQ(fileText().find("examCode"), std::string::npos) << fileText();
  EXPECT_NE(fileText().find(R"("exam_code":"X-42")"), std::string::npos) << fileText();

  // Still without a Secret Service: the code survives the restart.
  restart();
  run(ui::Preference::init(ui::localStorageMigrations()));
  EXPECT_EQ(ui::StringPreference("exam_code").value(), "X-42");

  // With one, it moves and the clear copy goes.
  secrets->available = true;
  restart();
  // The stored version is already 1, so step 1 does not run again; the move to the secret store
  // must happen while loading.
  run(ui::Preference::init(ui::localStorageMigrations()));
  EXPECT_EQ(ui::StringPreference("exam_code").value(), "X-42");
  EXPECT_EQ(secrets->items.items().at("exam_code"), "X-42");
  EXPECT_EQ(fileText().find("X-42"), std::string::npos) << fileText();
}

}  // namespace
