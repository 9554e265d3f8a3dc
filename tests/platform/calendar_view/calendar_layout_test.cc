// Where the calendar view puts entries: dates, the day grid's columns and "more" regions, the
// month page and the schedule's rows. The device's zone is Vienna's, where 29 March 2026 has 23
// hours.
#include "platform/calendar_view/calendar_layout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

using namespace calendar_view;

// Runs during static initialisation, before any test, so that every local date here is computed in
// this zone. tzset makes the C library read the changed variable.
const bool kViennaZone = [] {
  setenv("TZ", "Europe/Vienna", 1);
  tzset();
  return true;
}();

// Times are in microseconds: 60 seconds of 1,000,000 each.
constexpr std::int64_t kMinute = 60'000'000;

// Minutes after the device's midnight of `day` (10 March and 2 April have no clock change).
TimedEntry at(std::size_t index, const Date& day, int fromMinute, int toMinute) {
  // Minutes are not limited to the day: -60 is 23:00 of the day before and 25 * 60 is 01:00 of the
  // day after.
  const std::int64_t midnight = localMidnight(day);
  return {index, midnight + fromMinute * kMinute, midnight + toMinute * kMinute};
}

// Writes each region as its indices, then x,y and width x height. Casting to int cuts fractions
// off: 100 minutes at 100 units an hour are 166.67 and appear as 166.
std::string describe(const std::vector<Region>& regions) {
  std::string out;
  for (const Region& r : regions) {
    out += r.more ? "more[" : "[";
    for (std::size_t i = 0; i < r.indices.size(); ++i) out += (i ? "," : "") + std::to_string(r.indices[i]);
    out += "] " + std::to_string(int(r.rect.x)) + "," + std::to_string(int(r.rect.y)) + " " +
           std::to_string(int(r.rect.width)) + "x" + std::to_string(int(r.rect.height)) + "; ";
  }
  return out;
}

TEST(CalendarLayout, datesCountDaysAndWeeksFromMonday) {
  EXPECT_EQ(dayNumber({1970, 1, 1}), 0);
  EXPECT_EQ(dateOfDayNumber(dayNumber({2000, 2, 29})), (Date{2000, 2, 29}));
  EXPECT_EQ(addDays({2026, 12, 31}, 1), (Date{2027, 1, 1}));
  // Steps back across 1970, where day numbers turn negative; 1969 had 365 days, so the same date a
  // year earlier comes out.
  EXPECT_EQ(addDays({1969, 12, 31}, -365), (Date{1968, 12, 31}));
  EXPECT_EQ(weekday({2026, 12, 16}), 3);  // a Wednesday
  // Weekdays run from 1 for Monday to 7 for Sunday, also before 1970.
  EXPECT_EQ(weekday({1969, 12, 28}), 7);
  EXPECT_EQ(mondayOf({2026, 3, 1}), (Date{2026, 2, 23}));
  // One microsecond before midnight still belongs to the previous day.
  EXPECT_EQ(localDateOf(localMidnight({2026, 3, 29}) - 1), (Date{2026, 3, 28}));
  EXPECT_EQ(localMidnight({2026, 3, 30}) - localMidnight({2026, 3, 29}), 23 * 60 * kMinute);
}

