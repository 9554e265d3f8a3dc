// The employee calendars' rules without a display: where "today" opens, what a reload loads,
// which page an entry opens and what the simple card's second line shows. The device's zone is
// New York's (set by the data source's test in this program).
#include "widgets/calendar/tavik_calendar_rules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

using namespace calendar;
using calendar_view::Date;

const bool kNewYorkZone = [] {
  setenv("TZ", "America/New_York", 1);
  tzset();
  return true;
}();

std::int64_t at(const char* iso) { return records::parseIso8601(iso).micros; }

TEST(TavikCalendarRules, todayOpensTwoHoursEarlierButNeverOnTheDayBefore) {
  struct Case {
    const char* now;
    CalendarMoment shown;
  };
  for (const Case& c :
       {Case{"2027-01-12T09:30:00-05:00", {{2027, 1, 12}, 7 * 60 + 30}},
        Case{"2027-01-12T01:15:00-05:00", {{2027, 1, 11}, 0}}, Case{"2027-01-12T02:00:00-05:00", {{2027, 1, 12}, 0}},
        Case{"2027-01-12T23:59:00-05:00", {{2027, 1, 12}, 21 * 60 + 59}},
        Case{"2027-01-01T00:30:00-05:00", {{2026, 12, 31}, 0}}}) {
    EXPECT_EQ(nowTwoHoursAgo(at(c.now)), c.shown) << c.now;
  }
}

TEST(TavikCalendarRules, aReloadLoadsThirtyDaysEitherSideOfNow) {
  const DateRange range = refreshRange(at("2027-01-12T09:30:00Z"));
  EXPECT_EQ(range.start.micros, at("2026-12-13T09:30:00Z"));
  EXPECT_EQ(range.end.micros, at("2027-02-11T09:30:00Z"));
}

TEST(TavikCalendarRules, onlyLessonsOpenAPageAndTheSimpleCardPrefersNotesOverTheLocation) {
  auto with = [](auto edit) {
    TavikAppointment a;
    edit(a);
    return a;
  };
  const TavikAppointment course = with(
      [](TavikAppointment& a) { a.courseLesson = std::make_shared<schemas::CourseLesson>(); });
  const TavikAppointment driving = with(
      [](TavikAppointment& a) { a.drivingLesson = std::make_shared<schemas::DrivingLesson>(); });
  const TavikAppointment exam = with([](TavikAppointment& a) { a.examList = std::make_shared<schemas::ExamList>(); });
  const TavikAppointment time = with(
      [](TavikAppointment& a) { a.employeeTimeEntry = std::make_shared<schemas::EmployeeTimeEntry>(); });
  EXPECT_EQ(appointmentTarget(course), AppointmentTarget::courseLesson);
  EXPECT_EQ(appointmentTarget(driving), AppointmentTarget::drivingLesson);
  EXPECT_EQ(appointmentTarget(exam), AppointmentTarget::none);
  EXPECT_EQ(appointmentTarget(time), AppointmentTarget::none);

  using K = SimpleCardLine::Kind;
  struct Case {
    const char* name;
    std::optional<std::string> notes, location;
    bool feature;
    SimpleCardLine line;
  };
  for (const Case& c : {Case{"notes win", "Autobahn", "Graz", true, {K::notes, "Autobahn"}},
                        Case{"empty notes give the location", "", "Graz", true, {K::location, "Graz"}},
                        Case{"no location without the feature", std::nullopt, "Graz", false, {}},
                        Case{"neither", std::nullopt, std::nullopt, true, {}}}) {
    TavikAppointment a;
    a.notes = c.notes;
    a.location = c.location;
    EXPECT_EQ(simpleCardLine(a, c.feature), c.line) << c.name;
  }
  EXPECT_EQ(timeLabelPattern("de"), "%H:%M");
  EXPECT_EQ(timeLabelPattern("en"), "%l:%M %p");
}

TEST(TavikCalendarRules, cardTimesReadTheDevicesClockWhateverFrameTheInstantWasMadeIn) {
  for (const bool utc : {true, false}) {
    TavikAppointment a;
    a.from = {at("2027-01-12T14:00:00Z"), utc};
    a.to = {at("2027-01-12T15:40:00Z"), utc};
    EXPECT_EQ(cardTimes(a), "09:00 - 10:40") << utc;
  }
}

}  // namespace
