// The toolkit's views, navigation, dialogs and snack bars in a real window on the test display,
// driven by keyboard and by accessible names. Animations run on a manual clock.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <any>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/change_notifier.h"
#include "platform/async/clock.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/auto_shrink_label.h"
#include "platform/toolkit/cairo_group.h"
#include "platform/toolkit/navigator.h"
#include "platform/toolkit/overlay_focus.h"
#include "platform/toolkit/overlay_host.h"
#include "platform/toolkit/provider_scope.h"
#include "platform/toolkit/recolour_label.h"
#include "platform/toolkit/snapshot.h"
#include "platform/toolkit/state_view.h"
#include "platform/toolkit/theme.h"
#include "ui_harness.h"

using namespace std::chrono_literals;

namespace toolkit {
namespace {

// Runs widgets in a harness window and checks what a user would meet: focus, pages, dialogs,
// messages and redrawing. Many tests share the SampleApp fixture, a navigator inside an overlay
// host, both on one manual clock. Two kinds of time are at work: clock.advance moves transitions
// and message durations, while waitForFrame and waitUntil let GTK act on the new time, so a test
// usually needs both. Results of pages and dialogs land in the fixture through callbacks. The
// button helper uses its text as accessible name as well, which is what lookups and focus checks
// compare. The other tests build their own small window.
Gtk::Button* button(const std::string& text, std::function<void()> onClick) {
  // Managed: the container the button is packed into owns it, so the pointer lasts no longer than
  // its page.
  auto* b = Gtk::manage(new Gtk::Button(text));
  setAccessible(*b, text, ATK_ROLE_PUSH_BUTTON);
  b->signal_clicked().connect(std::move(onClick));
  return b;
}

Gtk::Box* column() {
  auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
  box->set_margin_top(24);
  box->set_margin_start(24);
  box->set_margin_end(24);
  return box;
}

// A sample app: a host over a navigator whose home page opens a detail page, a dialog and
// a snack bar.
class SampleApp : public ::testing::Test {
 protected:
  // The order of the members matters: the clock comes before the host and navigator built from it,
  // and the window harness before the widgets. Teardown runs backwards, so navigator and host go
  // while the window and the clock still exist.
  async::ManualClock clock;
  ui_test::UiHarness ui;
  ThemeProvider theme;
  OverlayHost host{clock};
  Navigator navigator{clock};
  // Two levels of empty: no value means the callback has not run yet, while a value holding an
  // empty any means it ran without a result, as after Escape.
  std::optional<std::any> detailResult;
  std::optional<std::any> dialogResult;

  void SetUp() override {
    theme.apply(ColorScheme{});
    host.setContent(navigator);
    auto home = std::make_unique<FadeRoute>([this] {
      auto* page = column();
      page->pack_start(*Gtk::manage(new Gtk::Label("Startseite")), false, false);
      page->pack_start(*button("Details öffnen", [this] { openDetail(); }), false, false);
      page->pack_start(*button("Dialog öffnen", [this] { openDialog(); }), false, false);
      page->pack_start(*button("Nachricht zeigen",
                               [this] {
                                 // The action has a label but no handler. Pressing it still has to
                                 // close the message, which the snack bar test relies on.
                                 host.showSnackBar({"Gespeichert", "Rückgängig", nullptr});
                               }),
                       false, false);
      return page;
    });
    home->setName("home");
    navigator.push(std::move(home));
    ui.show(host);
  }

  // Pushes a page whose one button pops it with "erledigt". The callback handed to push receives
  // the result however the route ends, so a replace with a result of its own reports here too.
  void openDetail() {
    auto route = std::make_unique<FadeRoute>([this] {
      auto* page = column();
      page->pack_start(*Gtk::manage(new Gtk::Label("Details")), false, false);
      page->pack_start(*button("Fertig", [this] { navigator.pop(std::string("erledigt")); }), false, false);
      return page;
    });
    route->setName("detail");
    navigator.push(std::move(route), [this](std::any result) { detailResult = std::move(result); });
  }

  // Shows a dialog whose button closes it with "gelöscht". The accessible name belongs to the
  // dialog's card, and the tap test finds the card by it.
  void openDialog() {
    auto* content = column();
    content->pack_start(*Gtk::manage(new Gtk::Label("Wirklich löschen?")), false, false);
    content->pack_start(*button("Löschen", [this] { host.closeDialog(std::string("gelöscht")); }), false, false);
    host.showDialog(content, {.barrierDismissible = true, .accessibleName = "Löschen bestätigen"},
                    [this](std::any result) { dialogResult = std::move(result); });
  }

