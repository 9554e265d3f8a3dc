/*
 * Works out where calendar entries stand, in pixels of the page's content before scrolling, from
 * nothing but spans, dates and sizes. The civil-date helpers pass through a count of days since
 * 1970, while the functions that deal with the device's midnight or date go through GLib's local
 * zone. The day layout shifts UTC instants onto the wall clock, clips and sorts them, groups the
 * overlapping ones and gives each group its columns. The schedule needs only sorted starts and a
 * running height.
 */
#include "platform/calendar_view/calendar_layout.h"

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace calendar_view {

namespace {

constexpr std::int64_t kMicrosPerSecond = 1'000'000;

// Rounds towards minus infinity, where plain division rounds towards zero: for a = -1 and b =
// 1'000'000 it gives 0 - 1 = -1, so an instant just before 1970 falls in the second before, not in
// second 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The device's zone for one layout, so that each entry costs only an interval lookup.
class LocalZone {
 public:
  LocalZone() : _zone(g_time_zone_new_local()) {}
  ~LocalZone() { g_time_zone_unref(_zone); }
  LocalZone(const LocalZone&) = delete;
  LocalZone& operator=(const LocalZone&) = delete;
  // Microseconds since 1970-01-01 00:00 on the device's wall clock.
  std::int64_t wall(std::int64_t utcMicros) const {
    const int interval = g_time_zone_find_interval(_zone, G_TIME_TYPE_UNIVERSAL, floorDiv(utcMicros, kMicrosPerSecond));
    return utcMicros + std::int64_t(g_time_zone_get_offset(_zone, interval)) * kMicrosPerSecond;
  }

 private:
  GTimeZone* _zone;
};

}  // namespace

std::int64_t dayNumber(const Date& date) {
  const std::chrono::year_month_day ymd{std::chrono::year{date.year}, std::chrono::month{unsigned(date.month)},
                                        std::chrono::day{unsigned(date.day)}};
  return std::chrono::sys_days{ymd}.time_since_epoch().count();
}

Date dateOfDayNumber(std::int64_t days) {
  const std::chrono::year_month_day ymd{std::chrono::sys_days{std::chrono::days{days}}};
  return {int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day()))};
}

Date addDays(const Date& date, std::int64_t days) { return dateOfDayNumber(dayNumber(date) + days); }

int weekday(const Date& date) {
  return int(std::chrono::weekday{std::chrono::sys_days{std::chrono::days{dayNumber(date)}}}.iso_encoding());
}

Date mondayOf(const Date& date) { return addDays(date, -(weekday(date) - 1)); }

std::int64_t localMidnight(const Date& date) {
  GTimeZone* zone = g_time_zone_new_local();
  GDateTime* midnight = g_date_time_new(zone, date.year, date.month, date.day, 0, 0, 0);
  g_time_zone_unref(zone);
  // GLib returns null for a date it cannot represent, such as one in year 0; the zone is already
  // released at this point, so the throw leaves nothing behind.
  if (!midnight) throw std::out_of_range("date outside the calendar's range");
  const std::int64_t micros = g_date_time_to_unix(midnight) * kMicrosPerSecond;
  g_date_time_unref(midnight);
  return micros;
}

Date localDateOf(std::int64_t utcMicros) {
  GDateTime* utc = g_date_time_new_from_unix_utc(floorDiv(utcMicros, kMicrosPerSecond));
  if (!utc) throw std::out_of_range("instant outside the calendar's range");
  GDateTime* local = g_date_time_to_local(utc);
  g_date_time_unref(utc);
  Date date{g_date_time_get_year(local), g_date_time_get_month(local), g_date_time_get_day_of_month(local)};
  g_date_time_unref(local);
  return date;
}

