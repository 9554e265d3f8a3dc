// The in-place changes that the data layer and the employee area make to read records, the
// secret columns, and a whole student details answer.

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/json.hpp>

#include "models/records/json.h"
#include "models/records/records.h"
#include "models/records/all.h"
#include "staff_test_support.h"

namespace {

using staff_test::contains;
using staff_test::readData;

boost::json::object object(std::string_view text) { return records::parseJson(text).as_object(); }

// Covers the edge set with link, which refers to the course without owning it. The course already
// owns its lessons, so an owning edge back would form a cycle that never gets freed.
TEST(StaffRecords, linkedLessonsPointAtTheirCourseWithoutOwningIt) {
  auto course = schemas::Course::fromJson(
      object(R"({"id": "c1", "name": "Theorie", "edges": {"course_lessons": [{"id": "l1"}, {"id": "l2"}]}})"));
  ASSERT_TRUE(course->edges.courseLessons);
  for (const auto& lesson : *course->edges.courseLessons) lesson->edges.course.link(course);

  // This copy of the pointer keeps the lesson alive after the course and its list are gone, which
  // the last check needs.
  auto first = course->edges.courseLessons->at(0);
  EXPECT_EQ(first->edges.course.get(), course);

  // Writing either side stops where the cycle would close.
  boost::json::object written = course->toJson();
  const auto& lessons = written.at("edges").at("course_lessons").as_array();
  ASSERT_EQ(lessons.size(), 2u);
  // The course is already being written when its lesson is reached, so the edge back to it becomes
  // null instead of recursing.
  EXPECT_TRUE(lessons[0].at("edges").at("course").is_null());
  boost::json::object lessonJson = first->toJson();
  EXPECT_EQ(lessonJson.at("edges").at("course").at("name"), "Theorie");
  // Started from the lesson, the course is written in full, and the list keeps its length: the
  // lesson being written leaves a null at index 0 rather than being dropped.
  EXPECT_TRUE(lessonJson.at("edges").at("course").at("edges").at("course_lessons").as_array()[0].is_null());

  // The link does not keep the course alive.
  std::weak_ptr<schemas::Course> watch = course;
  // Releases the last owning pointer. Had the link owned the course, the weak pointer would not
  // expire here.
  course.reset();
  EXPECT_TRUE(watch.expired());
  // Once its target is gone, a linked edge reads as null, so callers must check it each time and
  // not rely on an earlier result.
  EXPECT_EQ(first->edges.course.get(), nullptr);
}

// An edge filled by reading owns its record. Nothing else holds this course, so it would be gone
// at once if the edge behaved like a linked one.
TEST(StaffRecords, courseReadInALessonIsOwnedByIt) {
  auto lesson = schemas::CourseLesson::fromJson(object(R"({"id": "l1", "edges": {"course": {"id": "c1"}}})"));
  ASSERT_TRUE(lesson->edges.course);
  EXPECT_EQ(lesson->edges.course->id, "c1");
  EXPECT_EQ(lesson->toJson().at("edges").at("course").at("id"), "c1");
}

TEST(StaffRecords, signatureEdgesTakeANewImageInPlace) {
  // The records start from different input, without edges and with an empty edges object, and both
  // must have an edges member that can be assigned to straight away.
  auto employee = schemas::DrivingLessonEmployee::fromJson(object(R"({"id": "dle1"})"));
  auto student = schemas::DrivingLessonStudent::fromJson(object(R"({"id": "dls1", "edges": {}})"));
  auto attendance = schemas::CourseLessonStudent::fromJson(object(R"({"id": "cls1"})"));
  auto image = schemas::Image::fromJson(object(R"({"id": "sig1"})"));

  const auto* edgesBefore = &employee->edges;
  // One image is shared by three records, so a later change to it would show in all of them.
  employee->edges.signatureEmployee = image;
  student->edges.signatureStudent = image;
  attendance->edges.signatureStudent = image;

  // The address is unchanged, so references to edges taken before the assignment still see the new
  // image.
  EXPECT_EQ(&employee->edges, edgesBefore);
  EXPECT_EQ(employee->toJson().at("edges").at("signature_employee").at("id"), "sig1");
  EXPECT_EQ(student->toJson().at("edges").at("signature_student").at("id"), "sig1");
  EXPECT_EQ(attendance->toJson().at("edges").at("signature_student").at("id"), "sig1");
}

TEST(StaffRecords, definitionsSortInPlaceAndLinkBackToTheirPath) {
  auto path = schemas::EducationPath::fromJson(object(R"({"id": "ep", "name": "Führerschein B", "edges": {
      "education_path_definitions": [{"id": "new", "valid_from": "2025-01-01T00:00:00Z"},
                                     {"id": "old", "valid_from": "2023-01-01T00:00:00Z"}]}})"));
  ASSERT_TRUE(path->edges.educationPathDefinitions);
  // Taken by reference so that the sort below reorders the record's own list and not a copy.
  auto& definitions = path->edges.educationPathDefinitions.value();
  // Keeps hold of the "new" definition by pointer, to show that sorting moves the records without
  // replacing them.
  auto held = definitions[0];
  // The comparator receives the records themselves, not their pointers. By start date 2023 comes
  // before 2025, so "old" moves to index 0 and "new" to index 1.
  definitions.sort([](const auto& a, const auto& b) { return a.validFrom.micros < b.validFrom.micros; });
  EXPECT_EQ(definitions[0]->id, "old");
  EXPECT_EQ(definitions[1], held);
  EXPECT_EQ(path->toJson().at("edges").at("education_path_definitions").as_array()[0].at("id"), "old");

