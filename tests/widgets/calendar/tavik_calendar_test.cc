// The employee's calendar and the compact calendar in a real window over an employee data source
// whose fetch answers from a fixture: where they open, the toolbar's buttons, the month picker,
// the "Mehr..." box of a crowded hour and which entries open a lesson page. The device's zone is
// New York's (set by the data source's test in this program).
#include "widgets/calendar/tavik_calendar.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "frame/theme.h"
#include "intl/intl_config.h"
#include "intl/intl_localizations.h"
#include "models/models/office_staff.h"
#include "models/records/json.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/navigator.h"
#include "platform/toolkit/overlay_host.h"
#include "provider/api/api_provider.h"
#include "screens/teacher/appointment_details.h"
#include "screens/teacher/legacy_lesson_screens.h"
#include "ui/widgets/kit_theme.h"
#include "ui/widgets/month_calendar.h"
#include "ui_harness.h"
#include "widgets/calendar/tavik_simple_day_calendar.h"

using namespace std::chrono_literals;

namespace calendar {
namespace {

using calendar_view::Date;
using calendar_view::ViewKind;

const bool kNewYorkZone = [] {
  setenv("TZ", "America/New_York", 1);
  tzset();
  return true;
}();

std::int64_t at(const char* iso) { return records::parseIso8601(iso).micros; }

// The month button's text in the locale the test runs in.
// Wednesday 13 January 2027: a driving lesson at 10:00, an exam list at 12:00, a time entry at
// 14:00; Thursday's 10:00 hour holds eight time entries.
std::shared_ptr<models::EmployeeAppointments> fixture() {
  std::string crowded;
  for (int i = 0; i < 8; ++i)
    crowded += std::string(i ? "," : "") + R"({"id": "busy)" + std::to_string(i) +
               R"(", "name": "Aufgabe", "start": "2027-01-14T15:00:00Z", "end": "2027-01-14T16:00:00Z"})";
  return models::EmployeeAppointments::fromJson(records::parseJson(R"({
    "driving_lessons": [{"id": "dl-1", "start": "2027-01-13T15:00:00Z", "end": "2027-01-13T15:50:00Z",
      "edges": {"start_location": {"id": "l", "name": "Hauptplatz 1"}}}],
    "exam_lists": [{"id": "ex-1", "start": "2027-01-13T17:00:00Z", "end": "2027-01-13T18:00:00Z"}],
    "courses": [],
    "employee_time_entries": [{"id": "te-1", "name": "Büro", "start": "2027-01-13T19:00:00Z", "end": "2027-01-13T20:00:00Z"},)" +
                                                                   crowded + R"(]
  })")
                                                    .as_object());
}

class TavikCalendarWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("LANGUAGE", "", 1);
    setenv("LC_ALL", "de_AT.UTF-8", 1);
    ui_test::openDisplay();
    static bool intlReady = false;
    if (!std::exchange(intlReady, true)) intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
  }
  void SetUp() override {
    clock.setWallTime(at("2027-01-13T09:30:00-05:00"));
    app.apply(frame::buildLightTheme());
    kit.apply(toolkit::ColorScheme{});
    host.setContent(navigator);
  }

  // The employee's calendar as the navigator's first page; fetches are counted and answered
  // from the fixture at once.
  TavikCalendar& open() {
    auto employee = std::make_shared<schemas::Employee>();
    employee->id = "emp-1";
    auto fetch = [this](std::string id, std::string start,
                        std::string end) -> async::Task<std::shared_ptr<models::EmployeeAppointments>> {
      asked.push_back(id + " " + start + " " + end);
      co_return fixture();
    };
    source = std::make_shared<EmployeeCalendarDataSource>(fetch, employee, intl::kTextsAsWritten);
    navigator.push(std::make_unique<toolkit::FadeRoute>([this] {
      calendar = Gtk::manage(new TavikCalendar(provider, source, teacher::appointmentDetailsOpener(provider), clock));
      return calendar;
    }));
    ui.show(host);
    settle();
    return *calendar;
  }
  void settle() {
    for (int i = 0; i < 5; ++i) {
      ui.waitForFrame();
      clock.advance(100ms);
    }
    ui.waitForFrame();
  }
  // Clicks the middle of the first region the view drew for the entry `id`.
  void tapEntry(calendar_view::CalendarView& view, const std::string& id) {
    for (const auto& region : view.regions()) {
      if (region.more || source->entries()[region.indices.front()]->id() != id) continue;
      const auto shown = view.shownRect(region);
      ui.clickAt(view, int(shown.x + shown.width / 2), int(shown.y + shown.height / 2));
      settle();
      return;
    }
    FAIL() << "no region for " << id;
  }

  async::ManualClock clock;
  ui_test::UiHarness ui{1280, 720};
  frame::ThemeInstaller app;
  ui::KitTheme kit;
  toolkit::OverlayHost host{clock};
  toolkit::Navigator navigator{clock};
  provider::ApiProvider provider;
  std::shared_ptr<EmployeeCalendarDataSource> source;
  TavikCalendar* calendar = nullptr;
  std::vector<std::string> asked;
};

