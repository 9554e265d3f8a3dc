// The student's appointment list as the driving-school tab derives it from the education, read in
// New York so that every Vienna date and time below differs from the device's.
#include "screens/homepage/drivingschool_tab/student_appointments.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <cstdlib>
#include <ctime>

#include "flavors/whitelabel.h"
#include "models/records/json.h"
#include "widgets/home/exam_model_info.h"

#include "new_york_zone.h"

namespace {

using namespace homepage::drivingschool_tab;

using new_york_zone::at;
// Sets the process to New York before the tests run. The local time built in the first test and
// the midnights in the missed-seat test depend on it, so their expected values hold in this zone
// only.
[[maybe_unused]] const bool kStudentAppointmentsZone = new_york_zone::kNewYorkZone;

// 2026-03-10 11:00 in New York, 16:00 in Vienna.
constexpr const char* kNow = "2026-03-10T15:00:00Z";

// The smallest context the tests share: a fixed now, and texts looked up as written, so the German
// wording can be compared directly. The end time of course lessons and the colour scheme keep
// their defaults, and a test that needs them sets them afterwards.
AppointmentContext contextAt(const char* now) {
  AppointmentContext context;
  context.nowUtcMicros = at(now);
  context.lookup = intl::kTextsAsWritten;
  return context;
}

// The records stay shared, so tests can check that an appointment points at the very record it was
// made from.
std::shared_ptr<models::V2StudentEducation> education(const char* json) {
  return models::V2StudentEducation::fromJson(records::parseJson(json).as_object());
}

// Prints the date as well as the time, since a wrong zone often shows in the day. It converts
// nothing: the value appears in whatever zone it already carries.
std::string hhmm(const Glib::DateTime& time) { return time.format("%Y-%m-%d %H:%M"); }

// Returns a reference into the list, so the list has to outlive its use; a temporary lasts only to
// the end of the full expression. The size is checked with EXPECT because ASSERT returns without a
// value and cannot stand in a function that returns one. On an empty list at(0) throws instead of
// reading past the end.
const Appointment& only(const std::vector<Appointment>& list) {
  EXPECT_EQ(list.size(), 1u);
  return list.at(0);
}

// The two cases of 29 March lie one second short of a minute apart from nothing but the clock
// change: 00:59 UTC is 01:59 in Vienna, and one minute later the clock reads 03:00. The case with
// an offset is 12:15 UTC and so 13:15 in Vienna.
TEST(StudentAppointments, timesAreShownInViennaWhateverTheDeviceZone) {
  const struct {
    const char* instant;
    const char* vienna;
  } cases[] = {
      // clang-format off
      {"2026-03-09T23:30:00Z", "2026-03-10 00:30"},  // still the 9th in New York
      {"2026-07-01T10:00:00Z", "2026-07-01 12:00"},  // summer time
      {"2026-03-29T00:59:00Z", "2026-03-29 01:59"},  // just before Vienna's change
      {"2026-03-29T01:00:00Z", "2026-03-29 03:00"},
      {"2026-03-10T08:15:00-04:00", "2026-03-10 13:15"},
      // clang-format on
  };
  for (const auto& c : cases) EXPECT_EQ(hhmm(timeToAustria(records::parseIso8601(c.instant))), c.vienna) << c.instant;
  // A time already in the device's zone is converted too. On 10 March New York is on summer time
  // and Vienna is not yet, so the gap is five hours instead of the usual six: 08:15 becomes 13:15.
  const Glib::DateTime local = Glib::DateTime::create_local(2026, 3, 10, 8, 15, 0);
  EXPECT_EQ(hhmm(timeToAustria(local)), "2026-03-10 13:15");
}

TEST(StudentAppointments, recordRulesReadTheirFields) {
  const struct {
    const char* type;
    bool theoretical;
  } exams[] = {{" THEORIE ", true}, {"Moped", true}, {"Praxis", false}, {"theorie b", false}, {"", false}};
  // The type is compared whole, after trimming and without regard to case. " THEORIE " matches,
  // but "theorie b" does not, so a search for the word inside the text would be too wide.
  for (const auto& c : exams) {
    models::V2StudentExam exam;
    exam.type = c.type;
    EXPECT_EQ(isTheoretical(exam), c.theoretical) << c.type;
  }

  const struct {
    std::optional<std::int64_t> planning;
    std::optional<std::string> status;
    bool needs;
  } lessons[] = {{7, "confirmation_requested", true},
                 {std::nullopt, "confirmation_requested", false},
                 {7, "pending", false},
                 {7, std::nullopt, false}};
  // Both parts are needed: the status asks for the confirmation and the planning id must be there.
  // Either one missing gives false.
  for (const auto& c : lessons) {
    models::V2StudentEducationDrivingLesson lesson;
    lesson.planningID = c.planning;
    lesson.bookingStatus = c.status;
    EXPECT_EQ(needsStudentConfirmation(lesson), c.needs) << c.status.value_or("-");
  }

  const struct {
    const char* text;
    std::optional<std::uint32_t> color;
  } colors[] = {{"#1e88e5", 0xFF1E88E5}, {"80FF0000", 0x80FF0000},  {" 1e 88 e5 xyz", 0xFF1E88E5},
                {"#abc", std::nullopt},  {"1234567", std::nullopt}, {"", std::nullopt}};
  // Characters that are not hex digits are dropped before counting, so " 1e 88 e5 xyz" leaves
  // 1e88e5. Six digits get an opaque alpha of FF in front, eight bring their own, and any other
  // count tried here, such as 3 or 7, gives no colour.
  for (const auto& c : colors) {
    const auto color = flavors::parseColor(c.text);
    EXPECT_EQ(color ? std::optional<std::uint32_t>(color->argb) : std::nullopt, c.color) << c.text;
  }
}

// A seat is missed only if it is reserved, not done, and its day is over. In the last two cases
// 23:30 UTC on the 9th is 00:30 on the 10th in Vienna. That date's day ends at New York's
// midnight, 04:00 UTC on the 11th, so one second earlier the seat is not yet missed.
TEST(StudentAppointments, aReservedSeatIsMissedAfterTheDayOfItsViennaDate) {
  const struct {
    const char* start;
    const char* type;
    bool done;
    const char* now;
    bool missed;
  } cases[] = {
      {"2026-03-09T08:00:00Z", "reserved", false, kNow, true},   // yesterday
      {"2026-03-10T07:00:00Z", "reserved", false, kNow, false},  // earlier today
      {"2026-03-09T08:00:00Z", "reserved", true, kNow, false},
      {"2026-03-09T08:00:00Z", "completed", false, kNow, false},
      {"2026-03-09T08:00:00Z", "suggested", false, kNow, false},
      // The 10th in Vienna, the 9th in New York: the day counts from New York's midnight of the 10th.
      {"2026-03-09T23:30:00Z", "reserved", false, "2026-03-11T03:59:59Z", false},
      {"2026-03-09T23:30:00Z", "reserved", false, "2026-03-11T04:00:00Z", true},
  };
  for (const auto& c : cases) {
    models::V2StudentEducationCourseLesson lesson;
    lesson.start = records::parseIso8601(c.start);
    lesson.type = c.type;
    lesson.done = c.done;
    EXPECT_EQ(isMissed(lesson, at(c.now)), c.missed) << c.start << " " << c.type << " " << c.now;
  }
}

// A description that already names a drive, such as "Erste FAHRSTUNDE" or "Überlandfahrt", stays
// as it is, whatever its case. "Autobahn" does not and is put in brackets after "Fahrlektion". The
// chip follows the booking status, and "Bitte bestätigen" also needs a planning id.
TEST(StudentAppointments, drivingLessonsAreTitledAndMarkedByTheirBooking) {
  const struct {
    const char* lesson;
    const char* title;
    std::optional<std::string> status;
    AppointmentState state;
  } cases[] = {
      {R"({"description": "Erste FAHRSTUNDE", "start": "2026-03-12T08:00:00Z", "end": "2026-03-12T09:00:00Z"})",
       "Erste FAHRSTUNDE", std::nullopt, AppointmentState::open},
      {R"({"description": "Autobahn", "start": "2026-03-12T08:00:00Z", "end": "2026-03-12T09:00:00Z",
           "booking_status": "pending"})",
       "Fahrlektion (Autobahn)", "Wartet auf Bestätigung", AppointmentState::open},
      {R"({"description": "Überlandfahrt", "start": "2026-03-12T08:00:00Z", "end": "2026-03-12T09:00:00Z",
           "booking_status": "confirmation_requested", "planning_id": 4})",
       "Überlandfahrt", "Bitte bestätigen", AppointmentState::open},
      {R"({"description": "Fahrlektion", "start": "2026-03-12T08:00:00Z", "end": "2026-03-12T09:00:00Z",
           "booking_status": "confirmation_requested"})",
       "Fahrlektion", std::nullopt, AppointmentState::open},
      // Past lessons are done whether or not the server says so.
      {R"({"description": "Fahrstunde", "start": "2026-03-10T13:00:00Z", "end": "2026-03-10T14:00:00Z", "done": false})",
       "Fahrstunde", std::nullopt, AppointmentState::done},
      // Begun but not ended: still open.
      {R"({"description": "Fahrstunde", "start": "2026-03-10T14:30:00Z", "end": "2026-03-10T15:30:00Z"})", "Fahrstunde",
       std::nullopt, AppointmentState::open},
  };
  for (const auto& c : cases) {
    const auto data = education((std::string(R"({"driving_lessons": [)") + c.lesson + "]}").c_str());
    // Kept in a variable because only() returns a reference into it. The false leaves out the
    // reservation chip of course lessons; the status of a driving lesson shows regardless.
    const auto list = parseAppointments(contextAt(kNow), *data, false);
    const Appointment& entry = only(list);
    EXPECT_EQ(entry.type, AppointmentType::drivingLesson);
    EXPECT_EQ(entry.title, c.title);
    EXPECT_EQ(entry.statusText, c.status) << c.title;
    // The end decides, not the start: at 15:00 UTC a lesson that ended at 14:00 is done even
    // though the server says false, and one running from 14:30 to 15:30 is open.
    EXPECT_EQ(entry.state, c.state) << c.lesson;
    EXPECT_EQ(entry.icon, "directions_car");  // class B when the lesson names none
    // The same pointer, not an equal copy: the entry shares the education's record.
    EXPECT_EQ(entry.drivingLesson, data->drivingLessons[0]);
    ASSERT_TRUE(entry.end);
  }
  // The icon is compared with the one the class helper gives, so this checks that the lesson's
  // class is passed on and not which picture belongs to it.
  const auto classA = education(R"({"driving_lessons": [{"description": "Fahrt", "drivingLicenseClass": "A"}]})");
  EXPECT_EQ(only(parseAppointments(contextAt(kNow), *classA, false)).icon, home::examModelInfoIcon("A"));
}

