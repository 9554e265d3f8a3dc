// The kit's icon button, tap areas, cards, badge, text field and close action in a real window
// on the test display, driven by keyboard and pointer; screenshots in the light and dark scheme.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "intl/intl_config.h"
#include "intl/intl_localizations.h"
#include "platform/async/clock.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/navigator.h"
#include "platform/toolkit/overlay_host.h"
#include "ui/widgets/desktop_close_action.h"
#include "ui/widgets/kit_theme.h"
#include "ui/widgets/semantic_ink_well.h"
#include "ui/widgets/simple_badge.h"
#include "ui/widgets/simple_card.h"
#include "ui/widgets/simple_collapsed_card.h"
#include "ui/widgets/simple_icon_button.h"
#include "ui/widgets/simple_ink_well.h"
#include "ui/widgets/simple_text_field.h"
#include "ui_harness.h"

using namespace std::chrono_literals;

namespace ui {
namespace {

using toolkit::Color;

// Roles not set here keep the defaults of `ColorScheme`.
toolkit::ColorScheme darkScheme() {
  toolkit::ColorScheme dark;
  dark.brightness = toolkit::Brightness::dark;
  dark.primary = Color(0xFFD0BCFF);
  dark.onPrimary = Color(0xFF381E72);
  dark.secondaryContainer = Color(0xFF4A4458);
  dark.surface = Color(0xFF141218);
  dark.onSurface = Color(0xFFE6E0E9);
  return dark;
}

// Each expected pair is foreground, then border. A given colour wins over the computed one;
// without it a light outline uses the primary colour for both, light filled puts white on primary,
// and dark gives white with a border halfway from card to white, filled or not.
TEST(BadgeColors, givenColoursWinThenFillThenBrightness) {
  const Color primary(0xFF6750A4), card(0xFF202020), white(0xFFFFFFFF), red(0xFFFF0000), blue(0xFF0000FF);
  // Per channel the midpoint of 0x20 and 0xFF is (32 + 255) / 2 = 143.5, which comes out as 144,
  // or 0x90. The last check pins that value, since the dark rows would otherwise only compare one
  // interpolation with another.
  const Color halfway = toolkit::lerpColor(card, white, 0.5);
  struct Case {
    const char* what;
    bool dark, filled;
    std::optional<Color> foreground, border;
    BadgeColors expected;
  };
  // The last row gives a border but no foreground, so it shows that the two overrides work
  // independently: the foreground still falls back to the primary colour.
  const std::vector<Case> cases = {
      {"light outline", false, false, {}, {}, {primary, primary}},
      {"light filled", false, true, {}, {}, {white, primary}},
      {"dark outline", true, false, {}, {}, {white, halfway}},
      {"dark filled", true, true, {}, {}, {white, halfway}},
      {"given colours", true, true, red, blue, {red, blue}},
      {"given border only", false, false, {}, blue, {primary, blue}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(badgeColors(c.dark, primary, card, c.filled, c.foreground, c.border), c.expected) << c.what;
  EXPECT_EQ(halfway, Color(0xFF909090));
}

TEST(TextFieldKeyboard, oneLineIsPlainTextMoreIsMultiline) {
  EXPECT_EQ(defaultKeyboardKind(1), KeyboardKind::text);
  EXPECT_EQ(defaultKeyboardKind(4), KeyboardKind::multiline);
}

class BasicControls : public ::testing::Test {
 protected:
  // Google Test runs this before it constructs the first fixture of the suite. The display has to
  // be open by then, because the `ui` member is built with the fixture, ahead of `SetUp`.
  static void SetUpTestSuite() {
    ui_test::openDisplay();
    // A static local is initialised once per process, so the localizations are set up a single
    // time even if the suite runs again under --gtest_repeat.
    static bool once = [] {
      intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
      return true;
    }();
    (void)once;
  }
  async::ManualClock clock;
  ui_test::UiHarness ui{720, 640};
  KitTheme theme;
  void SetUp() override {
    // The tests find widgets by their German names, and the language test below leaves another
    // locale behind, so the locale is set again before each test.
    intl::IntlLocalizations::setLocale(intl::Locale("de"));
    theme.apply(toolkit::ColorScheme{});
  }
};

// The callbacks on the page hold a reference to this object, so it must still exist whenever a
// control is pressed. `names` grows in the order of the presses, while `submitted` keeps only the
// latest text.
struct Taps {
  std::vector<std::string> names;
  std::string submitted;
};

// A page with one of each control; `taps` collects what was pressed.
Gtk::Box* controlsPage(Taps& taps, async::Clock& clock, const toolkit::ColorScheme& scheme) {
  // Managed widgets belong to the container they are packed into, which is why raw pointers
  // suffice here and nothing is deleted by hand.
  auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
  page->set_margin_start(16);
  page->set_margin_end(16);
  page->set_margin_top(16);
  // The icon button is white on white in a light page: give it the primary colour behind it.
  SimpleCardOptions onPrimary;
  onPrimary.color = scheme.primary;
  auto* iconRow = Gtk::manage(new SimpleCard(std::nullopt, {}, onPrimary));
  iconRow->column().set_orientation(Gtk::ORIENTATION_HORIZONTAL);
  iconRow->column().pack_start(*Gtk::manage(new SimpleIconButton(
                                   "★", [&taps] { taps.names.push_back("Favorit"); }, "Favorit")),
                               false, false);
  page->pack_start(*iconRow, false, false);

  auto* headlineAction = Gtk::manage(new Gtk::Label("Alle"));
  auto* cardText = Gtk::manage(new Gtk::Label("Drei Fahrstunden diese Woche"));
  // The well gets the test's clock, so its ink flash ends when the test advances the time and not
  // after a real delay.
  auto* well = Gtk::manage(new SemanticInkWell(cardText, InkWell{[&taps] { taps.names.push_back("Stunden"); }, {}, 8},
                                               "Stunden", std::nullopt, clock));
  SimpleCardOptions withAction;
  withAction.headlineAction = headlineAction;
  page->pack_start(*Gtk::manage(new SimpleCard("Fahrstunden", {well}, withAction)), false, false);
  page->pack_start(*Gtk::manage(new SimpleCollapsedCard("Mehr anzeigen", Gtk::manage(new Gtk::Label("Versteckter Text")))),
                   false, false);
  const bool dark = scheme.brightness == toolkit::Brightness::dark;
  auto* badges = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  SimpleBadgeOptions tappable;
  // The tap handler is what makes this badge a button; the filled one below has none and is
  // expected to be exposed as a label.
  tappable.onTap = [&taps] { taps.names.push_back("Neu"); };
  badges->pack_start(*Gtk::manage(new SimpleBadge("Neu", tappable, dark, scheme.primary, kitCardColor(scheme))), false,
                     false);
  SimpleBadgeOptions filled;
  filled.icon = "emblem-ok-symbolic";
  filled.filled = true;
  badges->pack_start(*Gtk::manage(new SimpleBadge("Bestanden", filled, dark, scheme.primary, kitCardColor(scheme))), false,
                     false);
  page->pack_start(*badges, false, false);
  SimpleTextFieldOptions password;
  password.hintText = "Passwort";
  password.prefixIcon = "dialog-password-symbolic";
  password.obscured = true;
  password.onSubmitted = [&taps](const std::string& text) { taps.submitted = text; };
  // Six is shorter than the text the test types, so the limit shows in what is submitted:
  // "geheim123" becomes "geheim".
  password.maxLength = 6;
  page->pack_start(*Gtk::manage(new SimpleTextField(password)), false, false);
  return page;
}

// Icon button, ink well and badge are each pressed once by pointer and once by keyboard, so
// `names` must hold every name twice, in the order of the presses. The presses therefore can't be
// reordered without changing the expected list.
TEST_F(BasicControls, controlsAnswerKeyboardAndPointer) {
  Taps taps;
  auto* page = controlsPage(taps, clock, toolkit::ColorScheme{});
  ui.show(*page);
  ui.screenshot("light");

  ui.click("Favorit");
  ui.tabTo("Favorit");
  ui.pressKey(GDK_KEY_Return);
  // A cast to a reference throws std::bad_cast if the widget has another type, so the test fails
  // at this point and never works with a null pointer.
  auto& well = dynamic_cast<SimpleInkWell&>(ui.find("Stunden"));
  ui.click("Stunden");
  EXPECT_TRUE(well.isInkShowing()) << "a tap flashes the ink";
  // The manual clock stands still between calls, so the ink is still showing at the check above
  // however slowly the test runs. Advancing by exactly the ink's duration must be enough to end
  // it.
  clock.advance(SimpleInkWell::kInkDuration);
  EXPECT_FALSE(well.isInkShowing());
  ui.tabTo("Stunden");
  // Space is used here and Return on the other two controls, so both activation keys are covered.
  ui.pressKey(GDK_KEY_space);
  ui.click("Neu");
  ui.tabTo("Neu");
  ui.pressKey(GDK_KEY_Return);
  EXPECT_EQ(taps.names, (std::vector<std::string>{"Favorit", "Favorit", "Stunden", "Stunden", "Neu", "Neu"}));
  EXPECT_EQ(toolkit::accessibleRole(ui.find("Bestanden")), ATK_ROLE_LABEL) << "a badge without action is no button";

  // The badge's ink area is the whole pill: a tap near its edge counts as well.
  auto& badge = ui.find("Neu");
  ui.clickAt(badge, 2, badge.get_allocated_height() / 2);
  // Six presses came before, so the tap two pixels from the left edge must be the seventh.
  EXPECT_EQ(taps.names.size(), 7u);

  auto& collapsed = dynamic_cast<Gtk::Expander&>(ui.find("Mehr anzeigen"));
  EXPECT_TRUE(collapsed.get_expanded()) << "collapsed cards start expanded";
  ui.tabTo("Mehr anzeigen");
  ui.pressKey(GDK_KEY_Return);
  EXPECT_FALSE(collapsed.get_expanded());

  ui.tabTo("Passwort");
  // Nine characters are typed into a field limited to six; the last three are dropped before
  // Return submits the text.
  ui.type("geheim123");
  ui.pressKey(GDK_KEY_Return);
  EXPECT_EQ(taps.submitted, "geheim") << "the maximum length holds while typing";
  auto& entry = dynamic_cast<Gtk::Entry&>(ui.find("Passwort"));
  EXPECT_FALSE(entry.get_visibility());
  EXPECT_EQ(entry.get_invisible_char(), U'•');
  ui.screenshot("typed-light");

  theme.apply(darkScheme());
  // The badges take the dark flag and their colours as constructor arguments, so switching the
  // theme isn't enough for the dark picture: a page is built anew from the dark scheme and shown
  // in a second window.
  ui_test::UiHarness dark(720, 640);
  Taps ignored;
  dark.show(*controlsPage(ignored, clock, darkScheme()));
  dark.screenshot("dark");
}

TEST_F(BasicControls, cardKeepsItsInsetsAndConstraints) {
  auto* child = Gtk::manage(new Gtk::Label("Ein sehr langer Text, der die Karte breiter machen möchte als erlaubt"));
  // A GTK label that doesn't wrap asks for its whole line as minimum width, which would stand
  // against the card's limit of 240.
  child->set_line_wrap(true);
  SimpleCardOptions narrow;
  narrow.constraints.maxWidth = 240;
  SimpleCard card("Überschrift", {child}, narrow);
  Gtk::Box holder(Gtk::ORIENTATION_VERTICAL);
  // With the default fill alignment the vertical box would offer the card its full width; aligned
  // to the start, the card is given only the width it asks for.
  card.set_halign(Gtk::ALIGN_START);
  holder.pack_start(card, false, false);
  ui.show(holder);
  EXPECT_LE(card.get_allocated_width(), 240);
  EXPECT_EQ(card.column().get_margin_start(), 16);
  // This card has a headline, and its content column has no top margin of its own, while the side
  // and the bottom keep 16.
  EXPECT_EQ(card.column().get_margin_top(), 0);
  EXPECT_EQ(card.column().get_margin_bottom(), 16);
  EXPECT_EQ(toolkit::accessibleRole(ui.find("Überschrift")), ATK_ROLE_HEADING);
}

TEST_F(BasicControls, closeActionPopsItsPageOrClosesItsDialogUnlessGivenAnAction) {
  toolkit::OverlayHost host{clock};
  toolkit::Navigator navigator{clock};
  host.setContent(navigator);
  // Builds a managed page or dialog body with a title and a close action. Without options the
  // action keeps its defaults, which the test relies on for the name "Zurück" and the back icon.
  auto page = [](const std::string& title, DesktopCloseActionOptions options = {}) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    box->pack_start(*Gtk::manage(new Gtk::Label(title)), false, false);
    auto* close = Gtk::manage(new DesktopCloseAction(std::move(options)));
    close->set_halign(Gtk::ALIGN_START);
    box->pack_start(*close, false, false);
    return box;
  };
  navigator.push(std::make_unique<toolkit::FadeRoute>([&] { return page("Start"); }));
  ui.show(host);
  navigator.push(std::make_unique<toolkit::FadeRoute>([&] { return page("Details"); }));
  // Moves the manual clock by 600 ms in six steps, with a frame before each step and one after the
  // last. The navigator runs on this clock, so its depth is checked only after settling.
  auto settle = [&] {
    for (int i = 0; i < 6; ++i) {
      ui.waitForFrame();
      clock.advance(100ms);
    }
    ui.waitForFrame();
  };
  settle();
  EXPECT_EQ(navigator.depth(), 2u);
  EXPECT_EQ(dynamic_cast<DesktopCloseAction&>(ui.find("Zurück")).iconName(), DesktopCloseAction::kBackIcon);
  ui.screenshot("page-light");
  ui.click("Zurück");
  settle();
  EXPECT_EQ(navigator.depth(), 1u) << "the page it stands on goes";

  int custom = 0;
  DesktopCloseActionOptions own;
  own.onPressed = [&custom] { ++custom; };
  own.icon = DesktopCloseAction::kCloseIcon;
  // The close icon also changes the action's accessible name, so this button is found as
  // "Schließen" and not as "Zurück".
  host.showDialog(page("Dialog", own), {.accessibleName = "Eigener"});
  ui.waitForFrame();
  ui.click("Schließen");
  EXPECT_EQ(custom, 1);
  EXPECT_EQ(host.openDialogs(), 1u) << "a given action replaces the pop";
  // The custom action only counted, so the dialog is still open and the host closes it. Otherwise
  // the next dialog would be the second one and the count of 0 further down could not be reached.
  host.closeDialog();

  host.showDialog(page("Dialog"), {.accessibleName = "Hinweis"});
  ui.waitForFrame();
  // The theme changes while the dialog is open, so the picture shows existing widgets restyled,
  // not newly built ones.
  theme.apply(darkScheme());
  ui.screenshot("dialog-dark");
  // The start page underneath has an action with the same name. The two counts after the key press
  // show which one answered: the dialog is gone and the page is still there.
  ui.tabTo("Zurück");
  ui.pressKey(GDK_KEY_Return);
  EXPECT_EQ(host.openDialogs(), 0u) << "in a dialog it closes the dialog";
  EXPECT_EQ(navigator.depth(), 1u) << "and leaves the page under it";
}

TEST_F(BasicControls, theCloseActionIsNamedInTheChosenLanguage) {
  const struct {
    const char* language;
    const char* back;
    const char* close;
  } cases[] = {{"de", "Zurück", "Schließen"}, {"en", "Back", "Close"}, {"hr", "Natrag", "Zatvori"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    intl::IntlLocalizations::setLocale(intl::Locale(c.language));
    // Both actions are created after the locale is set, in each round anew, so their names come
    // from the language of that round.
    DesktopCloseAction back;
    DesktopCloseActionOptions options;
    options.icon = DesktopCloseAction::kCloseIcon;
    DesktopCloseAction close(options);
    EXPECT_EQ(toolkit::accessibleName(back), c.back);
    EXPECT_EQ(toolkit::accessibleName(close), c.close);
  }
}

}  // namespace
}  // namespace ui