TEST_F(TavikCalendarWindow, opensTodayFromTwoHoursAgoAndReloadsTheSixtyDaysAroundIt) {
  TavikCalendar& c = open();
  EXPECT_EQ(c.view().view(), ViewKind::day);
  EXPECT_EQ(c.view().displayDate(), (Date{2027, 1, 13}));
  EXPECT_DOUBLE_EQ(c.view().scrollOffset(), 7.5 * 100);
  ASSERT_TRUE(ui.waitUntil([&] { return c.refreshCounter() == 1; }));
  // The view's own request for the day shown comes first; the reload empties the source after it.
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back(), "emp-1 14.12.2026 12.02.2027");
  EXPECT_EQ(source->entries().size(), 11u);
  ui.screenshot("day");

  // "Neuladen" empties the source and loads the same days again.
  const std::size_t before = asked.size();
  ui.click(intl::intl("Neuladen"));
  ASSERT_TRUE(ui.waitUntil([&] { return c.refreshCounter() == 2; }));
  EXPECT_EQ(asked.size(), before + 1);
  EXPECT_EQ(asked.back(), "emp-1 14.12.2026 12.02.2027");

  // "Heute" comes back to today after paging away.
  c.view().forward();
  c.view().forward();
  ui.click(intl::intl("Heute"));
  EXPECT_EQ(c.view().displayDate(), (Date{2027, 1, 13}));
}

TEST_F(TavikCalendarWindow, theToggleNamesTheOtherViewAndTheCrowdedHourShowsMehr) {
  TavikCalendar& c = open();
  ASSERT_TRUE(ui.waitUntil([&] { return c.refreshCounter() == 1; }));
  ASSERT_TRUE(ui.tryFind(intl::intl("Wochenansicht")));
  ui.click(intl::intl("Wochenansicht"));
  settle();
  EXPECT_EQ(c.view().view(), ViewKind::week);
  ASSERT_TRUE(ui.tryFind(intl::intl("Tagesansicht")));
  EXPECT_FALSE(ui.tryFind(intl::intl("Wochenansicht")));
  bool more = false;
  for (const auto& region : c.view().regions()) more = more || region.more;
  EXPECT_TRUE(more);
  ui.screenshot("week");
  ui.click(intl::intl("Tagesansicht"));
  EXPECT_EQ(c.view().view(), ViewKind::day);
}

TEST_F(TavikCalendarWindow, theMonthButtonsPickerMovesTheCalendarToThePickedDay) {
  TavikCalendar& c = open();
  // The month in the interface language, not the system locale's ("Jänner" in de_AT).
  ui.click("Januar 2027");
  settle();
  ui::MonthCalendar* picker = nullptr;
  for (auto* widget : toolkit::descendants(host))
    if (auto* found = dynamic_cast<ui::MonthCalendar*>(widget)) picker = found;
  ASSERT_NE(picker, nullptr);
  // Titled, in the program's language, weeks from Monday, with a way out.
  EXPECT_TRUE(ui.tryFind(intl::intl("Datum auswählen")));
  EXPECT_EQ(picker->title(), "Januar 2027");
  ASSERT_TRUE(ui.tryFind(intl::intl("Abbrechen")));
  ui.screenshot("month-picker");
  ui.click(intl::intl("Abbrechen"));
  settle();
  EXPECT_EQ(host.openDialogs(), 0u);
  EXPECT_EQ(c.view().displayDate(), (Date{2027, 1, 13}));

  ui.click("Januar 2027");
  settle();
  for (auto* widget : toolkit::descendants(host))
    if (auto* found = dynamic_cast<ui::MonthCalendar*>(widget)) picker = found;
  // Paging to another month picks nothing; a day clicked afterwards does.
  picker->move(50);
  settle();
  ui.waitUntil([&] { return picker->title() == "März 2031"; });
  EXPECT_EQ(host.openDialogs(), 1u);
  ui.click("15.3.2031");
  settle();
  EXPECT_EQ(host.openDialogs(), 0u);
  EXPECT_EQ(c.view().displayDate(), (Date{2031, 3, 15}));
  EXPECT_TRUE(ui.tryFind("März 2031"));

  // The view's own title opens the same picker; its arrows page without one.
  ui.clickAt(c.view(), 100, 28);
  settle();
  EXPECT_EQ(host.openDialogs(), 1u);
  host.closeDialog({});
  settle();
  ui.clickAt(c.view(), c.view().get_allocated_width() - 10, 28);
  settle();
  EXPECT_EQ(host.openDialogs(), 0u);
  EXPECT_EQ(c.view().displayDate(), (Date{2031, 3, 16}));
}

