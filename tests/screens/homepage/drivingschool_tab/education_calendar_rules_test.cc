// The appointment list's arithmetic and texts: row offsets without layout, today's offset and
// the first jump, the rows in view, the open lessons still to book and what a card says. Read
// in New York so that Vienna dates and the device's differ.
#include "screens/homepage/drivingschool_tab/education_calendar_rules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include <boost/json.hpp>

#include "models/records/json.h"

#include "new_york_zone.h"

namespace {

using namespace homepage::drivingschool_tab;

using new_york_zone::at;
[[maybe_unused]] const bool kEducationCalendarRulesZone = new_york_zone::kNewYorkZone;

Appointment entryAt(const char* iso) {
  Appointment entry;
  entry.type = AppointmentType::drivingLesson;
  entry.title = "Fahrstunde";
  entry.start = timeToAustria(records::parseIso8601(iso));
  return entry;
}

TEST(EducationCalendarRules, rowsStackAtFixedHeightsAndTodaysOffsetIsArithmetic) {
  // Two months: three in February (two on one day), one in March on "today".
  AppointmentGroups groups = {
      {"Februar 2026", {entryAt("2026-02-03T08:00:00Z"), entryAt("2026-02-03T10:00:00Z"), entryAt("2026-02-20T08:00:00Z")}},
      {"März 2026", {entryAt("2026-03-10T13:00:00Z")}},
  };
  const auto layout = layoutCalendar(groups, 2, {false, true, true});
  std::vector<std::pair<int, int>> yAndHeight;
  std::vector<bool> dayShown;
  for (const auto& row : layout.rows) {
    yAndHeight.emplace_back(row.y, row.height);
    if (row.kind == CalendarRow::Kind::appointment) dayShown.push_back(row.firstOfDay);
  }
  EXPECT_EQ(yAndHeight, (std::vector<std::pair<int, int>>{{0, 50},
                                                          {66, 58},
                                                          {124, 58},
                                                          {182, 58},  // heading 50, gap 16, rows of 58
                                                          {248, 50},
                                                          {314, 58},  // the last row's month ends 8 lower
                                                          {380, 50},
                                                          {446, 48},
                                                          {494, 48}}));  // open lessons: 16 above, rows of 48
  EXPECT_EQ(dayShown, (std::vector<bool>{true, false, true, true}));
  EXPECT_EQ(layout.sectionStarts, (std::vector<int>{0, 248, 380}));
  EXPECT_EQ(layout.height, 494 + 48 + 16 + 64);  // 16 below the open lessons, 64 for the booking button

  const std::int64_t now = at("2026-03-10T15:00:00Z");
  EXPECT_EQ(todayOffset(groups, false, now), 248 + 50 + 16);
  EXPECT_EQ(todayOffset(groups, true, now), 30 + 16 + 3 * 58 + 8 + 30 + 16);
  EXPECT_EQ(todayOffset(groups, false, at("2026-07-01T12:00:00Z")), 0);
  // Less a tenth of the view, inside the range, then 8 further; never with today's row behind the
  // heading of 50 pinned over the scrolled list.
  const struct {
    int today;
    double view, range;
    double jump;
  } jumps[] = {
      {314, 800, 1000, 242},  // a tenth of 800 leaves the heading room
      {314, 500, 1000, 264},  // a tenth of 500 does not: today's row right under the heading
      {70, 500, 1000, 0},     // the first rows: the list stays at its top, no heading pinned
      {0, 500, 1000, 0},      // no appointment today
      {900, 100, 300, 308},   // past the range (the list stops at its end)
  };
  for (const auto& j : jumps)
    EXPECT_DOUBLE_EQ(initialJumpOffset(j.today, j.view, j.range, 50), j.jump) << j.today << " in " << j.view;

  const auto compact = layoutCalendar(groups, 1, {true, false, false});
  EXPECT_EQ(compact.rows.back().height, 32);
  EXPECT_EQ(compact.height, compact.rows.back().y + 32 + 16);
}

TEST(EducationCalendarRules, onlyRowsOverlappingTheViewAreInIt) {
  AppointmentGroups groups = {{"Jänner 2027", {}}};
  for (int i = 0; i < 1000; ++i) groups[0].second.push_back(entryAt("2027-01-05T08:00:00Z"));
  const auto layout = layoutCalendar(groups, 0, {});
  const struct {
    int top, bottom;
    std::size_t first, last;
  } cases[] = {
      // clang-format off
      {0, 10, 0, 1},           // the heading alone
      {0, 67, 0, 2},           // the first row starts at 66
      {124, 182, 2, 3},        // exactly one row
      {123, 183, 1, 4},        // one pixel into each neighbour
      {57950, 60000, 999, 1001},
      {-500, -1, 0, 0},
      // clang-format on
  };
  for (const auto& c : cases)
    EXPECT_EQ(rowsInView(layout, c.top, c.bottom), std::make_pair(c.first, c.last)) << c.top << "…" << c.bottom;
}

TEST(EducationCalendarRules, openLessonsPairWithTheirServiceAndTellWhenNothingIsFree) {
  const auto education = models::V2StudentEducation::fromJson(records::parseJson(R"({"open_driving_lessons": [
      {"description": "Fahrlektion B", "amount": 2.0},
      {"description": "Nachtfahrt", "amount": 1.5},
      {"description": "Erledigt", "amount": 0.0005}]})")
                                                                  .as_object());
  auto service = [](std::int64_t id, const char* designation, const char* position, double open) {
    auto s = std::make_shared<models::V2BookingService>();
    s->id = id;
    s->designation = designation;
    s->position = position;
    s->openAmount = open;
    return s;
  };
  const std::vector<std::shared_ptr<models::V2BookingService>> services = {service(1, "Fahrlektion B (50 min)",
                                                                                   " fahrlektion b ", 2),
                                                                           service(2, "Autobahnfahrt", "AB", 1)};
  auto hasSlots = [](const models::V2BookingService& s) { return s.id == 2; };
  const auto rows = openDrivingLessonRows(*education, services, hasSlots);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].description, "Fahrlektion B");
  EXPECT_FALSE(rows[0].bookable);
  EXPECT_EQ(rows[0].note, std::optional<std::string>("keine freien Termine"));
  EXPECT_EQ(rows[1].description, "Nachtfahrt");  // no service: neither bookable nor noted
  EXPECT_FALSE(rows[1].bookable);
  EXPECT_EQ(rows[1].note, std::nullopt);
  EXPECT_EQ(rows[2].description, "Autobahnfahrt");  // a service no lesson matched, with its open amount
  EXPECT_EQ(rows[2].amount, 1);
  EXPECT_TRUE(rows[2].bookable);

  EXPECT_EQ(shortLessonDescription(rows[0].description), "B");
  const struct {
    double amount;
    const char* text;
  } amounts[] = {{2.0, "2"}, {1.5, "1,5"}, {10.0, "10"}, {0.5, "0,5"}, {1.04, "1"}};
  for (const auto& a : amounts) EXPECT_EQ(formatLessonAmount(a.amount), a.text) << a.amount;
}

