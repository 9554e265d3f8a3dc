#include "models/records/instant.h"

#include <glib.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "models/records/errors.h"
#include "platform/async/clock.h"

namespace records {
namespace {

constexpr std::int64_t kMicrosPerSecond = 1000000;
constexpr std::int64_t kMicrosPerDay = 86400 * kMicrosPerSecond;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = floorDiv(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = floorDiv(z, 146097);
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  y = yoe + era * 400 + (m <= 2);
}

bool leap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned daysInMonth(std::int64_t y, unsigned m) {
  static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : days[m - 1];
}

// The local zone, held between calls: making it afresh reads /etc/localtime every time. A new
// one is made when TZ changes, and without TZ at most once a second, so that a change of the
// system's zone is seen within a second. The caller unrefs the zone it gets.
GTimeZone* acquireLocalZone() {
  static std::mutex mutex;
  static GTimeZone* zone = nullptr;
  static std::optional<std::string> madeFor;
  static std::int64_t madeAt = 0;
  const char* tz = g_getenv("TZ");
  const std::int64_t now = g_get_monotonic_time();
  std::lock_guard<std::mutex> lock(mutex);
  const bool sameTz = tz ? madeFor && *madeFor == tz : !madeFor;
  if (!zone || !sameTz || (!tz && now - madeAt >= kMicrosPerSecond)) {
    if (zone) g_time_zone_unref(zone);
    zone = g_time_zone_new_local();
    madeFor = tz ? std::optional<std::string>(tz) : std::nullopt;
    madeAt = now;
  }
  return g_time_zone_ref(zone);
}

std::int64_t offsetMicrosAtUtc(GTimeZone* zone, std::int64_t utcSeconds) {
  const int interval = g_time_zone_find_interval(zone, G_TIME_TYPE_UNIVERSAL, utcSeconds);
  return static_cast<std::int64_t>(g_time_zone_get_offset(zone, interval)) * kMicrosPerSecond;
}

// Matches the date-time grammar; fills the fields. The year takes as many digits (4 to 6) as
// still let the rest match, as a backtracking pattern would.
struct Fields {
  std::int64_t year = 0;
  unsigned month = 0, day = 0, hour = 0, minute = 0, second = 0;
  std::int64_t micros = 0;
  bool hasZone = false;
  std::int64_t zoneMinutes = 0;
};

class Matcher {
 public:
  explicit Matcher(std::string_view text) : _text(text) {}

  bool match(Fields& out) {
    std::size_t start = 0;
    bool negative = false;
    if (!_text.empty() && (_text[0] == '+' || _text[0] == '-')) {
      negative = _text[0] == '-';
      start = 1;
    }
    std::size_t run = 0;
    while (start + run < _text.size() && isDigit(_text[start + run])) ++run;
    for (std::size_t len = std::min<std::size_t>(run, 6); len >= 4; --len) {
      Fields f;
      f.year = number(start, len);
      if (negative) f.year = -f.year;
      if (rest(start + len, f)) {
        out = f;
        return true;
      }
    }
    return false;
  }

 private:
  static bool isDigit(char c) { return c >= '0' && c <= '9'; }

  bool twoDigits(std::size_t pos) const { return pos + 2 <= _text.size() && isDigit(_text[pos]) && isDigit(_text[pos + 1]); }

  std::int64_t number(std::size_t pos, std::size_t len) const {
    std::int64_t v = 0;
    for (std::size_t i = 0; i < len; ++i) v = v * 10 + (_text[pos + i] - '0');
    return v;
  }

  bool at(std::size_t pos, char c) const { return pos < _text.size() && _text[pos] == c; }

  // Month and day, each optionally after '-'; then the optional time part; then the end.
  bool rest(std::size_t pos, Fields& f) {
    if (at(pos, '-')) ++pos;
    if (!twoDigits(pos)) return false;
    f.month = static_cast<unsigned>(number(pos, 2));
    pos += 2;
    if (at(pos, '-')) ++pos;
    if (!twoDigits(pos)) return false;
    f.day = static_cast<unsigned>(number(pos, 2));
    pos += 2;
    if (pos == _text.size()) return true;
    if (!(at(pos, 'T') || at(pos, ' '))) return false;
    ++pos;
    if (!twoDigits(pos)) return false;
    f.hour = static_cast<unsigned>(number(pos, 2));
    pos += 2;
    std::size_t p = pos + (at(pos, ':') ? 1 : 0);
    if (twoDigits(p)) {
      f.minute = static_cast<unsigned>(number(p, 2));
      pos = p + 2;
      p = pos + (at(pos, ':') ? 1 : 0);
      if (twoDigits(p)) {
        f.second = static_cast<unsigned>(number(p, 2));
        pos = p + 2;
        if ((at(pos, '.') || at(pos, ',')) && pos + 1 < _text.size() && isDigit(_text[pos + 1])) {
          ++pos;
          std::int64_t scale = 100000;
          while (pos < _text.size() && isDigit(_text[pos])) {
            f.micros += (_text[pos] - '0') * scale;
            scale /= 10;
            ++pos;
          }
        }
      }
    }
    if (pos == _text.size()) return true;
    return zone(pos, f);
  }