TEST(StudentAppointments, courseLessonsAreTitledByTheirUnits) {
  // The ids run against the abbreviations, T2 being 1 and T1 being 2, so sorting by id and sorting
  // by abbreviation give different titles.
  const char* curricula = R"("curricula": [{"id": 1, "abbreviation": "T2", "description": "Verkehrszeichen"},
                                          {"id": 2, "abbreviation": "T1", "description": "Grundkurs Teil 1"},
                                          {"id": 3, "abbreviation": "T3", "description": "Gefahrenlehre"}])";
  const struct {
    const char* units;
    const char* title;
  } cases[] = {
      {"[1, 2]", "Kurs (T1, T2)"},
      {"[2]", "Grundkurs Teil 1"},
      {"[1]", "Kurs (Verkehrszeichen)"},
      {"[]", "Kurs"},
      {"[9]", "Kurs"},
  };
  // Several units are listed by sorted abbreviation, so [1, 2] gives "T1, T2". A single unit uses
  // its description, bare if it already contains "kurs" and otherwise in brackets. An id no
  // curriculum has, such as 9, is passed over and leaves plain "Kurs".
  for (const auto& c : cases) {
    const std::string json = std::string("{") + curricula + R"(, "course_lessons": [{"start": "2026-03-12T17:00:00Z",
        "type": "reserved", "curriculaIDs": )" +
                             c.units + "}]}";
    const auto data = education(json.c_str());
    EXPECT_EQ(only(parseAppointments(contextAt(kNow), *data, false)).title, c.title) << c.units;
  }
}