TEST(EducationCalendarRules, aCardsSecondLineAndChipFollowItsTimesAndMarks) {
  auto course = [](const char* iso, const char* type) {
    Appointment entry = entryAt(iso);
    entry.type = AppointmentType::courseLesson;
    entry.courseLesson = std::make_shared<models::V2StudentEducationCourseLesson>();
    std::const_pointer_cast<models::V2StudentEducationCourseLesson>(entry.courseLesson)->type = type;
    return entry;
  };
  Appointment midnight = course("2026-03-09T23:00:00Z", "reserved");  // 00:00 in Vienna
  EXPECT_EQ(appointmentSecondLine(midnight), std::nullopt);
  midnight.label = "Frist Ende";
  EXPECT_EQ(appointmentSecondLine(midnight), std::optional<std::string>("Frist Ende"));
  Appointment nine = course("2026-03-10T08:00:00Z", "reserved");
  EXPECT_EQ(appointmentSecondLine(nine), std::optional<std::string>("09:00 Uhr"));
  nine.end = timeToAustria(records::parseIso8601("2026-03-10T09:40:00Z"));
  EXPECT_EQ(appointmentSecondLine(nine), std::optional<std::string>("09:00–10:40 Uhr"));

  Appointment suggested = course("2026-03-10T08:00:00Z", "suggested");
  EXPECT_EQ(appointmentChip(suggested, false)->text, "Vorschlag");
  EXPECT_FALSE(appointmentChip(suggested, true));
  suggested.statusText = "Reserviert";
  EXPECT_EQ(appointmentChip(suggested, true)->text, "Vorschlag");
  Appointment reserved = course("2026-03-10T08:00:00Z", "reserved");
  reserved.statusText = "Reserviert";
  EXPECT_EQ(appointmentChip(reserved, false)->text, "Reserviert");
  reserved.missedText = "Verpasst";
  EXPECT_TRUE(appointmentChip(reserved, false)->missed);
  EXPECT_EQ(appointmentChip(reserved, false)->text, "Verpasst");
}

}  // namespace
