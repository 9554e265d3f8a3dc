// The rules of a driving lesson's page without a display: which state of the lesson it shows
// after a reload, its texts, the free-cancellation window and what the school changed since the
// student booked it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "models/models/education.h"

namespace homepage::drivingschool_tab {

using LessonPtr = std::shared_ptr<const models::V2StudentEducationDrivingLesson>;

// The lesson of the kept education with the same planning id as `opened`, else `opened` itself.
LessonPtr currentLesson(const models::V2StudentEducation* education, const LessonPtr& opened);

// "Maria Berger, Tobias Reiter"; none for no employees.
std::optional<std::string> instructorText(const records::List<models::V2StudentEducationEmployee>& employees);
// "Golf (G-123AB), Polo"; none for no vehicles.
std::optional<std::string> vehicleText(const records::List<models::V2StudentEducationVehicle>& vehicles);

struct CancelWindow {
  bool cancelable = false;
  bool expired = false;
  std::int64_t minutesLeft = 0;
};
// A pending booking with a planning id and a deadline: cancelable while the deadline is after
// `nowMicros`, with the whole seconds left counted in minutes rounded up; expired after it.
CancelWindow cancelWindow(const models::V2StudentEducationDrivingLesson& lesson, std::int64_t nowMicros);

struct LessonChanges {
  bool date = false;
  bool time = false;
  bool instructors = false;
};
// What the school changed against the booking, only while it waits for the student's
// confirmation and the booking is known: the Vienna date text, the time range, the
// instructors (an empty requested list is no change).
LessonChanges lessonChanges(const models::V2StudentEducationDrivingLesson& lesson, const std::string& language);

enum class LessonStatus { none, pending, needsConfirmation, confirmed, confirmedByStudent };
LessonStatus lessonStatus(const models::V2StudentEducationDrivingLesson& lesson);

// "Mi 16.12.2026" in `language`, and "10:00 - 10:50" (both in Vienna).
std::string lessonDateText(const records::Instant& start, const std::string& language);
std::string lessonTimeRange(const records::Instant& start, const records::Instant& end);

}  // namespace homepage::drivingschool_tab