// One lesson for each outcome at 16:00 Vienna time on the 10th: missed yesterday, over earlier
// today, done with an end at midnight, and a coming offer without an end. The list keeps the order
// of the JSON, and the checks go by index.
TEST(StudentAppointments, courseLessonsCarryReservationMissAndEndByTheRules) {
  const auto data = education(R"({"course_lessons": [
      {"start": "2026-03-09T17:00:00Z", "end": "2026-03-09T19:00:00Z", "type": "reserved"},
      {"start": "2026-03-10T07:00:00Z", "end": "2026-03-10T08:00:00Z", "type": "reserved"},
      {"start": "2026-03-09T17:00:00Z", "end": "2026-03-09T23:00:00Z", "type": "completed", "done": true},
      {"start": "2026-03-11T17:00:00Z", "type": "suggested"}
  ]})");
  AppointmentContext context = contextAt(kNow);
  // Showing the end takes this flag as well as an end the server sent; the last lesson has none,
  // so the flag alone adds nothing.
  context.showCourseLessonEndTime = true;
  // The true asks for the reservation chip. It goes to reserved seats; the completed lesson gets
  // none.
  const auto list = parseAppointments(context, *data, true);
  ASSERT_EQ(list.size(), 4u);

  // A missed seat keeps its reservation text beside the missed text, so a card has to choose which
  // of them to show.
  EXPECT_EQ(list[0].statusText, "Reserviert");
  EXPECT_EQ(list[0].missedText, "Verpasst");
  EXPECT_EQ(list[0].state, AppointmentState::missed);
  ASSERT_TRUE(list[0].end);
  // 19:00 UTC is 20:00 in Vienna, which is still on winter time.
  EXPECT_EQ(hhmm(*list[0].end), "2026-03-09 20:00");

  EXPECT_EQ(list[1].missedText, std::nullopt);
  EXPECT_EQ(list[1].state, AppointmentState::open);  // over, but the day is not

  // Ends at midnight in Vienna: no end shown. Done and past: done.
  EXPECT_FALSE(list[2].end);
  EXPECT_EQ(list[2].state, AppointmentState::done);
  EXPECT_EQ(list[2].statusText, std::nullopt);

  EXPECT_FALSE(list[3].end);
  EXPECT_EQ(list[3].state, AppointmentState::open);
  EXPECT_EQ(list[3].icon, "book");

  // Without the flags: no chip, and no end without the feature.
  const auto plain = parseAppointments(contextAt(kNow), *data, false);
  // The same records without both settings, which shows that the chip and the end come from them
  // and not from the data.
  EXPECT_EQ(plain[0].statusText, std::nullopt);
  EXPECT_FALSE(plain[0].end);
}

