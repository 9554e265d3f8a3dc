// The app bar, banner dialog, hint button, snack bar and error views in a real window on the
// test display, driven by keyboard and pointer; screenshots in the light and the dark theme.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame/linux_window.h"
#include "frame/locked_modes.h"
#include "frame/theme.h"
#include "intl/intl_config.h"
#include "intl/intl_localizations.h"
#include "platform/async/clock.h"
#include "platform/async/timer.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/navigator.h"
#include "platform/toolkit/overlay_host.h"
#include "ui/widgets/desktop_close_action.h"
#include "ui/widgets/kit_theme.h"
#include "ui_harness.h"
#include "widgets/tavik/banner_dialog.h"
#include "widgets/tavik/error_card.h"
#include "widgets/tavik/error_screen.h"
#include "widgets/tavik/hint_icon_button.h"
#include "widgets/tavik/simple_app_bar.h"
#include "widgets/tavik/tavik_snack_bar.h"

using namespace std::chrono_literals;

namespace tavik {
namespace {

// Each test gets its own clock, window, overlay host and navigator. The exam flag and the window
// set-up are reached through static or free functions and outlive a test, so SetUp puts them back
// to a known state.
class TavikWidgets : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ui_test::openDisplay();
    // The suite set-up can run more than once in a process, for instance with --gtest_repeat, so
    // the flag keeps the localizations from being initialized again.
    static bool intlReady = false;
    if (!intlReady) intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
    intlReady = true;
  }
  void SetUp() override {
    frame::Exam::setActivated(false);
    frame::resetLinuxWindowForTesting();
    light();
    // The navigator is the host's content, so pages pushed on it and the dialogs and snack bars
    // above them share one widget tree, which the tests search from the host.
    host.setContent(navigator);
  }
  void TearDown() override { frame::resetLinuxWindowForTesting(); }
  void light() {
    app.apply(frame::buildLightTheme());
    kit.apply(toolkit::ColorScheme{});
  }
  // Both layers are restyled from the same dark theme: the app's own styles directly, the kit's
  // through the converted colour scheme. Changing one alone would leave a mixed picture in the
  // screenshots.
  void dark() {
    auto theme = frame::buildDarkTheme();
    app.apply(theme);
    toolkit::ColorScheme scheme = theme.scheme.toToolkit();
    kit.apply(scheme);
  }
  // Lets a 300 ms page transition run to its end.
  void settle() {
    // Five steps of 100 ms make 500 ms, well past the transition. The time is advanced in steps
    // with a frame between them, and a last frame shows the end state.
    for (int i = 0; i < 5; ++i) {
      ui.waitForFrame();
      clock.advance(100ms);
    }
    ui.waitForFrame();
  }
  void pushPage(std::function<Gtk::Widget*()> build) {
    // The host is shown before the first push, and only once, so a test can push further pages
    // into the same window.
    if (!host.get_mapped()) ui.show(host);
    navigator.push(std::make_unique<toolkit::FadeRoute>(std::move(build)));
    settle();
  }

  // The clock is declared before the host and the navigator because both are constructed with it;
  // members are destroyed in reverse order, so it also outlives them.
  async::ManualClock clock;
  ui_test::UiHarness ui{720, 560};
  frame::ThemeInstaller app;
  ui::KitTheme kit;
  toolkit::OverlayHost host{clock};
  toolkit::Navigator navigator{clock};
};

// Builds a page for a route and reports its bar through `bar`. The pointer is set only when the
// route runs its builder, and the widgets are managed, so it is valid only as long as the page
// lives.
Gtk::Box* pageWithBar(const std::string& title, SimpleAppBar** bar) {
  auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  page->get_style_context()->add_class("tavik-scaffold");
  SimpleAppBarOptions options;
  options.title = Gtk::manage(new Gtk::Label(title));
  auto* action = Gtk::manage(new HintIconButton("Hier siehst du deine Fahrstunden."));
  options.actions = {action};
  *bar = Gtk::manage(new SimpleAppBar(options));
  page->pack_start(**bar, false, false);
  page->pack_start(*Gtk::manage(new Gtk::Label("Inhalt von " + title)), true, true);
  return page;
}

