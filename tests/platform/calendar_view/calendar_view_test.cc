// The calendar view in a real window: its four views over a week with overlapping entries, the
// load-more hook and range notifications as the shown dates change, and taps on dates and
// entries. Screenshots of every view go to build/screenshots/CalendarView.*.
#include "platform/calendar_view/calendar_view.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/async/one_shot.h"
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

}  // namespace
