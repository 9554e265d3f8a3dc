/*
 * Checks theme data without opening a display: the light and dark builders turn a colour scheme, a
 * font and an OLED flag into a theme, whose colours are compared with fixed values. What the
 * builders return hangs on the flavor set for the whole process, so the fixture picks one before a
 * test and clears it afterwards. Some expected colours are recomputed with the tint function,
 * which has its own test against literal values. The last test looks for theme values in the
 * generated style sheet.
 */
#include <gtest/gtest.h>

#include "flavors/flavor.h"
#include "frame/theme.h"

namespace {

using frame::buildDarkTheme;
using frame::buildLightTheme;
using toolkit::Color;

class Theme : public ::testing::Test {
 protected:
  void SetUp() override {
    flavors::F::resetForTesting();
    flavors::F::setAppFlavor(flavors::Flavor::wenlow);
    frame::resetDefaultColorSchemes();
  }
  void TearDown() override { flavors::F::resetForTesting(); }

  // Starts from the built-in scheme and changes what the tests must tell apart. The near-black
  // values 0xFF010101 to 0xFF050505 differ from one another, so an expected colour shows which
  // role a theme value was taken from.
  static frame::UiColorScheme whiteLabel(toolkit::Brightness brightness) {
    auto s = brightness == toolkit::Brightness::light ? frame::builtInLightScheme() : frame::builtInDarkScheme();
    s.primaryIsBuiltInSwatch = false;  // a school's scheme, even with the same primary value
    s.surface = Color(0xFFF0F4F8);
    s.surfaceTint = Color(0xFF1A73E8);
    s.surfaceContainerLowest = Color(0xFF010101);
    s.surfaceContainerLow = Color(0xFF020202);
    s.surfaceContainer = Color(0xFF030303);
    s.onSecondaryContainer = Color(0xFF040404);
    s.onSurfaceVariant = Color(0xFF050505);
    return s;
  }
};

// With a black tint over white each channel is 255 times one minus the opacity. Elevation 1 gives
// 5 % and 0xF2, 3 gives 8 % and 0xEB; 1.5 lies a quarter of the way between them, so 5.75 % and
// 0xF0. Below 1 the opacity runs down to zero (0.7 gives 3.5 %), and elevation 20 gets no more
// than 12 does.
TEST_F(Theme, tintFollowsTheTonalElevationOpacities) {
  frame::UiColorScheme s;
  s.surface = Color(0xFFFFFFFF);
  s.surfaceTint = Color(0xFF000000);
  struct Case {
    double elevation;
    std::uint32_t argb;
  } cases[] = {{0, 0xFFFFFFFF},  {1, 0xFFF2F2F2},   {1.5, 0xFFF0F0F0}, {3, 0xFFEBEBEB},
               {12, 0xFFDBDBDB}, {0.7, 0xFFF6F6F6}, {20, 0xFFDBDBDB}};
  for (const auto& c : cases) EXPECT_EQ(frame::surfaceTintedAt(s, c.elevation), Color(c.argb)) << c.elevation;
  // A tint with zero alpha leaves the surface as it is, whatever opacity the elevation asks for.
  s.surfaceTint = Color(0);
  EXPECT_EQ(frame::surfaceTintedAt(s, 3), s.surface);
}

TEST_F(Theme, theBuiltInSchemesCarryTheProgramsOwnRoles) {
  auto light = frame::builtInLightScheme();
  auto dark = frame::builtInDarkScheme();
  EXPECT_TRUE(light.primaryIsBuiltInSwatch && dark.primaryIsBuiltInSwatch);
  EXPECT_EQ(light.primary, Color(0xFFFF5722));
  EXPECT_EQ(dark.primary, Color(0xFFFF5722));
  EXPECT_EQ(light.surfaceTint, Color(0xFFB02F00));
  EXPECT_EQ(light.onPrimary, Color(0xFFFFFFFF));
  EXPECT_EQ(dark.onSurfaceVariant, Color(0xFFA48F89));
  EXPECT_EQ(dark.surfaceContainerHighest, Color(0xFF30231F));
  EXPECT_EQ(dark.onInverseSurface, Color(0xFF392E2B));
  EXPECT_EQ(light.inverseSurface, Color(0xFF362F2D));
}

TEST_F(Theme, theBuiltInLightThemeHasThePagesCardsAndBarsOfTheTable) {
  auto t = buildLightTheme();
  EXPECT_EQ(t.fontFamily, "Roboto");
  EXPECT_EQ(t.fontFallback, (std::vector<std::string>{"Roboto", "TavikEmoji"}));
  EXPECT_EQ(t.scaffoldBackground, Color(0xFFFFFBFF));
  EXPECT_EQ(t.appBarBackground, Color(0xFFFFFBFF));
  EXPECT_EQ(t.cardColor, frame::surfaceTintedAt(frame::builtInLightScheme(), 1.5));
  EXPECT_EQ(t.cardColor, Color(0xFFFAEFF0));  // 5.75 % of 0xFFB02F00 over 0xFFFFFBFF
  EXPECT_EQ(t.inputFill, frame::surfaceTintedAt(frame::builtInLightScheme(), 0.7));
  EXPECT_EQ(t.navigationBarBackground, Color(0xFFF8EBEB));
  EXPECT_EQ(t.iconColor, Color(0xFFFF5722));
  EXPECT_EQ(t.appBarTitle, Color(0xFFFF5722));
  // The alpha 0x73 is 115 of 255, so the hint is black at about 45 %.
  EXPECT_EQ(t.inputHint, Color(0x73000000));
  EXPECT_EQ(t.filledButtonBackground, Color(0xFFFF5722));
  EXPECT_FALSE(t.filledButtonForeground);
  EXPECT_EQ(t.chipCheckmark, Color(0xFF53433F));
  EXPECT_TRUE(t.appBarScrollTint);
  EXPECT_FALSE(t.appBarActionIcon);
  EXPECT_EQ(buildLightTheme(std::nullopt, "Open Dyslexic").fontFamily, "Open Dyslexic");
}

TEST_F(Theme, darkOledBlackensPagesButKeepsCardsAndFields) {
  auto t = buildDarkTheme(std::nullopt, std::nullopt, true);
  EXPECT_EQ(t.scaffoldBackground, Color(0xFF000000));
  EXPECT_EQ(t.scheme.surface, Color(0xFF000000));
  EXPECT_EQ(t.cardColor, Color(0xFF291D1B));
  EXPECT_EQ(t.inputFill, Color(0xFF291D1B));
  EXPECT_EQ(t.navigationBarBackground, Color(0xFF221715));
  // White is unreadable on the dark scheme's light primary; so is its on-primary here: black.
  EXPECT_EQ(t.filledButtonForeground, Color(0xFF000000));
  EXPECT_GE(frame::contrastRatio(*t.filledButtonForeground, t.filledButtonBackground), 4.5);
  EXPECT_EQ(t.appBarBackground, Color(0));
  EXPECT_FALSE(t.inputHint);
  auto plain = buildDarkTheme();
  EXPECT_EQ(plain.scaffoldBackground, Color(0xFF130D0B));
}

TEST_F(Theme, aWhiteLabelSchemeIsNeverTakenForTheBuiltInOne) {
  auto light = buildLightTheme(whiteLabel(toolkit::Brightness::light));
  EXPECT_FALSE(light.navigationBarBackground);
  EXPECT_EQ(light.scaffoldBackground, Color(0xFFFFFBFF));
  EXPECT_EQ(light.appBarBackground, Color(0xFFFFFBFF));
  // The card is tinted from the passed scheme's surface, while the page keeps the fixed light
  // colour instead of 0xFFF0F4F8.
  EXPECT_EQ(light.cardColor, frame::surfaceTintedAt(whiteLabel(toolkit::Brightness::light), 1.5));
  auto dark = buildDarkTheme(whiteLabel(toolkit::Brightness::dark), std::nullopt, true);
  EXPECT_FALSE(dark.navigationBarBackground);
  // The expected card is worked out from the scheme as passed, so the blackened OLED surface must
  // not reach it. Dark cards here use elevation 1 where light ones use 1.5.
  EXPECT_EQ(dark.cardColor, frame::surfaceTintedAt(whiteLabel(toolkit::Brightness::dark), 1));
  EXPECT_EQ(dark.scaffoldBackground, Color(0xFF000000));
  // This is the built-in dark onSurfaceVariant, not the 0xFF050505 the passed scheme carries in
  // that role.
  EXPECT_EQ(dark.chipCheckmark, Color(0xFFA48F89));
}

// Under this flavor the scheme's roles replace the fixed page and bar colours. The marker values
// show the mapping: a card of 0xFF010101 points to surfaceContainerLowest.
TEST_F(Theme, nalvoriaTakesItsSurfacesFromTheScheme) {
  flavors::F::resetForTesting();
  flavors::F::setAppFlavor(flavors::Flavor::nalvoria);
  auto s = whiteLabel(toolkit::Brightness::light);
  auto light = buildLightTheme(s);
  EXPECT_EQ(light.scaffoldBackground, s.surface);
  EXPECT_EQ(light.cardColor, s.surfaceContainerLowest);
  EXPECT_EQ(light.inputFill, s.surfaceContainerLow);
  EXPECT_EQ(light.appBarBackground, s.surfaceContainer);
  EXPECT_FALSE(light.appBarScrollTint);
  EXPECT_EQ(light.appBarTitle, s.onSurface);
  EXPECT_EQ(light.appBarActionIcon, s.primary);
  EXPECT_EQ(light.chipCheckmark, s.onSecondaryContainer);
  EXPECT_EQ(buildDarkTheme(whiteLabel(toolkit::Brightness::dark)).chipCheckmark, Color(0xFF040404));
}

TEST_F(Theme, theStyleSheetCarriesTheThemesValues) {
  auto css = frame::themeCss(buildDarkTheme(std::nullopt, "Source Serif Pro", true));
  // The search text stops before the alpha, so how that is written does not matter here.
  EXPECT_NE(css.find("@define-color tk_primary rgba(255,87,34"), std::string::npos) << css;
  EXPECT_NE(css.find("@define-color tavik_page_background rgba(0,0,0,1)"), std::string::npos);
  EXPECT_NE(css.find("font-family: \"Source Serif Pro\", \"Roboto\", \"TavikEmoji\""), std::string::npos);
  EXPECT_NE(css.find("button.tavik-filled:disabled"), std::string::npos);
  EXPECT_NE(css.find("button.simple-button"), std::string::npos) << "the kit's controls take the scheme too";
  // A light theme gives its filled buttons no foreground: their labels take the readable colour
  // on the primary, not the page's ink every button inherits.
  for (const auto& light : {buildLightTheme(), buildLightTheme(whiteLabel(toolkit::Brightness::light))}) {
    ASSERT_FALSE(light.filledButtonForeground);
    // White on 0xFFFF5722 reaches a contrast of about 3.2, under the 4.5 asked for here, so the
    // ink cannot simply be the built-in scheme's white onPrimary.
    const Color ink = frame::onFilledPrimary(light.scheme);
    EXPECT_GE(frame::contrastRatio(ink, light.filledButtonBackground), 4.5);
    EXPECT_NE(frame::themeCss(light).find(
                  "button.tavik-filled label, button.tavik-filled:disabled label { color: " + ink.toCss() + "; }"),
              std::string::npos);
  }
}

}  // namespace