  bool zone(std::size_t pos, Fields& f) {
    if (at(pos, ' ')) ++pos;
    if (at(pos, 'Z') || at(pos, 'z')) {
      f.hasZone = true;
      return pos + 1 == _text.size();
    }
    if (!(at(pos, '+') || at(pos, '-'))) return false;
    const bool negative = _text[pos] == '-';
    ++pos;
    if (!twoDigits(pos)) return false;
    const std::int64_t hours = number(pos, 2);
    std::int64_t minutes = 0;
    pos += 2;
    std::size_t p = pos + (at(pos, ':') ? 1 : 0);
    if (twoDigits(p)) {
      minutes = number(p, 2);
      pos = p + 2;
    }
    if (hours > 23 || minutes > 59) return false;
    minutes += hours * 60;
    if (pos != _text.size()) return false;
    f.hasZone = true;
    f.zoneMinutes = negative ? -minutes : minutes;
    return true;
  }

  std::string_view _text;
};

// The one shape the server sends nearly always, YYYY-MM-DDTHH:MM:SS[.fraction](Z|+-HH:MM) or
// without a zone, read in one straight pass. It fills the fields exactly as the matcher would;
// anything else (false) goes to the matcher.
bool matchCommon(std::string_view t, Fields& f) {
  const std::size_t n = t.size();
  if (n < 19) return false;
  const char* p = t.data();
  const auto digit = [p](std::size_t i) { return p[i] >= '0' && p[i] <= '9'; };
  const auto two = [p](std::size_t i) { return static_cast<unsigned>((p[i] - '0') * 10 + (p[i + 1] - '0')); };
  if (!(digit(0) && digit(1) && digit(2) && digit(3) && p[4] == '-' && digit(5) && digit(6) && p[7] == '-' && digit(8) &&
        digit(9) && p[10] == 'T' && digit(11) && digit(12) && p[13] == ':' && digit(14) && digit(15) && p[16] == ':' &&
        digit(17) && digit(18))) {
    return false;
  }
  f.year = two(0) * 100 + two(2);
  f.month = two(5);
  f.day = two(8);
  f.hour = two(11);
  f.minute = two(14);
  f.second = two(17);
  std::size_t pos = 19;
  if (pos + 1 < n && (p[pos] == '.' || p[pos] == ',') && digit(pos + 1)) {
    ++pos;
    std::int64_t scale = 100000;
    while (pos < n && digit(pos)) {
      f.micros += (p[pos] - '0') * scale;
      scale /= 10;
      ++pos;
    }
  }
  if (pos == n) return true;
  if (p[pos] == 'Z' || p[pos] == 'z') {
    f.hasZone = true;
    return pos + 1 == n;
  }
  if (!((p[pos] == '+' || p[pos] == '-') && pos + 6 == n && digit(pos + 1) && digit(pos + 2) && p[pos + 3] == ':' &&
        digit(pos + 4) && digit(pos + 5))) {
    return false;
  }
  const std::int64_t hours = two(pos + 1), minutes = two(pos + 4);
  if (hours > 23 || minutes > 59) return false;
  f.hasZone = true;
  f.zoneMinutes = (p[pos] == '-' ? -1 : 1) * (hours * 60 + minutes);
  return true;
}

}  // namespace

Instant now(const async::Clock& clock) { return Instant::local(clock.wallNow()); }

std::int64_t utcToLocalMicros(std::int64_t utcMicros) {
  GTimeZone* zone = acquireLocalZone();
  const std::int64_t offset = offsetMicrosAtUtc(zone, floorDiv(utcMicros, kMicrosPerSecond));
  g_time_zone_unref(zone);
  std::int64_t result;
  if (__builtin_add_overflow(utcMicros, offset, &result)) throw FormatError(std::to_string(utcMicros));
  return result;
}

namespace {

std::int64_t localOffsetMicros(std::int64_t localMicros) {
  GTimeZone* zone = acquireLocalZone();
  const std::int64_t localSeconds = floorDiv(localMicros, kMicrosPerSecond);
  // Try the offset in force an offset before and after; the first that maps back is the answer.
  // In a gap neither does, and the offset before the change is taken.
  const std::int64_t before = offsetMicrosAtUtc(zone, localSeconds - 86400);
  const std::int64_t guess = offsetMicrosAtUtc(zone, localSeconds - before / kMicrosPerSecond);
  std::int64_t offset = before;
  for (std::int64_t candidate : {guess, before}) {
    if (offsetMicrosAtUtc(zone, localSeconds - candidate / kMicrosPerSecond) == candidate) {
      offset = candidate;
      break;
    }
  }
  g_time_zone_unref(zone);
  return offset;
}

}  // namespace

std::int64_t localToUtcMicros(std::int64_t localMicros) {
  std::int64_t result;
  if (__builtin_sub_overflow(localMicros, localOffsetMicros(localMicros), &result))
    throw FormatError(std::to_string(localMicros));
  return result;
}

Instant parseIso8601(std::string_view text) {
  Fields f;
  const bool matched = matchCommon(text, f) || Matcher(text).match(f = Fields{});
  if (!matched || f.month < 1 || f.month > 12 || f.day < 1 || f.day > daysInMonth(f.year, f.month) || f.hour > 23 ||
      f.minute > 59 || f.second > 59) {
    throw FormatError(std::string(text));
  }
  // Six-digit years reach beyond the 64-bit microsecond range.
  const std::int64_t days = daysFromCivil(f.year, f.month, f.day);
  const std::int64_t secondsOfDay = f.hour * 3600 + f.minute * 60 + f.second - f.zoneMinutes * 60;
  // In 128 bits: the start of the first day of the range lies before the range.
  const __int128 exact = static_cast<__int128>(days) * kMicrosPerDay +
                         static_cast<__int128>(secondsOfDay) * kMicrosPerSecond + f.micros;
  if (exact < INT64_MIN || exact > INT64_MAX) throw FormatError(std::string(text));
  const auto micros = static_cast<std::int64_t>(exact);
  if (f.hasZone) return Instant::utc(micros);
  std::int64_t utc;
  if (__builtin_sub_overflow(micros, localOffsetMicros(micros), &utc)) throw FormatError(std::string(text));
  return Instant::local(utc);
}

CivilDate civilDateOfMicros(std::int64_t micros) {
  CivilDate date;
  civilFromDays(floorDiv(micros, kMicrosPerDay), date.year, date.month, date.day);
  return date;
}

std::string CustomDateTimeConverter::toJson(const Instant& instant) {
  std::string out;
  append(out, instant);
  return out;
}

namespace {

char* putDigits(char* p, std::int64_t value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    p[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return p + width;
}

}  // namespace

// Written digit by digit: records write many instants, and a formatted print cost more than the rest
// of a record's text.
void CustomDateTimeConverter::append(std::string& out, const Instant& instant) {
  const std::int64_t days = floorDiv(instant.micros, kMicrosPerDay);
  // Not micros - days * day: the first day of the range starts before it.
  std::int64_t ofDay = instant.micros % kMicrosPerDay;
  if (ofDay < 0) ofDay += kMicrosPerDay;
  std::int64_t year;
  unsigned month, day;
  civilFromDays(days, year, month, day);
  const std::int64_t seconds = ofDay / kMicrosPerSecond;
  const std::int64_t fraction = ofDay % kMicrosPerSecond;
  char text[48];
  char* p = text;
  const std::int64_t magnitude = year < 0 ? -year : year;
  if (year >= -9999 && year <= 9999) {
    if (year < 0) *p++ = '-';
    p = putDigits(p, magnitude, 4);
  } else {
    *p++ = year < 0 ? '-' : '+';
    // Six digits: the microsecond range ends near year 292278.
    p = putDigits(p, magnitude, 6);
  }
  *p++ = '-';
  p = putDigits(p, month, 2);
  *p++ = '-';
  p = putDigits(p, day, 2);
  *p++ = 'T';
  p = putDigits(p, seconds / 3600, 2);
  *p++ = ':';
  p = putDigits(p, seconds / 60 % 60, 2);
  *p++ = ':';
  p = putDigits(p, seconds % 60, 2);
  *p++ = '.';
  p = fraction % 1000 == 0 ? putDigits(p, fraction / 1000, 3) : putDigits(p, fraction, 6);
  *p++ = 'Z';
  out.append(text, static_cast<std::size_t>(p - text));
}

}  // namespace records
