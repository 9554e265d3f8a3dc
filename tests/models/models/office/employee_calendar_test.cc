// The employee area's steps around the calendar answer and the training card.
#include "models/models/office/employee_calendar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "models/records/instant.h"
#include "models/records/json.h"

namespace {

using models::office::CalendarRecord;

// Text in, record out: the top level must be a JSON object, since as_object() throws on anything
// else.
std::shared_ptr<models::EmployeeAppointments> appointmentsFrom(const char* text) {
  return models::EmployeeAppointments::fromJson(records::parseJson(text).as_object());
}

// The visitor is generic, so it compiles only while all the alternatives are pointers to records
// whose id has the same type.
std::string describe(const CalendarRecord& record) {
  return std::visit([](const auto& r) { return r->id; }, record);
}

TEST(EmployeeCalendar, RecordsComeInCalendarOrderWithLessonsLinkedToTheirCourse) {
  // The keys deliberately stand in another order than the expected records: driving lessons and
  // the exam list come before the courses here, so the result cannot simply follow the text.
  const auto appointments = appointmentsFrom(R"({
    "driving_lesson_grid": {"id": "g1"},
    "driving_lessons": [{"id": "d1"}, {"id": "d2"}],
    "exam_lists": [{"id": "e1"}],
    "courses": [
      {"id": "c1", "name": "Grundkurs", "edges": {"course_lessons": [{"id": "l1"}, {"id": "l2"}]}},
      {"id": "c2", "edges": {}},
      {"id": "c3", "edges": {"course_lessons": [{"id": "l3"}]}}
    ],
    "employee_time_entries": [{"id": "t1"}]
  })");
  const std::vector<CalendarRecord> records = models::office::calendarRecords(*appointments);

  std::vector<std::string> ids;
  for (const auto& record : records) ids.push_back(describe(record));
  // Lessons come first, course by course, then the exam list, the driving lessons and the time
  // entries. The grid "g1" has no entry in the result.
  EXPECT_EQ(ids, (std::vector<std::string>{"l1", "l2", "l3", "e1", "d1", "d2", "t1"}));

  const auto& l1 = std::get<std::shared_ptr<schemas::CourseLesson>>(records[0]);
  const auto& l2 = std::get<std::shared_ptr<schemas::CourseLesson>>(records[1]);
  const auto& l3 = std::get<std::shared_ptr<schemas::CourseLesson>>(records[2]);
  // Pointers are compared, not contents, so the link has to lead to the very Course held by the
  // appointments; an equal copy would fail.
  EXPECT_EQ(l1->edges.course.get(), appointments->courses[0]);
  EXPECT_EQ(l2->edges.course.get(), appointments->courses[0]);
  // c2 has no lessons, so the third lesson belongs to index 2; counting just the courses with
  // lessons would link it wrongly.
  EXPECT_EQ(l3->edges.course.get(), appointments->courses[2]);
  EXPECT_EQ(l1->edges.course->name, "Grundkurs");
}

TEST(EmployeeCalendar, CourseLinkMakesNoOwnershipCycle) {
  // Both pointers are declared outside the block so that they outlive the appointments and the
  // record list. The lesson is held strongly, the course just observed.
  std::shared_ptr<schemas::CourseLesson> lesson;
  std::weak_ptr<schemas::Course> course;
  {
    const auto appointments = appointmentsFrom(
        R"({"courses": [{"id": "c1", "edges": {"course_lessons": [{"id": "l1"}]}}]})");
    const auto records = models::office::calendarRecords(*appointments);
    lesson = std::get<std::shared_ptr<schemas::CourseLesson>>(records.at(0));
    course = appointments->courses[0];
    // Writing either side stops at the repeat instead of running round the loop.
    const auto written = lesson->toJson();
    const auto& writtenCourse = written.at("edges").at("course").as_object();
    EXPECT_EQ(writtenCourse.at("id").as_string(), "c1");
    // Writing starts at the lesson, goes to its course and meets the same lesson again in the
    // course's list, where null is written in its place.
    EXPECT_TRUE(writtenCourse.at("edges").at("course_lessons").as_array().at(0).is_null());
  }
  // The surviving lesson is now the sole strong pointer left from the block. If its link owned the
  // course, the course would still be alive here.
  EXPECT_TRUE(course.expired());
  EXPECT_FALSE(lesson->edges.course);
}

TEST(EmployeeCalendar, EmptyAnswerGivesNoRecords) {
  EXPECT_TRUE(models::office::calendarRecords(*appointmentsFrom("{}")).empty());
  // An explicit null for the list has to behave like a missing key.
  EXPECT_TRUE(models::office::calendarRecords(*appointmentsFrom(R"({"courses": null})")).empty());
}