  // Lets a 300 ms transition run to its end.
  void finishTransition() {
    // Frames between the steps let the widgets take in each new time. 150 + 200 = 350 ms goes past
    // the end, and the last two frames leave room for the work that follows a finished transition.
    ui.waitForFrame();
    clock.advance(150ms);
    ui.waitForFrame();
    clock.advance(200ms);
    ui.waitForFrame(2);
  }
};

TEST_F(SampleApp, pushesAndPopsRoutesWithAResultByKeyboardAlone) {
  ui.screenshot("01-home");
  ui.tabTo("Details öffnen");
  ui.pressKey(GDK_KEY_Return);
  // The route list changes within the key press, before the fade has moved at all.
  EXPECT_EQ(navigator.routeNames(), (std::vector<std::string>{"home", "detail"}));
  ui.waitForFrame();
  // Stops half way through the 300 ms to catch the page in mid-fade. Just the bounds of the
  // opacity are checked, so the test does not depend on the shape of the fade.
  clock.advance(150ms);
  ui.waitForFrame(2);
  EXPECT_TRUE(navigator.isTransitioning());
  EXPECT_GT(navigator.topPage()->get_opacity(), 0.0);
  EXPECT_LT(navigator.topPage()->get_opacity(), 1.0);
  ui.screenshot("02-detail-fading-in");
  clock.advance(200ms);
  ui.waitForFrame(2);
  EXPECT_FALSE(navigator.isTransitioning());
  EXPECT_EQ(ui.tryFind("Details öffnen"), nullptr) << "the covered page is hidden";
  ui.screenshot("03-detail");

  ui.tabTo("Fertig");
  ui.pressKey(GDK_KEY_Return);
  EXPECT_FALSE(detailResult) << "the result arrives when the page has gone";
  finishTransition();
  // The callback may need further turns of the main loop after the last frame, so the test waits
  // for it instead of checking once.
  ASSERT_TRUE(ui.waitUntil([&] { return detailResult.has_value(); }, 1000));
  EXPECT_EQ(std::any_cast<std::string>(*detailResult), "erledigt");
  EXPECT_EQ(navigator.depth(), 1u);
  EXPECT_FALSE(navigator.pop()) << "the last route stays";
  EXPECT_NE(ui.tryFind("Details öffnen"), nullptr);
  ui.screenshot("04-home-again");
}

// Back on a page, the focus returns to the control that opened the page above, so a keyboard
// walk goes on where it left; a control that went away meanwhile leaves the page's first one.
TEST_F(SampleApp, aPoppedPageGivesTheFocusBackToTheControlThatOpenedIt) {
  // The focus is set by hand and openDetail is called directly, so what counts is the control
  // focused at the time of the push, not the button whose handler ran.
  ui.find("Nachricht zeigen").grab_focus();
  openDetail();
  finishTransition();
  ASSERT_EQ(ui.focusedName(), "Fertig");
  ui.pressKey(GDK_KEY_Return);
  finishTransition();
  ASSERT_TRUE(ui.waitUntil([&] { return detailResult.has_value(); }, 1000));
  ASSERT_TRUE(ui.waitUntil([&] { return ui.focusedName() == "Nachricht zeigen"; }, 1000)) << ui.focusedName();

  // Cleared so that the wait further down cannot pass on the result of the first round.
  detailResult.reset();
  Gtk::Widget& opener = ui.find("Dialog öffnen");
  opener.grab_focus();
  openDetail();
  finishTransition();
  // Deleting the widget takes it out of the covered page, so there is no opener to go back to and
  // the page's first button has to take the focus. The reference must not be used after this.
  delete &opener;  // the covered page rebuilt its rows meanwhile
  ui.pressKey(GDK_KEY_Return);
  finishTransition();
  ASSERT_TRUE(ui.waitUntil([&] { return detailResult.has_value(); }, 1000));
  ASSERT_TRUE(ui.waitUntil([&] { return ui.focusedName() == "Details öffnen"; }, 1000)) << ui.focusedName();
}

// A page over the whole window closes while the navigator beside a rail on the page below put a
// new page where the control that opened it stood (a session's result in place of its tab): the
// new page takes the keyboard, not the rail before it.
TEST_F(SampleApp, aPageClosingOverANestedNavigatorGivesTheKeyboardToThatNavigatorsNewPage) {
  // Filled in by the builder of the page below, so it can be used once that page has been built.
  Navigator* inner = nullptr;
  auto page = [](const std::string& name) {
    // The name is captured by value, as the builder can run after this helper has returned.
    return std::make_unique<FadeRoute>([name] {
      auto* p = column();
      p->pack_start(*button(name, [] {}), false, false);
      return p;
    });
  };
  navigator.push(std::make_unique<FadeRoute>([&] {
    auto* p = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    p->pack_start(*button("Schiene", [] {}), false, false);
    inner = Gtk::manage(new Navigator(clock));
    inner->push(page("Üben"));
    p->pack_start(*inner, true, true);
    return p;
  }));
  finishTransition();
  // Makes "Üben" the control focused when the covering page is pushed, and so the one to return
  // to.
  ui.find("Üben").grab_focus();
  navigator.push(page("Beenden"));
  finishTransition();
  ASSERT_EQ(ui.focusedName(), "Beenden");
  // The order is the point: the inner page is covered by its successor while the outer one is
  // still on top, and only then does the outer one go. Both navigators share the clock, so one
  // finishTransition ends both transitions.
  inner->push(page("Im Ergebnis"));
  navigator.pop();
  finishTransition();
  // "Schiene" stands first on the page, so a plain fallback to the first control would end up
  // there.
  EXPECT_EQ(ui.focusedName(), "Im Ergebnis");
}

// A page is as tall as the navigator, or as its content needs at the navigator's width: never as
// tall as its wrapped text would be at the page's narrowest width, which pushed its foot below
// the window.
TEST_F(SampleApp, aPageIsLaidOutAtTheNavigatorsWidthNotItsNarrowest) {
  auto route = std::make_unique<FadeRoute>([] {
    auto* page = column();
    std::string text;
    // Makes the height depend strongly on the width: at one word a line the text would need 120
    // lines, far more than the window holds.
    for (int i = 0; i < 60; ++i) text += "Fahrstunde gebucht ";
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_line_wrap(true);
    page->pack_start(*label, false, false);
    page->pack_start(*button("Unten", [] {}), false, false);
    return page;
  });
  navigator.push(std::move(route));
  finishTransition();
  Gtk::Widget& foot = ui.find("Unten");
  int x = 0, y = 0;
  // Gives the button's top left corner in the navigator's coordinates, so y plus its height is its
  // lower edge, which must not lie below the navigator's.
  ASSERT_TRUE(foot.translate_coordinates(navigator, 0, 0, x, y));
  EXPECT_LE(y + foot.get_allocated_height(), navigator.get_allocated_height());
  EXPECT_EQ(navigator.topPage()->get_allocated_height(), navigator.get_allocated_height());
}

// A route's widgets end with it: popped and replaced pages are destroyed, not kept alive.
TEST_F(SampleApp, poppedAndReplacedPagesAreDestroyed) {
  // Reports its own destruction through a flag in the test. It is the whole page widget, so the
  // flag turns true when the page itself is destroyed, not merely hidden or taken out of the
  // window.
  struct Sentinel : Gtk::Label {
    explicit Sentinel(bool& gone) : Gtk::Label("Wächter"), _gone(gone) {}
    ~Sentinel() override { _gone = true; }
    bool& _gone;
  };
  bool poppedGone = false, replacedGone = false;
  navigator.push(std::make_unique<FadeRoute>([&] { return Gtk::manage(new Sentinel(poppedGone)); }));
  finishTransition();
  navigator.pop();
  finishTransition();
  // The wait allows for a page that is deleted on a later turn of the main loop than the one
  // ending its transition.
  EXPECT_TRUE(ui.waitUntil([&] { return poppedGone; }, 1000)) << "the popped page still lives";

  navigator.push(std::make_unique<FadeRoute>([&] { return Gtk::manage(new Sentinel(replacedGone)); }));
  finishTransition();
  navigator.replace(std::make_unique<FadeRoute>([] { return Gtk::manage(new Gtk::Label("Ersatz")); }));
  finishTransition();
  EXPECT_TRUE(ui.waitUntil([&] { return replacedGone; }, 1000)) << "the replaced page still lives";
}

TEST_F(SampleApp, replaceAndClearRemoveTheRoutesUnderTheNewOne) {
  openDetail();
  finishTransition();
  auto replacement = std::make_unique<FadeRoute>([] { return Gtk::manage(new Gtk::Label("Ersatz")); });
  replacement->setName("replacement");
  // The second argument goes to whoever pushed the route being replaced, here the callback in
  // openDetail.
  navigator.replace(std::move(replacement), std::string("ersetzt"));
  finishTransition();
  EXPECT_EQ(navigator.routeNames(), (std::vector<std::string>{"home", "replacement"}));
  ASSERT_TRUE(detailResult);
  EXPECT_EQ(std::any_cast<std::string>(*detailResult), "ersetzt");

  // A factory answers null for a name it does not know, and pushNamed turns that into the
  // exception expected below.
  navigator.setRouteFactory([](const std::string& name, const std::any&) -> std::unique_ptr<Route> {
    if (name != "login") return nullptr;
    return std::make_unique<FadeRoute>([] { return Gtk::manage(new Gtk::Label("Anmelden")); });
  });
  navigator.clearAndPush(std::make_unique<FadeRoute>([] { return Gtk::manage(new Gtk::Label("Neu")); }));
  finishTransition();
  // Home and the replacement both went, leaving the new route alone.
  EXPECT_EQ(navigator.depth(), 1u);
  navigator.pushNamed("login");
  EXPECT_EQ(navigator.routeNames().back(), "login");
  EXPECT_THROW(navigator.pushNamed("unbekannt"), std::invalid_argument);
}

TEST_F(SampleApp, popsUntilTheFirstRouteEndWhileThePoppedPagesAreStillLeaving) {
  openDetail();
  finishTransition();
  openDetail();
  finishTransition();
  ASSERT_EQ(navigator.depth(), 3u);
  // A route on its way out is no longer one to go back from.
  int pops = 0;
  while (navigator.canPop() && pops < 10) pops += navigator.pop() ? 1 : 100;
  // Depth 3 leaves two routes to pop. A pop that returned false would have added 100, so 2 means
  // that both succeeded and that canPop turned false right after them.
  EXPECT_EQ(pops, 2);
  EXPECT_FALSE(navigator.canPop());
  EXPECT_EQ(navigator.depth(), 3u) << "both pages are still fading out";
  finishTransition();
  // Depth counts pages until they are really gone, unlike canPop, which already ignores those on
  // their way out.
  ASSERT_TRUE(ui.waitUntil([&] { return navigator.depth() == 1; }, 1000));
}

// Escape presses the page's way back, as a person would; a page that offers none keeps it.
TEST_F(SampleApp, escapePressesThePagesWayBackAndAPageWithoutOneStays) {
  int backs = 0;
  // Pushes a page with or without a marked way back and lets it settle. withBack is copied into
  // the builder because it is a parameter of this helper; backs is a local of the test and is
  // counted through a reference.
  auto page = [&](bool withBack, const char* name) {
    auto route = std::make_unique<FadeRoute>([&, withBack] {
      auto* box = column();
      box->pack_start(*button("Weiter", [] {}), false, false);
      if (withBack) {
        auto* back = button("Zurück", [&] {
          // Counting here shows that Escape went through the button's own handler and did not pop
          // the route behind its back.
          ++backs;
          navigator.pop();
        });
        // The mark is how Escape finds the button; its text plays no part.
        Navigator::markBackAction(*back);
        box->pack_start(*back, false, false);
      }
      return box;
    });
    route->setName(name);
    navigator.push(std::move(route));
    finishTransition();
  };
  page(true, "with-back");
  page(false, "without-back");
  ui.pressKey(GDK_KEY_Escape);
  finishTransition();
  EXPECT_EQ(navigator.routeNames(), (std::vector<std::string>{"home", "with-back", "without-back"}));
  // The page offers no way back to Escape, but code can still pop it.
  navigator.pop();
  finishTransition();
  ASSERT_TRUE(ui.waitUntil([&] { return navigator.depth() == 2; }, 1000));
  // Puts the focus on a different button, so Escape has to find the marked one itself.
  ui.tabTo("Weiter");
  ui.pressKey(GDK_KEY_Escape);
  finishTransition();
  ASSERT_TRUE(ui.waitUntil([&] { return navigator.depth() == 1; }, 1000));
  EXPECT_EQ(backs, 1);
  // On the first page Escape has nowhere to go.
  ui.pressKey(GDK_KEY_Escape);
  EXPECT_EQ(navigator.depth(), 1u);
}

// The pages over the one holding a widget go at once: the way a page is shown in front of
// what was opened on the way to it.
TEST_F(SampleApp, popsUntilThePageHoldingAWidgetIsInFront) {
  Gtk::Widget* held = nullptr;
  auto route = std::make_unique<FadeRoute>([&] {
    auto* box = column();
    held = Gtk::manage(new Gtk::Label("Gehalten"));
    box->pack_start(*held, false, false);
    return box;
  });
  route->setName("holder");
  navigator.push(std::move(route));
  finishTransition();
  openDetail();
  finishTransition();
  openDetail();
  finishTransition();
  ASSERT_EQ(navigator.depth(), 4u);
  // Belongs to no page, so the call must report false and leave the stack alone.
  Gtk::Label stray("Nirgends");
  EXPECT_FALSE(navigator.popUntilHolding(stray));
  EXPECT_EQ(navigator.depth(), 4u);
  // Of home, holder, detail and detail, the two on top go together, so depth falls from 4 to 2
  // within one transition.
  EXPECT_TRUE(navigator.popUntilHolding(*held));
  finishTransition();
  ASSERT_TRUE(ui.waitUntil([&] { return navigator.depth() == 2; }, 1000));
  EXPECT_EQ(navigator.routeNames().back(), "holder");
}

TEST_F(SampleApp, dialogOpensAndClosesByKeyboardAndKeepsFocusInside) {
  ui.tabTo("Dialog öffnen");
  ui.pressKey(GDK_KEY_Return);
  ASSERT_EQ(host.openDialogs(), 1u);
  EXPECT_EQ(ui.focusedName(), "Löschen") << "focus moves into the dialog";
  // The dialog has a single button, so Tab has to come back to it each time; one step out would
  // land on the page behind.
  for (int i = 0; i < 4; ++i) {
    ui.pressKey(GDK_KEY_Tab);
    EXPECT_EQ(ui.focusedName(), "Löschen") << "Tab stays within the dialog";
  }
  ui.screenshot("01-dialog");
  ui.pressKey(GDK_KEY_Escape);
  ASSERT_TRUE(ui.waitUntil([&] { return host.openDialogs() == 0; }, 1000));
  ASSERT_TRUE(dialogResult);
  EXPECT_FALSE(dialogResult->has_value()) << "Escape closes without a result";
  EXPECT_EQ(ui.focusedName(), "Dialog öffnen") << "focus returns where it was";

  // The focus is back on the opener, so Return alone opens the dialog again. The second result
  // then overwrites the empty one left by Escape.
  ui.pressKey(GDK_KEY_Return);
  ui.tabTo("Löschen");
  ui.pressKey(GDK_KEY_Return);
  ASSERT_TRUE(ui.waitUntil([&] { return host.openDialogs() == 0; }, 1000));
  EXPECT_EQ(std::any_cast<std::string>(*dialogResult), "gelöscht");
  ui.screenshot("02-closed");
}

TEST_F(SampleApp, closingADialogAfterTheControlThatOpenedItWentAwayLeavesTheFocusAlone) {
  // The page with the opening button is replaced while the dialog is open, and its widgets
  // are deleted on the next idle turn.
  ui.tabTo("Dialog öffnen");
  ui.pressKey(GDK_KEY_Return);
  ASSERT_EQ(host.openDialogs(), 1u);
  // Removes the page that holds the button the dialog would return the focus to.
  navigator.replace(std::make_unique<FadeRoute>([] { return Gtk::manage(new Gtk::Label("Andere Seite")); }));
  finishTransition();
  // Lets the idle deletion happen before the dialog closes; without it the opener would still
  // exist and the case would not be tested.
  ui.drain();
  EXPECT_EQ(navigator.depth(), 1u);
  EXPECT_TRUE(host.closeDialog(std::string("später")));
  ui.waitForFrame(2);
  EXPECT_EQ(std::any_cast<std::string>(*dialogResult), "später");
}

TEST_F(SampleApp, tapOutsideClosesADismissibleDialogButNotAnotherOne) {
  openDialog();
  ui.waitForFrame();
  auto& card = ui.find("Löschen bestätigen");
  // The middle of the card, found by the dialog's accessible name.
  ui.clickAt(card, card.get_allocated_width() / 2, card.get_allocated_height() / 2);
  EXPECT_EQ(host.openDialogs(), 1u) << "a tap on the dialog itself keeps it";
  // A point in the host's corner, well away from the card.
  ui.clickAt(host, 5, 5);
  ASSERT_TRUE(ui.waitUntil([&] { return host.openDialogs() == 0; }, 1000));

  host.showDialog(Gtk::manage(new Gtk::Label("Bitte warten")), {.barrierDismissible = false, .accessibleName = "Warten"});
  ui.waitForFrame();
  ui.clickAt(host, 5, 5);
  ui.pressKey(GDK_KEY_Escape);
  // Works off what the tap and Escape may have set going, so a dialog that closes late would still
  // be noticed below.
  ui.drain();
  EXPECT_EQ(host.openDialogs(), 1u);
}

TEST_F(SampleApp, snackBarShowsForItsDurationThenTheNextFollows) {
  ui.tabTo("Nachricht zeigen");
  ui.pressKey(GDK_KEY_Return);
  // Queued behind the first message, which stays on show. Its own duration of 2000 ms is given so
  // that the end can be checked to the millisecond.
  host.showSnackBar({"Zweite Nachricht", "", nullptr, 2000ms});
  EXPECT_EQ(host.currentSnackBarText(), "Gespeichert");
  ui.waitForFrame();
  ui.screenshot("01-snackbar");
  ui.tabTo("Rückgängig");
  ui.pressKey(GDK_KEY_Return);
  // The clock has not moved, so it is the pressed action that brings on the next message, not the
  // first one's duration.
  ASSERT_TRUE(ui.waitUntil([&] { return host.currentSnackBarText() == "Zweite Nachricht"; }, 1000));
  // One millisecond short of the 2000 the message must still stand; the next one ends it. An empty
  // text then means that no message is shown.
  clock.advance(1999ms);
  EXPECT_EQ(host.currentSnackBarText(), "Zweite Nachricht");
  clock.advance(1ms);
  EXPECT_EQ(host.currentSnackBarText(), "");
  EXPECT_EQ(host.queuedSnackBars(), 0u);
}

TEST_F(SampleApp, keyboardKeepsWorkingAfterAnotherWindowTookTheDisplaysFocus) {
  // What a test program running beside this one on the same display does when it shows its window.
  Gtk::Window other;
  other.set_default_size(120, 80);
  other.show();
  other.present();
  // Waits until the window has really lost the focus, as the key presses below would otherwise
  // test nothing new.
  ASSERT_TRUE(ui.waitUntil([&] { return !ui.window().has_toplevel_focus(); }, 3000));
  ui.tabTo("Dialog öffnen");
  ui.tabTo("Nachricht zeigen");
  EXPECT_EQ(ui.focusedName(), "Nachricht zeigen");
  ui.pressKey(GDK_KEY_Return);
  EXPECT_EQ(host.currentSnackBarText(), "Gespeichert");
}

// A button floating over the bottom corner of a list, between a control above and one below:
// Tab reads the page top to bottom, the list's rows before the button; Shift+Tab the other way.
// A snack bar's action comes after the page it stands over.
TEST(OverlayFocus, tabReachesAFloatingButtonAfterTheRowsItFloatsOver) {
  ui_test::UiHarness ui(320, 400);
  auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  page->pack_start(*button("Oben", [] {}), false, false);
  auto* overlay = Gtk::manage(new Gtk::Overlay());
  auto* rows = column();
  for (const char* name : {"Zeile 1", "Zeile 2", "Zeile 3"}) rows->pack_start(*button(name, [] {}), false, false);
  overlay->add(*rows);
  auto* floating = button("Schweben", [] {});
  floating->set_halign(Gtk::ALIGN_END);
  floating->set_valign(Gtk::ALIGN_END);
  floating->set_margin_end(16);
  floating->set_margin_bottom(16);
  overlay->add_overlay(*floating);
  // Makes Tab inside the overlay follow where the controls stand, which puts the floating button
  // after the rows.
  tabInPlaceOrder(*overlay);
  page->pack_start(*overlay, true, true);
  page->pack_start(*button("Unten", [] {}), false, false);
  ui.show(*page);

  const std::vector<std::string> order{"Oben", "Zeile 1", "Zeile 2", "Zeile 3", "Schweben", "Unten"};
  // Tabs once through the controls and one step further, noting the focused name after each press.
  auto walk = [&](GdkModifierType modifiers) {
    std::vector<std::string> met;
    // Starts from no focus, so that the first press lands on the first control, or on the last one
    // with Shift.
    ui.window().unset_focus();
    for (std::size_t i = 0; i < order.size(); ++i) {
      ui.pressKey(GDK_KEY_Tab, modifiers);
      met.push_back(ui.focusedName());
    }
    // Round again to where the walk began.
    ui.pressKey(GDK_KEY_Tab, modifiers);
    met.push_back(ui.focusedName());
    return met;
  };
  auto forward = order;
  // Seven names are expected from six controls: the extra press has to come round to "Oben" again,
  // and to "Unten" on the way back.
  forward.push_back(order.front());
  EXPECT_EQ(walk(GdkModifierType(0)), forward);
  std::vector<std::string> backward(order.rbegin(), order.rend());
  backward.push_back(order.back());
  EXPECT_EQ(walk(GDK_SHIFT_MASK), backward);
  ui.screenshot("floating-button");
}

TEST_F(SampleApp, aSnackBarsActionComesAfterThePageItStandsOver) {
  ui.tabTo("Nachricht zeigen");
  ui.pressKey(GDK_KEY_Return);
  ui.waitForFrame();
  ui.window().unset_focus();
  std::vector<std::string> met;
  // The page has three buttons, so the action should be met on the fourth press; the limit of 6
  // ends the loop if it is not. The check for empty comes first because back needs an element.
  for (int i = 0; i < 6 && (met.empty() || met.back() != "Rückgängig"); ++i) {
    ui.pressKey(GDK_KEY_Tab);
    met.push_back(ui.focusedName());
  }
  ASSERT_EQ(met.back(), "Rückgängig");
  EXPECT_NE(std::find(met.begin(), met.end(), "Nachricht zeigen"), met.end()) << "the page's controls come first";
}

// A message about a page goes when another page comes over it: it would float over the new
// page's controls. A message the new page shows stays.
TEST_F(SampleApp, aSnackBarOfACoveredPageGoesWithItAndTheNewPagesOwnStays) {
  ui.click("Nachricht zeigen");
  ASSERT_EQ(host.currentSnackBarText(), "Gespeichert");
  openDetail();
  finishTransition();
  EXPECT_EQ(host.currentSnackBarText(), "");
  // Shown once the new page has settled, so it belongs to that page and nothing covers it.
  host.showSnackBar({"Neu hier", "", nullptr});
  ui.waitForFrame();
  EXPECT_EQ(host.currentSnackBarText(), "Neu hier");
}

// A number that tells its listeners of each change. The value changes before the notification, so
// a listener that reads it at once gets the new one.
class Counter : public async::ChangeNotifier {
 public:
  int value = 0;
  void increment() {
    ++value;
    notifyListeners();
  }
};

TEST(StateViews, aBurstOfChangesRebuildsOnceAndKeepsFocusAndScrollPosition) {
  ui_test::UiHarness ui(400, 300);
  ProviderScope scope;
  // The counter is held by the scope, which is declared before the view that watches it and so
  // outlives it.
  auto& counter = scope.provide(std::make_shared<Counter>());
  StateView view([&counter] {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    auto* entry = Gtk::manage(new Gtk::Entry());
    setAccessible(*entry, "Suche", ATK_ROLE_ENTRY);
    box->pack_start(*entry, false, false);
    auto* scrolled = Gtk::manage(new Gtk::ScrolledWindow());
    // 200 pixels for a hundred rows leave plenty to scroll, so that the offset of 300 used below
    // can be reached.
    scrolled->set_size_request(-1, 200);
    auto* list = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    for (int i = 0; i < 100; ++i)
      list->pack_start(*Gtk::manage(new Gtk::Label("Zeile " + std::to_string(i) + " / " + std::to_string(counter.value))));
    scrolled->add(*list);
    box->pack_start(*scrolled, true, true);
    return box;
  });
  view.watch(counter);
  scope.add(view);
  ui.show(scope);
  // Only works once the view is inside the scope. The address is compared to show that the
  // provided object itself is found, not a copy.
  EXPECT_EQ(ProviderScope::find<Counter>(view), &counter);
  EXPECT_EQ(ProviderScope::find<std::string>(view), nullptr);

  ui.find("Suche").grab_focus();
  ui.type("Ab");
  EXPECT_EQ(dynamic_cast<Gtk::Entry&>(ui.find("Suche")).get_text(), "Ab");
  auto* scrolled = [&]() -> Gtk::ScrolledWindow* {
    for (auto* w : descendants(view))
      if (auto* s = dynamic_cast<Gtk::ScrolledWindow*>(w)) return s;
    return nullptr;
  }();
  ASSERT_NE(scrolled, nullptr);
  scrolled->get_vadjustment()->set_value(300);
  // An adjustment limits its value to its range, so this makes sure that 300 was taken before the
  // rebuild is asked to keep it.
  ASSERT_DOUBLE_EQ(scrolled->get_vadjustment()->get_value(), 300) << "upper " << scrolled->get_vadjustment()->get_upper();
  const int builds = view.buildCount();
  // No frame runs between the three changes, so they have to share one rebuild.
  counter.increment();
  counter.increment();
  counter.increment();
  ui.waitForFrame(3);
  EXPECT_EQ(view.buildCount(), builds + 1);
  EXPECT_EQ(ui.focusedName(), "Suche");
  EXPECT_NE(ui.focused(), nullptr);
  // The rebuild made a new scrolled window, so the old pointer no longer serves and the search is
  // run again.
  for (auto* w : descendants(view))
    if (auto* s = dynamic_cast<Gtk::ScrolledWindow*>(w)) scrolled = s;
  EXPECT_DOUBLE_EQ(scrolled->get_vadjustment()->get_value(), 300)
      << "upper " << scrolled->get_vadjustment()->get_upper() << " height " << scrolled->get_allocated_height() << " mapped "
      << scrolled->get_mapped();
  ui.screenshot("rebuilt");
}

// A page under another (hidden) does not rebuild for every change; shown again, it has rebuilt
// once by the first frame it draws.
TEST(StateViews, aHiddenViewRebuildsOnceWhenShownAgainNotForEveryChange) {
  ui_test::UiHarness ui(400, 300);
  Counter counter;
  // The counter starts at 0, so -1 can only mean that nothing has been drawn yet.
  int drawnWith = -1;
  StateView view([&counter, &drawnWith] {
    auto* label = Gtk::manage(new Gtk::Label("Stand " + std::to_string(counter.value)));
    label->signal_draw().connect(
        [&drawnWith, &counter](const Cairo::RefPtr<Cairo::Context>&) {
          drawnWith = counter.value;
          // Returning false lets the label go on to draw itself.
          return false;
        },
        false);
    return label;
  });
  view.watch(counter);
  Gtk::Box box(Gtk::ORIENTATION_VERTICAL);
  box.pack_start(view, true, true);
  ui.show(box);
  ui.waitForFrame(2);
  const int builds = view.buildCount();
  view.hide();
  // Each change gets two frames of its own, so a view that rebuilt while hidden would have had
  // time to show it in the count.
  for (int i = 0; i < 5; ++i) {
    counter.increment();
    ui.waitForFrame(2);
  }
  EXPECT_EQ(view.buildCount(), builds) << "no rebuild while hidden";
  view.show();
  ui.waitForFrame(2);
  EXPECT_EQ(view.buildCount(), builds + 1);
  EXPECT_EQ(drawnWith, counter.value) << "the first frame drawn shows the latest state";
}

TEST(Theme, schemesSwapScreenWideAndReuseTheirProvider) {
  ui_test::UiHarness ui(200, 100);
  ThemeProvider theme;
  ColorScheme light;
  ColorScheme dark;
  dark.brightness = Brightness::dark;
  dark.surface = Color(0xFF141218);
  dark.onSurface = Color(0xFFE6E0E9);
  auto* label = Gtk::manage(new Gtk::Label("Farbe"));
  ui.show(*label);
  // Asks the style context anew on each call, as the colour changes with every scheme applied.
  auto colorOf = [&] { return label->get_style_context()->get_color(Gtk::STATE_FLAG_NORMAL); };
  theme.apply(light);
  EXPECT_NEAR(colorOf().get_red(), 0x1D / 255.0, 1e-3);
  theme.apply(dark);
  EXPECT_NEAR(colorOf().get_red(), 0xE6 / 255.0, 1e-3);
  theme.apply(light);
  // Three applications of two schemes: the second use of the light one must find its provider
  // again.
  EXPECT_EQ(theme.cachedProviders(), 2u);
  const auto css = themeCss(dark);
  // The space after the name keeps a role from being found merely as the beginning of a longer
  // one.
  for (const auto& role : ColorScheme::roles())
    EXPECT_NE(css.find("@define-color tk_" + std::string(role.cssName) + " "), std::string::npos) << role.cssName;
}

// A widget that draws through a group does so on every frame: the group and its surface must
// go with the last reference the drawing code holds.
TEST(CairoGroups, aPoppedGroupIsHeldOnlyByItsCallerAndTakesItsSurfaceAlong) {
  auto target = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 40, 20);
  auto context = Cairo::Context::create(target);
  // From here on drawing goes to a temporary surface, which popGroup then hands over as a pattern.
  context->push_group();
  context->set_source_rgb(1, 0, 0);
  context->paint();
  auto group = popGroup(context);
  EXPECT_EQ(cairo_pattern_get_reference_count(group->cobj()), 1u);
  cairo_surface_t* drawn = nullptr;
  ASSERT_EQ(cairo_pattern_get_surface(group->cobj(), &drawn), CAIRO_STATUS_SUCCESS);
  // cairo_pattern_get_surface lends the surface without a reference. The test takes one of its
  // own, so that it can still ask for the count once the pattern has gone.
  cairo_surface_reference(drawn);
  context->mask(group);  // the context holds the pattern only while it is its source
  context->set_source_rgb(0, 0, 0);
  group.clear();
  // The remaining reference is the test's own, so the pattern was destroyed and let go of its
  // surface.
  EXPECT_EQ(cairo_surface_get_reference_count(drawn), 1u);
  cairo_surface_destroy(drawn);
}

TEST(AutoShrinkLabels, longTextShrinksToItsLinesAndStopsAtTheSmallestSize) {
  ui_test::UiHarness ui(220, 200);
  auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
  auto* fits = Gtk::manage(new AutoShrinkLabel("Kurz", 2, 24, 10));
  auto* shrinks = Gtk::manage(new AutoShrinkLabel("Ein etwas längerer Titel für die Karte", 2, 24, 10));
  auto* overflows = Gtk::manage(new AutoShrinkLabel(
      "Ein sehr langer Text, der auch in der kleinsten Schrift nicht in zwei Zeilen passt, wird ausgeblendet", 2, 24, 12,
      TextOverflow::fade));
  box->pack_start(*fits, false, false);
  box->pack_start(*shrinks, false, false);
  box->pack_start(*overflows, false, false);
  ui.show(*box);
  // The font size depends on the width a label is given, so it is checked after the layout has
  // settled.
  ui.waitForFrame(2);
  EXPECT_EQ(fits->fontSize(), 24);
  EXPECT_LT(shrinks->fontSize(), 24);
  // Smaller than 24 yet still within two lines: this label stops between the two limits, while the
  // next one runs into its floor of 12.
  EXPECT_FALSE(shrinks->overflows());
  EXPECT_EQ(overflows->fontSize(), 12);
  EXPECT_TRUE(overflows->overflows());
  EXPECT_EQ(accessibleName(*shrinks), "Ein etwas längerer Titel für die Karte");
  ui.screenshot("labels");
}

// Counts how often it is measured and drawn.
class CountedRecolourLabel : public RecolourLabel {
 public:
  using RecolourLabel::RecolourLabel;
  // Mutable because GTK measures through a const function.
  mutable int measured = 0;
  int drawn = 0;

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override {
    ++measured;
    RecolourLabel::get_preferred_width_vfunc(minimum, natural);
  }
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& context) override {
    ++drawn;
    return RecolourLabel::on_draw(context);
  }
};