TEST_F(TavikWidgets, appBarPlacesCloseActionAndWindowButtonsByTheDecorationLayout) {
  struct Case {
    const char* layout;
    bool leading;
  };
  // The colon parts the left side of the title bar from the right: the first layout has its
  // buttons trailing, the second leading.
  for (const Case c : {Case{":minimize,maximize,close", false}, Case{"close,minimize,maximize:", true}}) {
    SCOPED_TRACE(c.layout);
    // The layout is set before any bar of this round is built, and each round builds a new host
    // and navigator, so no bar carries over the other layout.
    frame::initLinuxWindow({std::string("--decoration-layout=") + c.layout});
    toolkit::OverlayHost localHost{clock};
    toolkit::Navigator localNavigator{clock};
    localHost.setContent(localNavigator);
    SimpleAppBar* first = nullptr;
    SimpleAppBar* second = nullptr;
    // The builder captures `first` by reference, since the bar does not exist until the route is
    // built.
    localNavigator.push(std::make_unique<toolkit::FadeRoute>([&] { return pageWithBar("Start", &first); }));
    // Declared after the host and the navigator, the window is destroyed before them at the end of
    // the round.
    ui_test::UiHarness window(720, 400);
    window.show(localHost);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->get_allocated_height(), SimpleAppBar::kHeight);
    EXPECT_EQ(first->closeAction(), nullptr) << "a first route has nothing to close";
    // The comparison covers both rounds: with leading buttons the bar must have none of its own,
    // with trailing ones it must have them.
    EXPECT_EQ(first->windowButtons() == nullptr, c.leading) << "leading buttons are the frame's own";
    EXPECT_TRUE(first->movesWindow());

    localNavigator.push(std::make_unique<toolkit::FadeRoute>([&] { return pageWithBar("Details", &second); }));
    // The same 500 ms as settle(), but on this round's window, since settle() draws frames only
    // for the fixture's.
    for (int i = 0; i < 5; ++i) {
      window.waitForFrame();
      clock.advance(100ms);
    }
    window.waitForFrame();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second->closeAction(), nullptr);
    EXPECT_EQ(second->closeAction()->iconName(),
              c.leading ? ui::DesktopCloseAction::kCloseIcon : ui::DesktopCloseAction::kBackIcon);
    EXPECT_TRUE(second->closeAction()->get_child()->get_is_drawable()) << "the arrow itself is drawn, not only its button";
    // The close action leads when the window buttons trail, and the other way round.
    int x = 0, y = 0;
    second->closeAction()->translate_coordinates(*second, 0, 0, x, y);
    // The window is 720 wide, so a bar that fills it has its middle at 360: with leading window
    // buttons the close action must start to the right of that, otherwise at it or to the left.
    EXPECT_EQ(x > second->get_allocated_width() / 2, c.leading);
    window.screenshot(c.leading ? "leading-light" : "trailing-light");
    dark();
    window.screenshot(c.leading ? "leading-dark" : "trailing-dark");
    light();

    // The action's label changes with its icon, so clicking by name also checks that each layout
    // has the right one.
    window.click(c.leading ? "Schließen" : "Zurück");
    for (int i = 0; i < 5; ++i) {
      window.waitForFrame();
      clock.advance(100ms);
    }
    // The second page is gone and the first remains: closing pops one route, not the whole stack.
    EXPECT_EQ(localNavigator.depth(), 1u);
  }
}

TEST_F(TavikWidgets, onAnExamComputerTheBarDoesNotMoveTheWindow) {
  // The flag is set before the bar is constructed, so the test holds whether the bar reads it then
  // or when asked.
  frame::Exam::setActivated(true);
  SimpleAppBar bar;
  EXPECT_FALSE(bar.movesWindow());
  // The expectation above does not leave the test on failure, so this line is reached either way
  // and the flag does not leak into later tests.
  frame::Exam::setActivated(false);
}

