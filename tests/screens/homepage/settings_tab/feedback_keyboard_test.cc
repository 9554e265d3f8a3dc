// The feedback page and dialog worked by keyboard, over the platform server's seeded student in a
// real window: a star or a badge chosen with Space builds its row anew, and the keyboard stays on
// the chosen control so that Tab goes on from there.
#include <gtest/gtest.h>
#include <gtkmm/button.h>

#include <filesystem>
#include <unistd.h>

#include "brand_support.h"
#include "frame/theme.h"
#include "intl/intl_config.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/overlay_host.h"
#include "provider/api/api_provider.h"
#include "screens/homepage/settings_tab/feedback_pages.h"
#include "server_process.h"
#include "signed_in_executor.h"
#include "utils/network/dio.h"
#include "ui/preferences/preference.h"
#include "ui/preferences/secret_store.h"
#include "ui_harness.h"

namespace homepage::settings_tab {
namespace {

class FeedbackKeyboard : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ui_test::openDisplayWithBrand();
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("feedback-keyboard-" + std::to_string(getpid()))).string();
    std::filesystem::remove_all(dir);
    ui::Preference::resetForTesting({dir + "/preferences.json", std::make_shared<ui::MemorySecretStore>()});
    async::runUntilDone(ui::Preference::init());
  }

  FeedbackKeyboard() : provider(server_test::signedInExecutor(server), async::defaultClock()) {}

  void SetUp() override {
    setenv("LANGUAGE", "", 1);
    setenv("LC_ALL", "de_AT.UTF-8", 1);
    intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
    themes.apply(frame::buildLightTheme());
    async::runUntilDone(provider.getV2Student());
    async::runUntilDone(provider.getV2StudentFeedbackOptionCategories());
    h = std::make_unique<ui_test::UiHarness>(1280, 720);
    page = Gtk::manage(new FeedbackScreen(provider));
    host.setContent(*page);
    h->show(host);
    h->waitForFrame(3);
  }
  void TearDown() override {
    h.reset();
    network::resetRequestStamps();
  }

  // The control below `root` that takes the keyboard and is named `name` (a badge's box carries
  // its name too).
  Gtk::Widget* control(Gtk::Widget& root, const std::string& name) {
    for (auto* widget : toolkit::descendants(root))
      if (widget->get_mapped() && widget->get_can_focus() && toolkit::accessibleName(*widget) == name) return widget;
    return nullptr;
  }

  // Space on `name` below `root` builds its row anew: the new control of that name has the
  // keyboard, and Tab reaches the control that followed the old one.
  void pressKeepsTheKeyboard(Gtk::Widget& root, const std::string& name) {
    SCOPED_TRACE(name);
    auto* pressed = control(root, name);
    ASSERT_NE(pressed, nullptr);
    pressed->grab_focus();
    h->pressKey(GDK_KEY_Tab);
    ASSERT_NE(h->focused(), nullptr);
    const std::string next = h->focusedName();
    h->pressKey(GDK_KEY_Tab, GDK_SHIFT_MASK);
    ASSERT_EQ(h->focused(), pressed);
    ui_test::RemovalWatch old(*pressed);
    h->pressKey(GDK_KEY_space);
    ASSERT_TRUE(h->waitUntil([&] { return old.removed(); }));
    h->waitForFrame(3);
    ASSERT_NE(h->focused(), nullptr);
    EXPECT_EQ(h->focused(), control(root, name));
    h->pressKey(GDK_KEY_Tab);
    EXPECT_EQ(h->focusedName(), next);
  }

  server_test::ServerProcess server;
  provider::ApiProvider provider;
  frame::ThemeInstaller themes;
  std::unique_ptr<ui_test::UiHarness> h;
  toolkit::OverlayHost host;
  FeedbackScreen* page = nullptr;
};

TEST_F(FeedbackKeyboard, aStarOrBadgeChosenBySpaceKeepsTheKeyboardOnThePageAndInTheDialog) {
  pressKeepsTheKeyboard(*page, "2 von 5 Sternen");
  pressKeepsTheKeyboard(*page, "Zu langsam");
  EXPECT_EQ(page->chosen().size(), 1u);

  showAppFeedbackDialog(*page, provider);
  ASSERT_TRUE(h->waitUntil([&] { return !ui_test::shownAll<FeedbackDialog>(h->window()).empty(); }));
  h->waitForFrame(5);
  pressKeepsTheKeyboard(*ui_test::shownAll<FeedbackDialog>(h->window()).front(), "3 von 5 Sternen");
}

}  // namespace
}  // namespace homepage::settings_tab