TEST(RecolourLabels, aColourChangeRepaintsAndAFontChangeMeasuresAgain) {
  ui_test::UiHarness ui(320, 240);
  auto css = Gtk::CssProvider::create();
  css->load_from_data(".card.right label { color: #00aa00; } .card.large label { font-size: 30px; }");
  // One step above the application priority, so these rules win over providers added at that
  // level. The provider applies to the whole screen and is removed at the end, or it would reach
  // later tests.
  Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  card->get_style_context()->add_class("card");
  auto* label = Gtk::manage(new CountedRecolourLabel("Ein Text, der über mehrere Zeilen umbricht, wenn er zu lang ist"));
  label->set_line_wrap(true);
  card->pack_start(*label, false, false);
  ui.show(*card);
  ui.waitForFrame(2);
  // Taken after the first layout, so that later differences come from the class changes alone.
  const int measured = label->measured, drawn = label->drawn, height = label->get_allocated_height();
  const auto colour = label->get_style_context()->get_color(label->get_state_flags());

  card->get_style_context()->add_class("right");
  ui.waitForFrame(2);
  // A new colour does not alter the size of the text, so the count has to stay the same while the
  // drawing count grows.
  EXPECT_EQ(label->measured, measured);
  EXPECT_GT(label->drawn, drawn);
  // Proves that the rule took effect; without it, an unchanged measuring count could just mean
  // that nothing happened.
  EXPECT_NE(label->get_style_context()->get_color(label->get_state_flags()).to_string(), colour.to_string());

  // A font size does alter the layout, so here the label must be measured again and come out
  // taller.
  card->get_style_context()->add_class("large");
  ui.waitForFrame(2);
  EXPECT_GT(label->measured, measured);
  EXPECT_GT(label->get_allocated_height(), height);
  Gtk::StyleContext::remove_provider_for_screen(Gdk::Screen::get_default(), css);
}

TEST(Snapshots, pictureHasTheWidgetsSizeTimesItsScale) {
  ui_test::UiHarness ui(200, 100);
  auto* label = Gtk::manage(new Gtk::Label("Bild"));
  label->set_size_request(120, 40);
  auto* box = Gtk::manage(new Gtk::Box());
  box->pack_start(*label, false, false);
  ui.show(*box);
  auto picture = snapshot(*label);
  ASSERT_TRUE(picture);
  // The picture is in device pixels: an allocation of 120 by 40 at scale 2 gives 240 by 80. The
  // allocation is used and not the requested size, because the box may give the label more than it
  // asked for.
  EXPECT_EQ(picture->get_width(), label->get_allocated_width() * label->get_scale_factor());
  EXPECT_EQ(picture->get_height(), label->get_allocated_height() * label->get_scale_factor());
  const auto path = ui.screenshot("window");
  EXPECT_TRUE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace toolkit