TEST_F(TavikWidgets, bannerDialogOpensAndClosesByKeyboard) {
  Gtk::Button* opener = nullptr;
  // `opener` is filled in by the builder and used again after the first dialog has closed, so it
  // lives in the test body and not in the lambda.
  pushPage([&] {
    auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    opener = Gtk::manage(new Gtk::Button("Öffnen"));
    opener->signal_clicked().connect(
        [&] { showBannerDialog(*opener, "Keine Verbindung", std::string("Prüfe deine Internetverbindung.")); });
    page->pack_start(*opener, false, false);
    return page;
  });
  ui.tabTo("Öffnen");
  // The dialog is opened by the Return key on the focused button, so the whole way from focus to
  // click handler is covered, not just the function call.
  ui.pressKey(GDK_KEY_Return);
  ui.waitForFrame();
  ASSERT_EQ(host.openDialogs(), 1u);
  BannerDialog* dialog = nullptr;
  // showBannerDialog hands nothing back that is used here; the dialog is looked up by type among
  // the host's descendants.
  for (auto* w : toolkit::descendants(host))
    if (auto* d = dynamic_cast<BannerDialog*>(w)) dialog = d;
  ASSERT_NE(dialog, nullptr);
  EXPECT_LE(dialog->get_allocated_width(), BannerDialog::kMaxWidth);
  EXPECT_EQ(dialog->bottomSpacing(), 32) << "only a primary button: two 16-high gaps";
  ui.screenshot("light");
  // The theme changes while the dialog is open, so the screenshot also shows that widgets already
  // built take on the new colours.
  dark();
  ui.screenshot("dark");
  light();
  // The call named no button, so "Weiter" is the label of the primary button a dialog gets by
  // default.
  ui.tabTo("Weiter");
  ui.pressKey(GDK_KEY_Return);
  // No frame is awaited after the key press: the dialog must be off the host's count as soon as
  // the key has been handled.
  EXPECT_EQ(host.openDialogs(), 0u) << "\"Weiter\" closes it";

  // Escape and a tap outside close it too.
  showBannerDialog(*opener, "Hinweis");
  ui.waitForFrame();
  ui.pressKey(GDK_KEY_Escape);
  EXPECT_EQ(host.openDialogs(), 0u);
}

