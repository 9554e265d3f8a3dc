// The dropdown form field and the filter chip in a real window: choosing by pointer and
// keyboard, "Neu" creating without choosing, the value rule, the chip's menu of options.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/label.h>

#include <optional>
#include <string>
#include <vector>

#include "intl/intl_config.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "ui/widgets/dropdowns.h"
#include "ui/widgets/kit_theme.h"
#include "ui_harness.h"

namespace ui {
namespace {

// Checks the rule that maps a selected key to the shown value, then runs a form field and a filter
// chip inside a harness window. Input goes in through the harness by visible text or key, and
// results come back through callbacks that write to locals of the test. Menus open and close over
// several main-loop turns, so the tests wait for menuOpen() to change and then for frames before
// they touch an entry. The fixture applies a light scheme before each test, and the chip test
// switches to a dark one for its last screenshot.
TEST(DropdownValue, onlyAKeyHeldByExactlyOneItemIsSelected) {
  struct Case {
    std::vector<std::string> keys;
    std::optional<std::string> selected;
    std::optional<std::string> shown;
  };
  // The third row is the subtle one: "graz" is in the list but two items hold it, so the result is
  // empty rather than the first match. An unknown key, no key and an empty list end the same way.
  const std::vector<Case> cases = {
      {{"graz", "wien"}, "wien", "wien"},
      {{"graz", "wien"}, "linz", std::nullopt},
      {{"graz", "wien", "graz"}, "graz", std::nullopt},
      {{"graz"}, std::nullopt, std::nullopt},
      {{}, "graz", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(dropdownValue(c.keys, c.selected), c.shown) << c.selected.value_or("(none)");
}

struct City {
  std::string id;
  std::string name;
};

class Dropdowns : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Runs before the first fixture object exists, so the display is open by the time the harness
    // member builds its window.
    ui_test::openDisplay();
    // The function-local static keeps the localizations to one initialization per process, even
    // when the suite is set up again in a repeated run.
    static bool once = [] {
      intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
      return true;
    }();
    (void)once;
  }
  // Declared before the theme, so the harness is built first and destroyed last.
  ui_test::UiHarness ui{560, 480};
  KitTheme theme;
  void SetUp() override { theme.apply(toolkit::ColorScheme{}); }

  // Returns a fresh set by value, so a test can add entries to its own copy. Keys come from id and
  // the visible texts from name; the tests choose by name and compare by id.
  SimpleDropdownFormField<City>::Items cities() {
    SimpleDropdownFormField<City>::Items items;
    items.items = {{"graz", "Graz"}, {"wien", "Wien"}, {"linz", "Linz"}};
    items.keyOf = [](const City& c) { return c.id; };
    items.labelOf = [](const City& c) { return c.name; };
    return items;
  }
};

TEST_F(Dropdowns, fieldChoosesByPointerAndKeyboardAndNeuCreatesWithoutChoosing) {
  std::vector<std::optional<std::string>> changes;
  int creates = 0;
  Gtk::Widget* createdFrom = nullptr;
  DropdownFieldBase::Options options;
  options.selectedKey = "wien";
  options.labelText = "Standort";
  // The handlers write to locals by reference. Those locals are declared before the field and so
  // outlive it.
  options.onChanged = [&changes](const std::optional<std::string>& key) { changes.push_back(key); };
  options.onCreate = [&creates, &createdFrom](Gtk::Widget& context) {
    ++creates;
    createdFrom = &context;
  };
  // Returns an error text for "graz" and nothing for other values. That lets one field show both
  // outcomes: validate() is true while "linz" is selected and false once "graz" is.
  options.validator = [](const std::optional<std::string>& v) {
    return v == std::optional<std::string>("graz") ? std::optional<std::string>("Graz ist voll") : std::nullopt;
  };
  Gtk::Box page(Gtk::ORIENTATION_VERTICAL, 12);
  page.set_margin_start(16);
  page.set_margin_end(16);
  page.set_margin_top(16);
  SimpleDropdownFormField<City> field(cities(), options);
  page.pack_start(field, false, false);
  ui.show(page);
  EXPECT_EQ(field.value(), std::optional<std::string>("wien"));

  ui.click("Standort");
  ASSERT_TRUE(ui.waitUntil([&] { return field.menuOpen(); }));
  // An open menu may not have its entries laid out yet, and the click below needs their positions.
  ui.waitForFrame(2);
  ui.screenshot("menu-light");
  ui.click("Linz");
  // Comparing the whole vector also proves that the initial "wien" was not reported as a change
  // and that one choice gives one call.
  EXPECT_EQ(changes, (std::vector<std::optional<std::string>>{"linz"}));
  EXPECT_EQ(field.value(), std::optional<std::string>("linz"));
  // The new value is there right after the click, while the closing is waited for. The next click
  // on the field must find the menu closed, or it would not open it.
  ASSERT_TRUE(ui.waitUntil([&] { return !field.menuOpen(); }));

  ui.click("Standort");
  ASSERT_TRUE(ui.waitUntil([&] { return field.menuOpen(); }));
  ui.waitForFrame(2);  // the entries are laid out
  ui.click("Neu");
  ASSERT_TRUE(ui.waitUntil([&] { return creates == 1; }));
  // The create handler gets the field itself as its context widget, not the menu entry that was
  // clicked.
  EXPECT_EQ(createdFrom, static_cast<Gtk::Widget*>(&field));
  EXPECT_EQ(field.value(), std::optional<std::string>("linz")) << "the previous selection stays";
  EXPECT_EQ(changes.size(), 1u) << "creating is not a change";
  EXPECT_FALSE(field.menuOpen());
  EXPECT_TRUE(field.validate());

  // By keyboard alone: Enter opens, Tab walks the entries, Enter chooses.
  ui.tabTo("Standort");
  ui.pressKey(GDK_KEY_Return);
  ASSERT_TRUE(ui.waitUntil([&] { return field.menuOpen(); }));
  ui.waitForFrame(2);
  ui.tabTo("Graz");
  ui.pressKey(GDK_KEY_Return);
  // The keyboard choice goes through the same onChanged as the pointer choice, so it lands in the
  // same vector.
  EXPECT_EQ(changes.back(), std::optional<std::string>("graz"));
  EXPECT_FALSE(field.validate()) << "the validator's error shows";
  ui.waitForFrame(2);
  ui.screenshot("error-light");
}

TEST_F(Dropdowns, fieldWithoutChangeActionOrDisabledIsInertAndAnAmbiguousKeyShowsNothing) {
  // Each of the first two fields has one reason to be inert: this one has no onChanged but leaves
  // enabled at its default, the next has a handler but enabled set to false.
  DropdownFieldBase::Options noAction;
  noAction.labelText = "Ohne Aktion";
  noAction.selectedKey = "graz";
  DropdownFieldBase::Options disabled;
  disabled.labelText = "Gesperrt";
  disabled.enabled = false;
  disabled.onChanged = [](const std::optional<std::string>&) {};
  // Four entries, two of them with the key "graz". The selection below therefore matches twice and
  // value() is empty, although the field has a handler and is not disabled.
  auto twice = cities();
  twice.items.push_back({"graz", "Graz-Umgebung"});
  DropdownFieldBase::Options ambiguous;
  ambiguous.labelText = "Doppelt";
  ambiguous.selectedKey = "graz";
  ambiguous.onChanged = [](const std::optional<std::string>&) {};
  Gtk::Box page(Gtk::ORIENTATION_VERTICAL, 12);
  SimpleDropdownFormField<City> a(cities(), noAction), b(cities(), disabled), c(twice, ambiguous);
  page.pack_start(a, false, false);
  page.pack_start(b, false, false);
  page.pack_start(c, false, false);
  ui.show(page);
  EXPECT_FALSE(ui.find("Ohne Aktion").get_sensitive());
  EXPECT_FALSE(ui.find("Gesperrt").get_sensitive());
  ui.click("Gesperrt");
  EXPECT_FALSE(b.menuOpen());
  EXPECT_EQ(c.value(), std::nullopt);
  ui.screenshot("inert-light");
}

TEST_F(Dropdowns, filterChipOpensItsOptionsUnderItselfAndMarksTheCurrentOne) {
  std::vector<int> chosen;
  using Chip = DropdownFilterChip<int>;
  // An entry carries its value, a function that builds its content and its text. The function
  // captures the text by copy and makes a new managed label per call, so it can be called again
  // after an earlier label is gone.
  auto option = [](int days, const std::string& text) {
    return Chip::Entry{days, [text] { return Gtk::manage(new Gtk::Label(text)); }, text};
  };
  std::vector<Chip::Entry> entries = {option(7, "7 Tage"), option(30, "30 Tage"), option(365, "Ein Jahr")};
  auto key = [](const int& d) { return std::to_string(d); };
  Gtk::Box page(Gtk::ORIENTATION_HORIZONTAL, 8);
  page.set_margin_start(16);
  page.set_margin_top(16);
  page.set_valign(Gtk::ALIGN_START);
  // 30 is matched to an entry through the key function: "30" equals the key of the second entry,
  // so the chip counts as selected. The chip below starts without a value and does not.
  Chip period("Zeitraum", 30, entries, key, [&chosen](const int& d) { chosen.push_back(d); });
  Chip empty("Kategorie", std::nullopt, entries, key, nullptr);
  page.pack_start(period, false, false);
  page.pack_start(empty, false, false);
  ui.show(page);
  EXPECT_TRUE(period.selected());
  EXPECT_FALSE(empty.selected());

  ui.click("Zeitraum");
  ASSERT_TRUE(ui.waitUntil([&] { return period.menuOpen(); }));
  ui.waitForFrame(2);
  int x = 0, y = 0;
  // Converts the entry's top-left corner to the chip's coordinates. There the chip spans 0 to its
  // allocated height, so a y of at least that height lies below it.
  ASSERT_TRUE(ui.find("7 Tage").translate_coordinates(period, 0, 0, x, y));
  EXPECT_GE(y, period.get_allocated_height()) << "the menu opens under the chip";
  auto& current = ui.find("30 Tage");
  // The entry found by name is a single-child container, and the box inside it holds the content
  // and the mark. The pointer cast yields null for another child type, which the next line turns
  // into a clean failure.
  auto* row = dynamic_cast<Gtk::Box*>(dynamic_cast<Gtk::Bin&>(current).get_child());
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->get_style_context()->has_class("dropdown-current"));
  EXPECT_EQ(row->get_children().size(), 2u) << "content and check";
  ui.screenshot("menu-light");
  ui.tabTo("Ein Jahr");
  ui.pressKey(GDK_KEY_Return);
  EXPECT_EQ(chosen, std::vector<int>{365});
  ASSERT_TRUE(ui.waitUntil([&] { return !period.menuOpen(); }));