// Each deadline date makes an entry of its own: the first training has a start and an end and
// gives two, the second has an end alone and gives one. With the two exams that makes five,
// trainings first.
TEST(StudentAppointments, deadlinesAndExamsMakeTheirEntries) {
  const auto data = education(R"({
      "multiple_phase_trainings": [
        {"driving_license_class": "B", "description": "Perfektionsfahrt", "start": "2026-01-10T09:00:00Z",
         "end": "2026-02-10T09:00:00Z"},
        {"description": "Fahrsicherheitstraining", "end": "2026-05-01T09:00:00Z"}],
      "exams": [{"type": " Theorie ", "driving_license_classes": ["B", "A"], "start": "2026-04-01T08:00:00Z"},
                {"type": "Praxis", "start": "2026-01-01T08:00:00Z"}]})");
  const auto list = parseAppointments(contextAt(kNow), *data, false);
  ASSERT_EQ(list.size(), 5u);

  EXPECT_EQ(list[0].type, AppointmentType::mpa);
  EXPECT_EQ(list[0].label, "Frist Beginn");
  EXPECT_EQ(list[0].title, "Perfektionsfahrt");
  // The entry for the start carries the training itself; the one for the end, checked below, does
  // not, so code that opens the training cannot rely on it being set.
  EXPECT_EQ(list[0].multiphaseTraining, data->multiphaseTrainings[0]);
  EXPECT_EQ(list[0].icon, "directions_car");
  EXPECT_EQ(hhmm(list[0].start), "2026-01-10 10:00");
  EXPECT_EQ(list[1].label, "Frist Ende");
  EXPECT_FALSE(list[1].multiphaseTraining);
  EXPECT_EQ(list[2].label, "Frist Ende");
  EXPECT_FALSE(list[2].icon);                                                         // no class
  // Deadlines are information and never become done or missed. The first two lie before now, the
  // third after it, and all three have the same state.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list[i].state, AppointmentState::info) << i;  // past or not

  // The type goes into the title untrimmed, hence the doubled spaces, while the icon below shows
  // that " Theorie " is still recognised as theoretical.
  EXPECT_EQ(list[3].title, "Prüfung  Theorie  (B, A)");
  EXPECT_EQ(list[3].icon, "computer");
  EXPECT_FALSE(list[3].end);
  EXPECT_EQ(list[3].state, AppointmentState::open);
  EXPECT_EQ(list[4].title, "Prüfung Praxis");
  EXPECT_EQ(list[4].icon, "checklist");
  // An exam here has no end, so its start decides: 1 January is past and the exam done, 1 April is
  // still to come.
  EXPECT_EQ(list[4].state, AppointmentState::done);
}