std::vector<Region> layoutDay(const std::vector<TimedEntry>& entries, const Date& day, double width,
                              const GridMetrics& metrics) {
  // By the wall clock: on the days the clocks change an entry still stands at the hour it shows.
  const LocalZone zone;
  // On the same wall-clock scale as `zone.wall`, so a day here has 48 slots even when the clocks
  // change; `localMidnight` is a true UTC instant and would not compare with it.
  const std::int64_t dayStart = dayNumber(day) * kSlotsPerDay * kMicrosPerSlot;
  const std::int64_t dayEnd = dayStart + kSlotsPerDay * kMicrosPerSlot;
  struct Span {
    std::size_t index;
    double top, bottom;
  };
  std::vector<Span> spans;
  for (const TimedEntry& entry : entries) {
    const std::int64_t start = zone.wall(entry.start);
    const std::int64_t end = std::max(zone.wall(entry.end), start);
    // An entry that ends exactly at this midnight belongs to the day before, yet one that both
    // starts and ends there is kept.
    if (end < dayStart || start >= dayEnd || (end == dayStart && start < dayStart)) continue;
    const double top = double(std::max(start, dayStart) - dayStart) / double(kMicrosPerSlot) * metrics.slotHeight;
    double bottom = double(std::min(end, dayEnd) - dayStart) / double(kMicrosPerSlot) * metrics.slotHeight;
    // The least height must not push an entry past the day's end: at 50 per slot, 23:50 to 24:00
    // has its top at 2383.3, would grow to 2403.3 and is cut to 2400.
    bottom = std::min(std::max(bottom, top + metrics.minEntryHeight), kSlotsPerDay * metrics.slotHeight);
    spans.push_back({entry.index, top, bottom});
  }
  std::stable_sort(spans.begin(), spans.end(),
                   [](const Span& a, const Span& b) { return a.top != b.top ? a.top < b.top : a.bottom > b.bottom; });

  // At least one column, even in a very narrow day; a width of 100 with entries of at least 28
  // gives 3.
  const int fitting = std::max(1, int(width / metrics.minEntryWidth));
  std::vector<Region> out;
  std::size_t first = 0;
  while (first < spans.size()) {
    // A group: entries that overlap one another, directly or through others.
    std::size_t last = first + 1;
    // Sorted tops let one pass close the group: it ends at the first entry whose top is at or
    // below the lowest bottom so far, so entries that merely touch form separate groups.
    double groupBottom = spans[first].bottom;
    while (last < spans.size() && spans[last].top < groupBottom) groupBottom = std::max(groupBottom, spans[last++].bottom);

    int shownColumns = 0;
    std::vector<double> columnBottoms;
    std::vector<int> columnOf(last - first);
    for (std::size_t i = first; i < last; ++i) {
      int column = 0;
      while (column < int(columnBottoms.size()) && columnBottoms[std::size_t(column)] > spans[i].top) ++column;
      if (column == int(columnBottoms.size())) columnBottoms.push_back(0);
      columnBottoms[std::size_t(column)] = spans[i].bottom;
      columnOf[i - first] = column;
    }
    const int columns = int(columnBottoms.size());
    const bool overflow = columns > fitting;
    // On overflow one fitting column is given up to the "more" region: five columns where three
    // fit leave two shown and three slots; where only one fits, none is shown and the region takes
    // the whole width.
    const int shown = overflow ? fitting - 1 : columns;
    const int slots = overflow ? fitting : columns;
    double columnWidth = width / slots;
    double moreWidth = columnWidth;
    if (overflow && moreWidth < metrics.minMoreWidth && shown > 0) {
      moreWidth = std::min(metrics.minMoreWidth, width);
      // Worked through for width 100, least entry width 28 and `minMoreWidth` 60: the region takes
      // 60, the remaining 40 hold one column of the two, and that column becomes 40 wide.
      const int kept = std::max(0, std::min(shown, int((width - moreWidth) / metrics.minEntryWidth)));
      columnWidth = kept > 0 ? (width - moreWidth) / kept : 0;
      shownColumns = kept;
    } else {
      shownColumns = shown;
    }
    std::vector<Region> more;
    for (std::size_t i = first; i < last; ++i) {
      const Span& span = spans[i];
      const int column = columnOf[i - first];
      if (column < shownColumns) {
        out.push_back({{column * columnWidth, span.top, columnWidth, span.bottom - span.top}, {span.index}, false});
        continue;
      }
      // Left out: joins the "more" region over its time, or starts one below the last.
      if (!more.empty() && span.top < more.back().rect.y + more.back().rect.height) {
        Region& region = more.back();
        region.rect.height = std::max(region.rect.height, span.bottom - region.rect.y);
        region.indices.push_back(span.index);
      } else {
        more.push_back({{shownColumns * columnWidth, span.top, overflow ? moreWidth : columnWidth, span.bottom - span.top},
                        {span.index},
                        true});
      }
    }
    out.insert(out.end(), more.begin(), more.end());
    first = last;
  }
  return out;
}

std::vector<Date> monthGrid(int year, int month) {
  std::vector<Date> days;
  days.reserve(42);
  // 1 January 2023 is a Sunday, so its page starts six days earlier, on 26 December 2022.
  const Date start = mondayOf({year, month, 1});
  for (int i = 0; i < 42; ++i) days.push_back(addDays(start, i));
  return days;
}

std::vector<ScheduleRow> scheduleRows(std::vector<TimedEntry> entries, const ScheduleMetrics& metrics) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const TimedEntry& a, const TimedEntry& b) { return a.start < b.start; });
  std::vector<ScheduleRow> rows;
  double y = 0;
  Date lastDay{0, 0, 0};
  for (const TimedEntry& entry : entries) {
    const Date day = localDateOf(entry.start);
    if (rows.empty() || day.year != lastDay.year || day.month != lastDay.month) {
      rows.push_back({ScheduleRow::Kind::monthHeader, {day.year, day.month, 1}, false, 0, y, metrics.monthHeaderHeight});
      y += metrics.monthHeaderHeight;
    }
    // `lastDay` starts with month 0, which no real date has, so the very first entry row gets its
    // day label too.
    rows.push_back({ScheduleRow::Kind::entry, day, !(day == lastDay), entry.index, y, metrics.rowHeight});
    y += metrics.rowHeight;
    lastDay = day;
  }
  return rows;
}

}  // namespace calendar_view
