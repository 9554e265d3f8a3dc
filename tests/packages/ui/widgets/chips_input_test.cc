// The chips input in a real window: chips inside the text, deleted by Backspace or by their own
// action, the owner rebuilding the field, the insertion index on submit, more than sixteen chips.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <string>
#include <vector>

#include "platform/toolkit/accessibility.h"
#include "ui/widgets/chips_input.h"
#include "ui/widgets/kit_theme.h"
#include "ui_harness.h"

namespace ui {
namespace {

// The fixture records every callback of the field in order, so a test can check both what was
// reported and how often.
class ChipsField : public ::testing::Test {
 protected:
  ui_test::UiHarness ui{560, 360};
  KitTheme theme;
  std::vector<std::vector<std::string>> changes;
  std::vector<std::string> texts;
  std::vector<std::pair<std::string, std::size_t>> submits;

  void SetUp() override { theme.apply(toolkit::ColorScheme{}); }

  // Builds the widget for one value; the field receives this function as its chip builder. The
  // accessible name "Entfernen " plus the value is what the tests search for, and a click runs the
  // remove callback that the field passed in.
  static Gtk::Widget* chip(const std::string& value, std::function<void()> remove) {
    auto* button = Gtk::manage(new Gtk::Button(value));
    button->get_style_context()->add_class("chip");
    toolkit::setAccessible(*button, "Entfernen " + value, ATK_ROLE_PUSH_BUTTON);
    button->signal_clicked().connect([remove] { remove(); });
    return button;
  }

