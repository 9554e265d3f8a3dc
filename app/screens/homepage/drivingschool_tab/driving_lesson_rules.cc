/*
 * Works out what can be said about a driving lesson from its record: names, times, the minutes
 * left to cancel, the school's changes and one status. Nothing here alters the lesson.
 * lessonChanges compares the finished texts of lessonDateText, lessonTimeRange and instructorText,
 * so a shift that does not show in them, such as a start moved from 10:00:10 to 10:00:40, counts
 * as no change.
 */
#include "screens/homepage/drivingschool_tab/driving_lesson_rules.h"

#include "screens/homepage/drivingschool_tab/student_appointments.h"
#include "ui/format/formats.h"

namespace homepage::drivingschool_tab {

namespace {

template <class List, class Text>
std::optional<std::string> joined(const List& list, Text text) {
  std::string out;
  for (const auto& each : list)
    if (each) out += (out.empty() ? "" : ", ") + text(*each);
  // Null entries were skipped above, so a list of nothing but nulls ends here just like an empty
  // one.
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace

LessonPtr currentLesson(const models::V2StudentEducation* education, const LessonPtr& opened) {
  if (!education || !opened || !opened->planningID) return opened;
  for (const auto& lesson : education->drivingLessons)
    if (lesson && lesson->planningID == opened->planningID) return lesson;
  return opened;
}

std::optional<std::string> instructorText(const records::List<models::V2StudentEducationEmployee>& employees) {
  return joined(employees, [](const models::V2StudentEducationEmployee& e) { return e.firstname + " " + e.surname; });
}

std::optional<std::string> vehicleText(const records::List<models::V2StudentEducationVehicle>& vehicles) {
  return joined(vehicles, [](const models::V2StudentEducationVehicle& v) {
    return v.licensePlate ? v.name + " (" + *v.licensePlate + ")" : v.name;
  });
}

CancelWindow cancelWindow(const models::V2StudentEducationDrivingLesson& lesson, std::int64_t nowMicros) {
  CancelWindow window;
  if (!lesson.planningID || lesson.bookingStatus != "pending" || !lesson.cancelableUntil) return window;
  // A deadline equal to now counts as expired, since only a later one is cancelable.
  window.cancelable = lesson.cancelableUntil->micros > nowMicros;
  window.expired = !window.cancelable;
  if (window.cancelable) {
    // Cut to whole seconds, then rounded up to minutes: 61 s give (61 + 59) / 60 = 2, 60 s give 1.
    // With less than a second left this is 0 although cancelable is still true.
    const std::int64_t seconds = (lesson.cancelableUntil->micros - nowMicros) / 1000000;
    window.minutesLeft = (seconds + 59) / 60;
  }
  return window;
}

std::string lessonDateText(const records::Instant& start, const std::string& language) {
  static const ui::DatePattern pattern("E dd.MM.yyyy");
  return pattern.format(timeToAustria(start), language);
}

std::string lessonTimeRange(const records::Instant& start, const records::Instant& end) {
  return timeToAustria(start).format("%H:%M") + " - " + timeToAustria(end).format("%H:%M");
}

LessonChanges lessonChanges(const models::V2StudentEducationDrivingLesson& lesson, const std::string& language) {
  LessonChanges changes;
  if (!needsStudentConfirmation(lesson) || !lesson.requested) return changes;
  const auto& requested = *lesson.requested;
  changes.date = lessonDateText(requested.start, language) != lessonDateText(lesson.start, language);
  changes.time = lessonTimeRange(requested.start, requested.end) != lessonTimeRange(lesson.start, lesson.end);
  const auto before = instructorText(requested.employees);
  // Without requested instructors this stays false. With some requested and none assigned now,
  // value_or compares against an empty text and the result is true.
  changes.instructors = before && *before != instructorText(lesson.employees).value_or("");
  return changes;
}

LessonStatus lessonStatus(const models::V2StudentEducationDrivingLesson& lesson) {
  // Tested before needsStudentConfirmation, so a pending booking stays pending whatever that
  // returns.
  if (lesson.bookingStatus == "pending") return LessonStatus::pending;
  if (needsStudentConfirmation(lesson)) return LessonStatus::needsConfirmation;
  if (lesson.bookingStatus == "confirmed") return LessonStatus::confirmed;
  if (lesson.bookingStatus == "confirmed_by_student") return LessonStatus::confirmedByStudent;
  return LessonStatus::none;
}

}  // namespace homepage::drivingschool_tab
