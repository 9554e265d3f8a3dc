// The course-lesson page's rules without a display: the course a lesson belongs to, the order and
// titles of the attendance list, how the server's presence answer joins it, and which scanned
// codes name a student of the lesson.
#include "screens/teacher/course_lesson_rules.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include "models/records/json.h"
#include "screens/sign_in/qr_code_codec.h"

namespace teacher {
namespace {

template <class T>
std::shared_ptr<T> read(const std::string& json) {
  return T::fromJson(records::parseJson(json).as_object());
}

std::shared_ptr<schemas::CourseLessonStudent> entry(const std::string& studentID, std::optional<std::string> surname) {
  auto e = std::make_shared<schemas::CourseLessonStudent>();
  e->studentID = studentID;
  if (surname) {
    e->edges.student = std::make_shared<schemas::Student>();
    e->edges.student->id = studentID;
    e->edges.student->firstname = "Vorname";
    e->edges.student->surname = *surname;
  }
  return e;
}

TEST(CourseLessonPage, theUsersCourseHoldingTheLessonWinsOverTheLessonsOwnCourse) {
  auto lesson = read<schemas::CourseLesson>(R"({"id": "cl-1"})");
  auto own = read<schemas::Course>(R"({"id": "own"})");
  auto other = read<schemas::Course>(R"({"id": "other", "edges": {"course_lessons": [{"id": "cl-9"}]}})");
  auto holding = read<schemas::Course>(
      R"({"id": "holding", "edges": {"course_lessons": [{"id": "cl-2"}, {"id": "cl-1"}]}})");
  EXPECT_EQ(courseOfLesson(*lesson, {}), nullptr);  // neither: "Course is null"
  lesson->edges.course.link(own);
  EXPECT_EQ(courseOfLesson(*lesson, {other}), own);
  EXPECT_EQ(courseOfLesson(*lesson, {other, holding}), holding);
  // The lesson holds its course only weakly: once nobody keeps the course, it is gone.
  own.reset();
  EXPECT_EQ(courseOfLesson(*lesson, {other}), nullptr);
}

TEST(CourseLessonPage, theListSortsBySurnameCapitalsFirstAndWithoutSurnameAsZ) {
  records::List<schemas::CourseLessonStudent> list{entry("z", "Zach"), entry("a", "ader"), entry("n", std::nullopt),
                                                   entry("b", "Bauer"), entry("e", "")};
  sortAttendance(list);
  std::vector<std::string> order;
  for (const auto& e : list) order.push_back(e->studentID);
  // "Z" for the ones without a surname sorts before "Zach"; the two keep their order.
  EXPECT_EQ(order, (std::vector<std::string>{"b", "n", "e", "z", "a"}));
}

TEST(CourseLessonPage, aBirthdayTodayAddsTheCakeWhateverTheYear) {
  auto e = entry("s", "Wallner");
  const auto now = records::Instant::local(records::parseIso8601("2026-12-16T10:00:00").micros);
  EXPECT_EQ(attendanceTitle(*e, now), "Vorname Wallner ");
  e->edges.student->birthday = records::parseIso8601("2007-12-16T00:00:00.000Z");
  EXPECT_EQ(attendanceTitle(*e, now), "Vorname Wallner 🎂");
  e->edges.student->birthday = records::parseIso8601("2007-12-17T00:00:00.000Z");
  EXPECT_EQ(attendanceTitle(*e, now), "Vorname Wallner ");
  const auto none = entry("x", std::nullopt);
  EXPECT_EQ(attendanceTitle(*none, now), " ");
  EXPECT_EQ(attendanceAvatarName(*none), "???");
}

TEST(CourseLessonPage, anAnswerReplacesItsStudentsEntryKeepingWhoItIsOrIsAppended) {
  records::List<schemas::CourseLessonStudent> list{entry("anna", "Huber"), entry("lukas", "Gruber")};
  auto answer = read<schemas::CourseLessonStudent>(R"({"id": "x", "present": true, "student_id": "lukas"})");
  auto after = withPresenceAnswer(list, answer);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[1], answer);
  ASSERT_TRUE(after[1]->edges.student);
  EXPECT_EQ(after[1]->edges.student->surname, "Gruber");
  EXPECT_FALSE(list[1]->present);  // the list it came from is left as it was

  auto stranger = read<schemas::CourseLessonStudent>(R"({"id": "y", "present": true, "student_id": "jana",
                                                          "edges": {"student": {"id": "jana", "surname": "Koller"}}})");
  after = withPresenceAnswer(after, stranger);
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[2], stranger);
  sortAttendance(after);
  EXPECT_EQ(after[1]->studentID, "anna");  // Gruber, Huber, Koller
  EXPECT_EQ(after[2]->studentID, "jana");
}

// The answer goes into the lesson record the calendar holds, in place: the record the sign card
// holds stays the one the lesson lists, with its student and signature.
TEST(CourseLessonPage, aPresenceAnswerIsKeptInTheLessonRecord) {
  auto lesson = std::make_shared<schemas::CourseLesson>();
  lesson->edges.courseLessonStudents.emplace();
  lesson->edges.courseLessonStudents->push_back(entry("anna", "Huber"));
  const auto held = (*lesson->edges.courseLessonStudents)[0];
  auto answer = read<schemas::CourseLessonStudent>(
      R"({"id": "x", "present": true, "checked_via_qr_code": true, "student_id": "anna"})");
  keepPresenceInLesson(*lesson, answer);
  ASSERT_EQ(lesson->edges.courseLessonStudents->size(), 1u);
  EXPECT_EQ((*lesson->edges.courseLessonStudents)[0], held);
  EXPECT_TRUE(held->present);
  EXPECT_TRUE(held->checkedViaQrCode);
  ASSERT_TRUE(held->edges.student);
  EXPECT_EQ(held->edges.student->surname, "Huber");

  auto stranger = read<schemas::CourseLessonStudent>(R"({"id": "y", "present": true, "student_id": "jana"})");
  keepPresenceInLesson(*lesson, stranger);
  ASSERT_EQ(lesson->edges.courseLessonStudents->size(), 2u);
  EXPECT_EQ((*lesson->edges.courseLessonStudents)[1], stranger);
}

TEST(CourseLessonPage, onlyTheStudentCardOfAStudentOfTheLessonNamesAParticipant) {
  const auto& codec = sign_in::QrCodeCodec::studentId();
  records::List<schemas::CourseLessonStudent> list{entry("stu-anna", "Huber"), entry("stu-lukas", "Gruber")};
  EXPECT_EQ(scannedParticipant(codec.encode("stu-lukas"), list, codec), list[1]);
  const struct {
    const char* name;
    std::string scanned;
  } refused[] = {
      {"a student of another lesson", codec.encode("stu-jana")},
      {"the hand-off code", sign_in::QrCodeCodec::handoff().encode("stu-anna")},
      {"the student id itself", "stu-anna"},
      {"an empty card", codec.encode("")},
      {"a card under another key", sign_in::QrCodeCodec("TAVIK_", "_ID", std::string(60, 'K')).encode("stu-anna")},
  };
  for (const auto& c : refused) EXPECT_EQ(scannedParticipant(c.scanned, list, codec), nullptr) << c.name;
}

}  // namespace
}  // namespace teacher
