// The employee area: colleagues and their calendars (seeded and generated around today), the school's students, training cards,
// attendance and lesson signatures.

#include <glib.h>

#include <algorithm>

#include "employee_seed.h"
#include "endpoints.h"
#include "endpoints_support.h"

namespace platform_server {

namespace {

// Days of the calendar query as "yyyy-MM-dd": the client's "dd.MM.yyyy", or an ISO-8601 text or
// day; a text of another form filters nothing.
std::optional<std::string> isoDay(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  if (text->size() == 10 && (*text)[2] == '.' && (*text)[5] == '.') {
    const std::string day = text->substr(6, 4) + "-" + text->substr(3, 2) + "-" + text->substr(0, 2);
    return isDateTime(day) ? std::optional<std::string>(day) : std::nullopt;
  }
  if (text->size() < 10) return std::nullopt;
  const std::string day = text->substr(0, 10);
  return isDateTime(day) ? std::optional<std::string>(day) : std::nullopt;
}

bool withinDays(const json::value& record, const std::string& from, const std::string& to) {
  const std::string day = std::string(record.at("start").as_string()).substr(0, 10);
  return day >= from && day <= to;
}

json::array keptWithin(const json::array& records, const std::string& from, const std::string& to) {
  json::array kept;
  for (const auto& record : records)
    if (withinDays(record, from, to)) kept.push_back(record);
  return kept;
}

// The seeded appointments of a colleague and the generated weeks around today, within the days
// asked for (every list, and the course lessons inside each course).
Reply colleagueAppointments(Exchange& ex) {
  const auto start = ex.queryValue("start");
  const auto end = ex.queryValue("end");
  if (!start || !end) throw HttpError(400, "start and end are required");
  const std::string colleague = ex.param("colleagueId");
  const json::value* seeded = ex.world.doc("appointments").as_object().if_contains(colleague);
  if (!seeded && !findBy(ex.world.doc("colleagues").as_array(), "id", json::value(colleague)))
    throw HttpError(404, "colleague not found");
  json::object answer = generatedAppointments(colleague, g_get_real_time());
  if (seeded) {
    for (const char* list : {"driving_lessons", "exam_lists", "courses", "employee_time_entries"}) {
      json::array merged = seeded->as_object().at(list).as_array();
      for (auto& record : answer[list].as_array()) merged.push_back(std::move(record));
      answer[list] = std::move(merged);
    }
    answer["driving_lesson_grid"] = seeded->as_object().at("driving_lesson_grid");
  }
  // Presences the employee recorded show in the lessons they belong to.
  const json::object& recorded = personalDoc(ex, "attendance").as_object();
  for (auto& course : answer["courses"].as_array()) {
    json::value* edges = course.as_object().if_contains("edges");
    json::value* lessons = edges && edges->is_object() ? edges->as_object().if_contains("course_lessons") : nullptr;
    if (!lessons || !lessons->is_array()) continue;
    for (auto& lesson : lessons->as_array()) {
      json::value* lessonEdges = lesson.as_object().if_contains("edges");
      json::value* students = lessonEdges && lessonEdges->is_object()
                                  ? lessonEdges->as_object().if_contains("course_lesson_students")
                                  : nullptr;
      if (!students || !students->is_array()) continue;
      for (auto& entry : students->as_array()) {
        const std::string key = std::string(lesson.at("id").as_string()) + "/" +
                                std::string(entry.at("student_id").as_string());
        if (const json::value* kept = recorded.if_contains(key))
          for (const char* field : {"present", "checked_via_qr_code"}) entry.as_object()[field] = kept->at(field);
      }
    }
  }
  const auto from = isoDay(start), to = isoDay(end);
  if (!from || !to) return Reply::json(answer);
  for (const char* list : {"driving_lessons", "exam_lists", "employee_time_entries"})
    answer[list] = keptWithin(answer[list].as_array(), *from, *to);
  for (auto& course : answer["courses"].as_array()) {
    json::value* edges = course.as_object().if_contains("edges");
    if (!edges || !edges->is_object()) continue;
    if (json::value* lessons = edges->as_object().if_contains("course_lessons"); lessons && lessons->is_array())
      *lessons = keptWithin(lessons->as_array(), *from, *to);
  }
  return Reply::json(answer);
}

std::string lower(std::string text) {
  gchar* folded = g_utf8_casefold(text.c_str(), -1);
  std::string result(folded);
  g_free(folded);
  return result;
}

// One page of the school's students, newest first unless sortAsc is "true", filtered by the
// search text over first name, surname and customer number.
Reply students(Exchange& ex) {
  auto number = [&](const char* key, std::int64_t fallback) {
    const auto text = ex.queryValue(key);
    if (!text) return fallback;
    try {
      std::size_t used = 0;
      const long long v = std::stoll(*text, &used);
      if (used != text->size() || v < 0) throw std::invalid_argument("");
      return static_cast<std::int64_t>(v);
    } catch (const std::exception&) {
      throw HttpError(400, std::string(key) + " must be a whole number");
    }
  };
  const std::int64_t offset = number("offset", 0);
  const std::int64_t pageSize = std::clamp<std::int64_t>(number("pageSize", 50), 1, 500);
  const bool ascending = ex.queryValue("sortAsc").value_or("false") == "true";
  const std::string search = lower(ex.queryValue("query").value_or(""));

  std::vector<json::object> found;
  json::array all = ex.world.doc("employee_students").as_array();
  for (const auto& generated : generatedStudents()) all.push_back(generated);
  for (const auto& item : all) {
    const auto& s = item.as_object();
    const json::value* customer = s.if_contains("customer_number");
    const std::string haystack = lower(std::string(s.at("firstname").as_string()) + " " +
                                       std::string(s.at("surname").as_string()) + " " +
                                       (customer && customer->is_string() ? std::string(customer->as_string()) : ""));
    if (search.empty() || haystack.find(search) != std::string::npos) found.push_back(s);
  }
  std::stable_sort(found.begin(), found.end(), [&](const json::object& a, const json::object& b) {
    const std::string x(a.at("created_at").as_string()), y(b.at("created_at").as_string());
    return ascending ? x < y : x > y;
  });
  json::array page;
  for (std::int64_t i = offset; i < static_cast<std::int64_t>(found.size()) && i < offset + pageSize; ++i)
    page.push_back(found[static_cast<std::size_t>(i)]);
  return Reply::json(page);
}

Reply studentDetails(Exchange& ex) {
  const json::value* details = ex.world.doc("employee_student_details").as_object().if_contains(ex.param("studentId"));
  if (details) return Reply::json(*details);
  if (json::value generated = generatedStudentDetails(ex.param("studentId"), g_get_real_time()); !generated.is_null())
    return Reply::json(generated);
  const json::object* s = findBy(ex.world.doc("employee_students").as_array(), "id", json::value(ex.param("studentId")));
  if (!s) throw HttpError(404, "student not found");
  return Reply::json(*s);
}

json::object& schoolStudent(Exchange& ex) {
  json::object* s = findBy(ex.world.change("employee_students").as_array(), "id", json::value(ex.param("studentId")));
  if (!s) throw HttpError(404, "student not found");
  return *s;
}

Reply studentPicture(Exchange& ex) {
  const json::object body = ex.jsonBody();
  const json::object& image = field::object(body, "image");
  json::object& s = schoolStudent(ex);
  json::value& edges = s["edges"];
  if (!edges.is_object()) edges = json::object();
  edges.as_object()["profile_picture"] = image;
  if (json::value* details = ex.world.change("employee_student_details").as_object().if_contains(ex.param("studentId"))) {
    json::value& detailEdges = details->as_object()["edges"];
    if (!detailEdges.is_object()) detailEdges = json::object();
    detailEdges.as_object()["profile_picture"] = image;
  }
  return Reply::none();
}

Reply trainingCard(Exchange& ex) {
  const json::object body = ex.jsonBody();
  const std::int64_t amount = field::integer(body, "amount");
  if (amount < 0) throw HttpError(400, "amount must not be negative");
  const auto note = field::optionalText(body, "note");
  schoolStudent(ex);
  json::object& cards = changePersonal(ex, "training_cards").as_object();
  const std::string key = ex.param("studentId") + "/" + ex.param("lessonId") + "/" + ex.param("topicId");
  const std::string now = nowIso();
  json::value& card = cards[key];
  if (!card.is_object())
    card = json::object{{"id", newId()},
                        {"amount", 0},
                        {"note", nullptr},
                        {"training_card_topic_id", ex.param("topicId")},
                        {"driving_lesson_student_id", ex.param("lessonId")},
                        {"created_at", now},
                        {"updated_at", now}};
  card.as_object()["amount"] = amount;
  card.as_object()["note"] = note ? json::value(*note) : json::value(nullptr);
  card.as_object()["updated_at"] = now;
  return Reply::json(card);
}

Reply attendance(Exchange& ex) {
  const json::object body = ex.jsonBody();
  const bool present = field::boolean(body, "present");
  const bool viaQr = field::optionalBoolean(body, "checked_via_qr_code").value_or(false);
  schoolStudent(ex);
  json::object& list = changePersonal(ex, "attendance").as_object();
  const std::string key = ex.param("courseLessonId") + "/" + ex.param("studentId");
  json::value& entry = list[key];
  if (!entry.is_object())
    entry = json::object{{"id", newId()},
                         {"present", false},
                         {"checked_via_qr_code", false},
                         {"added_at", nowIso()},
                         {"course_lesson_id", ex.param("courseLessonId")},
                         {"student_id", ex.param("studentId")}};
  entry.as_object()["present"] = present;
  entry.as_object()["checked_via_qr_code"] = viaQr;
  return Reply::json(entry);
}

Reply lessonSignature(Exchange& ex, const char* lesson, const char* person) {
  const std::string image = field::text(ex.jsonBody(), "signature_image_id");
  if (image.empty()) throw HttpError(400, "signature_image_id is empty");
  changePersonal(ex, "lesson_signatures").as_object()[ex.param(lesson) + "/" + person + "/" + ex.param(person)] = image;
  return Reply::none();
}

}  // namespace

void addEmployeeRoutes(RouteTable& t) {
  using A = Access;
  t.add({"getEmployeeColleagues", "GET", "employee/colleagues", A::Employee, "[Employee]",
         [](Exchange& ex) { return Reply::json(ex.world.doc("colleagues")); }});
  t.add({"getEmployeeColleagueAppointments", "GET", "employee/colleague/{colleagueId}/appointments", A::Employee,
         "EmployeeAppointments", colleagueAppointments});
  t.add({"getEmployeeStudents", "GET", "employee/students", A::Employee, "[Student]", students});
  t.add(
      {"getEmployeeStudentDetails", "GET", "employee/student/{studentId}/details", A::Employee, "Student", studentDetails});
  t.add({"patchEmployeeStudentProfilePicture", "PATCH", "employee/student/{studentId}/profile-picture", A::Employee, "",
         studentPicture});
  t.add({"putEmployeeStudentTrainingCard", "PUT", "employee/student/{studentId}/{lessonId}/training-card/{topicId}",
         A::Employee, "TrainingCardTopicStudent", trainingCard});
  t.add({"putEmployeeCourseLessonStudent", "PUT", "employee/course-lesson/{courseLessonId}/student/{studentId}", A::Employee,
         "CourseLessonStudent", attendance});
  t.add({"patchEmployeeCourseLessonStudentSignature", "PATCH",
         "employee/course-lesson/{courseLessonId}/student/{studentId}/signature", A::Employee, "",
         [](Exchange& ex) { return lessonSignature(ex, "courseLessonId", "studentId"); }});
  t.add({"patchEmployeeDrivingLessonEmployeeSignature", "PATCH",
         "employee/driving-lesson/{drivingLessonId}/employee/{employeeId}/signature", A::Employee, "",
         [](Exchange& ex) { return lessonSignature(ex, "drivingLessonId", "employeeId"); }});
  t.add({"patchEmployeeDrivingLessonStudentSignature", "PATCH",
         "employee/driving-lesson/{drivingLessonId}/student/{studentId}/signature", A::Employee, "",
         [](Exchange& ex) { return lessonSignature(ex, "drivingLessonId", "studentId"); }});
}

}  // namespace platform_server
