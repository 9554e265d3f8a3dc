// The multi-line text field, the search bar, the selectable icon card and the notification
// badge in a real window on the test display, by keyboard and pointer, light and dark.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "platform/async/clock.h"
#include "platform/toolkit/accessibility.h"
#include "ui/widgets/kit_theme.h"
#include "ui/widgets/search_bar.h"
#include "ui/widgets/selectable_icon_card.h"
#include "ui/widgets/simple_text_field.h"
#include "ui/widgets/streamable_badge.h"
#include "ui_harness.h"

using namespace std::chrono_literals;

namespace ui {
namespace {

using toolkit::Color;

// Types into text fields, toggles icon cards and feeds notifications to badges, then compares
// text, size, position and callback results with fixed rules. Options structs carry texts, limits
// and handlers into the widgets, and the handlers write to vectors owned by the test. Badges read
// a provider that the test changes and then tells to notify its listeners, while a manual clock
// drives their slide and fade. Each window test ends by applying this dark scheme and building its
// widgets anew in a second window.
toolkit::ColorScheme darkScheme() {
  toolkit::ColorScheme dark;
  dark.brightness = toolkit::Brightness::dark;
  dark.primary = Color(0xFFD0BCFF);
  dark.onPrimary = Color(0xFF381E72);
  dark.surface = Color(0xFF141218);
  dark.onSurface = Color(0xFFE6E0E9);
  return dark;
}

std::shared_ptr<models::V2Notification> notification(const std::string& topic) {
  auto n = std::make_shared<models::V2Notification>();
  n->notificationTopic = topic;
  return n;
}

TEST(InputRules, iconCardForegroundAndBadgeTextFollowTheirRules) {
  // The top byte is the alpha: black at 0xDD on a light scheme, white at 0xB3 on a dark one.
  EXPECT_EQ(selectableIconCardForeground(toolkit::Brightness::light), Color(0xDD000000));
  EXPECT_EQ(selectableIconCardForeground(toolkit::Brightness::dark), Color(0xB3FFFFFF));
  struct Case {
    int count;
    std::optional<int> size;
  };
  // The boundary lies between 9 and 10. Up to nine there is no size of its own, from ten on, when
  // the number has two digits or more, it is 10.
  for (const Case& c : {Case{1, std::nullopt}, Case{9, std::nullopt}, Case{10, 10}, Case{120, 10}})
    EXPECT_EQ(badgeCountFontSize(c.count), c.size) << c.count;
  records::List<models::V2Notification> list{notification("chat"), notification("learn_reminder"), notification("chat"),
                                             notification("other")};
  // The list holds "chat" twice, "learn_reminder" once and one other topic, so the counts are 2
  // and 2 + 1 = 3. An empty topic list counts nothing; it does not stand for all topics.
  EXPECT_EQ(notificationCountForTopics(list, {"chat"}), 2);
  EXPECT_EQ(notificationCountForTopics(list, {"chat", "learn_reminder"}), 3);
  EXPECT_EQ(notificationCountForTopics(list, {}), 0);
  EXPECT_EQ(notificationCountForTopics({}, {"chat"}), 0);
}

class InputControls : public ::testing::Test {
 protected:
  ui_test::UiHarness ui{640, 560};
  KitTheme theme;
  void SetUp() override { theme.apply(toolkit::ColorScheme{}); }
};

// With a null pointer the field gets no change handler. Otherwise the vector must outlive the
// field, since the handler keeps the pointer.
SimpleTextFieldOptions bookingNote(std::vector<std::string>* changes) {
  SimpleTextFieldOptions note;
  note.hintText = "Notiz";
  note.minLines = 2;
  note.maxLines = 4;
  note.maxLength = 500;
  if (changes) note.onChanged = [changes](const std::string& text) { changes->push_back(text); };
  return note;
}

TEST_F(InputControls, multiLineFieldGrowsToItsMaximumKeepsItsLimitAndLeavesByTab) {
  std::vector<std::string> changes;
  Gtk::Box page(Gtk::ORIENTATION_VERTICAL, 12);
  page.set_margin_start(16);
  page.set_margin_end(16);
  page.set_margin_top(16);
  SimpleTextField note(bookingNote(&changes));
  Gtk::Button after("Buchen");
  page.pack_start(note, false, false);
  page.pack_start(after, false, false);
  ui.show(page);
  ASSERT_TRUE(note.multiline());
  EXPECT_EQ(note.keyboardKind(), KeyboardKind::multiline);
  EXPECT_EQ(note.visibleLines(), 2) << "the minimum before any text";
  // Taken before any typing, as the base for the growth check further down.
  const int emptyHeight = note.get_allocated_height();
  EXPECT_EQ(note.counter(), "0/500");

  ui.tabTo("Notiz");
  ui.type("Treffpunkt");
  ui.pressKey(GDK_KEY_Return);
  ui.type("Bahnhof");
  ui.waitForFrame(2);
  EXPECT_EQ(note.text(), "Treffpunkt\nBahnhof") << "Enter starts a new line";
  EXPECT_EQ(note.visibleLines(), 2);
  // Two lines plus four more make six, two above the maximum of 4, so the field has to stop
  // growing on the way.
  for (int i = 0; i < 4; ++i) {
    ui.pressKey(GDK_KEY_Return);
    ui.type("x");
  }
  ui.waitForFrame(3);
  EXPECT_EQ(note.visibleLines(), 4) << "grows to the maximum, then scrolls";
  EXPECT_GT(note.get_allocated_height(), emptyHeight);
  ui.screenshot("grown-light");
  // In a multi-line field Tab could also be inserted as a character. Here it must move the focus
  // on, or a keyboard user could not get out.
  ui.pressKey(GDK_KEY_Tab);
  EXPECT_EQ(ui.focused(), static_cast<Gtk::Widget*>(&after)) << "Tab leaves the field";

  // A paste past the limit is cut to what fits; nothing more goes in afterwards.
  note.setText("");
  // Goes straight into the buffer, so the limit has to hold there and not just for typed keys. 498
  // + 5 is 503, three too many: "bc" still fits and "def" is dropped.
  note.textView().get_buffer()->insert_at_cursor(std::string(498, 'a') + "bcdef");
  EXPECT_EQ(note.text().size(), 500u);
  // The last four of 500 characters: two from the run of a's, then the two that fitted.
  EXPECT_EQ(note.text().substr(496), "aabc");
  note.textView().get_buffer()->insert_at_cursor("z");
  EXPECT_EQ(note.text().size(), 500u);
  EXPECT_EQ(note.counter(), "500/500");
  EXPECT_EQ(changes.back().size(), 500u) << "owners never see text past the limit";
  // Goes through every reported text, not just the last, so a handler call with the uncut 503
  // characters would show up here.
  for (const auto& text : changes) EXPECT_LE(g_utf8_strlen(text.c_str(), -1), 500);
  // The limit counts characters, not bytes.
  note.setText("");
  // 499 letters leave room for one character. "ä" fits although it takes two bytes in UTF-8, which
  // makes 501 bytes in all; a limit in bytes would split it.
  note.textView().get_buffer()->insert_at_cursor(std::string(499, 'a') + "äö");
  EXPECT_EQ(g_utf8_strlen(note.text().c_str(), -1), 500);
  // The index is in bytes. The 499 letters before it take one byte each, so the rest is exactly
  // the two bytes of "ä".
  EXPECT_EQ(note.text().substr(499), "ä");

  theme.apply(darkScheme());
  ui_test::UiHarness dark(640, 560);
  SimpleTextField darkNote(bookingNote(nullptr));
  darkNote.setText("Bitte beim Haupteingang warten.\nDanke!");
  dark.show(darkNote);
  dark.screenshot("dark");
}

TEST_F(InputControls, searchBarReportsEachChangeAndSharesAGivenText) {
  std::vector<std::string> searched;
  // The test keeps its own reference to the buffer, so it can write to it and read from it beside
  // the search bar.
  auto shared = Gtk::EntryBuffer::create();
  Gtk::Box page(Gtk::ORIENTATION_VERTICAL, 12);
  page.set_margin_start(16);
  page.set_margin_end(16);
  page.set_margin_top(16);
  SearchBar own("Fragen durchsuchen", [&searched](const std::string& text) { searched.push_back(text); });
  SearchBar withBuffer("Fahrschulen", nullptr, shared);
  page.pack_start(own, false, false);
  page.pack_start(withBuffer, false, false);
  ui.show(page);
  ui.tabTo("Fragen durchsuchen");
  ui.type("Vorrang");
  EXPECT_EQ(searched.back(), "Vorrang");
  // "Vorrang" has seven letters, and the handler gets the text so far at each.
  EXPECT_EQ(searched.size(), 7u) << "one call per keystroke";
  EXPECT_EQ(own.counter(), "") << "no counter";
  // From the buffer to the bar; the typing further down checks the other direction.
  shared->set_text("Graz");
  EXPECT_EQ(withBuffer.text(), "Graz");
  ui.tabTo("Fahrschulen");
  // Moves the cursor behind "Graz" and drops any selection made on entering the field, so the
  // typed text is appended and replaces nothing.
  ui.pressKey(GDK_KEY_End);
  ui.type(" Süd");
  EXPECT_EQ(shared->get_text(), "Graz Süd");
  ui.screenshot("light");

  theme.apply(darkScheme());
  ui_test::UiHarness dark(640, 200);
  SearchBar darkBar("Fragen durchsuchen", nullptr);
  dark.show(darkBar);
  dark.screenshot("dark");
}

// A row that asks for no more than a fixed width, as a grid cell of the screens would.
class CappedRow : public Gtk::Box {
 public:
  // Homogeneous, so both cards get the same width whatever the length of their labels. At width
  // 240 with a gap of 8 that is (240 - 8) / 2 = 116 each.
  explicit CappedRow(int width) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8), _width(width) { set_homogeneous(true); }

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override {
    Gtk::Box::get_preferred_width_vfunc(minimum, natural);
    // Replaces the natural width the children ask for, so a long label cannot widen the row. It
    // must not fall below the minimum, as GTK expects natural to be at least minimum.
    natural = std::max(minimum, _width);
  }