// The road a keyboard takes: Tab to the calendar, the arrows to the lesson, Return opens it;
// Home comes back to now. Every entry is heard with its day, times and place.
TEST_F(TavikCalendarWindow, theKeyboardReachesAndOpensALessonAndHomeGoesBackToNow) {
  TavikCalendar& c = open();
  ASSERT_TRUE(ui.waitUntil([&] { return c.refreshCounter() == 1; }));
  settle();
  ui.tabTo(intl::intl("Kalender"));
  settle();
  ASSERT_TRUE(c.view().focusedEntry());
  EXPECT_EQ(source->entries()[*c.view().focusedEntry()]->id(), "dl-1");  // 10:00, the first after 7:30
  AtkObject* calendar = gtk_widget_get_accessible(GTK_WIDGET(c.view().gobj()));
  EXPECT_STREQ(atk_object_get_name(calendar), intl::intl("Kalender").c_str());
  ASSERT_EQ(atk_object_get_n_accessible_children(calendar), 3);
  AtkObject* first = atk_object_ref_accessible_child(calendar, 0);
  EXPECT_STREQ(atk_object_get_name(first), "Fahrstunde, Mittwoch, 13. Januar, 10:00 - 10:50, Hauptplatz 1");
  g_object_unref(first);
  ui.screenshot("keyboard-focus");

  ui.pressKey(GDK_KEY_Down);
  EXPECT_EQ(source->entries()[*c.view().focusedEntry()]->id(), "ex-1");
  ui.pressKey(GDK_KEY_Page_Down);  // Thursday, the crowded hour
  settle();
  EXPECT_EQ(c.view().displayDate(), (Date{2027, 1, 14}));
  ui.pressKey(GDK_KEY_Home);
  settle();
  EXPECT_EQ(c.view().displayDate(), (Date{2027, 1, 13}));
  EXPECT_EQ(c.view().scrollOffset(), (7 * 60 + 30) / 30.0 * 50);
  ASSERT_TRUE(c.view().focusedEntry());
  EXPECT_EQ(source->entries()[*c.view().focusedEntry()]->id(), "dl-1");
  ui.pressKey(GDK_KEY_Return);
  settle();
  ASSERT_EQ(navigator.depth(), 2u);
}

TEST_F(TavikCalendarWindow, aDrivingLessonOpensItsLessonPageAndAnExamListOpensNothing) {
  TavikCalendar& c = open();
  ASSERT_TRUE(ui.waitUntil([&] { return c.refreshCounter() == 1; }));
  settle();
  tapEntry(c.view(), "ex-1");
  EXPECT_EQ(navigator.depth(), 1u);
  tapEntry(c.view(), "te-1");
  EXPECT_EQ(navigator.depth(), 1u);
  tapEntry(c.view(), "dl-1");
  ASSERT_EQ(navigator.depth(), 2u);
  teacher::LegacyDrivingLessonScreen* page = nullptr;
  for (auto* widget : toolkit::descendants(*navigator.topPage()))
    if (auto* found = dynamic_cast<teacher::LegacyDrivingLessonScreen*>(widget)) page = found;
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->lesson()->id, "dl-1");
}

TEST_F(TavikCalendarWindow, theSimpleCalendarStartsWithTheScheduleAndATappedDayOpensTheDayView) {
  auto student = std::make_shared<StudentCalendarDataSource>(records::List<schemas::CourseLesson>{},
                                                             fixture()->drivingLessons, fixture()->examLists,
                                                             intl::kTextsAsWritten);
  TavikSimpleDayCalendar* simple = nullptr;
  navigator.push(std::make_unique<toolkit::FadeRoute>([&] {
    simple = Gtk::manage(new TavikSimpleDayCalendar(provider, student, teacher::appointmentDetailsOpener(provider), clock));
    return simple;
  }));
  ui.show(host);
  settle();
  EXPECT_EQ(simple->view().view(), ViewKind::schedule);
  EXPECT_EQ(simple->view().regions().size(), 2u);
  ui.screenshot("schedule");
  ui.click(intl::intl("Monat"));
  settle();
  EXPECT_EQ(simple->view().view(), ViewKind::month);
  // The cell of Wednesday the 13th: third column, third row of the page from 28 December.
  const double cellWidth = simple->view().get_allocated_width() / 7.0;
  const double cellHeight = (simple->view().get_allocated_height() - 56 - 24) / 6.0;
  ui.clickAt(simple->view(), int(cellWidth * 2.5), int(56 + 24 + cellHeight * 2.5));
  settle();
  EXPECT_EQ(simple->view().view(), ViewKind::day);
  EXPECT_EQ(simple->view().displayDate(), (Date{2027, 1, 13}));
}

}  // namespace
}  // namespace calendar