// This test sets no TZ, so the texts without a zone must give their written day in whatever zone
// the machine uses. Years are padded to four digits (0987), and longer ones carry no plus sign and
// no leading zeros: +040000 gives 40000.
TEST(EmployeeCalendar, RangeEndsAreSentAsTheirCalendarDay) {
  struct Case {
    records::Instant instant;
    const char* day;
  };
  const Case cases[] = {
      {records::parseIso8601("2025-03-03T00:00:00"), "03.03.2025"},
      {records::parseIso8601("2025-03-03T13:45:10.5"), "03.03.2025"},
      {records::parseIso8601("2025-03-09T23:59:59.999999"), "09.03.2025"},
      // A UTC instant keeps its UTC day.
      {records::parseIso8601("2025-03-09T23:30:00Z"), "09.03.2025"},
      {records::parseIso8601("2024-12-31T23:59:59Z"), "31.12.2024"},
      {records::parseIso8601("0987-01-05T00:00:00Z"), "05.01.0987"},
      // Years beyond the reach of std::chrono's calendar.
      {records::parseIso8601("+040000-02-29T12:00:00Z"), "29.02.40000"},
      {records::parseIso8601("-040000-06-15T00:00:00Z"), "15.06.-40000"},
      {records::parseIso8601("-290308-12-21T19:59:05.224192Z"), "21.12.-290308"},
      {records::parseIso8601("+294247-01-10T04:00:54.775807Z"), "10.01.294247"},
  };
  for (const auto& c : cases) EXPECT_EQ(models::office::formatCalendarDay(c.instant), c.day) << c.day;
}

std::shared_ptr<schemas::TrainingCardTopic> topicFrom(const char* text) {
  return schemas::TrainingCardTopic::fromJson(records::parseJson(text).as_object());
}

// Reading an empty object gives the remaining fields their reading defaults; just the id and the
// amount matter to the tests.
std::shared_ptr<schemas::TrainingCardTopicStudent> answer(const char* id, int amount) {
  auto entry = schemas::TrainingCardTopicStudent::fromJson(boost::json::object{});
  entry->id = id;
  entry->amount = amount;
  return entry;
}

// The optional list is dereferenced unchecked, so callers must first make sure that it holds a
// value.
std::vector<std::string> entryTexts(const schemas::TrainingCardTopic& topic) {
  std::vector<std::string> out;
  for (const auto& entry : *topic.edges.trainingCardTopicStudents)
    out.push_back(entry->id + "=" + std::to_string(entry->amount));
  return out;
}

TEST(TrainingCard, AnsweredEntryReplacesItsNamesakeOrGoesFirst) {
  struct Case {
    const char* name;
    const char* topic;
    const char* answeredID;
    std::vector<std::string> after;
  };
  // The amounts 1 and 2 differ from the 9 being put in, so the result shows which entry was
  // replaced: answering "b" gives a=1, b=9, while "c" gives c=9, a=1, b=2.
  const char* twoEntries =
      R"({"id": "t", "edges": {"training_card_topic_students": [{"id": "a", "amount": 1}, {"id": "b", "amount": 2}]}})";
  const Case cases[] = {
      {"same id replaced in place", twoEntries, "b", {"a=1", "b=9"}},
      {"new id put first", twoEntries, "c", {"c=9", "a=1", "b=2"}},
      {"topic read without edges", R"({"id": "t"})", "c", {"c=9"}},
      {"edge absent from the edges object", R"({"id": "t", "edges": {}})", "c", {"c=9"}},
      {"edge null", R"({"id": "t", "edges": {"training_card_topic_students": null}})", "c", {"c=9"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto topic = topicFrom(c.topic);
    models::office::putTrainingCardTopicStudent(*topic, answer(c.answeredID, 9));
    // ASSERT rather than EXPECT, because entryTexts would dereference an empty optional on the
    // next line.
    ASSERT_TRUE(topic->edges.trainingCardTopicStudents.has_value());
    EXPECT_EQ(entryTexts(*topic), c.after);
  }
}

TEST(TrainingCard, EntryPutIntoAnAbsentEdgeIsWrittenBack) {
  const auto topic = topicFrom(R"({"id": "t", "edges": {}})");
  models::office::putTrainingCardTopicStudent(*topic, answer("c", 3));
  const boost::json::object json = topic->toJson();
  // as_array() throws if the edge is still written as null, so this also proves that the list was
  // created and not merely filled in passing.
  const auto& written = json.at("edges").at("training_card_topic_students").as_array();
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].at("id").as_string(), "c");
}

}  // namespace
