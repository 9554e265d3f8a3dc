// A driving lesson's page without a display, read in New York: the free-cancellation window,
// what the school changed, and the lesson shown after a reload.
#include "screens/homepage/drivingschool_tab/driving_lesson_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "new_york_zone.h"
#include "record_from_json.h"

namespace {

using namespace homepage::drivingschool_tab;

// Static initialisation runs before any test, so TZ is already New York when the first record is
// read. Reading the header's flag here ties this file to that setting. The attribute stops the
// compiler warning about a constant that is not used again.
[[maybe_unused]] const bool kDrivingLessonRulesZone = new_york_zone::kNewYorkZone;

using record_from_json::read;

// 12:00 in Vienna and 06:00 in New York, both on summer time.
constexpr const char* kNow = "2026-07-01T10:00:00Z";

// Each case changes just the deadline's distance from a fixed now, and the three results are
// checked separately. Part minutes round up: 121 s is a little over two minutes and counts as 3.
// With 0.4 s left the count is 0 although cancelling is still offered, so minutesLeft of 0 must
// not be read as expired.
TEST(DrivingLessonPage, theFreeCancellationCountsWholeMinutesLeftUpToTheDeadline) {
  const struct {
    const char* name;
    const char* lesson;
    // Distance of the deadline from now; zero is the deadline itself and a negative value lies
    // behind it.
    double secondsAhead;
    // Both false means there is no cancellation window at all, as without a planning id or once
    // the booking is confirmed.
    bool cancelable, expired;
    std::int64_t minutes;
  } cases[] = {
      {"90.5 s ahead", R"({"planning_id": 1, "booking_status": "pending"})", 90.5, true, false, 2},
      {"exactly 120 s", R"({"planning_id": 1, "booking_status": "pending"})", 120, true, false, 2},
      {"121 s", R"({"planning_id": 1, "booking_status": "pending"})", 121, true, false, 3},
      {"under a second: still offered", R"({"planning_id": 1, "booking_status": "pending"})", 0.4, true, false, 0},
      {"at the deadline", R"({"planning_id": 1, "booking_status": "pending"})", 0, false, true, 0},
      {"past", R"({"planning_id": 1, "booking_status": "pending"})", -3600, false, true, 0},
      {"no planning id", R"({"booking_status": "pending"})", 600, false, false, 0},
      {"confirmed", R"({"planning_id": 1, "booking_status": "confirmed"})", 600, false, false, 0},
  };
  const std::int64_t now = new_york_zone::at(kNow);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto lesson = read<models::V2StudentEducationDrivingLesson>(c.lesson);
    // Instants count microseconds, so 90.5 s becomes 90,500,000. Rounding keeps a product such as
    // 0.4 * 1e6 from losing a microsecond to truncation.
    lesson->cancelableUntil = records::Instant::utc(now + static_cast<std::int64_t>(std::llround(c.secondsAhead * 1e6)));
    const CancelWindow window = cancelWindow(*lesson, now);
    EXPECT_EQ(window.cancelable, c.cancelable);
    EXPECT_EQ(window.expired, c.expired);
    EXPECT_EQ(window.minutesLeft, c.minutes);
  }
  // Pending without a deadline: no cancellation card at all.
  const auto open = read<models::V2StudentEducationDrivingLesson>(R"({"planning_id": 1, "booking_status": "pending"})");
  // The planning id and the pending status are both there, so the absent deadline alone decides.
  // It must not read as a passed one, which would set expired.
  EXPECT_FALSE(cancelWindow(*open, now).cancelable);
  EXPECT_FALSE(cancelWindow(*open, now).expired);
}

