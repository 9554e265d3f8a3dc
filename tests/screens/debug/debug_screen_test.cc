/*
 * Exercises the debug screen in two stages. The list of pages and the tab icon demo are checked
 * without a window, on a clock that moves only when a test advances it. The whole screen is then
 * driven in a real window: the fixture puts a new screen into an overlay host for each test, and
 * the tests find controls by their names, act by click or key, and wait for frames or a condition
 * before they read the screen's state. The text layer is set up once per process and shared by the
 * tests.
 */
#include "screens/debug/debug_screen.h"

#include <gtest/gtest.h>
#include <gtkmm/label.h>

#include <string>
#include <utility>
#include <vector>

#include "frame/routes.h"
#include "intl/intl_config.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/overlay_host.h"
#include "provider/api/api_provider.h"
#include "ui/widgets/kit_theme.h"
#include "ui_harness.h"
#include "utils/env/environment.h"

namespace {

using namespace debug;

TEST(DebugPages, theFourPagesInTheirOrder) {
  std::vector<std::string> titles;
  for (const auto& page : debugPages()) titles.push_back(page.title);
  EXPECT_EQ(titles,
            (std::vector<std::string>{"Rive Animationen", "Österreich Grenze", "Schranken QR Code öffnen", "L17 Erledigt"}));
}

// The second tap comes 20 ms after the first, while the demo is still selected, and adds no entry
// to the record. At 50 ms after the first tap the selection is empty again, so the third tap
// counts as a new play.
TEST(DebugPages, aTabIconDemoPlaysOnceForTwoQuickTapsAndAgainAfterTheReset) {
  async::ManualClock clock;
  TabIconDemoSelection demo(clock);
  std::vector<std::string> seen;
  auto listening = demo.addListener([&] { seen.push_back(demo.selectedTab()); });
  demo.tap();
  clock.advance(std::chrono::milliseconds(20));
  demo.tap();
  ui_test::drainPending();
  EXPECT_EQ(demo.selectedTab(), "demo");
  clock.advance(std::chrono::milliseconds(30));
  ui_test::drainPending();
  EXPECT_EQ(demo.selectedTab(), "");
  demo.tap();
  ui_test::drainPending();
  EXPECT_EQ(seen, (std::vector<std::string>{"demo", "", "demo"}));
}

TEST(DebugPages, aDemoGoneBeforeItsResetIsNeverTouched) {
  async::ManualClock clock;
  { TabIconDemoSelection(clock).tap(); }
  // Nothing is asserted here: the demo died right after its tap, and moving the clock on and
  // draining the queue would run any reset still aimed at it.
  clock.advance(std::chrono::milliseconds(100));
  ui_test::drainPending();
}

class DebugScreenUi : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ui_test::openDisplay();
    static bool initialised = false;
    // std::exchange returns the old value and leaves true behind, so init runs on the first call
    // alone, even when the suite is set up again in a repeated run.
    if (!std::exchange(initialised, true)) intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
  }
  void SetUp() override {
    kit.apply(toolkit::ColorScheme{});
    // The managed screen belongs to the host once it is the content; the raw pointer kept here is
    // only for reaching it.
    screen = Gtk::manage(new DebugScreen(provider, clock));
    host.setContent(*screen);
    ui.show(host);
  }
  // Finds the app bar's title by its style class, since the same text may also stand in the
  // drawer; no match gives an empty string.
  std::string title() {
    for (auto* widget : toolkit::descendants(*screen))
      if (auto* label = dynamic_cast<Gtk::Label*>(widget);
          label && label->get_style_context()->has_class("tavik-app-bar-title"))
        return label->get_text();
    return "";
  }
  bool shows(const std::string& text) { return ui_test::showsLabel(host, text); }
  RiveShowcaseScreen* showcase() {
    for (auto* widget : toolkit::descendants(*screen))
      if (auto* found = dynamic_cast<RiveShowcaseScreen*>(widget)) return found;
    return nullptr;
  }
  std::vector<std::string> names(const std::vector<Gtk::Widget*>& widgets) {
    std::vector<std::string> out;
    for (auto* widget : widgets) out.push_back(toolkit::accessibleName(*widget));
    return out;
  }
  void openDrawer() {
    screen->openDrawer();
    ASSERT_TRUE(ui.waitUntil([&] {
      // GTK gives a widget a 1-pixel allocation before its first layout, so a width above 1 shows
      // that the entry has a real place to click.
      auto* entry = ui.tryFind("L17 Erledigt");
      return entry && entry->get_mapped() && entry->get_allocated_width() > 1;
    }));
    ui.waitForFrame(20);
  }

  // Members are destroyed in reverse order. The clock and the provider come first because the host
  // and the screen inside it refer to them until they are gone.
  async::ManualClock clock;
  provider::ApiProvider provider;
  ui_test::UiHarness ui{900, 760};
  ui::KitTheme kit;
  toolkit::OverlayHost host{clock};
  DebugScreen* screen = nullptr;
};

