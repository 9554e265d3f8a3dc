// The employee area's generated data as the client reads it: the employee's weeks around today
// within the days asked for, with overlapping entries, and the students of the search in pages
// of 50 with their calendars.
#include <glib.h>
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <functional>
#include <map>
#include <set>

#include "server_process.h"

namespace {

namespace json = boost::json;
using namespace server_test;

// "dd.MM.yyyy" of the day `days` from today, as the client writes it.
std::string clientDay(int days) {
  GDateTime* now = g_date_time_new_now_utc();
  GDateTime* day = g_date_time_add_days(now, days);
  gchar* text = g_date_time_format(day, "%d.%m.%Y");
  std::string out = text;
  g_free(text);
  g_date_time_unref(day);
  g_date_time_unref(now);
  return out;
}

std::string isoDay(const std::string& client) {
  return client.substr(6, 4) + "-" + client.substr(3, 2) + "-" + client.substr(0, 2);
}

TEST(EmployeeSeed, theEmployeesWeeksAroundTodayComeWithinTheDaysAskedForAndOverlap) {
  ServerProcess server;
  const std::string from = clientDay(-3), to = clientDay(3);
  const json::value answer =
      server.get("employee/colleague/emp-maria/appointments?start=" + from + "&end=" + to, kEmployeeToken).json();
  const json::object& all = answer.as_object();
  std::map<std::string, int> starts;
  std::size_t count = 0;
  auto check = [&](const json::value& record) {
    const std::string start(record.at("start").as_string());
    EXPECT_GE(start.substr(0, 10), isoDay(from)) << record.at("id");
    EXPECT_LE(start.substr(0, 10), isoDay(to)) << record.at("id");
    ++starts[start];
    ++count;
  };
  for (const char* list : {"driving_lessons", "exam_lists", "employee_time_entries"})
    for (const auto& record : all.at(list).as_array()) check(record);
  for (const auto& course : all.at("courses").as_array())
    for (const auto& lesson : course.at("edges").at("course_lessons").as_array()) check(lesson);
  // A week holds at least four working days of lessons; the weekly meeting hour is crowded.
  EXPECT_GE(all.at("driving_lessons").as_array().size(), 16u);
  int most = 0;
  for (const auto& [start, n] : starts) most = std::max(most, n);
  EXPECT_GE(most, 8);
  EXPECT_GT(count, 20u);
}

TEST(EmployeeSeed, fiveHundredStudentsAreSearchedByNamePageByPage) {
  ServerProcess server;
  auto page = [&](int offset, const std::string& query) {
    return server.get("employee/students?offset=" + std::to_string(offset) + "&pageSize=50&query=" + query, kEmployeeToken)
        .json()
        .as_array();
  };
  std::set<std::string> ids;
  for (int offset = 0;; offset += 50) {
    const json::array students = page(offset, "");
    for (const auto& s : students) ids.insert(std::string(s.at("id").as_string()));
    if (students.size() < 50) break;
  }
  EXPECT_GE(ids.size(), 500u);
  // "er" is in many names: several pages, each name holding it.
  std::size_t matching = 0;
  for (int offset = 0; offset < 500; offset += 50) {
    const json::array students = page(offset, "er");
    for (const auto& s : students) {
      const std::string name = std::string(s.at("firstname").as_string()) + " " + std::string(s.at("surname").as_string());
      EXPECT_NE(name.find("er"), std::string::npos) << name;
    }
    matching += students.size();
  }
  EXPECT_GT(matching, 100u);
  const json::array one = page(0, "Lena%20Gruber");
  ASSERT_EQ(one.size(), 1u);
  const std::string id(one.front().at("id").as_string());
  const json::value details = server.get("employee/student/" + id + "/details", kEmployeeToken).json();
  EXPECT_EQ(details.at("edges").at("driving_lessons").as_array().size(), 4u);
  EXPECT_EQ(details.at("edges").at("exam_lists").as_array().size(), 1u);
}

// What the lesson pages show is on the instructor's road: her week's driving lessons name their
// instructor and student signers, each student learns after an education path whose definition
// the student's details hold (Anna's every working day at one, with purchases, open invoices and
// a logbook); every student is writable, and what the server stored it serves back.
TEST(EmployeeSeed, theInstructorsLessonsHoldEveryEdgeTheirPagesShowAndWhatWasSavedComesBack) {
  ServerProcess server;
  const std::string week = "employee/colleague/emp-maria/appointments?start=" + clientDay(-7) + "&end=" + clientDay(7);
  const auto calendar = [&] { return server.get(week, kEmployeeToken).json(); };
  const json::value first = calendar();
  const json::object* annas = nullptr;
  const json::object* generated = nullptr;
  for (const auto& lesson : first.at("driving_lessons").as_array()) {
    const auto& edges = lesson.at("edges").as_object();
    ASSERT_EQ(edges.at("driving_lesson_employees").as_array().size(), 1u) << lesson.at("id");
    EXPECT_EQ(edges.at("driving_lesson_employees").at(0).at("edges").at("employee").at("firstname"), "Maria");
    const auto& participant = edges.at("driving_lesson_students").at(0).as_object();
    EXPECT_EQ(participant.at("education_path_id"), "ep-b") << lesson.at("id");
    if (participant.at("student_id") == "stu-anna" && !annas) annas = &lesson.as_object();
    if (participant.at("student_id") != "stu-anna" && !generated) generated = &lesson.as_object();
  }
  ASSERT_TRUE(annas);
  ASSERT_TRUE(generated);
  const std::string annasLesson(annas->at("id").as_string());
  const std::string other(generated->at("edges").at("driving_lesson_students").at(0).at("student_id").as_string());

  // The students' details: the education path with its definition, steps and training cards.
  const json::value anna = server.get("employee/student/stu-anna/details", kEmployeeToken).json();
  EXPECT_FALSE(anna.at("edges").at("purchases").at(0).at("edges").at("invoices").as_array().empty());
  EXPECT_FALSE(anna.at("edges").at("logbook_lists").as_array().empty());
  EXPECT_FALSE(anna.at("edges").at("driving_lessons").as_array().empty());  // her calendar on her page
  const json::value theOther = server.get("employee/student/" + other + "/details", kEmployeeToken).json();
  const auto& path = theOther.at("edges")
                         .at("purchases")
                         .at(0)
                         .at("edges")
                         .at("purchase_offerings")
                         .at(0)
                         .at("edges")
                         .at("offering")
                         .at("edges")
                         .at("education_paths")
                         .at(0);
  EXPECT_EQ(path.at("id"), "ep-b");
  EXPECT_FALSE(
      path.at("edges").at("education_path_definitions").at(0).at("edges").at("education_path_steps").as_array().empty());

  // Writes to a generated student are taken; the values, the presence and the signatures come back.
  const auto send = [&](const char* method, const std::string& route, const std::string& body) {
    Request r;
    r.method = method;
    r.path = route;
    r.body = body;
    r.token = std::string(kEmployeeToken);
    return server.send(r).status;
  };
  EXPECT_EQ(send("PUT",
                 "employee/student/" + other + "/" + std::string(generated->at("id").as_string()) +
                     "/training-card/tct-parking",
                 R"({"amount": -1, "note": null})"),
            200u);  // a counter has no lower bound
  EXPECT_EQ(send("PUT", "employee/student/stu-anna/" + annasLesson + "/training-card/tct-roundabout",
                 R"({"amount": 61, "note": null})"),
            200u);
  EXPECT_EQ(send("PATCH", "employee/student/" + other + "/profile-picture",
                 R"({"image": {"id": "img-x", "width": 1, "height": 1, "format": "png", "file_path": "x.png"}})"),
            204u);
  EXPECT_EQ(send("PATCH", "employee/driving-lesson/" + annasLesson + "/employee/emp-maria/signature",
                 R"({"signature_image_id": "img-sig-1"})"),
            204u);
  EXPECT_EQ(send("PUT", "employee/course-lesson/gen-m-cl-2/student/stu-anna", R"({"present": true})"), 200u);

  const json::value again = calendar();
  for (const auto& lesson : again.at("driving_lessons").as_array())
    if (lesson.at("id") == json::value(annasLesson))
      EXPECT_EQ(lesson.at("edges").at("driving_lesson_employees").at(0).at("edges").at("signature_employee").at("id"),
                "img-sig-1");
  for (const auto& course : again.at("courses").as_array())
    for (const auto& lesson : course.at("edges").at("course_lessons").as_array())
      if (lesson.at("id") == "gen-m-cl-2")
        for (const auto& entry : lesson.at("edges").at("course_lesson_students").as_array())
          EXPECT_EQ(entry.at("present").as_bool(), entry.at("student_id") == "stu-anna");
  const json::value annaAgain = server.get("employee/student/stu-anna/details", kEmployeeToken).json();
  bool recorded = false;
  std::function<void(const json::value&)> walk = [&](const json::value& v) {
    if (v.is_array())
      for (const auto& item : v.as_array()) walk(item);
    if (!v.is_object()) return;
    const auto& o = v.as_object();
    if (o.contains("designation") && o.at("id") == "tct-roundabout") {
      const auto& history = o.at("edges").at("training_card_topic_students").as_array();
      recorded = history.size() == 2 && history.at(0).at("amount") == 61 &&
                 history.at(0).at("edges").at("employee").at("surname") == "Berger";
    }
    for (const auto& [key, item] : o) walk(item);
  };
  walk(annaAgain);
  EXPECT_TRUE(recorded) << "the recorded value heads the topic's history";
  const json::value otherAgain = server.get("employee/student/" + other + "/details", kEmployeeToken).json();
  EXPECT_EQ(otherAgain.at("edges").at("profile_picture").at("id"), "img-x");
}

}  // namespace
