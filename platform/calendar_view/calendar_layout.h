// The arithmetic of the calendar view, without the toolkit: civil dates and the device's days,
// where entries stand in the day and week time grid (side by side where they overlap, the ones
// that do not fit gathered in a "more" region), the month grid and the schedule's rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace calendar_view {

struct Date {
  int year = 1970;
  int month = 1;  // 1–12
  int day = 1;
  friend bool operator==(const Date&, const Date&) = default;
  friend auto operator<=>(const Date&, const Date&) = default;
};

// Days since 1970-01-01 and back (proleptic Gregorian).
std::int64_t dayNumber(const Date& date);
Date dateOfDayNumber(std::int64_t days);
Date addDays(const Date& date, std::int64_t days);
// 1 for Monday … 7 for Sunday.
int weekday(const Date& date);
Date mondayOf(const Date& date);
// The device's midnight starting `date`, as UTC microseconds.
std::int64_t localMidnight(const Date& date);
// The device's date of an instant given in UTC microseconds.
Date localDateOf(std::int64_t utcMicros);

// One entry as the grid reads it: its position in the source and its time span (UTC micros).
struct TimedEntry {
  std::size_t index = 0;
  std::int64_t start = 0;
  std::int64_t end = 0;
};

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// An area the view hands to the appointment builder: one entry, or (`more`) the entries that did
// not fit beside the others.
struct Region {
  Rect rect;
  std::vector<std::size_t> indices;
  bool more = false;
};

struct GridMetrics {
  double slotHeight = 50;      // one 30-minute slot
  double minEntryWidth = 28;   // narrower columns are gathered in the "more" region
  double minEntryHeight = 20;  // a short entry still shows its subject
  // The least width of a "more" region, so that its text is not cut in a narrow column; 0: a
  // column as wide as the others.
  double minMoreWidth = 0;
};

inline constexpr int kSlotsPerDay = 48;
inline constexpr std::int64_t kMicrosPerSlot = 30LL * 60 * 1'000'000;

// The regions of one day column `width` wide: every entry that overlaps the day, clipped to it;
// overlapping entries share the width in columns (first free column, earliest first, longer
// first on equal starts); when a group needs more columns than fit, the last column that fits
// becomes a "more" region over the time the left-out entries take (at least `minMoreWidth` wide,
// the shown columns sharing the rest).
std::vector<Region> layoutDay(const std::vector<TimedEntry>& entries, const Date& day, double width,
                              const GridMetrics& metrics = {});

// The 42 days of a six-week month page: from the Monday on or before the first of the month.
std::vector<Date> monthGrid(int year, int month);

// The schedule: a heading for each month with entries, then one row per entry under the day it
// starts on (days and weeks without entries left out).
struct ScheduleRow {
  enum class Kind { monthHeader, entry } kind = Kind::entry;
  Date date;                // the month's first day, or the entry's day
  bool firstOfDay = false;  // the row that shows the day's label
  std::size_t index = 0;    // the entry, for entry rows
  double y = 0;
  double height = 0;
};
struct ScheduleMetrics {
  double monthHeaderHeight = 66;
  double rowHeight = 60;
};
// `entries` in any order; rows in time order, entries of equal start in source order.
std::vector<ScheduleRow> scheduleRows(std::vector<TimedEntry> entries, const ScheduleMetrics& metrics = {});

}  // namespace calendar_view