  // The lambda is called on the spot, so the scheme is filled in and handed over as one temporary.
  // Colours not set here keep the defaults of ColorScheme.
  theme.apply([] {
    toolkit::ColorScheme dark;
    dark.brightness = toolkit::Brightness::dark;
    dark.primary = toolkit::Color(0xFFD0BCFF);
    dark.surface = toolkit::Color(0xFF141218);
    dark.onSurface = toolkit::Color(0xFFE6E0E9);
    dark.onSurfaceVariant = toolkit::Color(0xFFCAC4D0);
    dark.secondaryContainer = toolkit::Color(0xFF4A4458);
    return dark;
  }());
  ui_test::UiHarness dark(560, 320);
  Gtk::Box darkPage(Gtk::ORIENTATION_VERTICAL, 12);
  Chip darkChip("Zeitraum", 7, entries, key, nullptr);
  DropdownFieldBase::Options options;
  options.labelText = "Standort";
  options.selectedKey = "graz";
  options.onChanged = [](const std::optional<std::string>&) {};
  SimpleDropdownFormField<City> darkField(cities(), options);
  darkPage.pack_start(darkChip, false, false);
  darkPage.pack_start(darkField, false, false);
  dark.show(darkPage);
  dark.screenshot("dark");
}

}  // namespace
}  // namespace ui
