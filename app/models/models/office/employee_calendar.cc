/*
 * Flattens an appointments answer into one list of calendar records, formats day texts for
 * requests, and merges an answered student entry into its topic. The records share ownership with
 * the answer, so changing one changes the other.
 */
#include "models/models/office/employee_calendar.h"

#include <chrono>
#include <cstdio>

namespace models::office {

std::vector<CalendarRecord> calendarRecords(const EmployeeAppointments& appointments) {
  std::vector<CalendarRecord> out;
  for (const auto& course : appointments.courses) {
    if (!course || !course->edges.courseLessons) continue;
    for (const auto& lesson : *course->edges.courseLessons) {
      if (!lesson) continue;
      lesson->edges.course.link(course);
      out.emplace_back(lesson);
    }
  }
  for (const auto& examList : appointments.examLists) out.emplace_back(examList);
  for (const auto& drivingLesson : appointments.drivingLessons) out.emplace_back(drivingLesson);
  for (const auto& timeEntry : appointments.employeeTimeEntries) out.emplace_back(timeEntry);
  return out;
}

std::string formatCalendarDay(const records::Instant& instant) {
  // A local instant is shifted first, because its day can differ: 23:30 UTC at an offset of +1
  // hour is 00:30 on the next day.
  const std::int64_t micros = instant.isUtc ? instant.micros : records::utcToLocalMicros(instant.micros);
  // Our own calendar arithmetic: std::chrono's years end at 32767.
  const records::CivilDate day = records::civilDateOfMicros(micros);
  char text[40];
  std::snprintf(text, sizeof text, "%02u.%02u.%04lld", day.day, day.month, static_cast<long long>(day.year));
  return text;
}

void putTrainingCardTopicStudent(schemas::TrainingCardTopic& topic,
                                 std::shared_ptr<schemas::TrainingCardTopicStudent> entry) {
  if (!entry) return;
  auto& edge = topic.edges.trainingCardTopicStudents;
  if (!edge) edge.emplace();
  auto& list = *edge;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] && list[i]->id == entry->id) {
      // Replacing in place keeps the entry's position. The return must follow, since the
      // moved-from pointer is now null and would otherwise be inserted below.
      list.raw()[i] = std::move(entry);
      return;
    }
  }
  list.insert(0, std::move(entry));
}

}  // namespace models::office
