/*
 * Exercises the preference store through its typed keys: opening, reading, writing, restarting and
 * recovering from bad files. Each test starts with a closed store and has to open it with init
 * before values can be read. Keys are shared constants that hold no value, so the same constant
 * reads from whichever store is open. Most checks write, restart and read again, which separates
 * what reached the disk from what was only in memory. Captured log lines show whether a reset was
 * reported.
 */
#include "ui/preferences/preference.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "preference_fixture.h"

namespace {

const ui::StringPreference kText("white_label_color_scheme_light");
const ui::BoolPreference kFlag("question_screen_tts");
const ui::IntPreference kMode("theme_mode");
const ui::DoublePreference kSize("question_screen_font_size");

TEST_F(PreferenceTest, readsBeforeTheStoreIsOpenFail) {
  try {
    (void)kMode.value();
    FAIL();
  } catch (const ui::PreferencesNotInitialized& e) {
    EXPECT_STREQ(e.what(), "Preferences not initialized yet");
  }
}

TEST_F(PreferenceTest, eachKindSurvivesARestartWithoutConversion) {
  run(ui::Preference::init());
  EXPECT_TRUE(run(kText.set("{\"a\":1}")));
  EXPECT_TRUE(run(kFlag.set(true)));
  EXPECT_TRUE(run(kMode.set(2)));
  EXPECT_TRUE(run(kSize.set(2.0)));
  // The fraction is written even for a whole number, as the file has no other mark to tell this
  // double from an integer on the next load.
  EXPECT_NE(fileText().find("\"question_screen_font_size\":2.0"), std::string::npos) << fileText();
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // Only the owner may read or write the file.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  restart();
  run(ui::Preference::init());
  EXPECT_EQ(kText.value(), "{\"a\":1}");
  EXPECT_EQ(kFlag.value(), true);
  EXPECT_EQ(kMode.value(), 2);
  EXPECT_EQ(kSize.value(), 2.0);
  // The getters never convert: a double is no integer and an integer no double.
  EXPECT_THROW((void)ui::IntPreference("question_screen_font_size").value(), ui::PreferenceKindError);
  EXPECT_THROW((void)ui::DoublePreference("theme_mode").value(), ui::PreferenceKindError);
  EXPECT_THROW((void)ui::StringPreference("question_screen_tts").value(), ui::PreferenceKindError);
  EXPECT_EQ(ui::IntPreference("absent").value(), std::nullopt);

  // Reading again after a restart shows that the removal reached the file and not just memory.
  EXPECT_TRUE(run(kMode.remove()));
  restart();
  run(ui::Preference::init());
  EXPECT_EQ(kMode.value(), std::nullopt);
}

TEST_F(PreferenceTest, aWriteTakesEffectOnALaterTurnNotWithinTheCall) {
  run(ui::Preference::init());
  auto write = kMode.set(3);
  // Starting runs the task to its first suspension, and the value must still be unset then; the
  // loop below lets the write finish.
  write.start();
  EXPECT_EQ(kMode.value(), std::nullopt);
  while (!write.done()) async::runPending();
  EXPECT_EQ(kMode.value(), 3);
}

TEST_F(PreferenceTest, twoOpensBeforeTheFirstFinishedLoadOnce) {
  auto first = ui::Preference::init();
  auto second = ui::Preference::init();
  // Both tasks are started before the loop turns, so the second finds the first still loading.
  // Separate loads would give four lookups instead of two.
  first.start();
  second.start();
  while (!first.done() || !second.done()) async::runPending();
  EXPECT_EQ(first.result(), second.result());
  EXPECT_EQ(secrets->lookups, 2);  // one round over the two credential keys
}

TEST_F(PreferenceTest, aCorruptFileIsResetWithAWarning) {
  writeFile("{\"theme_mode\": 1,");
  auto store = run(ui::Preference::init());
  EXPECT_TRUE(store->keys().empty());
  ASSERT_EQ(log->lines.size(), 1u);
  EXPECT_NE(log->lines[0].find("Preferences file corrupt, resetting it: "), std::string::npos);
  EXPECT_EQ(log->lines[0].rfind("\u26A0\uFE0F ", 0), 0u);
}

// Neither "1" nor 1.0 is accepted as version 1. The whole file is dropped, theme_mode included,
// and the step runs as on a fresh start.
TEST_F(PreferenceTest, aMigrationVersionOfAnotherKindResetsTheFileWithAWarning) {
  const struct {
    const char* file;
    const char* kind;
  } cases[] = {{R"({"migration_version":"1","theme_mode":1})", "a text"},
               {R"({"migration_version":1.0,"theme_mode":1})", "a double"}};
  for (const auto& c : cases) {
    writeFile(c.file);
    // Closes the store left open by the previous case; otherwise init would not read the new file.
    restart();
    log->lines.clear();
    int ran = 0;
    auto step = [&ran](std::shared_ptr<ui::PreferenceStore>) -> async::Task<void> {
      ++ran;
      co_return;
    };
    auto store = run(ui::Preference::init({{1, step}}));
    EXPECT_EQ(ran, 1) << c.file;
    EXPECT_EQ(kMode.value(), std::nullopt) << c.file;
    EXPECT_EQ(ui::IntPreference(ui::Preference::kMigrationVersionKey).value(), 1);
    ASSERT_FALSE(log->lines.empty());
    EXPECT_NE(log->lines[0].find(std::string("Preferences file corrupt, resetting it: Preference "
                                             "\"migration_version\" holds ") +
                                 c.kind + ", not an integer"),
              std::string::npos)
        << log->lines[0];
  }
}

TEST_F(PreferenceTest, aNumberBeyondTheDoubleRangeIsDroppedAndTheFileStaysReadable) {
  // A double ends near 1.8e308, so both numbers overflow. The one inside a list takes its whole
  // key "x" with it.
  writeFile(R"({"question_screen_font_size":1e400,"theme_mode":2,"x":[-1e999]})");
  run(ui::Preference::init());
  EXPECT_EQ(kSize.value(), std::nullopt);
  EXPECT_EQ(kMode.value(), 2);
  EXPECT_FALSE(run(ui::Preference::init())->containsKey("x"));
  // This write makes the store rewrite the file, which would show an infinity had one been kept in
  // memory.
  run(kFlag.set(true));
  EXPECT_EQ(fileText().find("inf"), std::string::npos) << fileText();
  restart();
  log->lines.clear();
  run(ui::Preference::init());
  EXPECT_EQ(kMode.value(), 2);
  EXPECT_EQ(kFlag.value(), true);
  EXPECT_TRUE(log->lines.empty());  // no reset on the next start
}

TEST_F(PreferenceTest, openingRemovesTempFilesOfKilledWritersOnly) {
  pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  // Until it is waited for, an exited child stays in the process table and its id would still seem
  // in use.
  ASSERT_EQ(waitpid(child, nullptr, 0), child);  // a process id that no longer runs
  writeFile("{}");
  const std::string dead = path + ".tmp-" + std::to_string(child) + "-3";
  // The parent process is running for as long as this test does, so its temporary file must be
  // left alone.
  const std::string live = path + ".tmp-" + std::to_string(getppid()) + "-0";
  const std::string other = dir + "/store/other.json.tmp-" + std::to_string(child) + "-0";
  const std::string odd = path + ".tmp-notapid";
  for (const auto& file : {dead, live, other, odd}) ASSERT_TRUE(g_file_set_contents(file.c_str(), "{", -1, nullptr));
  run(ui::Preference::init());
  EXPECT_FALSE(g_file_test(dead.c_str(), G_FILE_TEST_EXISTS));
  for (const auto& file : {live, other, odd}) EXPECT_TRUE(g_file_test(file.c_str(), G_FILE_TEST_EXISTS)) << file;
}

TEST_F(PreferenceTest, anUnreadableFileFailsTheOpenAndIsKept) {
  g_mkdir_with_parents(path.c_str(), 0700);  // a directory where the file should be
  // A read error is not treated as a corrupt file: nothing is reset and the store stays closed.
  // The later open needs no restart, so the failure is not remembered.
  EXPECT_THROW(run(ui::Preference::init()), std::system_error);
  EXPECT_TRUE(g_file_test(path.c_str(), G_FILE_TEST_IS_DIR));
  EXPECT_THROW((void)kMode.value(), ui::PreferencesNotInitialized);
  // A later open tries again.
  g_rmdir(path.c_str());
  EXPECT_NO_THROW(run(ui::Preference::init()));
}

TEST_F(PreferenceTest, seenDialogsShowOnce) {
  run(ui::Preference::init());
  int shown = 0;
  auto show = [&shown]() -> async::Task<void> {
    // The inner lambda captures nothing and takes the counter as a parameter, which is copied into
    // the coroutine's frame and so does not depend on a closure staying alive.
    return [](int* count) -> async::Task<void> {
      ++*count;
      co_return;
    }(&shown);
  };
  const ui::SeenDialogPreference once("dialog_homescreen");
  EXPECT_FALSE(run(once.openIfUnseen(show)));
  // True means the dialog was already seen, and show is not called.
  EXPECT_TRUE(run(once.openIfUnseen(show)));
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(once.value(), true);

  const ui::SeenKeyDialogPreference perKey("dialog_selected_question_catalog");
  EXPECT_FALSE(run(perKey.openIfUnseen("a", show)));
  EXPECT_TRUE(run(perKey.openIfUnseen("a", show)));
  EXPECT_FALSE(run(perKey.openIfUnseen("b", show)));
  // The value is the key shown last, "b", which replaced "a". The three calls counted are one for
  // the first dialog and one for each key.
  EXPECT_EQ(perKey.value(), "b");
  EXPECT_EQ(shown, 3);
}

TEST_F(PreferenceTest, aFailingDialogStoresNothing) {
  run(ui::Preference::init());
  const ui::SeenDialogPreference once("dialog_goal_settings");
  auto failing = []() -> async::Task<void> { throw std::runtime_error("closed badly"); };
  // The mark is stored only after the dialog has ended well, so a failed one can be shown again.
  EXPECT_THROW(run(once.openIfUnseen(failing)), std::runtime_error);
  EXPECT_EQ(once.value(), std::nullopt);
}

TEST_F(PreferenceTest, ramOnlyValuesAreReadableButGoneAfterARestart) {
  run(ui::Preference::init());
  run(kMode.set(1));
  // The first value is already on file, so it must be cleared before the switch, or it would
  // return after the restart below.
  run(ui::Preference::clearStorage());
  ui::Preference::switchToRamOnly();
  run(kMode.set(2));
  run(ui::StringPreference("auth_token").set("public-token"));
  EXPECT_EQ(kMode.value(), 2);
  // Memory-only mode covers credentials too: the token is readable but never reaches the secret
  // store.
  EXPECT_TRUE(secrets->items.items().empty());
  restart();
  run(ui::Preference::init());
  EXPECT_EQ(kMode.value(), std::nullopt);
  EXPECT_EQ(ui::StringPreference("auth_token").value(), std::nullopt);
}

}  // namespace