  // The owner: keeps the list and builds the field again with every change.
  void wire(ChipsInput<std::string>& field) {
    // The callback keeps a reference to the field and calls back into it, so the field must
    // outlive its own handlers. `setValues` itself reports no change, so this doesn't loop.
    field.onChanged = [this, &field](const std::vector<std::string>& values) {
      changes.push_back(values);
      field.setValues(values);
    };
    field.onTextChanged = [this](const std::string& text) { texts.push_back(text); };
    field.onSubmitted = [this](const std::string& text, std::size_t index) { submits.emplace_back(text, index); };
  }
  void cursorAt(ChipsInput<std::string>& field, int offset) {
    // Offsets count each chip as one character, because a chip stands in the text as a single
    // placeholder.
    auto buffer = field.textView().get_buffer();
    buffer->place_cursor(buffer->get_iter_at_offset(offset));
  }
};

TEST_F(ChipsField, backspaceDeletesAChipAndTheRebuildDropsTheTypedText) {
  ChipsInput<std::string> field({"Graz", "Wien"}, {"Wegpunkte", "Ort eingeben", ""}, chip);
  wire(field);
  ui.show(field);
  EXPECT_EQ(field.modelText(), (std::u32string{chipPlaceholder(0), chipPlaceholder(1)}));
  ui.tabTo("Wegpunkte");
  ui.pressKey(GDK_KEY_End);
  // The text lands behind both chips, yet the reported text is "Linz" alone: placeholders are left
  // out of `onTextChanged`, unlike in the submitted text.
  ui.type("Linz");
  EXPECT_EQ(texts.back(), "Linz");
  ui.screenshot("typed-light");

  // A selection change alone: the typed text again, no change of values.
  const std::size_t before = texts.size();
  ui.pressKey(GDK_KEY_Left);
  EXPECT_GT(texts.size(), before);
  EXPECT_EQ(texts.back(), "Linz");
  EXPECT_TRUE(changes.empty());

  cursorAt(field, 2);  // right after the second chip
  // The chips occupy offsets 0 to 1 and 1 to 2, so Backspace at 2 removes "Wien" and leaves "Linz"
  // untouched. The typed text disappears only because the owner then sets a list of another
  // length, which rebuilds the text.
  ui.pressKey(GDK_KEY_BackSpace);
  ui.drain();
  ASSERT_EQ(changes, (std::vector<std::vector<std::string>>{{"Graz"}}));
  EXPECT_EQ(field.modelText(), std::u32string{chipPlaceholder(0)}) << "only the remaining chip";
  EXPECT_EQ(field.typedText(), "");
  ui.waitForFrame(2);
  ui.screenshot("after-delete-light");
}

TEST_F(ChipsField, submitGivesTheIndexOfTheFirstChipAtOrAfterTheCursor) {
  ChipsInput<std::string> field({"Graz", "Wien"}, {"Wegpunkte", "", ""}, chip);
  wire(field);
  ui.show(field);
  ui.tabTo("Wegpunkte");
  cursorAt(field, 1);  // right before the second chip
  ui.type("Leoben");
  // "Leoben" fills offsets 1 to 7, so the cursor stands right before the second chip and the index
  // is 1. At the very end no chip follows, and the index is the number of values, 2.
  cursorAt(field, 7);
  ui.pressKey(GDK_KEY_Return);
  cursorAt(field, field.textView().get_buffer()->get_char_count());
  ui.pressKey(GDK_KEY_Return);
  ASSERT_EQ(submits.size(), 2u);
  EXPECT_EQ(submits[0].second, 1u);
  EXPECT_EQ(submits[1].second, 2u) << "at the end: the number of values";
  std::string expected;
  // Placeholders are char32_t code points while the submitted text is UTF-8, so each one is
  // converted through Glib::ustring before comparing.
  for (char32_t c : {chipPlaceholder(0)}) expected += Glib::ustring(1, gunichar(c)).raw();
  expected += "Leoben" + Glib::ustring(1, gunichar(chipPlaceholder(1))).raw();
  EXPECT_EQ(submits[0].first, expected) << "the whole text, placeholders included";

  // With no chips the index equals the number of values, 0. The field has its own window but
  // writes to the same `submits`, so the last entry is the one to check.
  ChipsInput<std::string> empty({}, {"Leer", "", ""}, chip);
  wire(empty);
  ui_test::UiHarness other(400, 200);
  other.show(empty);
  other.tabTo("Leer");
  other.type("Graz");
  other.pressKey(GDK_KEY_Return);
  EXPECT_EQ(submits.back(), (std::pair<std::string, std::size_t>{"Graz", 0}));
}

TEST_F(ChipsField, sameNumberOfValuesKeepsTheTextAndManyChipsAllWork) {
  ChipsInput<std::string> field({"Graz", "Wien"}, {"Wegpunkte", "", ""}, chip);
  wire(field);
  ui.show(field);
  ui.tabTo("Wegpunkte");
  ui.pressKey(GDK_KEY_End);
  ui.type("St");
  // Two values replace two, so the placeholders still fit and only the chips change. That is why
  // "St" survives here, while a list of another length drops it.
  field.setValues({"Bruck", "Villach"});
  EXPECT_EQ(field.typedText(), "St") << "same length: typed text stays";
  EXPECT_TRUE(ui.tryFind("Entfernen Villach"));
  EXPECT_FALSE(ui.tryFind("Entfernen Wien"));

  std::vector<std::string> many;
  for (int i = 1; i <= 20; ++i) many.push_back("Punkt " + std::to_string(i));
  field.setValues(many);
  ui.waitForFrame(2);
  EXPECT_EQ(field.chipCount(), 20u);
  EXPECT_EQ(textWithoutReplacements(field.modelText()), U"") << "a new length rebuilds from the placeholders";
  // `clicked()` emits the signal directly, so the chip needs no pointer position within the small
  // window.
  dynamic_cast<Gtk::Button&>(ui.find("Entfernen Punkt 18")).clicked();  // its own delete action
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(changes.back().size(), 19u);
  EXPECT_EQ(std::find(changes.back().begin(), changes.back().end(), "Punkt 18"), changes.back().end());
  // "Punkt 18" stood at index 17; after its removal "Punkt 19" has moved into that place.
  EXPECT_EQ(changes.back()[17], "Punkt 19");
  field.removeChip("nicht da");
  // The click on the chip is the only change so far: neither the calls to `setValues` nor the
  // unknown value reported one.
  EXPECT_EQ(changes.size(), 1u) << "a value not in the list changes nothing";
  // Deleting the 19th chip by keyboard works as well as the first.
  cursorAt(field, 19);
  // Nineteen chips are left, so offset 19 is the end of the text and Backspace takes the last one,
  // "Punkt 20".
  ui.pressKey(GDK_KEY_BackSpace);
  ui.drain();
  EXPECT_EQ(changes.back().size(), 18u);
  EXPECT_EQ(changes.back().back(), "Punkt 19");
  ui.waitForFrame(2);
  ui.screenshot("many-light");

  toolkit::ColorScheme dark;
  dark.brightness = toolkit::Brightness::dark;
  dark.primary = toolkit::Color(0xFFD0BCFF);
  dark.surface = toolkit::Color(0xFF141218);
  dark.onSurface = toolkit::Color(0xFFE6E0E9);
  theme.apply(dark);
  ui_test::UiHarness darkUi(560, 200);
  ChipsInput<std::string> darkField({"Graz", "Wien"}, {"Wegpunkte", "", ""}, chip);
  darkUi.show(darkField);
  darkUi.screenshot("dark");
}

}  // namespace
}  // namespace ui
