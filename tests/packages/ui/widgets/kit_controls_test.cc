// The kit's buttons, loading layer, wrapper and page switcher in a real window on the test
// display, driven by keyboard and pointer; screenshots in the light and the dark scheme.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/async/clock.h"
#include "platform/toolkit/accessibility.h"
#include "ui/widgets/kit_theme.h"
#include "ui/widgets/loadable.h"
#include "ui/widgets/simple_button.h"
#include "ui/widgets/simple_page_transition_switcher.h"
#include "ui/widgets/simple_tonal_button.h"
#include "ui/widgets/wrapper.h"
#include "ui_harness.h"

using namespace std::chrono_literals;

namespace ui {
namespace {

// Exercises buttons, a loading layer, a conditional wrapper and a page switcher, partly as plain
// rules and style text, partly in a harness window. Button handlers append to a vector or raise a
// counter, so a test can tell which inputs got through and in what order. The switcher runs on a
// manual clock, with a frame before each step to start the fade and two after it to show the
// result. Screenshots in dark use this scheme, applied to the shared theme either before a second
// window is built or while the widgets are showing.
toolkit::ColorScheme darkScheme() {
  toolkit::ColorScheme dark;
  dark.brightness = toolkit::Brightness::dark;
  dark.primary = toolkit::Color(0xFFD0BCFF);
  dark.onPrimary = toolkit::Color(0xFF381E72);
  dark.secondaryContainer = toolkit::Color(0xFF4A4458);
  dark.onSecondaryContainer = toolkit::Color(0xFFE8DEF8);
  dark.surface = toolkit::Color(0xFF141218);
  dark.onSurface = toolkit::Color(0xFFE6E0E9);
  return dark;
}

TEST(TonalButtons, aGroupRoundsOnlyItsOuterCorners) {
  struct Case {
    SimpleTonalButtonType type;
    TonalCornerRadii radii;
  };
  // The first number is the top radius, the second the bottom one. An upper button is 12 at the
  // top and 4 where it meets its neighbour; a single one has no neighbour and is 12 at both ends.
  const std::vector<Case> cases = {{SimpleTonalButtonType::upper, {12, 4}},
                                   {SimpleTonalButtonType::middle, {4, 4}},
                                   {SimpleTonalButtonType::lower, {4, 12}},
                                   {SimpleTonalButtonType::single, {12, 12}}};
  for (const auto& c : cases) EXPECT_EQ(tonalCornerRadii(c.type), c.radii) << tonalTypeClass(c.type);
  // Light schemes put tonal buttons on the secondary container, dark ones on primary.
  toolkit::ColorScheme light;
  const auto dark = darkScheme();
  // Searches for background and text colour as one run of text, so the pair must stand in the same
  // rule, in this order and spacing. Changing the layout of the generated style sheet breaks the
  // match.
  EXPECT_NE(kitCss(light).find("background-color: " + light.secondaryContainer.toCss() +
                               "; color: " + light.onSecondaryContainer.toCss()),
            std::string::npos);
  EXPECT_NE(kitCss(dark).find("background-color: " + dark.primary.toCss() + "; color: " + dark.surface.toCss()),
            std::string::npos);
  // Alpha is given in 255ths: 0.52 * 255 = 132.6, rounded to 133.
  EXPECT_NE(kitCss(dark).find("background-color: " + dark.primary.withAlpha(133).toCss()), std::string::npos)
      << "disabled: the same background at alpha 0.52";
  // The style text lists corners clockwise from the top left, so 12, 12, 4, 4 is the {12, 4} of
  // the upper type.
  EXPECT_NE(kitCss(light).find("border-radius: 12px 12px 4px 4px"), std::string::npos);
}

class KitControls : public ::testing::Test {
 protected:
  ui_test::UiHarness ui{720, 560};
  KitTheme theme;
  void SetUp() override { theme.apply(toolkit::ColorScheme{}); }
};

// A page of every kind of button: a filled one, a disabled one, a tonal group and a lone
// disabled tonal button. `pressed` collects the names of the pressed ones.
Gtk::Box* buttonPage(std::vector<std::string>& pressed) {
  // The page and its buttons are managed, so their containers own them. The handlers keep a
  // reference to the caller's vector, which must outlive the page.
  auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
  page->set_margin_top(16);
  page->set_margin_start(16);
  page->set_margin_end(16);
  page->pack_start(*Gtk::manage(new SimpleButton("Speichern", [&pressed] { pressed.push_back("Speichern"); })), false,
                   false);
  page->pack_start(*Gtk::manage(new SimpleButton("Gesperrt", nullptr)), false, false);
  // The first element is spelled out as a pair so that the list has a type; the braces after it
  // convert to that type.
  for (auto [label, type] : {std::pair{"Oben", SimpleTonalButtonType::upper},
                             {"Mitte", SimpleTonalButtonType::middle},
                             {"Unten", SimpleTonalButtonType::lower}}) {
    // The handler runs long after this iteration, so it captures its own copy of the name.
    const std::string name = label;
    page->pack_start(*Gtk::manage(new SimpleTonalButton(
                         name, [&pressed, name] { pressed.push_back(name); }, type)),
                     false, false);
  }
  page->pack_start(*Gtk::manage(new SimpleTonalButton("Allein", nullptr)), false, false);
  return page;
}

TEST_F(KitControls, buttonsAnswerKeyboardAndPointerAndADisabledOneNeither) {
  std::vector<std::string> pressed;
  auto* page = buttonPage(pressed);
  ui.show(*page);
  auto& save = ui.find("Speichern");
  // Minimum sizes rather than exact ones, since fonts and theme may make a button larger.
  EXPECT_GE(save.get_allocated_width(), 450);
  EXPECT_GE(save.get_allocated_height(), 60);
  EXPECT_GE(ui.find("Mitte").get_allocated_height(), 56);
  EXPECT_EQ(ui.find("Mitte").get_allocated_width(), page->get_allocated_width()) << "tonal buttons fill their row";
  ui.screenshot("light");

  ui.tabTo("Speichern");
  ui.pressKey(GDK_KEY_Return);
  ui.tabTo("Unten");
  ui.pressKey(GDK_KEY_space);
  ui.click("Mitte");
  ui.click("Gesperrt");
  ui.click("Allein");
  // The whole vector is compared, so it checks three things together: Enter, space and pointer
  // each press once, the order is kept, and the two clicks on buttons without a handler add
  // nothing.
  EXPECT_EQ(pressed, (std::vector<std::string>{"Speichern", "Unten", "Mitte"}));
  EXPECT_FALSE(ui.find("Gesperrt").is_sensitive()) << "a button without an action is disabled";

  theme.apply(darkScheme());
  ui_test::UiHarness dark(720, 560);
  // The page needs a vector to refer to, although nothing is pressed in this window.
  std::vector<std::string> ignored;
  dark.show(*buttonPage(ignored));
  dark.screenshot("dark");
}

TEST_F(KitControls, loadingBlocksTapsAndKeysOnTheContentUntilItEnds) {
  int taps = 0;
  auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
  auto* button = Gtk::manage(new Gtk::Button("Senden"));
  toolkit::setAccessible(*button, "Senden", ATK_ROLE_PUSH_BUTTON);
  button->signal_clicked().connect([&] { ++taps; });
  content->pack_start(*button, false, false);
  content->pack_start(*Gtk::manage(new Gtk::Label("Ein Text unter der Ladeanzeige")), false, false);
  Loadable loadable(content);
  ui.show(loadable);
  // Puts the focus on the button before loading starts. Without it the key presses under the layer
  // would prove little, as they might not have reached the button anyway.
  ui.tabTo("Senden");
  ui.click("Senden");
  EXPECT_EQ(taps, 1);

  loadable.setLoading(true);
  ui.waitForFrame();
  ui.click("Senden");
  EXPECT_EQ(taps, 1) << "the layer takes the tap";
  // Enter first tries a focus left on the button; Tab and a second Enter then try to walk back to
  // it.
  ui.pressKey(GDK_KEY_Return);
  ui.pressKey(GDK_KEY_Tab);
  ui.pressKey(GDK_KEY_Return);
  EXPECT_EQ(taps, 1) << "neither pointer nor keys reach the covered content";
  EXPECT_NE(ui.focusedName(), "Senden");
  ui.screenshot("loading-light");
  // The scheme changes while the layer is up, so the second picture shows existing widgets
  // restyled, not newly built ones.
  theme.apply(darkScheme());
  ui.screenshot("loading-dark");

  loadable.setLoading(false);
  ui.waitForFrame();  // the layer's window goes with the next layout
  ui.click("Senden");
  EXPECT_EQ(taps, 2);
  // The button has to be reachable by keyboard again, not just by pointer, after the layer has
  // gone.
  ui.tabTo("Senden");
  ui.pressKey(GDK_KEY_Return);
  EXPECT_EQ(taps, 3) << "focus " << ui.focusedName();
}

TEST_F(KitControls, wrapperWrapsOnlyWhenItsConditionHolds) {
  Gtk::Label content("Inhalt");
  Gtk::Box frame;
  // Moves the content into the frame and returns the frame as the widget to use. Running it
  // changes the content's parent, which is how the test sees whether it was called.
  auto wrap = [&frame](Gtk::Widget& inner) -> Gtk::Widget* {
    frame.pack_start(inner);
    return &frame;
  };
  // The false case has to come first: once the wrap function has run, the content has a parent and
  // the check below could not hold. The result is compared by address, to show that the same
  // widget comes back.
  EXPECT_EQ(&Wrapper(content, wrap, false).build(), &content);
  EXPECT_EQ(content.get_parent(), nullptr);
  EXPECT_EQ(&Wrapper(content, wrap, true).build(), &frame);
  EXPECT_EQ(content.get_parent(), &frame);
}

TEST_F(KitControls, switcherFadesThroughToAnotherChildAndSwapsTheSameOneAtOnce) {
  // Declared before the switcher, which works with it, so it is destroyed later.
  async::ManualClock clock;
  SimplePageTransitionSwitcher switcher(clock);
  auto page = [](const std::string& text) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    toolkit::setAccessible(*label, text, ATK_ROLE_LABEL);
    return label;
  };
  switcher.setChild(page("Übersicht"), "overview");
  ui.show(switcher);
  EXPECT_FALSE(switcher.isTransitioning()) << "the first child is simply there";

