/*
 * Checks how a build picks its brand, from the text-level helpers up to the asset loader that uses
 * their kind of result at start. The first tests call plain functions that map a name to a flavor,
 * a hex text to a colour and a stored scheme to a UI scheme. The loader tests share a fixture that
 * builds a temporary asset root, writes files into it and runs the load to its end before anything
 * is read. Flavor, whitelabel state and default colour schemes live for the whole process, so they
 * are reset before a load; otherwise one test would read what another left behind.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "flavors/flavor.h"
#include "flavors/whitelabel.h"
#include "frame/ui_color_scheme.h"
#include "platform/async/task.h"

namespace {

using flavors::F;
using flavors::Flavor;
using flavors::WhitelabelImageMode;
using toolkit::Color;

TEST(Flavors, namesAndTitlesFollowTheBuildSetting) {
  F::resetForTesting();
  // The expected name comes from the build setting, so this line holds just for a build configured
  // for this flavor.
  EXPECT_EQ(flavors::buildFlavorName(), "wenlow");
  F::setAppFlavor(flavors::flavorFromName(flavors::buildFlavorName()));
  EXPECT_EQ(F::appFlavor(), Flavor::wenlow);
  EXPECT_EQ(F::title(), "Wenlow");
  EXPECT_EQ(F::name(), "wenlow");
  // With wenlow already set, a change to tavik throws and does not overwrite it. After the reset
  // below, reading the flavor throws too, so no default stands in for an unset one.
  EXPECT_THROW(F::setAppFlavor(Flavor::tavik), std::logic_error);
  F::resetForTesting();
  EXPECT_THROW(F::appFlavor(), std::logic_error);

  struct Case {
    const char* name;
    Flavor flavor;
  } cases[] = {{"startup", Flavor::startup},
               {"nalvoria", Flavor::nalvoria},
               {"unknown", Flavor::tavik},
               {"", Flavor::tavik},
               {"Wenlow", Flavor::tavik}};
  // The lookup is exact and case-sensitive: "Wenlow" with a capital misses and gives tavik, just
  // like the empty and the unknown name.
  for (const auto& c : cases) EXPECT_EQ(flavors::flavorFromName(c.name), c.flavor) << c.name;
  EXPECT_EQ(flavors::titleOf(Flavor::startup), "orvix ooe");
}

TEST(Flavors, hexToColorGivesTheFallbackForAnyTextItCannotRead) {
  // Hash signs are dropped wherever they stand: "##1a##73e8" leaves six digits, which get the
  // alpha FF and become 0xFF1A73E8. Eight digits bring their own alpha, as in 0x80FF0000. Three
  // digits, no digits or a letter such as z give the fallback 0xFFFF4081.
  struct Case {
    const char* text;
    std::uint32_t argb;
  } cases[] = {
      {"#ABC", 0xFFFF4081},       {"80FF0000", 0x80FF0000}, {"ff0000", 0xFFFF0000},   {"#1A73E8", 0xFF1A73E8},
      {"##1a##73e8", 0xFF1A73E8}, {"", 0xFFFF4081},         {"GGGGGGGG", 0xFFFF4081}, {"#12345z", 0xFFFF4081},
  };
  for (const auto& c : cases) EXPECT_EQ(flavors::hexToColor(c.text), Color(c.argb)) << c.text;
}

TEST(Flavors, toMaterialReadsEveryRoleAndLeavesUnreadableOnesTransparent) {
  models::V2ColorScheme scheme;
  scheme.primary = "#1A73E8";
  scheme.inverseOnSurface = "#102030";
  // The six digits are found between other letters and come out opaque, as 0xFF405060.
  scheme.surfaceContainerHighest = "xx#405060yy";
  scheme.background = "#FFFFFF";  // not a role of the UI scheme
  // Too short to read. The result is the transparent Color(0), not the fallback colour that
  // hexToColor gives.
  scheme.onPrimary = "#12";
  auto ui = flavors::toMaterial(scheme, toolkit::Brightness::dark);
  EXPECT_EQ(ui.brightness, toolkit::Brightness::dark);
  EXPECT_FALSE(ui.primaryIsBuiltInSwatch);
  EXPECT_EQ(ui.primary, Color(0xFF1A73E8));
  EXPECT_EQ(ui.onInverseSurface, Color(0xFF102030));
  EXPECT_EQ(ui.surfaceContainerHighest, Color(0xFF405060));
  EXPECT_EQ(ui.onPrimary, Color(0));
  // The scheme sets a background but no surface, and the background does not stand in for it.
  EXPECT_EQ(ui.surface, Color(0));
  EXPECT_EQ(ui.surfaceVariant, Color(0));
}

class WhitelabelLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    F::resetForTesting();
    flavors::resetWhitelabelForTesting();
    frame::resetDefaultColorSchemes();
    // The directory carries the name of the running test, so tests do not meet in one root. Files
    // left by an aborted run are removed before the new tree is made.
    _root = std::filesystem::temp_directory_path() /
            ("whitelabel-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(_root);
    std::filesystem::create_directories(_root / "assets/flavor");
  }
  void TearDown() override {
    std::filesystem::remove_all(_root);
    // A load may have replaced the default schemes, which later tests in the same process also
    // read.
    frame::resetDefaultColorSchemes();
    F::resetForTesting();
  }
  // An output stream does not create directories and reports a failed open only through its state,
  // so the folder in the key must exist already; SetUp makes it.
  void write(const std::string& key, const std::string& text) { std::ofstream(_root / key) << text; }
  // The bundle is a local object. That works because runUntilDone returns after the load has
  // finished with it.
  void load(const std::string& flavor = "wenlow") {
    assets::AssetBundle bundle(_root.string());
    async::runUntilDone(flavors::loadWhitelabel(bundle, flavor));
  }
  std::filesystem::path _root;
};

// The learning algorithm may be empty but must be present, or the school counts as unreadable. The
// dark scheme names just its primary colour.
constexpr const char* kSchool = R"({"id": "s1", "name": "Fahrschule", "learning_algorithm": {},
  "white_label": {"name_in_app": "W", "appointments_color_scheme": {},
                  "light_color_scheme": {"primary": "#1A73E8", "surface": "#FAFAFA"},
                  "dark_color_scheme": {"primary": "#8AB4F8"}}})";

TEST_F(WhitelabelLoad, theShippedSchoolReplacesTheDefaultSchemesAndPicksThePictureModes) {
  write("assets/flavor/driving-school.json", kSchool);
  write("assets/flavor/Banner.png", "png");
  write("assets/flavor/BannerDark.png", "png");
  write("assets/flavor/Logo.svg", "<svg/>");
  // Both logo kinds exist, so the svg result below shows that the vector file wins. The banner has
  // raster files alone and so ends as png.
  write("assets/flavor/Logo.png", "png");
  load();
  EXPECT_EQ(F::appFlavor(), Flavor::wenlow);
  const auto& state = flavors::whitelabel();
  ASSERT_TRUE(state.drivingSchool);
  EXPECT_EQ(state.drivingSchool->name, "Fahrschule");
  EXPECT_EQ(state.bannerMode, WhitelabelImageMode::png);
  EXPECT_TRUE(state.hasDarkBanner);
  EXPECT_EQ(state.logoMode, WhitelabelImageMode::svg);
  EXPECT_EQ(frame::kColorSchemeLight().primary, Color(0xFF1A73E8));
  EXPECT_EQ(frame::kColorSchemeLight().surface, Color(0xFFFAFAFA));
  // This flag tells a replaced scheme from the built-in one even if the colours happened to match.
  EXPECT_FALSE(frame::kColorSchemeLight().primaryIsBuiltInSwatch);
  EXPECT_EQ(frame::kColorSchemeDark().primary, Color(0xFF8AB4F8));
  EXPECT_EQ(frame::kColorSchemeDark().brightness, toolkit::Brightness::dark);
}

TEST_F(WhitelabelLoad, aVectorBannerWinsAndTheDarkRasterBannerIsNotLookedAt) {
  write("assets/flavor/driving-school.json", kSchool);
  write("assets/flavor/Banner.svg", "<svg/>");
  write("assets/flavor/Banner.png", "png");
  // The dark raster file is really there; hasDarkBanner stays false because the svg banner has
  // settled the mode.
  write("assets/flavor/BannerDark.png", "png");
  load();
  EXPECT_EQ(flavors::whitelabel().bannerMode, WhitelabelImageMode::svg);
  EXPECT_FALSE(flavors::whitelabel().hasDarkBanner);
  // With no logo file at all, the mode falls back to tavik.
  EXPECT_EQ(flavors::whitelabel().logoMode, WhitelabelImageMode::tavik);
}

TEST_F(WhitelabelLoad, aMissingOrUnreadableSchoolKeepsTheBuiltInBrandAndTheStartGoesOn) {
  struct Case {
    const char* name;
    const char* text;  // null: no asset
  } cases[] = {{"missing", nullptr},
               {"not JSON", "{"},
               {"no learning algorithm", R"({"id": "s1"})"},
               {"a value of the wrong kind", R"({"id": 5, "learning_algorithm": {}})"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one test, so the state SetUp cleared has to be cleared again before each
    // load.
    F::resetForTesting();
    flavors::resetWhitelabelForTesting();
    std::filesystem::remove(_root / "assets/flavor/driving-school.json");
    if (c.text) write("assets/flavor/driving-school.json", c.text);
    // A usable banner lies beside the bad school file, yet the mode stays tavik: without a
    // readable school the pictures are not taken up.
    write("assets/flavor/Banner.svg", "<svg/>");
    load("nalvoria");
    EXPECT_EQ(F::appFlavor(), Flavor::nalvoria);
    EXPECT_FALSE(flavors::whitelabel().drivingSchool);
    EXPECT_EQ(flavors::whitelabel().bannerMode, WhitelabelImageMode::tavik);
    EXPECT_TRUE(frame::kColorSchemeLight().primaryIsBuiltInSwatch);
  }
}

TEST_F(WhitelabelLoad, theBrandThatShipsWithThisBuildReads) {
  // Reads the source tree instead of the temporary root, so the test depends on the school file
  // and the svg pictures kept there. The load helper is bypassed because it is tied to the
  // temporary root.
  assets::AssetBundle bundle(TAVIK_SOURCE_DIR);
  async::runUntilDone(flavors::loadWhitelabel(bundle, "wenlow"));
  ASSERT_TRUE(flavors::whitelabel().drivingSchool);
  EXPECT_EQ(flavors::whitelabel().bannerMode, WhitelabelImageMode::svg);
  EXPECT_EQ(flavors::whitelabel().logoMode, WhitelabelImageMode::svg);
  EXPECT_FALSE(frame::kColorSchemeLight().primaryIsBuiltInSwatch);
}

}  // namespace
