// The brand banner, the wave header and its screen, the empty view: their rules as plain
// functions, and each in a window in the light and the dark theme; and the same views drawn
// at scale 2 (run with GDK_SCALE=2).
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "flavors/flavor.h"
#include "frame/linux_window.h"
#include "frame/locked_modes.h"
#include "frame/theme.h"
#include "intl/intl_config.h"
#include "intl/intl_localizations.h"
#include "platform/async/clock.h"
#include "platform/toolkit/accessibility.h"
#include "ui/widgets/kit_theme.h"
#include "ui/widgets/simple_button.h"
#include "ui_harness.h"
#include "widgets/tavik/app_banner.h"
#include "widgets/tavik/banner_dialog.h"
#include "widgets/tavik/base_wave_screen.h"
#include "widgets/tavik/simple_app_bar.h"
#include "widgets/tavik/tavik_empty_view.h"
#include "widgets/tavik/wave_view.h"

using namespace std::chrono_literals;

namespace tavik {
namespace {

using flavors::WhitelabelImageMode;

// The logo's mode decides first: anything but tavik wins, whatever the banner's mode says, so svg
// beside a png banner gives Logo.svg. With the logo on tavik the banner's mode is asked, and with
// both on tavik the word mark remains. The first flag is true for the flavour's SVG files but not
// for logo_white.svg, which sets the second one instead.
TEST(AppBannerPicture, logoFirstThenBannerThenWordMark) {
  struct Case {
    WhitelabelImageMode logo, banner;
    BannerPicture expected;
  };
  const std::vector<Case> cases = {
      {WhitelabelImageMode::svg, WhitelabelImageMode::png, {"assets/flavor/Logo.svg", true, false}},
      {WhitelabelImageMode::png, WhitelabelImageMode::svg, {"assets/flavor/Logo.png", false, false}},
      {WhitelabelImageMode::tavik, WhitelabelImageMode::svg, {"assets/flavor/Banner.svg", true, false}},
      {WhitelabelImageMode::tavik, WhitelabelImageMode::png, {"assets/flavor/Banner.png", false, false}},
      {WhitelabelImageMode::tavik, WhitelabelImageMode::tavik, {"assets/logo_white.svg", false, true}},
  };
  for (const auto& c : cases) EXPECT_EQ(bannerPicture(c.logo, c.banner), c.expected) << c.expected.asset;
}

TEST(WaveRules, blockCoversTheWaveBottomAndNeverGoesNegative) {
  // The block reaches 16 pixels up under the header: 800 - 300 + 16 = 516. At a header of 816 the
  // sum is exactly 0, and at 1200 it would be -384, which has to be held at 0 because a widget
  // cannot have a negative height.
  EXPECT_EQ(waveBlockHeight(800, 300), 516);
  EXPECT_EQ(waveBlockHeight(800, 816), 0);
  EXPECT_EQ(waveBlockHeight(800, 1200), 0) << "a header taller than the screen plus 16";
  WaveConfig config;
  // A layer with a period of 6000 ms whose middle line lies at 0.7 of the height.
  WaveLayer layer{toolkit::Color(0xFF000000), 6000, 0.7};
  // Amplitude 0 still swings around the middle line; one period brings the same curve back.
  std::vector<double> ys;
  // Nine samples across a wave 400 wide and 200 high, all at the same moment, so that their
  // differences come from x alone.
  for (double x = 0; x <= 400; x += 50) ys.push_back(waveY(config, layer, x, 400, 200, 1234));
  EXPECT_GT(*std::max_element(ys.begin(), ys.end()) - *std::min_element(ys.begin(), ys.end()), 10);
  // The middle line is 0.7 * 200 = 140, and no sample may leave it by more than the base swing;
  // the 1e-9 only absorbs rounding.
  for (double y : ys) EXPECT_NEAR(y, 140, kBaseWaveSwing + 1e-9);
  EXPECT_NEAR(waveY(config, layer, 120, 400, 200, 1234), waveY(config, layer, 120, 400, 200, 1234 + 6000), 1e-9);
  // A quarter of the period later the curve must have moved, otherwise a wave that stands still
  // would pass the check above.
  EXPECT_NE(waveY(config, layer, 120, 400, 200, 1234), waveY(config, layer, 120, 400, 200, 1234 + 1500));
}

// Each test starts in the light theme with exam mode off and the window state reset, because those
// two are kept outside the fixture and would carry over from the test before.
class BrandViews : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ui_test::openDisplay();
    // The flag outlives the suite, so a repeated run in the same process does not initialise the
    // texts twice.
    static bool intlReady = false;
    if (!intlReady) intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
    intlReady = true;
  }
  void SetUp() override {
    frame::Exam::setActivated(false);
    frame::resetLinuxWindowForTesting();
    light();
  }
  void light() {
    theme = frame::buildLightTheme();
    // Both installers get the same scheme: the app's from the whole theme, the kit's from its
    // toolkit form. Applying only one would mix two themes in a single picture.
    app.apply(theme);
    kit.apply(theme.scheme.toToolkit());
  }
  void dark() {
    theme = frame::buildDarkTheme();
    app.apply(theme);
    kit.apply(theme.scheme.toToolkit());
  }
  // Moved by hand, so that the wave stands at the same point in each run's screenshot.
  async::ManualClock clock;
  frame::ThemeData theme;
  frame::ThemeInstaller app;
  ui::KitTheme kit;
};