// A banner dialog is as high as what it shows: its last button ends the bottom spacing above
// its lower edge, with a picture, a message that wraps and two buttons as with a title alone.
TEST_F(TavikWidgets, aBannerDialogIsAsTallAsItsContent) {
  Gtk::Button* opener = nullptr;
  pushPage([&] {
    auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    opener = Gtk::manage(new Gtk::Button("Öffnen"));
    page->pack_start(*opener, false, false);
    return page;
  });
  ui.waitForFrame();
  // The three cases go from the fullest dialog to the barest: picture, message and two buttons;
  // message and one button; title and one button.
  struct Case {
    const char* title;
    std::optional<std::string> message;
    std::optional<std::string> image;
    bool secondary;
  } cases[] = {
      {"Das bist nicht du?", std::string("Wende dich an deine Fahrschule, damit sie dir ein neues Ticket ausstellt."),
       std::string("assets/banner/banner_9_license.webp"), true},
      {"Nur in der App möglich", std::string("Das geht nur in der App auf deinem Handy."), std::nullopt, false},
      {"Fahrlektion gebucht", std::nullopt, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    std::optional<BannerDialogButton> secondary;
    if (c.secondary) secondary = BannerDialogButton{"Abbrechen", {}, {}, false};
    showBannerDialog(*opener, c.title, c.message, c.image, BannerDialogButton{"Weiter", {}, {}, false}, secondary);
    ui.waitForFrame(3);
    BannerDialog* dialog = nullptr;
    for (auto* w : toolkit::descendants(host))
      if (auto* d = dynamic_cast<BannerDialog*>(w)) dialog = d;
    ASSERT_NE(dialog, nullptr);
    Gtk::Widget* last = nullptr;
    // No break on a match: the loop keeps the last button in tree order, which is the one whose
    // lower edge counts when there are two.
    for (auto* w : toolkit::descendants(*dialog))
      if (w->get_style_context()->has_class("banner-dialog-button")) last = w;
    ASSERT_NE(last, nullptr);
    int x = 0, y = 0;
    ASSERT_TRUE(last->translate_coordinates(*dialog, 0, 0, x, y));
    // The space left under the last button, in the dialog's own coordinates: a button 40 high at y
    // 240 in a dialog 300 high leaves 20.
    const int below = dialog->get_allocated_height() - (y + last->get_allocated_height());
    // The bound comes from the dialog itself because it depends on the buttons: 16 with two of
    // them, 32 with only the primary one. A dialog stretched beyond its content would exceed it,
    // and a button cut off at the edge would make the value negative.
    EXPECT_LE(below, dialog->bottomSpacing()) << "the dialog is " << dialog->get_allocated_height() << " high";
    EXPECT_GE(below, 0);
    ui.screenshot(std::string("as-tall-as-its-content-") + (c.secondary ? "two-buttons" : c.message ? "message" : "title"));
    // Closed before the next round, so the search by type there cannot find this dialog instead of
    // the new one.
    host.closeDialog();
    ui.waitForFrame();
  }
}

TEST_F(TavikWidgets, bannerDialogButtonsFollowTheirRules) {
  int presses = 0;
  BannerDialogOptions both;
  both.primaryButton = BannerDialogButton{"Löschen", [&] { ++presses; }, {}, false};
  // The last field disables the button, as the sensitivity check below shows.
  both.secondaryButton = BannerDialogButton{"Abbrechen", {}, {}, true};
  auto* withBoth = Gtk::manage(new BannerDialog("Beide", both));
  EXPECT_EQ(withBoth->bottomSpacing(), 16) << "both buttons: one 16-high gap";

  BannerDialogOptions extra;
  extra.extraContent = Gtk::manage(new Gtk::Label("Eigener Inhalt"));
  auto* withExtra = Gtk::manage(new BannerDialog("Extra", extra));
  EXPECT_FALSE(withExtra->hasPrimaryButton()) << "extra content and no buttons: no buttons at all";
  EXPECT_EQ(withExtra->bottomSpacing(), 0);

  BannerDialogOptions animated;
  // An animation and a picture are given together on purpose, to see which one wins.
  animated.animation = Gtk::manage(new Gtk::Label("Animation"));
  animated.image = "assets/banner/banner_22_learning_algorithm.webp";
  auto* withAnimation = Gtk::manage(new BannerDialog("Animiert", animated));

  // The dialogs are packed into an ordinary page without an overlay host, so all variants can
  // stand side by side in one picture. Packing them also gives the managed widgets their owner.
  auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  for (auto* d : {withBoth, withExtra, withAnimation}) page->pack_start(*d, false, false);
  ui.show(*page);
  EXPECT_FALSE(ui.find("Abbrechen").is_sensitive()) << "a disabled button stays visible";
  EXPECT_TRUE(ui.find("Abbrechen").get_visible());
  // Clicking the disabled button must be harmless; the single press counted afterwards comes from
  // "Löschen".
  ui.click("Abbrechen");
  ui.click("Löschen");
  EXPECT_EQ(presses, 1);
  int pictures = 0;
  // The count is limited to this dialog's descendants, so an image in one of its neighbours would
  // not matter.
  for (auto* w : toolkit::descendants(*withAnimation))
    if (dynamic_cast<Gtk::Image*>(w)) ++pictures;
  EXPECT_EQ(pictures, 0) << "an animation replaces the picture";
  ui.screenshot("variants-light");
}

// The banner pictures do not ship: each dialog draws its subject on a field of its own instead
// of an empty gap.
TEST_F(TavikWidgets, aBannerWhosePictureDoesNotShipDrawsItsSubjectInstead) {
  BannerDialogOptions options;
  options.image = "assets/banner/banner_9_time.webp";
  options.message = std::string("Die Zeit ist um.");
  auto* dialog = Gtk::manage(new BannerDialog("Zeit abgelaufen", options));
  ui.show(*dialog);
  Gtk::Widget* standIn = nullptr;
  std::string icon;
  for (auto* w : toolkit::descendants(*dialog)) {
    if (w->get_style_context()->has_class("banner-stand-in")) standIn = w;
    // An image's icon name means something only when it was set from a named icon, so the storage
    // type is checked before the property is read.
    if (auto* image = dynamic_cast<Gtk::Image*>(w); image && image->get_storage_type() == Gtk::IMAGE_ICON_NAME)
      icon = image->property_icon_name().get_value();
  }
  ASSERT_NE(standIn, nullptr);
  // A minimum height rather than an exact one: it shows that the field has not collapsed to
  // nothing around its icon.
  EXPECT_GE(standIn->get_allocated_height(), 100);
  // The icon follows from the picture's subject: the "time" in the path leads to an alarm clock.
  EXPECT_EQ(icon, "alarm-symbolic");
  ui.screenshot("banner-stand-in");
}

TEST_F(TavikWidgets, hintButtonExplainsItsScreenInADialog) {
  SimpleAppBar* bar = nullptr;
  pushPage([&] { return pageWithBar("Fahrstunden", &bar); });
  // The button has no text of its own on screen, so it is reached by the name it gives to
  // assistive technology. The hint itself appears only once the dialog is open.
  ui.tabTo("Hinweis anzeigen");
  ui.pressKey(GDK_KEY_Return);
  ui.waitForFrame();
  ASSERT_EQ(host.openDialogs(), 1u);
  EXPECT_NE(ui.tryFind("Hier siehst du deine Fahrstunden."), nullptr);
  ui.screenshot("hint-light");
  ui.tabTo("Verstanden");
  ui.pressKey(GDK_KEY_Return);
  EXPECT_EQ(host.openDialogs(), 0u);
}

TEST_F(TavikWidgets, aNewSnackBarDismissesTheOneShowing) {
  pushPage([] { return Gtk::manage(new Gtk::Label("Seite")); });
  showTavikSnackbar(navigator, "Gespeichert");
  ui.waitForFrame();
  EXPECT_EQ(host.currentSnackBarText(), "Gespeichert");
  showTavikSnackbar(navigator, "Gelöscht");
  ui.waitForFrame();
  EXPECT_EQ(host.currentSnackBarText(), "Gelöscht");
  // The count includes the bar on show, so 1 means that nothing waits behind it; had the first
  // been kept, it would be 2.
  EXPECT_EQ(host.queuedSnackBars(), 1u) << "the first one is gone, not waiting";
  auto& bar = ui.find("Gelöscht");
  EXPECT_EQ(bar.get_allocated_width(), kTavikSnackBarWidth) << "floating, not as wide as the window";
  ui.screenshot("light");
  dark();
  ui.screenshot("dark");
}

TEST_F(TavikWidgets, errorViewsShowTheMessageAndTheVersionOnceKnown) {
  EXPECT_EQ(versionLine({"1.2.3", "45"}), "Version: 1.2.3\nBuild: 45");
  // Stands in for a slow lookup: as long as this is false, the version information does not
  // arrive.
  bool release = false;
  // The coroutine looks at `release` every 10 ms of the manual clock. Both are captured by
  // reference, so they must outlive every run of it, which they do as test and fixture variables.
  auto slowInfo = [&]() -> async::Task<std::optional<AppInfo>> {
    while (!release) co_await async::sleepFor(10ms, clock);
    co_return AppInfo{"1.2.3", "45"};
  };
  ErrorCard* card = nullptr;
  // The card is picked out inside the builder, where the screen is at hand; the screen itself
  // belongs to the route afterwards.
  pushPage([&] {
    auto* screen = Gtk::manage(new ErrorScreen("student is null", slowInfo));
    for (auto* w : toolkit::descendants(*screen))
      if (auto* c = dynamic_cast<ErrorCard*>(w)) card = c;
    return screen;
  });
  ASSERT_NE(card, nullptr);
  // pushPage has already moved the clock by 500 ms, so the lookup has been polled many times and
  // still holds back. The error text and the reload button must not wait for it.
  EXPECT_EQ(card->versionText(), "") << "empty until the information arrives";
  EXPECT_NE(ui.tryFind("Fehler: student is null"), nullptr);
  EXPECT_TRUE(card->reloadButton().get_visible());
  release = true;
  // One polling interval wakes the sleeping coroutine, which now sees the flag; draining then runs
  // what it set off, up to the new label text.
  clock.advance(10ms);
  ui.drain();
  EXPECT_EQ(card->versionText(), "Version: 1.2.3\nBuild: 45");
  ui.screenshot("light");
  dark();
  ui.screenshot("dark");

  // Outside any navigator (a failed start) there is nothing to reload into.
  auto failing = []() -> async::Task<std::optional<AppInfo>> { co_return std::nullopt; };
  // A lookup that ends without a value is not an error for the card: the version line just stays
  // empty.
  ErrorCard alone("start failed", failing);
  ui_test::UiHarness window(480, 320);
  window.show(alone);
  EXPECT_FALSE(alone.reloadButton().get_visible());
  EXPECT_EQ(alone.versionText(), "");
}

}  // namespace
}  // namespace tavik
