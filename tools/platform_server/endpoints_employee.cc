// The employee area: colleagues and their calendars, the school's students, training cards,
// attendance and lesson signatures.

#include <glib.h>

#include <algorithm>

#include "endpoints.h"
#include "endpoints_support.h"

namespace platform_server {

namespace {

// Dates of the calendar query, as ISO-8601 texts or days; a text of another form filters nothing.
std::optional<std::string> isoDay(const std::optional<std::string>& text) {
  if (!text || text->size() < 10) return std::nullopt;
  const std::string day = text->substr(0, 10);
  return isDateTime(day) ? std::optional<std::string>(day) : std::nullopt;
}

Reply colleagueAppointments(Exchange& ex) {
  const auto start = ex.queryValue("start");
  const auto end = ex.queryValue("end");
  if (!start || !end) throw HttpError(400, "start and end are required");
  const json::value* appointments = ex.world.doc("appointments").as_object().if_contains(ex.param("colleagueId"));
  if (!appointments) {
    if (!findBy(ex.world.doc("colleagues").as_array(), "id", json::value(ex.param("colleagueId")))) throw HttpError(404, "colleague not found");
    return Reply::json(json::object{{"driving_lesson_grid", nullptr}, {"driving_lessons", json::array{}}, {"exam_lists", json::array{}},
                                    {"courses", json::array{}}, {"employee_time_entries", json::array{}}});
  }
  const auto from = isoDay(start), to = isoDay(end);
  if (!from || !to) return Reply::json(*appointments);
  json::object filtered = appointments->as_object();
  json::array lessons;
  for (const auto& lesson : filtered.at("driving_lessons").as_array()) {
    const std::string day = std::string(lesson.at("start").as_string()).substr(0, 10);
    if (day >= *from && day <= *to) lessons.push_back(lesson);
  }
  filtered["driving_lessons"] = std::move(lessons);
  return Reply::json(filtered);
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
  for (const auto& item : ex.world.doc("employee_students").as_array()) {
    const auto& s = item.as_object();
    const json::value* customer = s.if_contains("customer_number");
    const std::string haystack = lower(std::string(s.at("firstname").as_string()) + " " + std::string(s.at("surname").as_string()) +
                                       " " + (customer && customer->is_string() ? std::string(customer->as_string()) : ""));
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
    card = json::object{{"id", newId()}, {"amount", 0}, {"note", nullptr}, {"training_card_topic_id", ex.param("topicId")},
                        {"driving_lesson_student_id", ex.param("lessonId")}, {"created_at", now}, {"updated_at", now}};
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
    entry = json::object{{"id", newId()}, {"present", false}, {"checked_via_qr_code", false}, {"added_at", nowIso()},
                         {"course_lesson_id", ex.param("courseLessonId")}, {"student_id", ex.param("studentId")}};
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
  t.add({"getEmployeeStudentDetails", "GET", "employee/student/{studentId}/details", A::Employee, "Student", studentDetails});
  t.add({"patchEmployeeStudentProfilePicture", "PATCH", "employee/student/{studentId}/profile-picture", A::Employee, "",
         studentPicture});
  t.add({"putEmployeeStudentTrainingCard", "PUT", "employee/student/{studentId}/{lessonId}/training-card/{topicId}", A::Employee,
         "TrainingCardTopicStudent", trainingCard});
  t.add({"putEmployeeCourseLessonStudent", "PUT", "employee/course-lesson/{courseLessonId}/student/{studentId}", A::Employee,
         "CourseLessonStudent", attendance});
  t.add({"patchEmployeeCourseLessonStudentSignature", "PATCH", "employee/course-lesson/{courseLessonId}/student/{studentId}/signature",
         A::Employee, "", [](Exchange& ex) { return lessonSignature(ex, "courseLessonId", "studentId"); }});
  t.add({"patchEmployeeDrivingLessonEmployeeSignature", "PATCH",
         "employee/driving-lesson/{drivingLessonId}/employee/{employeeId}/signature", A::Employee, "",
         [](Exchange& ex) { return lessonSignature(ex, "drivingLessonId", "employeeId"); }});
  t.add({"patchEmployeeDrivingLessonStudentSignature", "PATCH",
         "employee/driving-lesson/{drivingLessonId}/student/{studentId}/signature", A::Employee, "",
         [](Exchange& ex) { return lessonSignature(ex, "drivingLessonId", "studentId"); }});
}

}  // namespace platform_server