TEST(StudentAppointments, whiteLabelColoursComeFromTheLessonOrTheSchoolsDefaults) {
  // Each kind that can bring its own colours appears once with them and once without or with an
  // unreadable one. The results come in the order trainings, driving lessons, course lessons,
  // exams, which is the order of the expected pairs.
  const auto data = education(R"({
      "multiple_phase_trainings": [{"description": "Frist", "start": "2026-04-10T09:00:00Z"}],
      "driving_lessons": [{"description": "Fahrt", "background_color": "#112233", "foreground_color": "#FFFFFF"},
                          {"description": "Fahrt"}],
      "course_lessons": [{"type": "reserved", "background_color": "445566", "foreground_color": "#000000"},
                         {"type": "reserved", "background_color": "nope"}],
      "exams": [{"type": "Theorie", "background_color": "#778899"}, {"type": "Praxis"}]})");
  // Created non-const and shared with the context below, so a change made through this pointer is
  // seen by the next parse.
  auto scheme = std::make_shared<models::V2WhiteLabelAppointmentsColorScheme>();
  scheme->defaultDrivingLessonColor = "#D00001";
  scheme->defaultCourseLessonColor = "#D00002";
  scheme->defaultTheoreticalExamColor = "#D00003";
  scheme->defaultPracticalExamColor = "#D00004";
  scheme->defaultMultiplePhaseTrainingColor = "#D00005";
  AppointmentContext context = contextAt(kNow);
  context.colorScheme = scheme;

  // Switches the scheme between the lesson's own colours and the school's defaults, parses again,
  // and returns a background and foreground pair for each entry. nullopt stands for no colour,
  // which is different from a transparent or black one.
  auto colors = [&](bool lessonSpecific) {
    scheme->useLessonSpecificColors = lessonSpecific;
    std::vector<std::pair<std::optional<std::uint32_t>, std::optional<std::uint32_t>>> out;
    for (const Appointment& entry : parseAppointments(context, *data, false))
      out.emplace_back(entry.backgroundColor ? std::optional(entry.backgroundColor->argb) : std::nullopt,
                       entry.foregroundColor ? std::optional(entry.foregroundColor->argb) : std::nullopt);
    return out;
  };
  using P = std::pair<std::optional<std::uint32_t>, std::optional<std::uint32_t>>;
  const auto none = std::nullopt;
  // An own colour wins where the record has one, and the default fills in where it has none.
  // "nope" is present but unreadable, so it gives no colour and does not fall back to the default.
  // The training stays without colour in both runs although the scheme names one for it.
  EXPECT_EQ(colors(true), (std::vector<P>{{none, none},
                                          {0xFF112233, 0xFFFFFFFF},
                                          {0xFFD00001, none},
                                          {0xFF445566, 0xFF000000},
                                          {none, none},  // its own text reads as no colour
                                          {0xFF778899, none},
                                          {0xFFD00004, none}}));
  // With the switch off the records' colours are ignored, foregrounds included, and each lesson or
  // exam takes the default of its kind. The unreadable text therefore no longer matters.
  EXPECT_EQ(colors(false), (std::vector<P>{{none, none},
                                           {0xFFD00001, none},
                                           {0xFFD00001, none},
                                           {0xFFD00002, none},
                                           {0xFFD00002, none},
                                           {0xFFD00003, none},
                                           {0xFFD00004, none}}));
  // Without a scheme even the colours sent with a lesson are not used.
  context.colorScheme = nullptr;
  for (const Appointment& entry : parseAppointments(context, *data, false)) EXPECT_FALSE(entry.backgroundColor);
}

