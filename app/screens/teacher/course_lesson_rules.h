// The rules of the employee's course-lesson page without a display: which course a lesson
// belongs to, the order and lines of the attendance list, how a presence answer joins it, and
// which student a scanned QR code names; and the two both lesson pages share, the active
// signature pad and the meeting point.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "models/records/instant.h"
#include "models/schemas/students.h"

namespace sign_in {
class QrCodeCodec;
}

namespace teacher {

// The first of the user's courses that holds a lesson of this lesson's id, else the lesson's
// own course; none when neither exists.
std::shared_ptr<schemas::Course> courseOfLesson(const schemas::CourseLesson& lesson,
                                                const records::List<schemas::Course>& userCourses);

// By surname, compared byte by byte (capitals before small letters); an entry without a student
// or a surname sorts as "Z". Equal keys keep no particular order.
void sortAttendance(records::List<schemas::CourseLessonStudent>& attendance);

// Whether today (the device's date at `now`) has the month and day of the student's birthday,
// read as the record gives it.
bool hasBirthdayOn(const schemas::Student& student, const records::Instant& now);

// "firstname surname", a blank and "🎂" on the birthday; empty (but the blank) without a
// student record.
std::string attendanceTitle(const schemas::CourseLessonStudent& entry, const records::Instant& now);
// The name the row's avatar shows: "???" without a student record.
std::string attendanceAvatarName(const schemas::CourseLessonStudent& entry);

// The list with the server's answer in place of the entry of the same student, or appended. An
// answer that leaves out the student (or the signature) keeps the one the list had, so the row
// still shows who it is.
records::List<schemas::CourseLessonStudent> withPresenceAnswer(const records::List<schemas::CourseLessonStudent>& attendance,
                                                               const std::shared_ptr<schemas::CourseLessonStudent>& answer);
// The answer written into the lesson record the calendar holds, as signatures are: the entry of
// the same student takes the answer's presence (it stays the record the sign card holds), or the
// answer is appended. A page opened again from the calendar shows what was saved.
void keepPresenceInLesson(schemas::CourseLesson& lesson, const std::shared_ptr<schemas::CourseLessonStudent>& answer);

// The entry of the lesson's student whose student card a scanned text is; none for a text that
// is no card of this codec or names nobody of the lesson.
std::shared_ptr<schemas::CourseLessonStudent> scannedParticipant(
    std::string_view scanned, const records::List<schemas::CourseLessonStudent>& participants,
    const sign_in::QrCodeCodec& codec);

// Which signer's pad is the active one: none clears all; a signer id becomes the only active
// one unless another one already is.
void selectSigner(std::map<std::string, bool>& selection, const std::optional<std::string>& signerID);

// A point of the meeting place: latitude clamped into −90…90, longitude wrapped into −180…180.
std::pair<double, double> meetingPoint(double lat, double lng);

}  // namespace teacher
