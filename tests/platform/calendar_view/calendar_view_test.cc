// The calendar view in a real window: its four views over a week with overlapping entries, the
// load-more hook and range notifications as the shown dates change, taps on dates and entries,
// the keyboard's road through the entries and the entries as accessible children. Screenshots
// of every view go to build/screenshots/CalendarView.*.
#include "platform/calendar_view/calendar_view.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>

#include "platform/async/one_shot.h"
#include "synthetic_input.h"
#include "ui_harness.h"

namespace {

using namespace calendar_view;

const bool kViennaZone = [] {
  setenv("TZ", "Europe/Vienna", 1);
  tzset();
  return true;
}();

constexpr std::int64_t kMinute = 60'000'000;

class FixtureSource : public CalendarSource {
 public:
  std::size_t count() const override { return items.size(); }
  CalendarItem item(std::size_t index) const override { return items.at(index); }
  void add(const Date& day, int fromMinute, int toMinute, std::string subject, std::uint32_t color) {
    const std::int64_t midnight = localMidnight(day);
    items.push_back({midnight + fromMinute * kMinute, midnight + toMinute * kMinute, std::move(subject), color});
  }
  std::vector<CalendarItem> items;
};

// The week of 9 March 2026: five lessons at once on Tuesday morning, a few others through the
// week, and two in April for the schedule.
FixtureSource weekWithOverlaps() {
  FixtureSource source;
  const std::uint32_t orange = 0xFFFF9500, green = 0xFF34C759, red = 0xFFFF3B30;
  for (int i = 0; i < 5; ++i)
    source.add({2026, 3, 10}, 9 * 60 + i * 15, 10 * 60 + 30, "Fahrstunde " + std::to_string(i + 1), orange);
  source.add({2026, 3, 10}, 12 * 60, 13 * 60, "Kursstunde", green);
  source.add({2026, 3, 9}, 8 * 60, 9 * 60 + 30, "Theoretische Prüfung", red);
  source.add({2026, 3, 11}, 14 * 60, 16 * 60, "Nachtdienst", green);
  source.add({2026, 3, 14}, 10 * 60, 11 * 60, "Samstagsfahrt", orange);
  source.add({2026, 4, 2}, 8 * 60, 9 * 60, "Autobahn", orange);
  source.add({2026, 4, 2}, 11 * 60, 12 * 60, "Stadtfahrt", orange);
  return source;
}

TEST(CalendarView, showsEveryViewWithOverlapsGatheredInMore) {
  ui_test::UiHarness ui(1024, 720);
  const FixtureSource source = weekWithOverlaps();
  CalendarOptions options;
  options.moreText = "Mehr...";
  CalendarView view(source, options);
  view.setDisplayDate({2026, 3, 10});
  view.setView(ViewKind::week);
  ui.show(view);
  view.scrollToMinutes(8 * 60);
  ui.waitForFrame(2);

  // A week column is about 138 wide: four columns fit, so the fifth lesson is gathered.
  std::size_t more = 0, shown = 0;
  for (const Region& region : view.regions()) (region.more ? more : shown) += 1;
  EXPECT_EQ(more, 1u);
  EXPECT_EQ(shown, 7u);
  ui.screenshot("week");

  view.setView(ViewKind::day);
  view.scrollToMinutes(8 * 60);
  ui.waitForFrame(2);
  EXPECT_EQ(view.regions().size(), 6u);  // the whole day fits side by side
  for (const Region& region : view.regions()) EXPECT_FALSE(region.more);
  ui.screenshot("day");

  view.setView(ViewKind::schedule);
  ui.waitForFrame(2);
  EXPECT_EQ(view.regions().size(), 11u);  // March and April
  ui.screenshot("schedule");

  view.setView(ViewKind::month);
  ui.waitForFrame(2);
  ui.screenshot("month");
}

TEST(CalendarView, asksForEachShownRangeAndShowsProgressWhileItLoads) {
  ui_test::UiHarness ui(800, 600);
  const FixtureSource source = weekWithOverlaps();
  CalendarView view(source);
  view.setDisplayDate({2026, 3, 10});
  view.setView(ViewKind::week);

  std::vector<std::pair<std::int64_t, std::int64_t>> notified;
  view.setRangeListener([&](std::int64_t start, std::int64_t end) { notified.emplace_back(start, end); });
  std::vector<std::shared_ptr<async::OneShot>> loads;
  view.setLoadMore([&loads](std::int64_t, std::int64_t) -> async::Task<void> {
    auto done = std::make_shared<async::OneShot>();
    loads.push_back(done);
    return [](std::shared_ptr<async::OneShot> shot) -> async::Task<void> { co_await async::untilFired(shot); }(done);
  });
  ASSERT_EQ(loads.size(), 1u);  // the hook runs for the range shown when it is set
  EXPECT_TRUE(view.loading());
  ui.show(view);
  ui.screenshot("loading");

  view.forward();
  view.setView(ViewKind::month);
  const std::vector<std::pair<std::int64_t, std::int64_t>> expected = {
      {localMidnight({2026, 3, 9}), localMidnight({2026, 3, 16})},
      {localMidnight({2026, 3, 16}), localMidnight({2026, 3, 23})},
      {localMidnight({2026, 2, 23}), localMidnight({2026, 4, 6})},
  };
  EXPECT_EQ(notified, expected);
  ASSERT_EQ(loads.size(), 3u);

  for (const auto& load : loads) load->fire();
  ui.drain();
  EXPECT_FALSE(view.loading());
}

TEST(CalendarView, tapsOnDatesAndEntriesReachTheCaller) {
  ui_test::UiHarness ui(1024, 720);
  const FixtureSource source = weekWithOverlaps();
  CalendarView view(source);
  view.setDisplayDate({2026, 3, 10});
  view.setView(ViewKind::week);
  view.setDayTapped([&view](const Date& date) {
    view.setDisplayDate(date);
    view.setView(ViewKind::day);
  });
  std::vector<std::size_t> tapped;
  view.setRegionTapped([&tapped](const Region& region) { tapped.push_back(region.indices.front()); });
  ui.show(view);
  view.scrollToMinutes(8 * 60);
  ui.waitForFrame(2);

  // Wednesday's date in the header opens its day.
  const double columnWidth = (1024 - 56) / 7.0;
  ui.clickAt(view, int(56 + 2.5 * columnWidth), 56 + 16);
  EXPECT_EQ(view.view(), ViewKind::day);
  EXPECT_EQ(view.displayDate(), (Date{2026, 3, 11}));
  ui.waitForFrame(2);

  // The shift from 14:00 to 16:00 fills the day's width: a click at 15:00 taps it.
  view.scrollToMinutes(13 * 60);
  ui.waitForFrame(1);
  ui.clickAt(view, 500, int(56 + 32 + 15 * 100 - view.scrollOffset()));
  EXPECT_EQ(tapped, (std::vector<std::size_t>{7}));

  // The header's arrows page by a day.
  ui.clickAt(view, 1024 - 18, 28);
  EXPECT_EQ(view.displayDate(), (Date{2026, 3, 12}));
}

// A key pressed on the focused view: the entry that has the focus after it (a source position,
// -1 for none), the entry it opened, if any, and the date shown.
struct KeyStep {
  const char* what;
  guint key;
  int focused;
  std::optional<std::size_t> opened;
  Date shown;
};

void walk(ui_test::UiHarness& ui, CalendarView& view, const std::vector<std::size_t>& opened,
          const std::vector<KeyStep>& steps) {
  std::size_t seen = opened.size();
  for (const KeyStep& step : steps) {
    ui.pressKey(step.key);
    ui.waitForFrame(1);
    const std::optional<std::size_t> focused = view.focusedEntry();
    EXPECT_EQ(focused ? int(*focused) : -1, step.focused) << step.what;
    if (step.opened) {
      ASSERT_EQ(opened.size(), seen + 1) << step.what;
      EXPECT_EQ(opened.back(), *step.opened) << step.what;
    }
    seen = opened.size();
    EXPECT_EQ(view.displayDate(), step.shown) << step.what;
  }
  EXPECT_EQ(opened.size(), seen);
}

TEST(CalendarView, theKeyboardWalksTheEntriesOpensThemAndPagesAtTheEdges) {
  ui_test::UiHarness ui(1024, 720);
  const FixtureSource source = weekWithOverlaps();
  CalendarOptions options;
  options.moreText = "Mehr...";
  CalendarView view(source, options);
  view.setDisplayDate({2026, 3, 10});
  view.setView(ViewKind::week);
  std::vector<std::size_t> opened;
  view.setRegionTapped([&opened](const Region& region) {
    ASSERT_EQ(region.indices.size(), 1u);  // the focused entry alone, also from the "more" box
    opened.push_back(region.indices.front());
  });
  view.setTodayAction([&view] {
    view.setDisplayDate({2026, 3, 12});
    view.scrollToMinutes(11 * 60);
  });
  ui.show(view);
  view.scrollToMinutes(8 * 60);
  ui.waitForFrame(2);

  // Day by day, in time: Monday's exam, Tuesday's five lessons (the fifth in "Mehr...") and the
  // course lesson, Wednesday's shift, Saturday's drive.
  EXPECT_EQ(view.keyboardOrder(), (std::vector<std::size_t>{6, 0, 1, 2, 3, 4, 5, 7, 8}));
  view.grab_focus();
  ui.waitForFrame(1);
  EXPECT_EQ(view.focusedEntry(), std::optional<std::size_t>(6));  // the first one in view
  ui.screenshot("keyboard-focus");

  const Date week{2026, 3, 10}, next{2026, 3, 17};
  walk(ui, view, opened,
       {{"Down: the next in time", GDK_KEY_Down, 0, {}, week},
        {"Down", GDK_KEY_Down, 1, {}, week},
        {"Right: Wednesday's nearest", GDK_KEY_Right, 7, {}, week},
        {"Right: Saturday, past the empty days", GDK_KEY_Right, 8, {}, week},
        {"Left", GDK_KEY_Left, 7, {}, week},
        {"Up: Tuesday's last", GDK_KEY_Up, 5, {}, week},
        {"Return opens it", GDK_KEY_Return, 5, 5u, week},
        {"Up", GDK_KEY_Up, 4, {}, week},
        {"Space opens the one in the more box", GDK_KEY_space, 4, 4u, week},
        {"Right twice: Saturday, then the next week", GDK_KEY_Right, 7, {}, week},
        {"", GDK_KEY_Right, 8, {}, week},
        {"past the week's end: the next week, empty", GDK_KEY_Right, -1, {}, next},
        {"Left from nothing: back to Saturday", GDK_KEY_Left, 8, {}, week},
        {"Page Down", GDK_KEY_Page_Down, -1, {}, next},
        {"Page Up: the first in view", GDK_KEY_Page_Up, 0, {}, week},
        {"Home: today, from the first in view", GDK_KEY_Home, 5, {}, {2026, 3, 12}}});
  ui.screenshot("keyboard-moved");

  // The day view pages by a day at its edges.
  view.setView(ViewKind::day);
  view.setDisplayDate({2026, 3, 10});
  view.scrollToMinutes(8 * 60);
  ui.waitForFrame(2);
  ASSERT_TRUE(view.focusEntry(4));
  walk(ui, view, opened,
       {{"Down", GDK_KEY_Down, 5, {}, {2026, 3, 10}},
        {"Down past the day: the next day's first", GDK_KEY_Down, 7, {}, {2026, 3, 11}},
        {"Up past the day: the day before's last", GDK_KEY_Up, 5, {}, {2026, 3, 10}},
        {"Right is the next in the day view", GDK_KEY_Right, 7, {}, {2026, 3, 11}},
        {"KP_Enter opens", GDK_KEY_KP_Enter, 7, 7u, {2026, 3, 11}}});

  // The month view moves a focused day, which Return opens.
  std::vector<Date> days;
  view.setDayTapped([&days](const Date& day) { days.push_back(day); });
  view.setView(ViewKind::month);
  view.setDisplayDate({2026, 3, 31});
  ui.pressKey(GDK_KEY_Right);
  EXPECT_EQ(view.focusedDay(), (Date{2026, 4, 1}));
  EXPECT_EQ(view.displayDate().month, 4);
  ui.pressKey(GDK_KEY_Up);
  ui.pressKey(GDK_KEY_Return);
  EXPECT_EQ(days, (std::vector<Date>{{2026, 3, 25}}));
  ui.waitForFrame(1);
  ui.screenshot("keyboard-month");
}

TEST(CalendarView, everyEntryOfThePageIsAnAccessibleChildThatFocusesAndOpens) {
  ui_test::UiHarness ui(1024, 720);
  const FixtureSource source = weekWithOverlaps();
  CalendarView view(source);
  view.setDisplayDate({2026, 3, 10});
  view.setView(ViewKind::week);
  std::vector<std::size_t> opened;
  view.setRegionTapped([&opened](const Region& region) { opened.push_back(region.indices.front()); });
  ui.show(view);
  view.scrollToMinutes(8 * 60);
  ui.waitForFrame(2);

  AtkObject* calendar = gtk_widget_get_accessible(GTK_WIDGET(view.gobj()));
  EXPECT_EQ(atk_object_get_role(calendar), ATK_ROLE_CALENDAR);
  ASSERT_EQ(atk_object_get_n_accessible_children(calendar), 9);
  AtkObject* fifth = atk_object_ref_accessible_child(calendar, 5);  // Tuesday's fifth lesson, in "Mehr..."
  ASSERT_NE(fifth, nullptr);
  EXPECT_STREQ(atk_object_get_name(fifth), "Fahrstunde 5");
  EXPECT_EQ(atk_object_get_role(fifth), ATK_ROLE_PUSH_BUTTON);
  EXPECT_EQ(atk_object_get_index_in_parent(fifth), 5);
  gint x = 0, y = 0, width = 0, height = 0;
  atk_component_get_extents(ATK_COMPONENT(fifth), &x, &y, &width, &height, ATK_XY_WINDOW);
  EXPECT_GT(width, 10);
  EXPECT_GT(height, 40);  // 9:00 to 10:30 at 50 a half hour, less what the view scrolled

  EXPECT_TRUE(atk_component_grab_focus(ATK_COMPONENT(fifth)));
  ui.waitForFrame(1);
  EXPECT_EQ(view.focusedEntry(), std::optional<std::size_t>(4));
  // Only the window holding the keyboard has a focused widget; a test window beside this one
  // may have taken it.
  ui_test::takeKeyboardFocus(GTK_WIDGET(view.get_toplevel()->gobj()));
  AtkStateSet* states = atk_object_ref_state_set(fifth);
  EXPECT_TRUE(atk_state_set_contains_state(states, ATK_STATE_FOCUSED));
  EXPECT_TRUE(atk_state_set_contains_state(states, ATK_STATE_SHOWING));
  g_object_unref(states);
  EXPECT_EQ(atk_action_get_n_actions(ATK_ACTION(fifth)), 1);
  EXPECT_TRUE(atk_action_do_action(ATK_ACTION(fifth), 0));
  ui.drain();
  EXPECT_EQ(opened, (std::vector<std::size_t>{4}));

  // Another page: the children made for this one go, the next page's are its own.
  view.forward();
  ui.waitForFrame(2);
  states = atk_object_ref_state_set(fifth);
  EXPECT_TRUE(atk_state_set_contains_state(states, ATK_STATE_DEFUNCT));
  g_object_unref(states);
  g_object_unref(fifth);
  EXPECT_EQ(atk_object_get_n_accessible_children(calendar), 0);
  view.setView(ViewKind::schedule);
  ui.waitForFrame(2);
  EXPECT_EQ(atk_object_get_n_accessible_children(calendar), 11);  // March and April
}

}  // namespace