  // A label again under the key "overview", so the text changes without a fade and no outgoing
  // page is kept.
  switcher.setChild(page("Übersicht, neu"), "overview");
  EXPECT_FALSE(switcher.isTransitioning()) << "same kind and key: in place";
  EXPECT_EQ(switcher.outgoing(), nullptr);
  EXPECT_EQ(ui.tryFind("Übersicht"), nullptr);

  switcher.setChild(page("Einstellungen"), "settings");
  ASSERT_TRUE(switcher.isTransitioning());
  // The switcher holds the old page only for the length of the fade. The pointer is therefore not
  // used after the last step, when outgoing() is null.
  Gtk::Widget* old = switcher.outgoing();
  ASSERT_NE(old, nullptr);
  ui.waitForFrame();
  // The old page has the first 90 ms of the 300 to fade out, so at 45 it is partly transparent and
  // the new one still at zero.
  clock.advance(45ms);  // half of the outgoing share
  ui.waitForFrame(2);
  EXPECT_GT(old->get_opacity(), 0.0);
  EXPECT_LT(old->get_opacity(), 1.0);
  EXPECT_EQ(switcher.child()->get_opacity(), 0.0) << "the new child waits until the old one has gone";
  // 45 + 105 = 150 ms. The old page's 90 ms are over, so it is at zero while the new one is on its
  // way in; another 150 ms finish the fade.
  clock.advance(105ms);  // half of the whole
  ui.waitForFrame(2);
  EXPECT_EQ(old->get_opacity(), 0.0);
  EXPECT_GT(switcher.child()->get_opacity(), 0.0);
  ui.screenshot("fading-in");
  clock.advance(150ms);
  ui.waitForFrame(2);
  EXPECT_FALSE(switcher.isTransitioning());
  EXPECT_EQ(switcher.outgoing(), nullptr);
  EXPECT_EQ(switcher.child()->get_opacity(), 1.0);

  // Replaced again in the middle of a fade: the half-faded page goes at once.
  switcher.setChild(page("Hilfe"), "help");
  ui.waitForFrame();
  // Stops 100 of 300 ms into the fade, so the next setChild finds a transition still running.
  clock.advance(100ms);
  ui.waitForFrame(2);
  switcher.setChild(page("Konto"), "account");
  // Checked with no clock step or frame in between: the page left over from the earlier fade is
  // gone as soon as setChild returns.
  EXPECT_EQ(ui.tryFind("Einstellungen"), nullptr);
  // A full 300 ms again, as the new fade starts from its own beginning and does not take over the
  // 100 ms already spent.
  clock.advance(300ms);
  ui.waitForFrame(2);
  EXPECT_EQ(toolkit::accessibleName(*switcher.child()), "Konto");
  ui.screenshot("settled");
}

}  // namespace
}  // namespace ui
