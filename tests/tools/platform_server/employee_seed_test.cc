// The employee area's generated data as the client reads it: the employee's weeks around today
// within the days asked for, with overlapping entries, and the students of the search in pages
// of 50 with their calendars.
#include <glib.h>
#include <gtest/gtest.h>

#include <boost/json.hpp>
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

}  // namespace
