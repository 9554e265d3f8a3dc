/*
 * Turns dates, time ranges, amounts and byte counts into display text. Dates with a pattern go
 * through ICU, while time ranges use GLib's own formatting. Amounts are printed with two decimals
 * and then grouped by a regular expression. Byte counts use integer arithmetic throughout, which
 * keeps the rounding exact.
 */
#include "ui/format/formats.h"

#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cstdio>
#include <memory>

namespace ui {

namespace {

std::string formatWithIcu(const Glib::DateTime& date, const std::string& pattern, const std::optional<std::string>& locale) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale where = locale ? icu::Locale(locale->c_str()) : icu::Locale::getDefault();
  // The date's own wall-clock fields are formatted as if in UTC, so that no zone conversion
  // happens.
  icu::GregorianCalendar calendar(icu::TimeZone::getGMT()->clone(), where, status);
  // A new calendar holds the current time; clearing it removes the milliseconds, which set() does
  // not touch.
  calendar.clear();
  // ICU counts months from 0, so January is passed as 0.
  calendar.set(date.get_year(), date.get_month() - 1, date.get_day_of_month(), date.get_hour(), date.get_minute(),
               date.get_second());
  icu::SimpleDateFormat formatter(icu::UnicodeString::fromUTF8(pattern), where, status);
  if (U_FAILURE(status)) return {};
  // The formatter must use the calendar's zone; its default is the system's, which would shift the
  // hours and perhaps the day.
  formatter.adoptTimeZone(icu::TimeZone::getGMT()->clone());
  UDate when = calendar.getTime(status);
  icu::UnicodeString text;
  formatter.format(when, text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace

const DatePattern kGermanDateFormat("dd.MM.yyyy HH:mm");
const DatePattern kGermanDayFormat("dd.MM.yyyy");

std::string DatePattern::format(const Glib::DateTime& date, const std::optional<std::string>& locale) const {
  return formatWithIcu(date, _pattern, locale);
}

std::string formatDateToLocalString(const Glib::DateTime& date, const std::optional<std::string>& locale) {
  return formatWithIcu(date, "d. MMMM yyyy", locale);
}

std::string formatTimeRange(const Glib::DateTime& start, const Glib::DateTime& end) {
  std::string from = start.format("%H:%M");
  std::string to = end.format("%H:%M");
  if (from == to) return from + " Uhr";
  return from + "\u2013" + to + " Uhr";
}

// The lookahead consumes nothing, so later groups can match as well: in "1234567,50" the digits 1
// and 4 match, giving "1 234 567,50". The two decimals are too few to match.
const std::regex kThousandsPattern(R"((\d)(?=(\d{3})+(?!\d)))");

std::string currencyMapper(const std::smatch& match) { return match[1].str() + " "; }

std::string formatEuro(double amount) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", amount);
  std::string text = buffer;
  if (auto dot = text.find('.'); dot != std::string::npos) text[dot] = ',';
  std::string out;
  auto last = text.cbegin();
  for (std::sregex_iterator it(text.begin(), text.end(), kThousandsPattern), end; it != end; ++it) {
    out.append(last, (*it)[0].first);
    out += currencyMapper(*it);
    last = (*it)[0].second;
  }
  out.append(last, text.cend());
  return "\u20AC " + out;
}

std::string formatBytes(std::int64_t bytes, int decimals) {
  static const char* const kUnits[] = {"Bytes", "KB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"};
  if (bytes < 1) return "0 Bytes";
  if (decimals < 0) decimals = 0;
  int unit = 0;
  unsigned __int128 divisor = 1;
  // The unit is fixed before rounding, so 1048575 bytes with 2 decimals stays in KB and reads
  // "1024.00 KB". A 64-bit count gets no further than EB.
  while (unit < 8 && static_cast<unsigned __int128>(bytes) >= divisor * 1024) {
    divisor *= 1024;
    ++unit;
  }
  // Exact decimal rounding of bytes / divisor; beyond 18 decimals the scale would overflow,
  // and a double has no such digits anyway.
  const int exact = decimals > 18 ? 18 : decimals;
  unsigned __int128 scale = 1;
  for (int i = 0; i < exact; ++i) scale *= 10;
  unsigned __int128 scaled = static_cast<unsigned __int128>(bytes) * scale;
  unsigned __int128 q = scaled / divisor;
  if ((scaled % divisor) * 2 >= divisor) ++q;  // halves away from zero
  std::string whole = std::to_string(static_cast<unsigned long long>(q / scale));
  std::string fraction;
  if (exact > 0) {
    fraction = std::to_string(static_cast<unsigned long long>(q % scale));
    // Restores leading zeros lost in the conversion: 1075 bytes with 2 decimals gives q = 105, so
    // the remainder 5 becomes "05" and the result "1.05 KB".
    fraction.insert(0, static_cast<size_t>(exact) - fraction.size(), '0');
    fraction.append(static_cast<size_t>(decimals - exact), '0');
  }
  return whole + (decimals > 0 ? "." + fraction : "") + " " + kUnits[unit];
}

}  // namespace ui
