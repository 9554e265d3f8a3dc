#pragma once

// Pure steps of the employee area around the calendar answer and the training card: the order in
// which the calendar shows the records of an answer, the day texts of a requested range, and how
// an answered training-card value joins its topic.

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "models/records/instant.h"
#include "models/schemas/staff.h"
#include "models/schemas/students.h"
#include "models/models/office_staff.h"

namespace models::office {

// One record that becomes one calendar entry.
using CalendarRecord = std::variant<std::shared_ptr<schemas::CourseLesson>, std::shared_ptr<schemas::ExamList>,
                                    std::shared_ptr<schemas::DrivingLesson>, std::shared_ptr<schemas::EmployeeTimeEntry>>;

// The records of an appointments answer in calendar order: the lessons of every course (course by
// course, each lesson in its course's order), then the exam lists, the driving lessons and the time
// entries. Each course lesson's `course` edge is linked to the course that holds it; the link is
// weak, so course and lesson form no ownership cycle. The lesson grid is not used.
std::vector<CalendarRecord> calendarRecords(const EmployeeAppointments& appointments);

// A range end as the appointments request sends it: "dd.MM.yyyy", the calendar day of the instant
// in the frame it was made in (local or UTC), whatever its time of day.
std::string formatCalendarDay(const records::Instant& instant);

// Puts the answered student entry into the topic's `training_card_topic_students` edge: it
// replaces the entry with the same id, or goes first when none has that id. An edge the server did
// not send becomes a list holding just the new entry.
void putTrainingCardTopicStudent(schemas::TrainingCardTopic& topic,
                                 std::shared_ptr<schemas::TrainingCardTopicStudent> entry);

}  // namespace models::office