// The entries share the provider's records and show Vienna times, so converting a time in place
// would change what other readers of the education see. The whole record is written out before and
// after, which catches a change in any field that is serialised.
TEST(StudentAppointments, theProvidersRecordsStayAsTheServerSentThem) {
  const auto data = education(R"({
      "multiple_phase_trainings": [{"description": "Frist", "start": "2026-04-10T09:00:00Z", "end": "2026-05-10T09:00:00Z"}],
      "driving_lessons": [{"description": "Fahrt", "start": "2026-03-09T23:30:00Z", "end": "2026-03-10T00:30:00Z"}],
      "course_lessons": [{"type": "reserved", "start": "2026-03-09T17:00:00Z", "end": "2026-03-09T19:00:00Z"}],
      "exams": [{"type": "Theorie", "start": "2026-04-01T08:00:00Z"}]})");
  const std::string before = boost::json::serialize(data->toJson());
  AppointmentContext context = contextAt(kNow);
  // Both options are on, so the paths for end times and reservation chips run as well.
  context.showCourseLessonEndTime = true;
  const auto list = parseAppointments(context, *data, true);
  EXPECT_EQ(boost::json::serialize(data->toJson()), before);
  // Checked separately from the JSON: the stored start still has to be marked as UTC.
  EXPECT_TRUE(data->drivingLessons[0]->start.isUtc);
  // Index 2 because the training's two deadlines come first. The entry shows Vienna's 00:30 on the
  // 10th while the record keeps 23:30 UTC on the 9th.
  EXPECT_EQ(hhmm(list[2].start), "2026-03-10 00:30");
}

// Course lessons are named by their designation, because their titles are built from the units and
// several would read alike; other entries give their title.
std::vector<std::string> titles(const std::vector<Appointment>& list) {
  std::vector<std::string> out;
  for (const Appointment& entry : list) out.push_back(entry.courseLesson ? entry.courseLesson->designation : entry.title);
  return out;
}

// The first flag shows everything, the second adds offers to the held seats. Held means done or
// reserved, missed seats included, so "done" stays despite its type "x" and "other" with "waiting"
// goes.
TEST(StudentAppointments, courseLessonVisibilityKeepsHeldSeatsAndTheEarliestOfferPerOpenUnit) {
  // The late offer comes before the early one, so taking the first match instead of the earliest
  // start would pick the wrong one. Unit 1 is covered by the done lesson, which rules out its
  // offer even though that one starts sooner than the rest.
  const auto data = education(R"({
      "curricula": [{"id": 1}, {"id": 2}, {"id": 3}, {"id": 4}, {"id": 5}],
      "driving_lessons": [{"description": "Fahrt", "start": "2026-03-20T08:00:00Z"}],
      "course_lessons": [
        {"designation": "done", "start": "2026-03-01T17:00:00Z", "done": true, "type": "x", "curriculaIDs": [1]},
        {"designation": "missed", "start": "2026-03-02T17:00:00Z", "type": "reserved", "curriculaIDs": [2]},
        {"designation": "late offer", "start": "2026-03-30T17:00:00Z", "type": "suggested", "curriculaIDs": [2, 3, 4]},
        {"designation": "early offer", "start": "2026-03-25T17:00:00Z", "type": "suggested", "curriculaIDs": [2, 3, 4]},
        {"designation": "offer for held unit", "start": "2026-03-11T17:00:00Z", "type": "suggested", "curriculaIDs": [1]},
        {"designation": "other", "start": "2026-03-12T17:00:00Z", "type": "waiting", "curriculaIDs": [5]},
        {"designation": "reserved", "start": "2026-03-15T17:00:00Z", "type": "reserved", "curriculaIDs": [5]}
      ]})");
  const std::int64_t now = at(kNow);
  const auto all = parseAppointments(contextAt(kNow), *data, false);

  // Seven course lessons and one drive: with the first flag on nothing is filtered out.
  EXPECT_EQ(titles(applyCourseLessonVisibility(all, *data, true, true, now)).size(), 8u);
  // Without offers the entries keep the order they were parsed in, the drive first. With them, as
  // checked below, the list comes back sorted by start, so a caller cannot count on one order for
  // both.
  EXPECT_EQ(titles(applyCourseLessonVisibility(all, *data, false, false, now)),
            (std::vector<std::string>{"Fahrt", "done", "missed", "reserved"}));
  // Units 2, 3 and 4 are open (a missed seat covers nothing) and one offer holds all three: it
  // shows once, the earlier one. Unit 5 is held by the reserved seat.
  EXPECT_EQ(titles(applyCourseLessonVisibility(all, *data, false, true, now)),
            (std::vector<std::string>{"done", "missed", "reserved", "Fahrt", "early offer"}));
}