TEST(DrivingLessonPage, onlyWhatTheSchoolChangedIsMarkedAndOnlyWhileItWaitsForTheStudent) {
  // The lesson itself runs from 10:00 to 10:50 in Vienna with Maria Berger. The %s takes the
  // requested booking, so a further percent sign in this text would be read as a format.
  const char* base = R"({"planning_id": 7, "booking_status": "confirmation_requested",
      "start": "2026-07-01T08:00:00Z", "end": "2026-07-01T08:50:00Z",
      "employees": [{"firstname": "Maria", "surname": "Berger"}], "requested": %s})";
  auto lessonWith = [&](const std::string& requested) {
    char text[1024];
    // The filled text has to fit into 1023 characters; snprintf cuts off the rest, and cut JSON
    // would not parse.
    std::snprintf(text, sizeof text, base, requested.c_str());
    return read<models::V2StudentEducationDrivingLesson>(text);
  };
  const struct {
    const char* name;
    std::string requested;
    bool date, time, instructors;
  } cases[] = {
      {"only the instructor",
       R"({"start": "2026-07-01T08:00:00Z", "end": "2026-07-01T08:50:00Z", "employees": [{"firstname": "Tobias", "surname": "Reiter"}]})",
       false, false, true},
      {"an empty requested list is no change",
       R"({"start": "2026-07-01T08:00:00Z", "end": "2026-07-01T08:50:00Z", "employees": []})", false, false, false},
      {"moved by an hour", R"({"start": "2026-07-01T07:00:00Z", "end": "2026-07-01T07:50:00Z"})", false, true, false},
      {"moved to the next Vienna day (still the same day in New York)",
       R"({"start": "2026-07-01T22:30:00Z", "end": "2026-07-01T23:20:00Z"})", true, true, false},
      {"no booking known", "null", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The days compared are Vienna's. 22:30 UTC on 1 July is 00:30 on 2 July there but 18:30 on 1
    // July in New York, so the date flag would stay false if the device's zone were used.
    const LessonChanges changes = lessonChanges(*lessonWith(c.requested), "de");
    EXPECT_EQ(changes.date, c.date);
    EXPECT_EQ(changes.time, c.time);
    EXPECT_EQ(changes.instructors, c.instructors);
  }
  // The same hour's move that counts as a time change above is ignored once the booking is
  // confirmed.
  auto confirmed = lessonWith(R"({"start": "2026-07-01T07:00:00Z", "end": "2026-07-01T07:50:00Z"})");
  confirmed->bookingStatus = "confirmed";
  EXPECT_FALSE(lessonChanges(*confirmed, "de").time);
  // Without a planning id the request for confirmation does not count.
  auto unplanned = lessonWith("null");
  unplanned->planningID.reset();
  EXPECT_EQ(lessonStatus(*unplanned), LessonStatus::none);
}

TEST(DrivingLessonPage, afterAReloadThePageShowsTheSamePlannedLessonAsTheServerHasItNow) {
  // The matching lesson stands second, so a lookup by position instead of by planning id would
  // return "other".
  const auto education = read<models::V2StudentEducation>(R"({"driving_lessons": [
      {"description": "other", "planning_id": 3}, {"description": "now", "planning_id": 7, "booking_status": "confirmed"}]})");
  const LessonPtr opened = read<models::V2StudentEducationDrivingLesson>(R"({"description": "then", "planning_id": 7})");
  EXPECT_EQ(currentLesson(education.get(), opened)->description, "now");
  // While no education is loaded, the lesson the page was opened with stays on show.
  EXPECT_EQ(currentLesson(nullptr, opened)->description, "then");
  const LessonPtr unplanned = read<models::V2StudentEducationDrivingLesson>(R"({"description": "free"})");
  // Pointers are compared: without a planning id there is nothing to match by, and the very same
  // record comes back.
  EXPECT_EQ(currentLesson(education.get(), unplanned), unplanned);

  // The second vehicle has no plate, so its name must appear without empty brackets.
  const auto lesson = read<models::V2StudentEducationDrivingLesson>(R"({
      "employees": [{"firstname": "Maria", "surname": "Berger"}, {"firstname": "Tobias", "surname": "Reiter"}],
      "vehicles": [{"name": "Golf", "license_plate": "G-123AB"}, {"name": "Polo"}]})");
  EXPECT_EQ(instructorText(lesson->employees), std::optional<std::string>("Maria Berger, Tobias Reiter"));
  EXPECT_EQ(vehicleText(lesson->vehicles), std::optional<std::string>("Golf (G-123AB), Polo"));
  EXPECT_EQ(instructorText({}), std::nullopt);
}

}  // namespace
