/*
 * Works on lesson records without widgets or state of its own; what changes is in the arguments. A
 * presence answer is applied twice by different means: keepPresenceInLesson updates the matching
 * entry in place, while withPresenceAnswer returns a list that holds the answer itself. Students
 * are matched by id throughout, and null entries are skipped or tolerated except by the sort.
 */
#include "screens/teacher/course_lesson_rules.h"

#include <algorithm>
#include <cmath>

#include "screens/sign_in/qr_code_codec.h"

namespace teacher {

namespace {

// A UTC instant is read by its own date, without a shift to the device's zone: a birthday of 1 May
// 00:00 UTC stays 1 May, where a zone west of Greenwich would make it 30 April.
records::CivilDate dayAsGiven(const records::Instant& instant) {
  return records::civilDateOfMicros(instant.isUtc ? instant.micros : records::utcToLocalMicros(instant.micros));
}

std::string surnameKey(const schemas::CourseLessonStudent& entry) {
  const auto& student = entry.edges.student;
  return student && !student->surname.empty() ? student->surname : std::string("Z");
}

}  // namespace

std::shared_ptr<schemas::Course> courseOfLesson(const schemas::CourseLesson& lesson,
                                                const records::List<schemas::Course>& userCourses) {
  for (const auto& course : userCourses) {
    if (!course || !course->edges.courseLessons) continue;
    for (const auto& held : *course->edges.courseLessons)
      if (held && held->id == lesson.id) return course;
  }
  return lesson.edges.course.get();
}

void sortAttendance(records::List<schemas::CourseLessonStudent>& attendance) {
  attendance.sort([](const schemas::CourseLessonStudent& a, const schemas::CourseLessonStudent& b) {
    return surnameKey(a) < surnameKey(b);
  });
}

bool hasBirthdayOn(const schemas::Student& student, const records::Instant& now) {
  if (!student.birthday) return false;
  const auto birthday = dayAsGiven(*student.birthday);
  const auto today = records::civilDateOfMicros(records::utcToLocalMicros(now.micros));
  // The year plays no part, so a birthday on 29 February matches in leap years only.
  return birthday.month == today.month && birthday.day == today.day;
}

std::string attendanceTitle(const schemas::CourseLessonStudent& entry, const records::Instant& now) {
  const auto& student = entry.edges.student;
  if (!student) return " ";
  return student->firstname + " " + student->surname + " " + (hasBirthdayOn(*student, now) ? "🎂" : "");
}

std::string attendanceAvatarName(const schemas::CourseLessonStudent& entry) {
  const auto& student = entry.edges.student;
  return student ? student->firstname + " " + student->surname : "???";
}

records::List<schemas::CourseLessonStudent> withPresenceAnswer(const records::List<schemas::CourseLessonStudent>& attendance,
                                                               const std::shared_ptr<schemas::CourseLessonStudent>& answer) {
  records::List<schemas::CourseLessonStudent> out = attendance;
  if (!answer) return out;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto& kept = out[i];
    if (!kept || kept->studentID != answer->studentID) continue;
    // The gaps are filled before the slot is overwritten, because kept may refer to that very
    // slot. The answer object itself is changed, which its other holders see too.
    if (!answer->edges.student) answer->edges.student = kept->edges.student;
    if (!answer->edges.signatureStudent) answer->edges.signatureStudent = kept->edges.signatureStudent;
    out.raw()[i] = answer;
    return out;
  }
  out.push_back(answer);
  return out;
}

void keepPresenceInLesson(schemas::CourseLesson& lesson, const std::shared_ptr<schemas::CourseLessonStudent>& answer) {
  if (!answer) return;
  auto& held = lesson.edges.courseLessonStudents;
  if (!held) held.emplace();
  for (const auto& entry : *held) {
    if (!entry || entry->studentID != answer->studentID) continue;
    // Fields are copied one by one so that pointers to this entry stay good. The time and the id
    // are taken only when the answer has them; an answer without them erases nothing.
    entry->present = answer->present;
    entry->checkedViaQrCode = answer->checkedViaQrCode;
    if (answer->addedAt) entry->addedAt = answer->addedAt;
    if (!answer->id.empty()) entry->id = answer->id;
    return;
  }
  held->push_back(answer);
}

std::shared_ptr<schemas::CourseLessonStudent> scannedParticipant(
    std::string_view scanned, const records::List<schemas::CourseLessonStudent>& participants,
    const sign_in::QrCodeCodec& codec) {
  const auto id = codec.decode(scanned);
  // An empty id is refused here, or it would match a participant whose studentID is empty.
  if (!id || id->empty()) return nullptr;
  for (const auto& participant : participants)
    if (participant && participant->studentID == *id) return participant;
  return nullptr;
}

void selectSigner(std::map<std::string, bool>& selection, const std::optional<std::string>& signerID) {
  if (!signerID) {
    for (auto& [id, active] : selection) active = false;
    return;
  }
  // With A active, a call for B changes nothing; B gets its turn only after a call without an id
  // has cleared A.
  for (const auto& [id, active] : selection)
    if (active) return;
  for (auto& [id, active] : selection) active = false;
  selection[*signerID] = true;
}

std::pair<double, double> meetingPoint(double lat, double lng) {
  const double clamped = std::clamp(lat, -90.0, 90.0);
  double wrapped = lng;
  if (lng < -180 || lng > 180) {
    // For 190: 370 mod 360 is 10, less 180 gives −170. For −190: fmod keeps the sign and gives
    // −10, so 360 is added, and 350 less 180 gives 170. Exactly 180 skips this branch, which would
    // turn it into −180.
    wrapped = std::fmod(lng + 180, 360);
    if (wrapped < 0) wrapped += 360;
    wrapped -= 180;
  }
  return {clamped, wrapped};
}

}  // namespace teacher
