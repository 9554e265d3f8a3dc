#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace async {
class Clock;
Clock& defaultClock();
}  // namespace async

namespace records {

// A point in time to the microsecond, marked as UTC or as the device's local time. The mark only
// says how the value was made; `micros` always counts from the Unix epoch in UTC.
struct Instant {
  std::int64_t micros = 0;
  bool isUtc = true;

  static Instant utc(std::int64_t micros) { return {micros, true}; }
  static Instant local(std::int64_t micros) { return {micros, false}; }
};

inline bool sameMoment(const Instant& a, const Instant& b) { return a.micros == b.micros; }

// The current time as a local instant, from the injected clock; the "instant of reading" defaults
// of the records read the default clock, which tests replace.
Instant now(const async::Clock& clock = async::defaultClock());

// Reads the ISO-8601 forms the server sends: [+-]YYYY[YY][-]MM[-]DD, then optionally T or a blank
// and HH[[:]MM[[:]SS[(.|,)fraction]]], then optionally [blank] Z, z or +-HH[[:]MM]. Without a zone
// the text is a local time of the device. Throws FormatError("Invalid date format") otherwise,
// also for fields out of range and instants beyond the 64-bit microsecond range.
Instant parseIso8601(std::string_view text);

// Civil fields of a local time in the device's zone, and back. In a gap of a daylight-saving change
// a local time is read with the offset in force before the change. A result beyond the 64-bit
// microsecond range throws FormatError.
std::int64_t localToUtcMicros(std::int64_t localMicros);
std::int64_t utcToLocalMicros(std::int64_t utcMicros);

// The proleptic Gregorian date of a microsecond count (UTC or local, as the count is).
struct CivilDate {
  std::int64_t year = 1970;
  unsigned month = 1, day = 1;
};
CivilDate civilDateOfMicros(std::int64_t micros);

struct CustomDateTimeConverter {
  // UTC text: YYYY-MM-DDTHH:MM:SS.mmm[uuu]Z, microseconds only when not zero; years outside
  // -9999..9999 as a sign and six digits.
  static std::string toJson(const Instant& instant);
  // The same text, appended.
  static void append(std::string& out, const Instant& instant);
};

}  // namespace records
