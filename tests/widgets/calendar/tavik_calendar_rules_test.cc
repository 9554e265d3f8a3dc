// The employee calendars' rules without a display: where "today" opens, what a reload loads,
// which page an entry opens, what the simple card's second line shows, the text colours of the
// entry cards on every fill and what a screen reader hears of an entry. The device's zone is
// New York's (set by the data source's test in this program).
#include "widgets/calendar/tavik_calendar_rules.h"

#include <gtest/gtest.h>

#include "frame/theme.h"
#include "widgets/calendar/tavik_appointment_cards.h"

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

// Every fill an entry card draws its texts on: the week card's entry colour, both ends of the day
// card's gradient, the simple card's blend on the light and the dark card colour.
TEST(TavikCalendarRules, entryTextsReadAtFourAndAHalfToOneOnEveryFill) {
  using toolkit::Color;
  const Color light(0xFFFFFFFF), dark(0xFF1C1B1F);
  for (const Color entry : {kAppointmentGreen, kAppointmentOrange, kAppointmentRed, Color(0xFF2196F3), Color(0xFF1B5E20)}) {
    for (const Color surface : {light, dark}) {
      const std::vector<Color> fills = dayCardFills(entry);
      const Color ink = readableTextOn(fills);
      for (const Color fill : fills) {
        EXPECT_GE(frame::contrastRatio(ink, fill), 4.5) << entry.toCss() << " on " << surface.toCss();
        // The notes may be dimmed only as far as they still read.
        const Color notes = dimmedTextOn(ink, fills);
        EXPECT_GE(frame::contrastRatio(shownOver(notes, fill), fill), 4.5) << entry.toCss();
      }
      const Color simple = toolkit::lerpColor(surface, entry, 0.85);
      EXPECT_GE(frame::contrastRatio(readableTextOn({simple}), simple), 4.5) << entry.toCss();
    }
  }
  // White stays where it reads: a dark entry colour keeps the Parts' white text.
  EXPECT_EQ(readableTextOn({Color(0xFF1B5E20)}), Color(0xFFFFFFFF));
  // The school's green and orange do not carry white (2.2:1), so their text turns dark.
  EXPECT_NE(readableTextOn({kAppointmentGreen}), Color(0xFFFFFFFF));
  EXPECT_NE(readableTextOn({kAppointmentOrange}), Color(0xFFFFFFFF));
}

TEST(TavikCalendarRules, aScreenReaderHearsSubjectDayTimesNamesAndPlace) {
  TavikAppointment a;
  a.eventName = "B Fahrstunde";
  a.from = {at("2027-01-12T14:00:00Z"), true};
  a.to = {at("2027-01-12T15:40:00Z"), true};
  a.notes = "Anna Berger (B 1, 2)\nLukas Huber";
  a.location = "Hauptplatz 1";
  EXPECT_EQ(spokenText(a, "de"),
            "B Fahrstunde, Dienstag, 12. Januar, 09:00 - 10:40, Anna Berger (B 1, 2); Lukas Huber, Hauptplatz 1");
  EXPECT_EQ(spokenText(a, "en"),
            "B Fahrstunde, Tuesday, January 12, 09:00 - 10:40, Anna Berger (B 1, 2); Lukas Huber, Hauptplatz 1");
}

}  // namespace