TEST(CalendarLayout, overlappingEntriesShareTheColumnAndTheRestGoToMore) {
  const Date day{2026, 3, 10};
  // A slot of 50 is half an hour, so an hour is 100 high and 09:00 stands at y 900.
  GridMetrics metrics;  // 50 per slot, entries at least 28 wide and 20 high
  const struct {
    const char* what;
    std::vector<TimedEntry> entries;
    double width;
    const char* regions;
  } cases[] = {
      {"alone", {at(0, day, 9 * 60, 10 * 60)}, 200, "[0] 0,900 200x100; "},
      {"two overlapping, then a third that fits beside the first again",
       {at(0, day, 9 * 60, 11 * 60), at(1, day, 10 * 60, 12 * 60), at(2, day, 11 * 60, 12 * 60)},
       200,
       "[0] 0,900 100x200; [1] 100,1000 100x200; [2] 0,1100 100x100; "},
      {"touching entries do not overlap",
       {at(0, day, 60, 120), at(1, day, 120, 180)},
       200,
       "[0] 0,100 200x100; [1] 0,200 200x100; "},
      {"longer first on equal starts",
       {at(0, day, 60, 90), at(1, day, 60, 180)},
       200,
       "[1] 0,100 100x200; [0] 100,100 100x50; "},
      {"more than fit: the last column gathers the others",
       {at(0, day, 600, 660), at(1, day, 600, 660), at(2, day, 600, 660), at(3, day, 610, 700), at(4, day, 900, 930)},
       90,
       "[0] 0,1000 30x100; [1] 30,1000 30x100; more[2,3] 60,1000 30x166; [4] 0,1500 90x50; "},
      {"clipped to the day, short ones kept readable",
       {at(0, day, -60, 30), at(1, day, 23 * 60 + 30, 25 * 60), at(2, day, 300, 301), at(3, day, -120, -60)},
       200,
       "[0] 0,0 200x50; [2] 0,500 200x20; [1] 0,2350 200x50; "},
  };
  // The width decides how many columns fit: 90 / 28 leaves room for three of 30, so with four
  // overlapping entries the third column becomes the "more" box. In the clipping case, entry 3
  // ends before midnight and vanishes, while the one-minute entry 2 is raised to the minimum
  // height of 20.
  for (const auto& c : cases) EXPECT_EQ(describe(layoutDay(c.entries, day, c.width, metrics)), c.regions) << c.what;

  // A "more" box that needs room for its text: the shown columns give it up.
  GridMetrics roomy = metrics;
  // With 50 kept for "more", 90 leaves 40 for entries. Two columns of 20 would be below the
  // minimum of 28, so one is shown and three are gathered.
  roomy.minMoreWidth = 50;
  EXPECT_EQ(describe(layoutDay(cases[4].entries, day, 90, roomy)),
            "[0] 0,1000 40x100; more[1,2,3] 40,1000 50x166; [4] 0,1500 90x50; ");
  // At 200 wide all four fit at 50 each and no "more" box is needed. Entry 3 lasts 90 minutes,
  // which is 150, but the fraction cut off after the calculation makes it 149.
  EXPECT_EQ(describe(layoutDay(cases[4].entries, day, 200, roomy)),
            "[0] 0,1000 50x100; [1] 50,1000 50x100; [2] 100,1000 50x100; [3] 150,1016 50x149; [4] 0,1500 200x50; ");
}

TEST(CalendarLayout, entriesStandAtTheirClockTimeOnTheDaysTheClocksChange) {
  // 29 March: 02:00 is skipped, so 23:00 comes 22 hours after midnight and still stands at 23:00.
  const Date day{2026, 3, 29};
  // The entry ends at the next midnight, 23 real hours after this one. Placing it by elapsed time
  // would put it at 2200 instead of 2300.
  const auto regions = layoutDay({{0, localMidnight(day) + 22 * 60 * kMinute, localMidnight({2026, 3, 30})}}, day, 100);
  EXPECT_EQ(describe(regions), "[0] 0,2300 100x100; ");
}

TEST(CalendarLayout, monthPagesHoldSixWeeksFromMonday) {
  const auto march = monthGrid(2026, 3);
  ASSERT_EQ(march.size(), 42u);
  // 1 March 2026 is a Sunday, so six days of February lead the page, and 42 days from there end on
  // 5 April.
  EXPECT_EQ(march.front(), (Date{2026, 2, 23}));
  EXPECT_EQ(march.back(), (Date{2026, 4, 5}));
  EXPECT_EQ(monthGrid(2027, 2).front(), (Date{2027, 2, 1}));  // starts on a Monday
}

TEST(CalendarLayout, theScheduleListsOnlyDaysWithEntriesUnderTheirMonths) {
  // The entries are given out of order; each row's index still names the place in this list, so
  // entry 2 at 08:00 comes before entry 1 at 15:00.
  const auto rows = scheduleRows({at(0, {2026, 4, 2}, 600, 660), at(1, {2026, 3, 10}, 900, 960),
                                  at(2, {2026, 3, 10}, 480, 540), at(3, {2026, 3, 31}, 480, 540)});
  std::string shape;
  for (const auto& row : rows) {
    if (row.kind == ScheduleRow::Kind::monthHeader) {
      shape += "M" + std::to_string(row.date.month) + "@" + std::to_string(int(row.y)) + " ";
    } else {
      shape += std::to_string(row.index) + (row.firstOfDay ? "*" : "") + "@" + std::to_string(int(row.y)) + " ";
    }
  }
  // A month header takes 66 and an entry row 60: 0, 66, 126, 186, then the April header at 246 and
  // its entry at 312. The star marks the first entry of a day, which entry 1 is not.
  EXPECT_EQ(shape, "M3@0 2*@66 1@126 3*@186 M4@246 0*@312 ");
}

}  // namespace
