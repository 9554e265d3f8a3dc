/*
 * Builds calendars and student records as JSON from small fixed tables and index arithmetic,
 * without random numbers. Given a current time, it finds a Monday midnight in Vienna, places
 * appointments as day offsets and wall times from there, and wraps the resulting timestamps in
 * records through builder functions. The student list is made once on first use and then only
 * read, by calendars and detail lookup alike, while calendars and details are computed anew on
 * each call. GLib dates are reference counted by hand, so a function that creates one releases it
 * or passes that duty to its caller.
 */
#include "employee_seed.h"

#include <glib.h>

#include <array>
#include <cstdio>

#include "synthetic.h"

namespace platform_server {

namespace json = boost::json;

namespace {

// The table lengths matter: 20 first names times 25 surnames give exactly the 500 pairs that
// kGeneratedStudents asks for. Another length can make the formula in generatedStudents repeat
// pairs or leave some out. Mail addresses are built from these names too, so they are kept to
// plain ASCII letters.
constexpr std::array kFirstnames{"Lena",   "Jakob", "Sophie", "Maximilian", "Hannah",    "Elias", "Marie",
                                 "Tobias", "Emma",  "Felix",  "Laura",      "David",     "Anna",  "Paul",
                                 "Julia",  "Simon", "Lea",    "Florian",    "Katharina", "Noah"};
constexpr std::array kSurnames{"Gruber",  "Huber",   "Wagner",  "Pichler", "Steiner",   "Moser",   "Mayer",
                               "Hofer",   "Leitner", "Berger",  "Fuchs",   "Eder",      "Fischer", "Schmid",
                               "Winkler", "Weber",   "Schwarz", "Maier",   "Schneider", "Reiter",  "Mayr",
                               "Schmidt", "Wimmer",  "Egger",   "Brunner"};
// A type's position here also forms its id in drivingLesson, which takes the index modulo a
// literal 6; a seventh entry needs that literal raised as well. The start points below are tied to
// a literal 4 in the same way.
constexpr std::array kLessonTypes{"Stadtfahrt", "Überlandfahrt", "Autobahnfahrt", "Kreisverkehr und Vorrang",
                                  "Nachtfahrt", "Einparken"};
constexpr std::array kStartPoints{"Annenstraße 24, Graz", "Hauptplatz 1, Graz", "Lendplatz 8, Graz",
                                  "Jakominiplatz 3, Graz"};

// The zone is looked up once and kept for the life of the process, so callers must not unref it.
// On a system without that zone the wall times are read as UTC instead.
GTimeZone* vienna() {
  static GTimeZone* zone = g_time_zone_new_identifier("Europe/Vienna");
  return zone ? zone : g_time_zone_new_utc();
}

// The Unix time of a GDateTime does not depend on the zone it was built in, so Vienna and UTC
// dates can both be passed.
std::string isoOf(GDateTime* time) { return isoUtc(g_date_time_to_unix(time)); }

// A Vienna wall time on the day `day` days after `monday`.
std::string at(GDateTime* monday, int day, int hour, int minute) {
  // Only the calendar date is taken from this sum; the clock time is set afresh below. A 7:30
  // lesson thus stays at 7:30 in Vienna across a clock change, though it is 06:30 UTC in winter
  // and 05:30 UTC in summer.
  GDateTime* date = g_date_time_add_days(monday, day);
  // GLib accepts hours from 0 to 23 and minutes from 0 to 59 here and returns null otherwise, so a
  // caller that adds up minutes has to split them into hours and minutes first.
  GDateTime* time = g_date_time_new(vienna(), g_date_time_get_year(date), g_date_time_get_month(date),
                                    g_date_time_get_day_of_month(date), hour, minute, 0);
  std::string out = isoOf(time);
  g_date_time_unref(time);
  g_date_time_unref(date);
  return out;
}

// Midnight of the Monday `weeksBefore` weeks before the week of `nowMicros`, in Vienna.
GDateTime* mondayBefore(std::int64_t nowMicros, int weeksBefore) {
  // The caller owns the returned date and has to unref it.
  GDateTime* now = g_date_time_new_from_unix_utc(nowMicros / G_USEC_PER_SEC);
  // The weekday must be read in Vienna: late on a Sunday evening in UTC it is already Monday
  // there, and the whole calendar moves on by a week.
  GDateTime* local = g_date_time_to_timezone(now, vienna());
  GDateTime* monday = g_date_time_new(vienna(), g_date_time_get_year(local), g_date_time_get_month(local),
                                      g_date_time_get_day_of_month(local), 0, 0, 0);
  // GLib counts weekdays from 1 for Monday to 7 for Sunday. On a Thursday with two weeks before,
  // this is -(4 - 1) - 14 = -17 days; a Sunday goes back six days and so still belongs to the week
  // that began before it.
  GDateTime* result = g_date_time_add_days(monday, -(g_date_time_get_day_of_week(local) - 1) - 7 * weeksBefore);
  g_date_time_unref(monday);
  g_date_time_unref(local);
  g_date_time_unref(now);
  return result;
}

// The pattern must take exactly one int. Results longer than 31 characters would be cut off; the
// longest one used here, the birthday, has 24.
std::string number(const char* pattern, int n) {
  char text[32];
  std::snprintf(text, sizeof text, pattern, n);
  return text;
}

// Holds just the three fields that drivingLesson reads from a student, so it can stand in for a
// full generated record there.
const json::object kAnna{{"id", "stu-anna"}, {"firstname", "Anna"}, {"surname", "Huber"}};

// Indexes past the end wrap around: Tobias's last lesson asks for 39 * 7 + 3 + 250 = 526 and gets
// entry 26. The index must not be negative. The reference stays valid because the list is static
// and never changed.
const json::object& studentAt(int index) {
  return generatedStudents().at(std::size_t(index % kGeneratedStudents)).as_object();
}

// Every id other than "emp-maria" gets Tobias's name, so callers must pass one of the two seeded
// ids.
json::object employeeRef(const std::string& id) {
  const bool maria = id == "emp-maria";
  return {{"id", id}, {"active", true}, {"firstname", maria ? "Maria" : "Tobias"}, {"surname", maria ? "Berger" : "Reiter"}};
}

// A driving lesson of one student with the instructor and, for the instructor's working page,
// the lesson's own instructor and student records (the signers); the student learns after the
// B licence's education path, whose training cards the page shows.
json::object drivingLesson(const std::string& id, const std::string& start, const std::string& end,
                           const std::string& employeeId, const json::object& student, int variant) {
  // The variant, which must not be negative, picks everything that differs between lessons. For 16
  // that is type 16 % 6 = 4, "Nachtfahrt", lesson number 16 % 12 + 1 = 5 and start point 16 % 4 =
  // 0.
  const std::string type = kLessonTypes[std::size_t(variant) % kLessonTypes.size()];
  const json::object studentRef{{"id", student.at("id")},
                                {"firstname", student.at("firstname")},
                                {"surname", student.at("surname")}};
  const json::object lessonType{{"id", "dlt-" + std::to_string(variant % 6)}, {"designation", type}};
  // The participant and instructor records take the lesson's id with "-s" and "-e" added, so they
  // are unique as long as the lesson's id is, and both point back to the lesson.
  json::object participant{{"id", id + "-s"},
                           {"driving_lesson_id", id},
                           {"student_id", student.at("id")},
                           {"education_path_id", kEducationPathId},
                           {"numbers", json::array{variant % 12 + 1}},
                           {"edges",
                            json::object{{"student", studentRef}, {"driving_lesson_types", json::array{lessonType}}}}};
  json::object instructor{{"id", id + "-e"},
                          {"driving_lesson_id", id},
                          {"employee_id", employeeId},
                          {"edges", json::object{{"employee", employeeRef(employeeId)}}}};
  return {{"id", id},
          {"start", start},
          {"end", end},
          {"cancelled", false},
          {"employee_info", type},
          {"student_info", nullptr},
          {"color", "#1F7A4D"},
          {"units", 1.0},
          {"minutes_per_unit", 50},
          {"edges",
           json::object{{"employees", json::array{employeeRef(employeeId)}},
                        {"students", json::array{studentRef}},
                        {"vehicles", json::array{json::object{{"id", "veh-golf"}, {"license_plate", "G-471 WL"}}}},
                        {"start_location", json::object{{"id", "loc-" + std::to_string(variant % 4)},
                                                        {"name", kStartPoints[std::size_t(variant) % kStartPoints.size()]}}},
                        {"driving_lesson_employees", json::array{instructor}},
                        {"driving_lesson_students", json::array{participant}}}}};
}

// The flag sets the type's id, its key and the German designation together, so the three cannot
// disagree.
json::object examList(const std::string& id, const std::string& start, const std::string& end, bool practical) {
  return {{"id", id},
          {"start", start},
          {"end", end},
          {"pre_exam", false},
          {"students_count", 4},
          {"edges",
           json::object{
               {"exam_list_type",
                json::object{{"id", practical ? 2 : 1},
                             {"type", practical ? "practical" : "theoretical"},
                             {"edges", json::object{{"designations",
                                                     json::array{json::object{{"id", practical ? 20 : 10},
                                                                              {"language_id", "de"},
                                                                              {"value", practical ? "Praktisch"
                                                                                                  : "Theoretisch"}}}}}}}}}}};
}

// The type's id is made from its name, so entries of the same type share one id: all tasks of the
// Thursday meeting hour get "tet-Verwaltung".
json::object timeEntry(const std::string& id, const std::string& start, const std::string& end, const std::string& name,
                       const std::string& type) {
  return {{"id", id},
          {"start", start},
          {"end", end},
          {"name", name},
          {"edges", json::object{{"time_entry_type", json::object{{"id", "tet-" + type}, {"name", type}}}}}};
}

}  // namespace

const json::array& generatedStudents() {
  // The list is built by the first call and shared by later ones; C++ guarantees that this happens
  // once even when several threads call at the same time.
  static const json::array students = [] {
    json::array out;
    // A fixed date rather than the current time, so the records do not change from day to day.
    GDateTime* newest = g_date_time_new_utc(2026, 12, 1, 9, 0, 0);
    for (int i = 0; i < kGeneratedStudents; ++i) {
      // Every pairing of a first name and a surname once, in an order that mixes both.
      const std::string firstname = kFirstnames[std::size_t(i) % kFirstnames.size()];
      // The added i / 20 shifts the surnames by one more step after each round of first names.
      // Entry 0 is Lena Gruber; entry 20 is Lena again, with surname (1 + 20) % 25 = 21, Schmidt.
      // Without the shift a first name would meet only five different surnames.
      const std::string surname = kSurnames[std::size_t(i / int(kFirstnames.size()) + i) % kSurnames.size()];
      // Going back three hours per entry gives the newest-first order: the second student is from
      // 06:00 UTC the same day, the last one from midnight on 30 September.
      GDateTime* created = g_date_time_add_hours(newest, -3 * i);
      const std::string createdAt = isoOf(created);
      g_date_time_unref(created);
      const std::string id = number("stu-gen-%03d", i + 1);
      // Every 37th student is inactive, starting with "stu-gen-037", which makes 13 in all. Birth
      // years cycle through 2008, 2007 and 2006, and the customer and phone numbers count up with
      // i, so both are unique.
      out.push_back(json::object{{"id", id},
                                 {"customer_number", number("K-2026-%04d", 1000 + i)},
                                 {"active", i % 37 != 36},
                                 {"firstname", firstname},
                                 {"surname", surname},
                                 {"birthday", number("%04d-05-14T00:00:00.000Z", 2008 - i % 3)},
                                 {"contact_mail", firstname + "." + surname + "@example.at"},
                                 {"contact_phone", number("+43 660 %07d", 2000000 + i)},
                                 {"note", ""},
                                 {"profile_description", ""},
                                 {"message_sender_id", "ms-" + id},
                                 {"student_has_valid_ticket", true},
                                 {"created_at", createdAt},
                                 {"updated_at", createdAt},
                                 {"app_exam_models_text", "GW, B"}});
    }
    g_date_time_unref(newest);
    return out;
  }();
  return students;
}

json::object generatedAppointments(const std::string& employeeId, std::int64_t nowMicros) {
  // All five keys are created up front. An employee without generated weeks gets this form as it
  // is, and the references taken below stay valid because the later write to "courses" replaces a
  // value and inserts no key.
  json::object out{{"driving_lesson_grid", nullptr},
                   {"driving_lessons", json::array{}},
                   {"exam_lists", json::array{}},
                   {"courses", json::array{}},
                   {"employee_time_entries", json::array{}}};
  const bool maria = employeeId == "emp-maria";
  if (!maria && employeeId != "emp-tobias") return out;
  json::array& lessons = out["driving_lessons"].as_array();
  json::array& exams = out["exam_lists"].as_array();
  json::array& entries = out["employee_time_entries"].as_array();
  json::array courseLessons;
  // Two weeks back plus the 42 days of the loop cover two past weeks, the current one (days 14 to
  // 20) and three to come.
  GDateTime* monday = mondayBefore(nowMicros, 2);
  // Keeps the ids of the two employees apart. Ids count days from the start of the window, not
  // dates: "gen-m-dl-14-2" is the third lesson on Monday of the current week, whichever week that
  // is.
  const char* prefix = maria ? "gen-m" : "gen-t";
  // Maria drives mornings and afternoons; Tobias teaches and drives afternoons only.
  struct Slot {
    // The start as hour and minute, then the length in minutes.
    int hour, minute, minutes;
  };
  const std::array<Slot, 4> mariaSlots{Slot{7, 30, 50}, Slot{8, 30, 100}, Slot{13, 0, 50}, Slot{15, 0, 50}};
  const std::array<Slot, 2> tobiasSlots{Slot{14, 0, 50}, Slot{15, 0, 100}};
  for (int day = 0; day < 42; ++day) {
    const int weekday = day % 7;  // 0: Monday
    if (weekday >= 5) continue;
    // An id is unique if n is not used twice for the same kind on one day, so each kind of entry
    // below has its own numbers.
    auto id = [&](const char* kind, int n) {
      return std::string(prefix) + "-" + kind + "-" + std::to_string(day) + "-" + std::to_string(n);
    };
    const int slots = maria ? int(mariaSlots.size()) : int(tobiasSlots.size());
    for (int s = 0; s < slots; ++s) {
      const Slot slot = maria ? mariaSlots[std::size_t(s)] : tobiasSlots[std::size_t(s)];
      // Counted in minutes since midnight: the 8:30 drive of 100 minutes ends at 510 + 100 = 610,
      // which is split into 10:10 below. A slot must end before midnight, since at() takes no hour
      // above 23.
      const int end = slot.hour * 60 + slot.minute + slot.minutes;
      // Maria's one o'clock lesson is Anna's every working day: the student with the school's
      // purchases, invoices and recorded training values.
      const json::object& student = maria && s == 2 ? kAnna : studentAt(day * 7 + s * 3 + (maria ? 0 : 250));
      // Since the variant is day + s, neighbouring slots and neighbouring days differ in lesson
      // type and start point. The student index moves by 7 a day and 3 a slot: on day 14 Maria's
      // second slot gets 98 + 3 = 101.
      lessons.push_back(drivingLesson(id("dl", s), at(monday, day, slot.hour, slot.minute),
                                      at(monday, day, end / 60, end % 60), employeeId, student, day + s));
    }
    if (maria && weekday == 0)
      entries.push_back(timeEntry(id("te", 0), at(monday, day, 8, 0), at(monday, day, 9, 30), "Büro", "Büroarbeit"));
    if (maria && weekday == 4)
      entries.push_back(
          timeEntry(id("te", 1), at(monday, day, 12, 30), at(monday, day, 13, 30), "Fahrzeugpflege", "Werkstatt"));
    if (maria && weekday == 2) exams.push_back(examList(id("ex", 0), at(monday, day, 9, 30), at(monday, day, 11, 30), true));
    if (maria && weekday == 3) {
      // The weekly meeting hour, crowded with small tasks: more than a week column holds.
      const std::array tasks{"Teambesprechung",   "Telefonate", "Dienstplan", "Fahrzeugübergabe",
                             "Prüfungsanmeldung", "Rechnungen", "Kassa",      "Post"};
      // The numbers 0 and 1 belong to the Monday and Friday entries, so the eight tasks take 2 to
      // 9. All of them run from 10:00 to 11:00.
      for (std::size_t t = 0; t < tasks.size(); ++t)
        entries.push_back(
            timeEntry(id("te", int(t) + 2), at(monday, day, 10, 0), at(monday, day, 11, 0), tasks[t], "Verwaltung"));
    }
    if (!maria && (weekday == 1 || weekday == 3)) {
      // Rises through the weeks but not by one each time: days 1, 3, 8 and 10 give units 1, 2, 5
      // and 6.
      const int n = day / 2 + 1;
      courseLessons.push_back(
          json::object{// clang-format off
          {"id", id("cl", 0)},
          {"short_description", "Theorieeinheit " + std::to_string(n)},
          {"start", at(monday, day, 18, 0)},
          {"end", at(monday, day, 19, 40)},
          {"students_amount", 12},
          {"max_students_amount", 20},
          {"edges", json::object{{"location", json::object{{"id", "loc-kursraum-1"}, {"name", "Kursraum 1"}}},
                                              // clang-format on
                                              {"employees", json::array{employeeRef(employeeId)}}}}});
    }
    if (!maria && weekday == 4) exams.push_back(examList(id("ex", 0), at(monday, day, 8, 0), at(monday, day, 10, 0), false));
  }
  if (maria) {
    // Maria's evening course on Tuesdays of the weeks shown, with three of the school's students
    // enrolled (Sophie has her birthday today) and nobody marked present yet.
    GDateTime* today = g_date_time_new_from_unix_local(nowMicros / G_USEC_PER_SEC);
    // The table below keeps a pointer to this buffer, so it has to live until the last attendance
    // record is built.
    char birthday[40];
    std::snprintf(birthday, sizeof birthday, "2007-%02d-%02dT00:00:00.000Z", g_date_time_get_month(today),
                  g_date_time_get_day_of_month(today));
    g_date_time_unref(today);
    // Each row holds id, first name, surname and birthday, in the order in which the loop below
    // unpacks it.
    const std::array<std::array<const char*, 4>, 3> enrolled{{{"stu-anna", "Anna", "Huber", "2008-04-18T00:00:00.000Z"},
                                                              {"stu-lukas", "Lukas", "Gruber", "2007-09-02T00:00:00.000Z"},
                                                              {"stu-sophie", "Sophie", "Wallner", birthday}}};
    for (int week = 0; week < 6; ++week) {
      // Numbered by week alone, as there is one lesson a week; week * 7 + 1 below is its Tuesday.
      const std::string lessonId = std::string(prefix) + "-cl-" + std::to_string(week);
      json::array attendance;
      for (const auto& [id, firstname, surname, born] : enrolled)
        attendance.push_back(json::object{
            {"id", lessonId + "-" + id},
            {"present", false},
            {"checked_via_qr_code", false},
            {"course_lesson_id", lessonId},
            {"student_id", id},
            {"edges",
             json::object{{"student",
                           json::object{{"id", id}, {"firstname", firstname}, {"surname", surname}, {"birthday", born}}}}}});
      // Each student's card shows the identification code of the student's own account (accounts.json).
      for (auto& entry : attendance) {
        auto& student = entry.at("edges").at("student").as_object();
        // The code is the prefix followed by the student's id, such as "WNLW:stu-anna".
        student["identification_qr_code"] = "WNLW:" + std::string(student.at("id").as_string());
      }
      // The enrolled count comes from the table, so another row there changes it along with the
      // attendance list, which is moved in here and starts empty again the next week.
      courseLessons.push_back(json::object{
          // clang-format off
          {"id", lessonId},
          {"short_description", "Erste Hilfe im Straßenverkehr"},
          {"start", at(monday, week * 7 + 1, 18, 0)},
          {"end", at(monday, week * 7 + 1, 19, 40)},
          {"students_amount", int(enrolled.size())},
          {"max_students_amount", 16},
          {"edges", json::object{{"location", json::object{{"id", "loc-kursraum-2"}, {"name", "Kursraum 2"}, {"lat", 47.0707}, {"lng", 15.4395}}},
                                 {"employees", json::array{employeeRef(employeeId)}},
                        // clang-format on
                        {"course_lesson_students", std::move(attendance)}}}});
    }
  }
  g_date_time_unref(monday);
  // Each employee has a single course, which carries the lessons gathered above.
  out["courses"] = json::array{json::object{{"id", std::string(prefix) + "-course"},
                                            {"name", maria ? "Erste-Hilfe-Kurs" : "Grundkurs Winter"},
                                            {"edges", json::object{{"course_lessons", std::move(courseLessons)}}}}};
  return out;
}

json::value generatedStudentDetails(const std::string& studentId, std::int64_t nowMicros) {
  const json::array& students = generatedStudents();
  // The position i is needed beyond the search: it fixes the student's weekday, hour and lesson
  // types below.
  for (std::size_t i = 0; i < students.size(); ++i) {
    const json::object& student = students[i].as_object();
    if (student.at("id").as_string() != studentId) continue;
    // A copy, because the list is shared by all callers and must not gain the edges added here.
    json::object details = student;
    GDateTime* monday = mondayBefore(nowMicros, 1);
    json::array lessons;
    // One lesson a week at the student's own hour, from last week on.
    const int hour = 7 + int(i % 10);
    for (int week = 0; week < 4; ++week) {
      const int day = week * 7 + int(i % 5);
      lessons.push_back(drivingLesson(studentId + "-dl-" + std::to_string(week), at(monday, day, hour, 0),
                                      at(monday, day, hour, 50), "emp-maria", student, week + int(i)));
    }
    // Day 30 is the Wednesday of the fifth week, after the last possible driving lesson on day 25.
    json::array exams{examList(studentId + "-ex", at(monday, 30, 9, 0), at(monday, 30, 10, 0), false)};
    g_date_time_unref(monday);
    details["edges"] = json::object{{"driving_lessons", std::move(lessons)},
                                    {"exam_lists", std::move(exams)},
                                    {"course_lessons", json::array{}}};
    return details;
  }
  return nullptr;
}

}  // namespace platform_server
