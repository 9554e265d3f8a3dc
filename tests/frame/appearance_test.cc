/*
 * Checks that appearance choices survive a restart and that bad stored values do no harm.
 * Notifiers write a choice as an enumeration index under a preference key and read it back on
 * load; the fixture's restart resets the preference layer onto the same file, so a second set of
 * notifiers sees just what was stored. The last tests need no stored state: they check the rule
 * for the official exam layout and ask fontconfig whether the offered font families are installed.
 */
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "frame/appearance.h"
#include "ui/preferences/secret_store.h"

namespace {

using frame::AppFont;
using frame::AppThemeMode;
using frame::DesktopLayoutOptions;
using frame::QuestionScreenMode;

class Appearance : public ::testing::Test {
 protected:
  void SetUp() override {
    _dir = std::filesystem::temp_directory_path() /
           ("appearance-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(_dir);
    // Comes after the old directory is removed, so the test starts with no stored preferences.
    restart();
  }
  void TearDown() override { std::filesystem::remove_all(_dir); }
  // A new process on the same preference file.
  void restart() {
    // The secret store is a new in-memory one each time, so a value can outlive a restart only
    // through the JSON file.
    ui::Preference::resetForTesting({(_dir / "preferences.json").string(), std::make_shared<ui::MemorySecretStore>()});
  }
  std::filesystem::path _dir;
};

TEST_F(Appearance, aFirstStartHasTheDefaults) {
  // The number is how many indexes are valid: 4 allows 0 to 3. The theme mode darkOled is stored
  // as 3, the last one allowed.
  frame::ThemePreferenceNotifier mode("theme_mode", 4);
  frame::FontPreferenceNotifier font("theme_font_mode", 3);
  frame::ThemeUseWhitelabelPreferenceNotifier whiteLabel;
  frame::DesktopLayoutOptionProvider layout("desktop_layout_option", 2);
  async::runUntilDone(mode.load());
  async::runUntilDone(font.load());
  async::runUntilDone(whiteLabel.load());
  async::runUntilDone(layout.load());
  EXPECT_EQ(mode.state(), AppThemeMode::system);
  EXPECT_EQ(font.state(), AppFont::byDefault);
  EXPECT_TRUE(whiteLabel.state());
  EXPECT_EQ(layout.state(), DesktopLayoutOptions::ONLY_OFFICIAL_EXAM);
}

TEST_F(Appearance, choicesAreStoredByIndexAndReadBackEachUnderItsOwnKey) {
  {
    frame::ThemePreferenceNotifier mode("theme_mode", 4);
    frame::DesktopLayoutOptionProvider layout("desktop_layout_option", 2);
    frame::ThemeUseWhitelabelPreferenceNotifier whiteLabel;
    async::runUntilDone(mode.load());
    async::runUntilDone(mode.setPreference(AppThemeMode::darkOled));
    // Layout and whitelabel are set without a load before, so storing a choice does not depend on
    // having read the old one.
    async::runUntilDone(layout.setPreference(DesktopLayoutOptions::NEVER));
    async::runUntilDone(whiteLabel.setThemePreference(false));
    EXPECT_EQ(mode.state(), AppThemeMode::darkOled);
    // Reads the raw number past the notifier. It pins the stored form: reordering the enumeration
    // would change what existing files mean.
    EXPECT_EQ(ui::IntPreference("theme_mode").value(), 3);
    EXPECT_EQ(ui::IntPreference("desktop_layout_option").value(), 1);
  }
  // The first notifiers have left their scope by now, so the values below can come just from the
  // file.
  restart();
  frame::ThemePreferenceNotifier mode("theme_mode", 4);
  frame::DesktopLayoutOptionProvider layout("desktop_layout_option", 2);
  frame::ThemeUseWhitelabelPreferenceNotifier whiteLabel;
  async::runUntilDone(mode.load());
  async::runUntilDone(layout.load());
  async::runUntilDone(whiteLabel.load());
  EXPECT_EQ(mode.state(), AppThemeMode::darkOled);
  EXPECT_EQ(layout.state(), DesktopLayoutOptions::NEVER);
  EXPECT_FALSE(whiteLabel.state());
}

TEST_F(Appearance, aStoredIndexOutsideTheEnumerationLeavesTheDefault) {
  // The values are written straight to the preference, before any notifier has loaded, so the
  // store is initialised by hand.
  async::runUntilDone(ui::Preference::init());
  // With three fonts the valid indexes are 0 to 2. The value 3 is the first one past the end, and
  // -1 tests the lower bound.
  for (std::int64_t stored : {7, -1, 3}) {
    SCOPED_TRACE(stored);
    async::runUntilDone(ui::IntPreference("theme_font_mode").set(stored));
    // A new notifier for each value keeps the state of the previous round out of the check.
    frame::FontPreferenceNotifier font("theme_font_mode", 3);
    async::runUntilDone(font.load());
    EXPECT_EQ(font.state(), AppFont::byDefault);
  }
}

TEST_F(Appearance, theOfficialLayoutIsForOfficialExamsAndSimulatedOnesUnlessNever) {
  using O = DesktopLayoutOptions;
  using M = QuestionScreenMode;
  // NEVER turns the official layout off for tavikExam but not for officialExam. The modes tavik
  // and tavikCorrectPreview do not get it even with the other option.
  struct Case {
    O option;
    M mode;
    bool official;
  } cases[] = {{O::ONLY_OFFICIAL_EXAM, M::tavikExam, true}, {O::NEVER, M::tavikExam, false},
               {O::NEVER, M::officialExam, true},           {O::ONLY_OFFICIAL_EXAM, M::officialExam, true},
               {O::ONLY_OFFICIAL_EXAM, M::tavik, false},    {O::ONLY_OFFICIAL_EXAM, M::tavikCorrectPreview, false}};
  for (const auto& c : cases)
    EXPECT_EQ(frame::isOfficialLayout(c.option, c.mode), c.official) << int(c.option) << " " << int(c.mode);
  // No family at all, as opposed to an empty name, stands for the default font.
  EXPECT_EQ(frame::fontFamilyOf(AppFont::byDefault), std::nullopt);
  EXPECT_STREQ(frame::localizedKey(AppThemeMode::darkOled), "Dunkel (OLED)");
}

// A choice of the design page must show in a face this machine has, not fall back silently to
// whatever Pango picks for a family nobody installed.
TEST_F(Appearance, everyFontChoiceNamesAFamilyFontconfigHas) {
  for (auto font : {AppFont::serif, AppFont::dyslexic}) {
    const auto family = frame::fontFamilyOf(font);
    // Stops before any fontconfig object exists, so an early return leaves nothing to free.
    ASSERT_TRUE(family) << int(font);
    // The argument list has no count, so the closing null is what ends it. The first null selects
    // the current fontconfig configuration.
    FcPattern* pattern = FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, family->c_str(), nullptr);
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    // Listing returns just fonts that match the pattern. A best-match query would offer a
    // substitute and hide a missing family.
    FcFontSet* found = FcFontList(nullptr, pattern, objects);
    EXPECT_TRUE(found && found->nfont > 0) << *family;
    // The list, object set and pattern belong to the caller, so each is destroyed here; the list
    // may be null.
    if (found) FcFontSetDestroy(found);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
  }
  // The reading font is installed by the install script and bundled beside the program.
  EXPECT_EQ(frame::fontFamilyOf(AppFont::dyslexic), "OpenDyslexic");
}

}  // namespace