TEST_F(BrandViews, bannerWaveScreenAndEmptyViewInBothThemes) {
  for (bool isDark : {false, true}) {
    // The theme goes in before the widgets are built, since the icon colour and the wave's colours
    // are read from it as they are constructed.
    isDark ? dark() : light();
    const char* suffix = isDark ? "-dark" : "-light";
    {
      // The inner block ends the screen and its window before the next pass changes the theme.
      ui_test::UiHarness ui(480, 360);
      auto* body = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
      body->set_margin_top(72);
      body->pack_start(*Gtk::manage(new AppBanner()), false, false);
      auto* empty = Gtk::manage(
          new TavikEmptyView("edit-find-symbolic", "Keine Artikel gefunden", theme.scheme.toToolkit().primary));
      empty->set_margin_top(120);
      body->pack_start(*empty, false, false);
      // The header height of 240 is used again in the block check below; the two must stay equal.
      BaseWaveScreen screen(body, 240, waveConfig(theme.scheme, theme.scaffoldBackground, !isDark), clock);
      ui.show(screen);
      clock.advance(1500ms);
      ui.waitForFrame(2);
      // Computed from the height the screen really got. If it fills the 360 pixel window, the
      // block is 360 - 240 + 16 = 136 high.
      EXPECT_EQ(screen.block().get_allocated_height(), waveBlockHeight(screen.get_allocated_height(), 240));
      EXPECT_NE(ui.tryFind("Keine Artikel gefunden"), nullptr);
      ui.screenshot(std::string("wave-screen") + suffix);
    }
  }
}

// Run under GDK_SCALE=2 (its own test entry): the app bar keeps its logical size and the
// screenshot has twice the pixels.
TEST_F(BrandViews, hiDpiKeepsLogicalSizesAndDrawsSharp) {
  ui_test::UiHarness ui(480, 320);
  // Skipped rather than failed at other scales, where the 960 pixel check at the end could not
  // hold.
  if (ui.window().get_scale_factor() != 2) GTEST_SKIP() << "needs GDK_SCALE=2";
  auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
  SimpleAppBarOptions options;
  options.title = Gtk::manage(new Gtk::Label("Fahrstunden"));
  auto* bar = Gtk::manage(new SimpleAppBar(options));
  page->pack_start(*bar, false, false);
  ui::SimpleButtonOptions narrower;
  narrower.minimumWidth = 300;
  page->pack_start(*Gtk::manage(new ui::SimpleButton(
                       "Speichern", [] {}, narrower)),
                   false, false);
  BannerDialogOptions dialog;
  dialog.message = std::string("Scharf auf jedem Bildschirm.");
  page->pack_start(*Gtk::manage(new BannerDialog("Hinweis", dialog)), false, false);
  ui.show(*page);
  // GTK reports allocations in logical pixels, so the bar's constant holds at scale 2 without
  // doubling.
  EXPECT_EQ(bar->get_allocated_height(), SimpleAppBar::kHeight) << "sizes are logical pixels";
  EXPECT_GE(ui.find("Speichern").get_allocated_width(), 300);
  const std::string path = ui.screenshot("scale-2");
  // Read back from the file, because only the saved picture counts device pixels: 480 logical ones
  // times 2 are 960.
  auto picture = Gdk::Pixbuf::create_from_file(path);
  EXPECT_EQ(picture->get_width(), 960) << "the picture has the device pixels";
}

}  // namespace
}  // namespace tavik
