/*
 * Answers the calendars' small questions from an entry, a language id or a UTC time in
 * microseconds, keeping nothing between calls and reading days and times of day in the device's
 * time zone.
 */
#include "widgets/calendar/tavik_calendar_rules.h"

#include <glib.h>

namespace calendar {

namespace {

constexpr std::int64_t kMicrosPerMinute = 60'000'000;

// Counts the minutes elapsed since local midnight and cuts off the rest: 12 hours, 30 minutes and
// 59 seconds after midnight give 750.
int localMinutesOf(std::int64_t utc) {
  const calendar_view::Date day = calendar_view::localDateOf(utc);
  return int((utc - calendar_view::localMidnight(day)) / kMicrosPerMinute);
}

// GLib returns null for a time it cannot represent; the text is then empty and cardTimes still
// prints its separator. The formatted text and the time object are both owned here, so each must
// be released.
std::string hoursMinutes(std::int64_t utc) {
  GDateTime* time = g_date_time_new_from_unix_local(utc / 1'000'000);
  if (!time) return {};
  gchar* text = g_date_time_format(time, "%H:%M");
  std::string out = text ? text : "";
  g_free(text);
  g_date_time_unref(time);
  return out;
}

}  // namespace

CalendarMoment nowTwoHoursAgo(std::int64_t nowUtcMicros) {
  const std::int64_t earlier = nowUtcMicros - 120 * kMicrosPerMinute;
  const calendar_view::Date today = calendar_view::localDateOf(nowUtcMicros);
  const calendar_view::Date day = calendar_view::localDateOf(earlier);
  if (day != today) return {day, 0};
  return {day, localMinutesOf(earlier)};
}

DateRange refreshRange(std::int64_t nowUtcMicros) {
  constexpr std::int64_t kThirtyDays = 30LL * 24 * 60 * kMicrosPerMinute;
  return {records::Instant::utc(nowUtcMicros - kThirtyDays), records::Instant::utc(nowUtcMicros + kThirtyDays)};
}

AppointmentTarget appointmentTarget(const TavikAppointment& appointment) {
  if (appointment.courseLesson) return AppointmentTarget::courseLesson;
  if (appointment.drivingLesson) return AppointmentTarget::drivingLesson;
  return AppointmentTarget::none;
}

std::string timeLabelPattern(const std::string& languageId) { return languageId == "de" ? "%H:%M" : "%l:%M %p"; }

SimpleCardLine simpleCardLine(const TavikAppointment& appointment, bool showLocation) {
  // Notes that are present but empty fall through to the location, just as missing notes do.
  if (appointment.notes && !appointment.notes->empty()) return {SimpleCardLine::Kind::notes, *appointment.notes};
  if (appointment.location && showLocation) return {SimpleCardLine::Kind::location, *appointment.location};
  return {};
}

std::string cardTimes(const TavikAppointment& appointment) {
  return hoursMinutes(appointment.from.micros) + " - " + hoursMinutes(appointment.to.micros);
}

}  // namespace calendar
