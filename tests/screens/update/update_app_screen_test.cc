/*
 * Checks the screen that asks for an update in a real test window, by its visible texts, its
 * clicks and the colours and opacity it ends up with. The fixture replaces the program-wide URL
 * launcher with one that records addresses, so a press on the button can be checked without
 * opening a browser. Locale, launcher and window layout are shared by the whole process, which is
 * why they are set or reset around the tests. The entrance animation is followed through the
 * opacity of the card, which rises to 1 once and must stay there.
 */
#include "screens/update/update_app_screen.h"

#include <gtest/gtest.h>
#include <gtkmm/label.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "frame/linux_window.h"
#include "frame/routes.h"
#include "intl/intl_config.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "ui/widgets/kit_theme.h"
#include "ui_harness.h"

namespace {

using namespace update;

class UpdateScreen : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ui_test::openDisplay();
    // The suite setup can run again in the same process when tests are repeated; the exchange lets
    // the localizations be initialised only the first time.
    static bool initialised = false;
    if (!std::exchange(initialised, true)) intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
  }
  void SetUp() override {
    // Set before each test because the window button test leaves the locale on English, while the
    // other tests look for German texts.
    intl::IntlLocalizations::setLocale(intl::Locale("de"));
    setUrlLauncher([this](const std::string& url) { opened.push_back(url); });
  }
  void TearDown() override {
    // The recording launcher captures the fixture, so it has to be replaced before the fixture is
    // destroyed; otherwise a later call would use a dangling pointer. This also removes the
    // throwing launcher one test installs.
    setUrlLauncher([](const std::string&) {});
  }

  // Only mapped labels count, so a text in a hidden widget is not taken as shown, and the whole
  // text must match.
  bool shows(Gtk::Widget& root, const std::string& text) {
    for (auto* widget : toolkit::descendants(root))
      if (auto* label = dynamic_cast<Gtk::Label*>(widget); label && label->get_mapped() && label->get_text() == text)
        return true;
    return false;
  }
  // Gives null when there is no card below the root. The entrance test uses the result directly,
  // so it works only for a screen that holds one.
  Gtk::Widget* card(Gtk::Widget& root) {
    for (auto* widget : toolkit::descendants(root))
      if (dynamic_cast<UpdateCard*>(widget)) return widget;
    return nullptr;
  }

  ui_test::UiHarness ui{900, 700};
  std::vector<std::string> opened;
};

TEST_F(UpdateScreen, theExplanationNamesTheFlavourExceptForHalvendrup) {
  EXPECT_EQ(
      updateExplanation(flavors::Flavor::halvendrup),
      "Tavik hat ein neues Update bekommen, um die App zu nutzen musst du dieses Downloaden, klicke dafür einfach auf ok.");
  EXPECT_EQ(updateExplanation(flavors::Flavor::wenlow),
            "Die Wenlow App hat ein neues Update bekommen, um die App zu nutzen musst du dieses Downloaden, klicke dafür "
            "einfach auf ok.");
  EXPECT_EQ(downloadPageUrl(), std::string(TAVIK_MAKER_WEB_ADDRESS) + "/dl");
}

TEST_F(UpdateScreen, theButtonOpensTheDownloadPageByPointerAndKeyboardAndTheScreenStays) {
  ui::KitTheme dark;
  toolkit::ColorScheme scheme;
  scheme.brightness = toolkit::Brightness::dark;
  scheme.surface = toolkit::Color(0xFF141218);
  scheme.onSurface = toolkit::Color(0xFFE6E0E9);
  dark.apply(scheme);  // the page keeps its light colours all the same
  UpdateAppScreen screen(false);
  ui.show(screen);
  EXPECT_TRUE(shows(screen, "Gute Neuigkeiten, es hat sich etwas verbessert!"));
  ui.screenshot("update-required");
  ui.click("Update herunterladen");
  ui.waitForFrame(2);
  ui.tabTo("Update herunterladen");
  ui.pressKey(GDK_KEY_Return);
  ui.waitForFrame(2);
  // One entry comes from the click and one from the Return key. A press that fired twice or not at
  // all would change the count.
  EXPECT_EQ(opened, (std::vector<std::string>{downloadPageUrl(), downloadPageUrl()}));
  EXPECT_TRUE(shows(screen, "Update herunterladen"));

  // A browser that cannot be opened changes nothing and says nothing.
  setUrlLauncher([](const std::string&) { throw std::runtime_error("no browser"); });
  ui.click("Update herunterladen");
  ui.waitForFrame(2);
  EXPECT_TRUE(shows(screen, "Update herunterladen"));
  Gdk::RGBA background;
  ASSERT_TRUE(screen.get_style_context()->lookup_color("tk_surface", background));
  // The surface colour was set to 0x14 in red, about 0.08 of full, so a value below 0.5 shows that
  // the light page has not overwritten the dark scheme for its surroundings.
  EXPECT_LT(background.get_red(), 0.5);  // the program is dark around it
}

TEST_F(UpdateScreen, theEntrancePlaysOnceAndNotAgainOnAResize) {
  registerUpdateAppPage();
  ASSERT_TRUE(frame::RouteGenerator::hasPage(frame::NavigationRoute::updateApp));
  UpdateAppScreen screen(true);
  EXPECT_TRUE(screen.entrancePending());
  ui.show(screen);
  EXPECT_FALSE(screen.entrancePending());
  // Showing the screen uses up the pending entrance and starts it, so right afterwards the card is
  // not yet fully opaque.
  EXPECT_LT(card(screen)->get_opacity(), 1.0);
  // The entrance must be over before the resize, or an opacity below 1 could still belong to the
  // first run.
  ASSERT_TRUE(ui.waitUntil([&] { return card(screen)->get_opacity() >= 1.0; }));
  ui.window().resize(500, 600);
  ui.waitForFrame(3);
  EXPECT_EQ(card(screen)->get_opacity(), 1.0);
  // Unmapping and mapping again imitates a page that is hidden and shown. A second entrance would
  // begin below full opacity, so one frame is enough to notice it.
  screen.unmap();
  screen.map();
  ui.waitForFrame(1);
  EXPECT_EQ(card(screen)->get_opacity(), 1.0);
}

TEST_F(UpdateScreen, theBackdropCarriesTheWindowButtonsWhereTheLayoutPutsThemRight) {
  // Names before the colon go to the left side of the window and names after it to the right, so
  // this layout puts all three buttons on the right.
  frame::initLinuxWindow({"--decoration-layout=:minimize,maximize,close"});
  const struct {
    const char* language;
    std::vector<std::string> names;
  } cases[] = {{"de", {"Minimieren", "Maximieren", "Schließen"}}, {"en", {"Minimize", "Maximize", "Close"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    intl::IntlLocalizations::setLocale(intl::Locale(c.language));
    UpdateAppScreen screen(false);
    ui.show(screen);
    for (const auto& name : c.names) EXPECT_NE(ui.tryFind(name), nullptr) << name;
    ui.screenshot(std::string("window-buttons-") + c.language);
    // The screen is a local of the loop body, so it is taken out of the window before it is
    // destroyed and the next language shows its own.
    ui.window().remove();
  }
  // The layout given above is held outside the fixture and would otherwise carry over into later
  // tests.
  frame::resetLinuxWindowForTesting();
}

}  // namespace