 private:
  int _width;
};

// Both pointers may be null for a row that is just shown. If changes is given, selected must be
// too, because the handler writes through it without a check.
Gtk::Widget* iconCards(const toolkit::ColorScheme& scheme, std::vector<bool>* changes, bool* selected) {
  auto* row = Gtk::manage(new CappedRow(240));
  // Start alignment gives the row its natural width; with fill it would be stretched to the window
  // and the cap would have no effect.
  row->set_halign(Gtk::ALIGN_START);
  row->set_margin_start(16);
  row->set_margin_top(16);
  row->set_valign(Gtk::ALIGN_START);
  SelectableIconCardOptions car;
  car.icon = "emblem-default-symbolic";
  car.label = "Klasse B";
  car.selected = selected ? *selected : true;
  if (changes)
    car.onChanged = [changes, selected](bool value) {
      changes->push_back(value);
      *selected = value;
    };
  // No onChanged here, which makes this the card without an action. Its long label also serves the
  // shrinking check.
  SelectableIconCardOptions bike;
  bike.icon = "emblem-favorite-symbolic";
  bike.iconSize = 24;
  bike.label = "Motorrad mit Beiwagen und Anhänger";
  auto* first = Gtk::manage(new SelectableIconCard(car, scheme));
  auto* second = Gtk::manage(new SelectableIconCard(bike, scheme));
  first->set_size_request(110, 100);
  second->set_size_request(110, 100);
  row->pack_start(*first, true, true);
  row->pack_start(*second, true, true);
  return row;
}

TEST_F(InputControls, iconCardTogglesByPointerAndKeyboardAndWithoutActionStaysPut) {
  std::vector<bool> changes;
  bool selected = true;
  ui.show(*iconCards(toolkit::ColorScheme{}, &changes, &selected));
  // Casting to a reference throws if the widget found under this name is of another type, so the
  // test stops here instead of going on with a wrong one.
  auto& car = dynamic_cast<SelectableIconCard&>(ui.find("Klasse B"));
  EXPECT_TRUE(car.selected());
  ui.click("Klasse B");
  EXPECT_EQ(changes, std::vector<bool>{false}) << "the opposite of selected";
  ui.tabTo("Klasse B");
  ui.pressKey(GDK_KEY_space);
  // Checks that the space key toggles once more; together with the click that makes two calls.
  EXPECT_EQ(changes.size(), 2u);
  ui.click("Motorrad mit Beiwagen und Anhänger");
  EXPECT_EQ(changes.size(), 2u) << "a card without action does not react";
  EXPECT_FALSE(ui.find("Motorrad mit Beiwagen und Anhänger").get_can_focus());
  auto& long_ = dynamic_cast<SelectableIconCard&>(ui.find("Motorrad mit Beiwagen und Anhänger"));
  EXPECT_LT(long_.label().fontSize(), 14) << "a long label shrinks to fit one line";
  // The two bounds belong together: the label has to shrink below 14, but not past 10.
  EXPECT_GE(long_.label().fontSize(), 10);
  ui.screenshot("light");

  theme.apply(darkScheme());
  ui_test::UiHarness dark(640, 200);
  // Without pointers the first card is shown selected and has no handler.
  dark.show(*iconCards(darkScheme(), nullptr, nullptr));
  EXPECT_EQ(dynamic_cast<SelectableIconCard&>(dark.find("Motorrad mit Beiwagen und Anhänger")).foreground(),
            Color(0xB3FFFFFF));
  dark.screenshot("dark");
}

TEST_F(InputControls, badgeCountsTheTopicsNotificationsAndFollowsTheProvider) {
  async::ManualClock clock;
  provider::ApiProvider provider(clock);
  // Set before the badges are built, so they can count from the start without a call to the
  // listeners.
  provider.notifications = {notification("chat"), notification("learn_reminder")};
  Gtk::Box row(Gtk::ORIENTATION_HORIZONTAL, 24);
  row.set_margin_start(24);
  row.set_margin_top(24);
  auto icon = [](const std::string& name) {
    auto* b = Gtk::manage(new Gtk::Button(name));
    b->set_size_request(96, 56);
    return b;
  };
  // The three badges share one provider and differ in flag and topics: one has a match and is
  // shown, one has a match but is switched off, one is switched on but has no match.
  StreamableBadge chats(provider, true, icon("Nachrichten"), {"chat"}, clock);
  StreamableBadge hidden(provider, false, icon("Ziel"), {"learn_reminder"}, clock);
  StreamableBadge none(provider, true, icon("Lernen"), {"exam"}, clock);
  row.pack_start(chats, false, false);
  row.pack_start(hidden, false, false);
  row.pack_start(none, false, false);
  ui.show(row);
  EXPECT_EQ(chats.count(), 1);
  EXPECT_TRUE(chats.badgeShown());
  EXPECT_FALSE(hidden.badgeShown()) << "show unset";
  EXPECT_FALSE(none.badgeShown()) << "count 0";
  // Lets the slide begin at the current time before the clock moves. 100 of 500 ms then leave it
  // part of the way, and 400 more complete it.
  ui.waitForFrame();
  clock.advance(100ms);
  ui.waitForFrame(2);
  EXPECT_GT(chats.entrance(), 0.0);
  EXPECT_LT(chats.entrance(), 1.0) << "slides in over 500 ms";
  clock.advance(400ms);
  ui.waitForFrame(2);
  EXPECT_EQ(chats.entrance(), 1.0);
  EXPECT_EQ(chats.badge().get_opacity(), 1.0);
  // At rest the badge sits at the top-end corner of its child.
  int x = 0, y = 0;
  ASSERT_TRUE(chats.badge().translate_coordinates(chats, 0, 0, x, y));
  // The badge's left edge plus its width equals the child area's full width, so its right edge is
  // flush; y is 0 at the top.
  EXPECT_EQ(x + chats.badge().get_allocated_width(), chats.get_allocated_width());
  EXPECT_EQ(y, 0);
  ui.screenshot("one-light");

  records::List<models::V2Notification> many;
  for (int i = 0; i < 12; ++i) many.push_back(notification("chat"));
  provider.notifications = many;
  // The assignment alone is followed by this call to announce it, and the new count is then waited
  // for.
  provider.tellListeners();
  ASSERT_TRUE(ui.waitUntil([&] { return chats.count() == 12; }));
  // Pango markup gives sizes in 1024ths of a point, so size 10 reads 10 * 1024 = 10240.
  EXPECT_NE(chats.badge().get_label().raw().find("size=\"10240\""), std::string::npos) << "size 10 above nine";
  EXPECT_EQ(toolkit::accessibleName(chats.badge()), "12");
  ui.waitForFrame();
  clock.advance(500ms);
  ui.waitForFrame(2);
  ui.screenshot("twelve-light");

  provider.notifications = {};
  provider.tellListeners();
  ASSERT_TRUE(ui.waitUntil([&] { return chats.count() == 0; }));
  // count() is already 0 while the badge is still shown, so the two must not be taken for the same
  // thing. It is hidden after the 200 ms below.
  EXPECT_TRUE(chats.badgeShown()) << "fades out first";
  ui.waitForFrame();
  clock.advance(200ms);
  ui.waitForFrame(2);
  EXPECT_FALSE(chats.badgeShown());

  theme.apply(darkScheme());
  // Set without telling the listeners: the dark badge is built afterwards and picks up the single
  // notification by itself.
  provider.notifications = {notification("chat")};
  ui_test::UiHarness dark(320, 160);
  StreamableBadge darkBadge(provider, true, icon("Nachrichten"), {"chat"}, clock);
  dark.show(darkBadge);
  dark.waitForFrame();
  // The full 500 ms of the entrance, so the picture shows the badge at rest.
  clock.advance(500ms);
  dark.waitForFrame(2);
  dark.screenshot("dark");
}

}  // namespace
}  // namespace ui