TEST_F(DebugScreenUi, opensOnTheShowcaseAndTheDrawerSelectsPagesByPointerAndKeyboard) {
  EXPECT_EQ(screen->selectedIndex(), 0u);
  EXPECT_EQ(title(), "Rive Animationen");
  ASSERT_NE(showcase(), nullptr);
  ui.screenshot("showcase");
  EXPECT_FALSE(screen->drawerOpen());

  openDrawer();
  EXPECT_TRUE(shows("Debug Tools"));
  ui.screenshot("drawer");
  ui.click("Österreich Grenze");
  ui.waitForFrame(3);
  EXPECT_EQ(screen->selectedIndex(), 1u);
  EXPECT_EQ(title(), "Österreich Grenze");
  EXPECT_EQ(toolkit::accessibleName(const_cast<Gtk::Widget&>(*screen->body())), "Debug-Seite Österreich Grenze");
  EXPECT_FALSE(screen->drawerOpen());

  openDrawer();
  ui.tabTo("Schranken QR Code öffnen");
  ui.pressKey(GDK_KEY_Return);
  ui.waitForFrame(3);
  EXPECT_EQ(title(), "Schranken QR Code öffnen");
  EXPECT_TRUE(ui.waitUntil([&] { return shows("QR Code scannen wird auf dieser Plattform nicht unterstützt"); }));
  EXPECT_FALSE(screen->drawerOpen());
  ui.waitForFrame(20);
  ui.screenshot("barrier-scanner");
}

TEST_F(DebugScreenUi, replayRestartsOnlyTheReplayableAnimationsAndTheStreakCounts) {
  auto* page = showcase();
  ASSERT_NE(page, nullptr);
  // Both lists are copies taken before the replay: the steady views must come out equal
  // afterwards, while each of the five replayable ones must bear a new accessible name.
  const auto steady = page->steadyViews();
  const auto before = names(page->replayableViews());
  EXPECT_EQ(before.size(), 5u);
  ui.click("Neu abspielen");
  ui.waitForFrame(2);
  EXPECT_EQ(page->counters().replay, 1);
  const auto after = names(page->replayableViews());
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) EXPECT_NE(after[i], before[i]);
  EXPECT_EQ(page->steadyViews(), steady);

  EXPECT_EQ(page->counters().streak, 26);
  ui.tabTo("Serie +1");
  ui.pressKey(GDK_KEY_Return);
  ui.waitForFrame(2);
  EXPECT_EQ(page->counters().streak, 27);
  EXPECT_NE(ui.tryFind("Lernserie 27"), nullptr);
}

TEST_F(DebugScreenUi, theBookedLessonDialogClosesWithSuper) {
  ui.tabTo("Dialog öffnen");
  ui.pressKey(GDK_KEY_space);
  ASSERT_TRUE(ui.waitUntil([&] { return shows("Fahrlektion gebucht") && host.openDialogs() == 1; }));
  ui.waitForFrame(10);
  ui.screenshot("booked-lesson");
  ui.waitUntil([&] { return ui.tryFind("Super") && ui.tryFind("Super")->get_allocated_width() > 1; });
  ui.click("Super");
  ASSERT_TRUE(ui.waitUntil([&] { return host.openDialogs() == 0; }));
}

TEST_F(DebugScreenUi, theSettingsEntryNeedsTheDebugLicenseButTheRouteDoesNot) {
  registerDebugPage(provider);
  // Without a DEBUG_LICENSE line there is no settings entry, yet the route is already registered;
  // the second text adds the line and the entry appears.
  env::loadEnvironmentFromText("BASE_URL=http://127.0.0.1:9/\n");
  EXPECT_EQ(makeDebugSettingsEntry(), nullptr);
  EXPECT_TRUE(frame::RouteGenerator::hasPage(frame::NavigationRoute::debug));
  env::loadEnvironmentFromText("BASE_URL=http://127.0.0.1:9/\nDEBUG_LICENSE=\n");
  Gtk::Widget* entry = makeDebugSettingsEntry();
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(toolkit::accessibleName(*entry), "Debug");
  entry->reference();
  entry->unreference();
}

}  // namespace
