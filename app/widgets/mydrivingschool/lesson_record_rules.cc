/*
 * Expresses instants in Vienna time and decides whether a driving lesson waits for the student.
 * Both conversions go through microseconds since the Unix epoch in UTC, so a zone the input
 * already carries does not alter the instant.
 */
#include "widgets/mydrivingschool/lesson_record_rules.h"

#include <glib.h>

#include <cstdint>
#include <stdexcept>

namespace mydrivingschool {

namespace {

constexpr std::int64_t kMicrosPerSecond = 1'000'000;

GTimeZone* viennaZone() {
  // Made once: the zone database does not change while the program runs.
  static GTimeZone* zone = g_time_zone_new_identifier("Europe/Vienna");
  if (!zone) throw std::runtime_error("the time-zone database has no Europe/Vienna");
  return zone;
}

Glib::DateTime fromUtcMicros(std::int64_t micros, GTimeZone* zone) {
  std::int64_t seconds = micros / kMicrosPerSecond;
  std::int64_t rest = micros % kMicrosPerSecond;
  // Integer division truncates toward zero, so an instant before 1970 can leave a negative rest:
  // -1 microsecond becomes second -1 with rest 999999.
  if (rest < 0) {
    seconds -= 1;
    rest += kMicrosPerSecond;
  }
  GDateTime* utc = g_date_time_new_from_unix_utc(seconds);
  if (!utc) throw std::runtime_error("instant outside the calendar's range");
  GDateTime* exact = g_date_time_add(utc, rest);
  g_date_time_unref(utc);
  GDateTime* zoned = g_date_time_to_timezone(exact, zone);
  g_date_time_unref(exact);
  // With false, no extra reference is taken: the returned object owns zoned, while both
  // intermediates were released above.
  return Glib::wrap(zoned, false);
}

std::int64_t utcMicrosOf(const Glib::DateTime& time) { return time.to_unix() * kMicrosPerSecond + time.get_microsecond(); }

}  // namespace

Glib::DateTime timeToAustria(const records::Instant& instant) { return fromUtcMicros(instant.micros, viennaZone()); }

Glib::DateTime timeToAustria(const Glib::DateTime& zoned) { return fromUtcMicros(utcMicrosOf(zoned), viennaZone()); }

bool needsStudentConfirmation(const models::V2StudentEducationDrivingLesson& lesson) {
  return lesson.planningID.has_value() && lesson.bookingStatus == "confirmation_requested";
}

}  // namespace mydrivingschool
