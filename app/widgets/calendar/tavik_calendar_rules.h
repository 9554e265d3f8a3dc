// The employee calendars' rules that need no display: where "today" opens, the days a reload
// loads, which lesson page an entry opens and what the simple card shows.
#pragma once

#include <cstdint>
#include <string>

#include "platform/calendar_view/calendar_layout.h"
#include "widgets/calendar/tavik_calendar_data_source.h"

namespace calendar {

// A day of the device's calendar and a time of that day.
struct CalendarMoment {
  calendar_view::Date date;
  int minutes = 0;
  friend bool operator==(const CalendarMoment&, const CalendarMoment&) = default;
};

// Two hours before `nowUtcMicros`, read on the device's clock; when that falls on the day
// before, the start of that day instead, so the grid never opens on yesterday's evening.
CalendarMoment nowTwoHoursAgo(std::int64_t nowUtcMicros);

// What a reload loads: 30 days either side of now.
DateRange refreshRange(std::int64_t nowUtcMicros);

// The page an entry opens; exam lists and time entries open none.
enum class AppointmentTarget { none, courseLesson, drivingLesson };
AppointmentTarget appointmentTarget(const TavikAppointment& appointment);

// The grid's hour labels: "HH:mm" for German, "h:mm a" for any other language.
std::string timeLabelPattern(const std::string& languageId);

// The simple card's second line: the notes when they are not empty, else the location where
// the location feature is on, else nothing.
struct SimpleCardLine {
  enum class Kind { none, notes, location } kind = Kind::none;
  std::string text;
  friend bool operator==(const SimpleCardLine&, const SimpleCardLine&) = default;
};
SimpleCardLine simpleCardLine(const TavikAppointment& appointment, bool showLocation);

// "HH:mm - HH:mm" of an entry's start and end on the device's clock.
std::string cardTimes(const TavikAppointment& appointment);

}  // namespace calendar