// The list is never empty for the reader: without an appointment today a todayNothing entry takes
// the place of today's row. Grouping needs the same now as the parse, or the states and the
// placeholder could refer to different days.
TEST(StudentAppointments, groupsRunByMonthWithTodaysPlaceholderWhenTodayIsEmpty) {
  const auto empty = education("{}");
  const auto groups = groupAppointments("de", parseAppointments(contextAt(kNow), *empty, false), at(kNow));
  // Stops before the indexing below if there is no group.
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].first, "März 2026");
  ASSERT_EQ(groups[0].second.size(), 1u);
  EXPECT_EQ(groups[0].second[0].type, AppointmentType::todayNothing);

  // Given out of order, May first, so the test also shows that grouping sorts by start. April has
  // nothing and gets no heading.
  const auto data = education(R"({"driving_lessons": [
      {"description": "Fahrt 3", "start": "2026-05-02T08:00:00Z", "end": "2026-05-02T09:00:00Z"},
      {"description": "Fahrt 1", "start": "2026-02-28T23:30:00Z", "end": "2026-03-01T00:30:00Z"},
      {"description": "Fahrt 2", "start": "2026-03-10T20:00:00Z", "end": "2026-03-10T21:00:00Z"}]})");
  const auto months = groupAppointments("en", parseAppointments(contextAt(kNow), *data, false), at(kNow));
  std::vector<std::pair<std::string, std::vector<std::string>>> shape;
  for (const auto& [heading, entries] : months) shape.emplace_back(heading, titles(entries));
  // The lesson late on 28 February (UTC) lies on 1 March in Vienna; the one on the evening of the
  // 10th counts as today, so no placeholder is added.
  EXPECT_EQ(shape, (std::vector<std::pair<std::string, std::vector<std::string>>>{{"March 2026", {"Fahrt 1", "Fahrt 2"}},
                                                                                  {"May 2026", {"Fahrt 3"}}}));

  const auto tomorrow = education(R"({"driving_lessons": [{"description": "Fahrt", "start": "2026-03-11T08:00:00Z"}]})");
  // The only lesson is on the 11th, so March holds two entries, and the placeholder for the 10th
  // sorts before it.
  const auto withPlaceholder = groupAppointments("de", parseAppointments(contextAt(kNow), *tomorrow, false), at(kNow));
  ASSERT_EQ(withPlaceholder.at(0).second.size(), 2u);
  EXPECT_EQ(withPlaceholder[0].second[0].type, AppointmentType::todayNothing);

  // Half past midnight in Vienna is still the evening before on a device in New York: today is
  // Vienna's, so the morning lesson is today's row and the placeholder is not added beside it.
  const std::int64_t afterViennaMidnight = at("2026-03-10T23:30:00Z");
  // The context and the grouping both get the later instant. The data is the same as before, so
  // the vanished placeholder is due to the moved day alone.
  const auto nextMorning = groupAppointments("de", parseAppointments(contextAt("2026-03-10T23:30:00Z"), *tomorrow, false),
                                             afterViennaMidnight);
  ASSERT_EQ(nextMorning.at(0).second.size(), 1u);
  EXPECT_EQ(nextMorning[0].second[0].type, AppointmentType::drivingLesson);
  // The lesson starts at 09:00 on the 11th in Vienna. isViennaToday has to agree with the
  // grouping, or the list would hold no row that counts as today.
  EXPECT_TRUE(isViennaToday(nextMorning[0].second[0].start, afterViennaMidnight));
}

}  // namespace