  // The path owns its definitions, so the way back is a link. Writing the path then puts null at
  // that edge, here at index 1 where the sort left the held record.
  held->edges.educationPath.link(path);
  EXPECT_EQ(held->edges.educationPath->name, "Führerschein B");
  EXPECT_TRUE(
      path->toJson().at("edges").at("education_path_definitions").as_array()[1].at("edges").at("education_path").is_null());
}

TEST(StaffRecords, savedTrainingCardValueReplacesOrLeadsTheList) {
  auto topic = schemas::TrainingCardTopic::fromJson(object(R"({"id": "t1", "edges": {}})"));
  EXPECT_FALSE(topic->edges.trainingCardTopicStudents);
  // An empty edges object leaves the list absent, and dereferencing an absent list is undefined,
  // so it is created before save touches it.
  topic->edges.trainingCardTopicStudents.emplace();

  // Replaces the entry with the same id where it stands, or puts a new one at the front. Saving
  // v1, v2 and v1 again gives [v1], then [v2, v1], then [v2, v1] with the amount of v1 going from
  // 40 to 80.
  auto save = [&](std::string_view answer) {
    auto value = schemas::TrainingCardTopicStudent::fromJson(object(answer));
    auto& list = *topic->edges.trainingCardTopicStudents;
    auto same = std::find_if(list.begin(), list.end(), [&](const auto& entry) { return entry->id == value->id; });
    if (same == list.end()) {
      list.insert(0, value);
      return;
    }
    // The position is kept as an index because erase may invalidate the iterator. Inserting at
    // that index puts the new value exactly where the old one stood, so the order on screen does
    // not jump.
    const auto index = static_cast<std::size_t>(same - list.begin());
    list.erase(index);
    list.insert(index, value);
  };
  save(R"({"id": "v1", "amount": 40})");
  save(R"({"id": "v2", "amount": 60})");
  save(R"({"id": "v1", "amount": 80})");

  const boost::json::object topicJson = topic->toJson();
  const auto& written = topicJson.at("edges").at("training_card_topic_students").as_array();
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[0].at("id"), "v2");
  EXPECT_EQ(written[1].at("amount"), 80);

  // The empty lists given for an absent edges object belong to the record too.
  auto plain = schemas::TrainingCardTopic::fromJson(object(R"({"id": "t2"})"));
  plain->edges.trainingCardTopicStudents->push_back(schemas::TrainingCardTopicStudent::fromJson(object("{}")));
  // A record read after the change to t2 still has an empty list, so the default is made afresh
  // for each record and is not one shared object.
  EXPECT_TRUE(schemas::TrainingCardTopic::fromJson(object(R"({"id": "t3"})"))->edges.trainingCardTopicStudents->empty());
}

// Reaches a record through names instead of typed members, for code that holds a Ref and does not
// know the type behind it.
TEST(StaffRecords, lessonStudentAnswersEdgesAndStudentByName) {
  auto lesson = schemas::DrivingLesson::fromJson(object(R"({"id": "l1", "edges": {"driving_lesson_students": [
      {"id": "dls1", "edges": {"student": {"id": "s1", "firstname": "Mara"}}}]}})"));
  records::Ref lessonStudent(lesson->edges.drivingLessonStudents->at(0));
  EXPECT_EQ(lessonStudent.id(), "dls1");
  records::Ref student = lessonStudent.edges().edge("student");
  ASSERT_TRUE(student);
  // The typed view has to name the type the edge really holds, here Student; toJson on the Ref
  // needs no type.
  EXPECT_EQ(student.as<schemas::Student>()->firstname, "Mara");
  EXPECT_EQ(student.toJson().at("firstname"), "Mara");
  // Ids are not always text: this one is the JSON number 7, and Ref hands it back as a number.
  EXPECT_EQ(records::Ref(schemas::Vote::fromJson(object(R"({"id": 7})"))).id(), 7);
}

