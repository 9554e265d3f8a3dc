// What each scanned text does on the attendance scanner: a student's card names a student by the
// server's identification code or by the program's own payload; only the lesson's students are
// marked, and the one just marked counts once.
#include <gtest/gtest.h>

#include "screens/sign_in/qr_code_codec.h"
#include "screens/teacher/course_lesson_attendance_scanner.h"

namespace teacher {
namespace {

std::shared_ptr<schemas::CourseLessonStudent> enrolled(const std::string& id, std::optional<std::string> code) {
  auto entry = std::make_shared<schemas::CourseLessonStudent>();
  entry->id = "cl-1-" + id;
  entry->studentID = id;
  entry->edges.student = std::make_shared<schemas::Student>();
  entry->edges.student->id = id;
  entry->edges.student->identificationQrCode = std::move(code);
  return entry;
}

TEST(AttendanceScan, aCardMarksTheLessonsStudentByEitherCodeAndNobodyElse) {
  const auto& codec = sign_in::QrCodeCodec::studentId();
  records::List<schemas::CourseLessonStudent> lesson{enrolled("stu-anna", "WNLW:stu-anna"),
                                                     enrolled("stu-lukas", std::nullopt)};
  lesson.push_back(std::make_shared<schemas::CourseLessonStudent>());  // a bare entry: no student, no id
  const struct {
    std::string scanned, last;
    AttendanceScan outcome;
    const char* student;
  } cases[] = {
      {"WNLW:stu-anna", "", AttendanceScan::marked, "stu-anna"},             // the server's code on her card
      {codec.encode("stu-anna"), "", AttendanceScan::marked, "stu-anna"},    // the program's own payload
      {codec.encode("stu-lukas"), "", AttendanceScan::marked, "stu-lukas"},  // no code from the server
      {"WNLW:stu-anna", "stu-anna", AttendanceScan::repeated, "stu-anna"},   // just marked
      {codec.encode("stu-anna"), "stu-anna", AttendanceScan::repeated, "stu-anna"},
      {"WNLW:stu-anna", "stu-lukas", AttendanceScan::marked, "stu-anna"},
      {"WNLW:stu-lukas", "", AttendanceScan::refused, ""},  // not his code: the server gave none
      {"WNLW:stu-jana", "", AttendanceScan::refused, ""},   // not in this lesson
      {codec.encode("stu-jana"), "", AttendanceScan::refused, ""},
      {"wnlw:stu-anna", "", AttendanceScan::refused, ""},  // codes match exactly
      {"", "", AttendanceScan::refused, ""},               // matches the bare entry by nothing
      {codec.encode(""), "", AttendanceScan::refused, ""},
      {"https://www.wenlow.example.at", "", AttendanceScan::refused, ""},
  };
  for (const auto& c : cases) {
    const auto result = attendanceScanOf(c.scanned, lesson, c.last, codec);
    EXPECT_EQ(static_cast<int>(result.outcome), static_cast<int>(c.outcome)) << c.scanned << " after " << c.last;
    EXPECT_EQ(result.participant ? result.participant->studentID : "", c.student) << c.scanned;
  }
}

}  // namespace
}  // namespace teacher
