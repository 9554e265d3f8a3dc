/*
 * Works out the month calendar's dates, rows, heights and title from plain values, with no state
 * kept between calls. The list from monthList is the base: an index or a fractional position picks
 * months from it, cellsOf decides how many rows a month takes, and heightOf and pagerHeight turn
 * rows into heights. Both need a list with at least one month, which monthList gives.
 */
#include "ui/widgets/month_calendar_rules.h"

#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <tuple>

namespace ui {
namespace {

std::chrono::year_month_day toChrono(CalendarDate date) {
  return std::chrono::year{date.year} / std::chrono::month{static_cast<unsigned>(date.month)} /
         std::chrono::day{static_cast<unsigned>(date.day)};
}

bool before(CalendarDate a, CalendarDate b) { return std::tie(a.year, a.month, a.day) < std::tie(b.year, b.month, b.day); }

}  // namespace

std::vector<CalendarDate> monthList(CalendarDate first, CalendarDate last) {
  // Only months count, not days: 20 November 2026 to 5 January 2027 gives November, December and
  // January. The first month goes in before any test, so the list is never empty.
  const CalendarDate end{last.year, last.month, 1};
  std::vector<CalendarDate> months{{first.year, first.month, 1}};
  while (true) {
    CalendarDate next = months.back();
    next.month == 12 ? (next.month = 1, ++next.year) : ++next.month;
    if (before(end, next)) break;
    months.push_back(next);
  }
  return months;
}

std::vector<std::optional<CalendarDate>> cellsOf(CalendarDate month) {
  const std::chrono::weekday weekday{std::chrono::sys_days{toChrono({month.year, month.month, 1})}};
  // ISO numbers run from Monday 1 to Sunday 7, so 0 to 6 blanks lead. February 2026 starts on a
  // Sunday: 6 blanks and 28 days make 34 cells, with none added after the last day.
  const unsigned leading = weekday.iso_encoding() - 1;
  const auto last = std::chrono::year_month_day_last{std::chrono::year{month.year},
                                                     std::chrono::month_day_last{
                                                         std::chrono::month{static_cast<unsigned>(month.month)}}};
  std::vector<std::optional<CalendarDate>> cells(leading);
  for (unsigned day = 1; day <= static_cast<unsigned>(last.day()); ++day)
    cells.push_back(CalendarDate{month.year, month.month, static_cast<int>(day)});
  return cells;
}

int initialPage(const std::vector<CalendarDate>& months, CalendarDate selected) {
  for (std::size_t i = 0; i < months.size(); ++i)
    if (months[i].year == selected.year && months[i].month == selected.month) return static_cast<int>(i);
  return 0;
}

int currentIndex(double position, int monthCount) {
  // The inner max keeps the bounds in order for an empty list, as clamp requires.
  return std::clamp(static_cast<int>(std::round(position)), 0, std::max(0, monthCount - 1));
}

// The 12 is six gaps of 2 between seven columns: a width of 334 leaves 46 per column, so a height
// of 40.
double cellHeight(double width) { return (width - 12) / 7 / 1.15; }

double heightOf(const std::vector<CalendarDate>& months, int index, double width) {
  const int clamped = std::clamp(index, 0, static_cast<int>(months.size()) - 1);
  const double cell = cellHeight(width);
  // Adding 6 rounds a partly filled last week up: 34 cells give 5 rows, and cells 40 high then
  // make 5 * 40 + 4 * 2 = 208.
  const auto rows = static_cast<double>((cellsOf(months[static_cast<std::size_t>(clamped)]).size() + 6) / 7);
  return rows * cell + (rows - 1) * 2;
}

double pagerHeight(const std::vector<CalendarDate>& months, double position, double width) {
  const double low = std::floor(position);
  // At 2.25, between pages 208 and 248 high, the result is 218. Past either end heightOf clamps
  // both sides to the same page, so the height stays still.
  const double fraction = position - low;
  const double from = heightOf(months, static_cast<int>(low), width);
  const double to = heightOf(months, static_cast<int>(std::ceil(position)), width);
  return from + (to - from) * fraction;
}

std::string monthTitle(CalendarDate month, const std::string& locale) {
  const icu::Locale where = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(where, status));
  if (U_FAILURE(status)) return std::to_string(month.month) + "/" + std::to_string(month.year);
  const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString("yMMMM"), status);
  // ICU calls do nothing once the status holds a failure, so the test after formatting also covers
  // the pattern and the formatter.
  icu::SimpleDateFormat format(pattern, where, status);
  // Noon UTC keeps the date the same in every zone the formatter may use.
  format.setTimeZone(*icu::TimeZone::getGMT());
  const auto days = std::chrono::sys_days{toChrono({month.year, month.month, 1})}.time_since_epoch().count();
  const UDate when = (static_cast<double>(days) * 86400.0 + 43200.0) * 1000.0;
  icu::UnicodeString text;
  format.format(when, text);
  if (U_FAILURE(status)) return std::to_string(month.month) + "/" + std::to_string(month.year);
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace ui