TEST(StaffRecords, secretsTravelButStayOutOfLogText) {
  struct Case {
    const records::TypeInfo& type;
    // The record's type is erased so that one table can hold different types. The TypeInfo beside
    // it must belong to the same type, since writing and logging go by it alone.
    std::shared_ptr<void> record;
    std::string secret;
  };
  const Case cases[] = {
      {records::typeOf<schemas::EmployeeDashboardAccess>(),
       schemas::EmployeeDashboardAccess::fromJson(object(R"({"username": "lena", "password": "pw-93kd"})")), "pw-93kd"},
      {records::typeOf<schemas::DashAuthToken>(),
       schemas::DashAuthToken::fromJson(object(R"({"token": "tok-5512", "ip": "10.0.0.8"})")), "tok-5512"},
      {records::typeOf<schemas::Student>(),
       schemas::Student::fromJson(object(R"({"firstname": "Mara", "nalvoria_token": "nv-77aa"})")), "nv-77aa"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type.name);
    // The secret must be present in the written JSON first, which also shows that it was read; its
    // absence from the log on the next line then means something.
    EXPECT_NE(records::writeJson(records::writeRecord(c.type, c.record.get())).find(c.secret), std::string::npos);
    EXPECT_EQ(records::logText(c.type, c.record.get()).find(c.secret), std::string::npos);
  }
  // A secret nested in an edge is left out as well.
  auto employee = schemas::Employee::fromJson(
      object(R"({"id": "e1", "edges": {"employee_dashboard_access": {"password": "pw-93kd"}}})"));
  EXPECT_EQ(records::logText(records::typeOf<schemas::Employee>(), employee.get()).find("pw-93kd"), std::string::npos);
}

TEST(StaffRecords, studentDetailsAnswerReadsAndRoundTrips) {
  const boost::json::value answer = records::parseJson(readData("student_details.json"));
  const records::Reader* reader = records::schemaTypes().find(typeid(schemas::Student));
  ASSERT_NE(reader, nullptr);
  // readObject returns an untyped pointer, so the cast is right only because the reader was looked
  // up under Student's own typeid.
  auto student = std::static_pointer_cast<schemas::Student>(reader->readObject(answer));

  EXPECT_EQ(student->surname, "Pichler");
  EXPECT_EQ(student->vestragonCustomerID, 88112);
  auto lessonStudent = student->edges.drivingLessons->at(0)->edges.drivingLessonStudents->at(0);
  EXPECT_EQ(lessonStudent->numbers, (std::vector<std::int64_t>{5, 6}));
  const auto& path = lessonStudent->edges.educationPath;
  ASSERT_TRUE(path && path->edges.educationPathDefinitions);
  const auto& definitions = path->edges.educationPathDefinitions.value();
  ASSERT_EQ(definitions.size(), 2u);
  EXPECT_EQ(definitions[0]->edges.educationPathSteps->at(1)->edges.requiredSteps->at(0)->id, "eps-1");
  EXPECT_TRUE(definitions[1]->edges.educationPathSteps->empty());
  EXPECT_EQ(student->edges.courseLessons->at(0)->edges.course->name, "Theoriekurs März");
  auto examStudent = student->edges.examLists->at(0)->edges.examListStudents->at(0);
  // The record has a text column and an edge that are both called student; the text is filled
  // while the edge stays null.
  EXPECT_EQ(examStudent->student, "Mara Pichler");
  EXPECT_EQ(examStudent->edges.student, nullptr);
  EXPECT_EQ(examStudent->edges.examListStudentDrivingLicenseClass->at(0)->edges.drivingLicenseClass->id, 5);
  EXPECT_EQ(student->edges.profilePicture->edges.file->cdnPath, "avatars/s-204.webp");

  // Everything given comes back under the same keys, and a second pass changes nothing.
  const boost::json::object written = student->toJson();
  std::string why;
  // A one-way comparison, as the written form may hold more keys than the answer, such as nulls
  // for values that were not given.
  EXPECT_TRUE(contains(answer, written, why)) << why;
  const std::string text = records::writeJson(written);
  EXPECT_EQ(records::writeJson(schemas::Student::fromJson(written)->toJson()), text);

  // A page of students reads through the list entry.
  boost::json::array page{answer, boost::json::object{{"id", "s-205"}}};
  // A list type has a registry entry of its own, found by the typeid of List<Student> and not by
  // that of Student.
  const records::Reader* pageReader = records::schemaTypes().find(typeid(records::List<schemas::Student>));
  ASSERT_NE(pageReader, nullptr);
  // The list is built from the untyped items that readList returns, so its element type must match
  // the reader's.
  records::List<schemas::Student> students(pageReader->readList(page));
  ASSERT_EQ(students.size(), 2u);
  EXPECT_EQ(students[1]->id, "s-205");
}

}  // namespace
