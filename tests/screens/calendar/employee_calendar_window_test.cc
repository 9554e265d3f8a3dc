// The seeded employee Maria against the real platform server in a real 1280×720 window, in the
// light and the dark theme: the own week with today, day and week, a reload, the people search
// over several pages of students and a student's calendar in its schedule, week and month views;
// the road from the people search through a student's calendar and lesson to the student's page,
// by keyboard and by pointer; a course lesson tapped in the own week. Screenshots of every view
// go to the test output.
#include "screens/calendar/employee_appointments_tab.h"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "brand_support.h"
#include "frame/theme.h"
#include "intl/intl_config.h"
#include "intl/intl_localizations.h"
#include "platform/calendar_view/calendar_layout.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/navigator.h"
#include "platform/toolkit/overlay_host.h"
#include "provider/api/api_provider.h"
#include "screens/app_links/app_link_navigation.h"
#include "screens/homepage/home_page_screen.h"
#include "screens/teacher/course_lesson_screen.h"
#include "screens/teacher/legacy_lesson_screens.h"
#include "screens/teacher/student_view.h"
#include "screens/teacher/teacher_appointment_search.h"
#include "screens/teacher/teacher_appointment_view.h"
#include "program_state.h"
#include "server_process.h"
#include "ui/preferences/preference.h"
#include "ui/preferences/secret_store.h"
#include "ui/widgets/kit_theme.h"
#include "ui_harness.h"
#include "utils/env/environment.h"
#include "widgets/calendar/tavik_calendar.h"
#include "widgets/calendar/tavik_calendar_rules.h"
#include "widgets/calendar/tavik_simple_day_calendar.h"

namespace {

using calendar_view::ViewKind;

const ui::StringPreference kAuthToken("auth_token");

// No links arrive in this test.
class NoLinks : public app_links::AppLinkFacility {
 public:
  async::Task<std::optional<std::string>> initialLink() override { co_return std::nullopt; }
  async::Subscription listen(std::function<void(const std::string&)>, std::function<void(const std::string&)>) override {
    return async::Subscription([] {});
  }
};

class EmployeeCalendar : public ::testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() { ui_test::openDisplayWithBrand(); }

  void SetUp() override {
    state = std::make_unique<ui_test::ProgramState>("employee-calendar", server.url(""));
    async::runUntilDone(kAuthToken.set(server_test::kEmployeeToken));
    if (std::string(GetParam()) == "dark") {
      auto theme = frame::buildDarkTheme();
      app.apply(theme);
      kit.apply(theme.scheme.toToolkit());
    } else {
      auto theme = frame::buildLightTheme();
      app.apply(theme);
      kit.apply(theme.scheme.toToolkit());
    }
  }
  void TearDown() override {
    h.reset();
    state.reset();
  }

  // Signs Maria in (her user with its employee record and her colleagues), then shows the home
  // page on its calendar tab.
  void signInAndOpenHome() {
    async::runUntilDone(provider.getUser());
    ASSERT_TRUE(provider.isEmployee());
    async::runUntilDone(provider.getEmployeeColleagues());
    h = std::make_unique<ui_test::UiHarness>(1280, 720);
    host.setContent(navigator);
    navigator.push(std::make_unique<toolkit::FadeRoute>([this] {
      homepage::HomePageServices services;
      services.pages.learning = [] { return Gtk::manage(new Gtk::Label("Lernen")); };
      services.links = &links;
      home = Gtk::manage(new homepage::HomePageScreen(provider, services));
      return home;
    }));
    h->show(host);
    settle();
    home->selectTab("calendar");
    settle();
  }
  void settle() { h->settle(navigator, 20); }
  void shot(const std::string& name) { h->screenshot(std::string(GetParam()) + "-" + name); }

  // Taps by pointer, at its centre, the first entry that `wanted` picks among those `view` shows
  // whole; the entry tapped, or null when none is shown.
  std::shared_ptr<calendar::TavikAppointment> tapEntry(
      calendar_view::CalendarView& view, const calendar::TavikCalendarDataSource& source,
      const std::function<bool(const calendar::TavikAppointment&)>& wanted) {
    for (const auto& region : view.regions()) {
      auto entry = region.more ? nullptr : calendar::firstAppointment(source, region);
      if (!entry || !wanted(*entry)) continue;
      const auto shown = view.shownRect(region);
      const double bodyTop = view.shownRect({}).y + view.scrollOffset();
      if (shown.y < bodyTop || shown.y + shown.height > view.get_allocated_height()) continue;
      h->clickAt(view, int(shown.x + shown.width / 2), int(shown.y + shown.height / 2));
      return entry;
    }
    return nullptr;
  }
  // The shown button of that accessible name (a label may carry the same name).
  Gtk::Button* button(const std::string& name) {
    for (auto* widget : toolkit::descendants(h->window()))
      if (auto* found = dynamic_cast<Gtk::Button*>(widget);
          found && found->get_mapped() && toolkit::accessibleName(*found) == name)
        return found;
    return nullptr;
  }
  void clickButton(const std::string& name) {
    auto* found = button(name);
    ASSERT_NE(found, nullptr) << name;
    h->clickAt(*found, found->get_allocated_width() / 2, found->get_allocated_height() / 2);
    settle();
  }

  server_test::ServerProcess server;
  std::unique_ptr<ui_test::ProgramState> state;
  frame::ThemeInstaller app;
  ui::KitTheme kit;
  provider::ApiProvider provider;
  NoLinks links;
  std::unique_ptr<ui_test::UiHarness> h;
  toolkit::OverlayHost host;
  toolkit::Navigator navigator;
  homepage::HomePageScreen* home = nullptr;
};

TEST_P(EmployeeCalendar, anEmployeeSeesTheOwnWeekReloadsSearchesAStudentOverPagesAndOpensTheirCalendar) {
  signInAndOpenHome();
  auto* tab = ui_test::shownFirst<screens::calendar::EmployeeAppointmentsTab>(h->window());
  ASSERT_NE(tab, nullptr);
  ASSERT_NE(tab->calendar(), nullptr);
  calendar::TavikCalendar& own = *tab->calendar();
  ASSERT_TRUE(h->waitUntil([&] { return own.refreshCounter() >= 1 && !own.view().loading(); }, 20000));
  // Today, or the day before in the two hours after midnight.
  const auto today = calendar::nowTwoHoursAgo(g_get_real_time()).date;
  EXPECT_EQ(own.view().displayDate(), today);
  EXPECT_FALSE(own.source()->entries().empty());
  EXPECT_TRUE(h->tryFind(intl::intl("Kalender")));
  settle();
  shot("day");

  h->click(intl::intl("Wochenansicht"));
  settle();
  EXPECT_EQ(own.view().view(), ViewKind::week);
  // Today's week: its Monday is on or before today, six days at most.
  EXPECT_LE(calendar_view::dayNumber(today) - calendar_view::dayNumber(calendar_view::mondayOf(today)), 6);
  EXPECT_FALSE(own.view().regions().empty());
  shot("week");

  const auto readsBefore = server.counters().at("requests").as_object().if_contains("getEmployeeColleagueAppointments");
  const std::int64_t before = readsBefore ? readsBefore->as_int64() : 0;
  h->click(intl::intl("Neuladen"));
  ASSERT_TRUE(h->waitUntil([&] { return own.refreshCounter() >= 2; }, 20000));
  EXPECT_GT(server.counters().at("requests").at("getEmployeeColleagueAppointments").as_int64(), before);
  EXPECT_FALSE(own.source()->entries().empty());

  // The people search: "er" is in many names, so the list grows page by page as it scrolls.
  h->click(intl::intl("Suchen"));
  settle();
  auto* search = ui_test::shownFirst<teacher::TeacherAppointmentSearch>(h->window());
  ASSERT_NE(search, nullptr);
  auto& people = search->controller();
  ASSERT_TRUE(h->waitUntil([&] { return !people.loading() && people.students().size() == 50; }, 20000));
  EXPECT_FALSE(people.colleagues().empty());
  shot("search");
  auto* field = ui_test::shownFirst<Gtk::Entry>(*search);
  ASSERT_NE(field, nullptr);
  field->set_text("er");
  ASSERT_TRUE(
      h->waitUntil([&] { return !people.loading() && people.query() == "er" && people.students().size() == 50; }, 20000));
  for (std::size_t pages = 2; pages <= 3; ++pages) {
    h->waitForFrame(5);
    auto adjustment = search->list().get_vadjustment();
    adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
    ASSERT_TRUE(h->waitUntil([&] { return !people.loading() && people.students().size() == 50 * pages; }, 20000)) << pages;
  }
  shot("search-pages");

  field->set_text("Lena Gruber");
  ASSERT_TRUE(h->waitUntil([&] { return !people.loading() && people.students().size() == 1; }, 20000));
  settle();
  h->click("Lena Gruber");
  settle();
  auto* page = ui_test::shownFirst<teacher::TeacherStudentAppointmentView>(h->window());
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(h->waitUntil([&] { return page->calendar() != nullptr; }, 20000));
  settle();
  calendar::TavikSimpleDayCalendar& student = *page->calendar();
  EXPECT_EQ(student.view().view(), ViewKind::schedule);
  EXPECT_EQ(student.source()->entries().size(), 5u);
  shot("student-schedule");
  h->click(intl::intl("Wochenansicht"));
  settle();
  EXPECT_EQ(student.view().view(), ViewKind::week);
  shot("student-week");
  h->click(intl::intl("Monat"));
  settle();
  EXPECT_EQ(student.view().view(), ViewKind::month);
  shot("student-month");

  // "Neu laden" puts a new page in place, which reads the details again.
  const auto detailsRead = [&] { return server.counters().at("requests").at("getEmployeeStudentDetails").as_int64(); };
  const std::int64_t readBefore = detailsRead();
  h->click(intl::intl("Neu laden"));
  settle();
  auto* again = ui_test::shownFirst<teacher::TeacherStudentAppointmentView>(h->window());
  ASSERT_NE(again, nullptr);
  ASSERT_TRUE(h->waitUntil([&] { return again->calendar() != nullptr; }, 20000));
  EXPECT_EQ(detailsRead(), readBefore + 1);
  EXPECT_EQ(again->calendar()->source()->entries().size(), 5u);

  // Back in the search, a colleague's tile opens the colleague's calendar, loaded as it shows.
  toolkit::Navigator::of(*again)->pop();
  settle();
  field = ui_test::shownFirst<Gtk::Entry>(*ui_test::shownFirst<teacher::TeacherAppointmentSearch>(h->window()));
  field->set_text("Tobias Reiter");
  ASSERT_TRUE(h->waitUntil([&] { return !people.loading() && people.query() == "Tobias Reiter"; }, 20000));
  ASSERT_EQ(people.colleagues().size(), 1u);
  settle();
  h->click("Tobias Reiter");
  settle();
  auto* colleague = ui_test::shownFirst<teacher::TeacherAppointmentView>(h->window());
  ASSERT_NE(colleague, nullptr);
  ASSERT_TRUE(h->waitUntil(
      [&] { return !colleague->calendar().view().loading() && !colleague->calendar().source()->entries().empty(); }, 20000));
  settle();
  shot("colleague-schedule");
}

// The road an employee takes to a student's page, first by keyboard (the student's calendar by
// Tab, Down and Return), then back by the pages' back buttons and along it again by pointer.
TEST_P(EmployeeCalendar, anEmployeeWalksFromThePeopleSearchThroughAStudentsLessonToTheStudentsPage) {
  signInAndOpenHome();
  auto* tab = ui_test::shownFirst<screens::calendar::EmployeeAppointmentsTab>(h->window());
  ASSERT_NE(tab, nullptr);
  ASSERT_TRUE(h->waitUntil([&] { return tab->calendar()->refreshCounter() >= 1; }, 20000));

  h->tabTo(intl::intl("Suchen"));
  h->pressKey(GDK_KEY_Return);
  settle();
  auto* search = ui_test::shownFirst<teacher::TeacherAppointmentSearch>(h->window());
  ASSERT_NE(search, nullptr);
  auto& people = search->controller();
  ASSERT_TRUE(h->waitUntil([&] { return !people.loading() && people.students().size() == 50; }, 20000));
  h->tabTo(intl::intl("Person suchen"));
  h->type("Lena Gruber");
  ASSERT_TRUE(
      h->waitUntil([&] { return !people.loading() && people.query() == "Lena Gruber" && people.students().size() == 1; },
                   20000))
      << people.query() << " " << people.students().size() << " " << h->focusedName();
  EXPECT_TRUE(people.colleagues().empty());
  settle();
  shot("road-search");
  h->tabTo("Lena Gruber");
  h->pressKey(GDK_KEY_Return);
  settle();

  // Her calendar: four driving lessons and an exam; a lesson is tapped.
  const auto walkOnFromTheCalendar = [&](const std::string& way, bool byKeyboard) {
    auto* page = ui_test::shownFirst<teacher::TeacherStudentAppointmentView>(h->window());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(h->waitUntil([&] { return page->calendar() != nullptr; }, 20000));
    settle();
    EXPECT_EQ(page->calendar()->source()->entries().size(), 5u);
    shot(way + "-student-calendar");
    auto& calendar = *page->calendar();
    std::shared_ptr<calendar::TavikAppointment> tapped;
    if (byKeyboard) {
      // Tab to the calendar, Down to the first driving lesson, Return opens it.
      h->tabTo(intl::intl("Kalender"));
      const auto focusedLesson = [&]() -> std::shared_ptr<calendar::TavikAppointment> {
        const auto index = calendar.view().focusedEntry();
        if (!index) return nullptr;
        auto entry = calendar.source()->entries().at(*index);
        return entry->drivingLesson ? entry : nullptr;
      };
      for (int key = 0; key < 6 && !focusedLesson(); ++key) h->pressKey(GDK_KEY_Down);
      tapped = focusedLesson();
      ASSERT_TRUE(tapped);
      h->waitForFrame(1);
      shot(way + "-student-calendar-focused");
      h->pressKey(GDK_KEY_Return);
    } else {
      tapped = tapEntry(calendar.view(), *calendar.source(),
                        [](const calendar::TavikAppointment& a) { return a.drivingLesson != nullptr; });
    }
    ASSERT_TRUE(tapped);
    settle();
    auto* lesson = ui_test::shownFirst<teacher::LegacyDrivingLessonScreen>(h->window());
    ASSERT_NE(lesson, nullptr);
    EXPECT_EQ(lesson->lesson(), tapped->drivingLesson);
    // The student card appears once the lesson page has read the student's details.
    ASSERT_TRUE(h->waitUntil([&] { return button("Lena Gruber") != nullptr; }, 20000));
    settle();
    shot(way + "-lesson");
    if (byKeyboard) {
      h->tabTo("Lena Gruber");
      h->pressKey(GDK_KEY_Return);
      settle();
    } else {
      // The card lies below the fold: the page is scrolled to its end, as the wheel would.
      for (auto* widget : toolkit::descendants(*lesson))
        if (auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(widget); scroller && scroller->get_mapped()) {
          auto adjustment = scroller->get_vadjustment();
          adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
        }
      settle();
      clickButton("Lena Gruber");
    }
    ASSERT_NE(ui_test::shownFirst<teacher::StudentView>(h->window()), nullptr) << way;
    EXPECT_TRUE(h->tryFind("14.05.2008"));
    EXPECT_TRUE(h->tryFind("+43 660 2000000"));
    shot(way + "-student-view");
  };
  walkOnFromTheCalendar("keyboard", true);

  // Back to the search, which kept its list, and the same road by pointer.
  for (int page = 0; page < 3; ++page) clickButton(intl::intl("Zurück"));
  ASSERT_EQ(ui_test::shownFirst<teacher::TeacherAppointmentSearch>(h->window()), search);
  clickButton("Lena Gruber");
  walkOnFromTheCalendar("pointer", false);
}

// A course lesson tapped in the own week opens its lesson page with that lesson.
TEST_P(EmployeeCalendar, aCourseLessonTappedInTheOwnWeekOpensItsPage) {
  signInAndOpenHome();
  auto* tab = ui_test::shownFirst<screens::calendar::EmployeeAppointmentsTab>(h->window());
  ASSERT_NE(tab, nullptr);
  calendar::TavikCalendar& own = *tab->calendar();
  ASSERT_TRUE(h->waitUntil([&] { return own.refreshCounter() >= 1 && !own.view().loading(); }, 20000));
  clickButton(intl::intl("Wochenansicht"));
  own.view().scrollToMinutes(17 * 60);  // the evening course starts at 18:00
  settle();
  const auto tapped = tapEntry(own.view(), *own.source(),
                               [](const calendar::TavikAppointment& a) { return a.courseLesson != nullptr; });
  ASSERT_TRUE(tapped);
  settle();
  auto* page = ui_test::shownFirst<teacher::LegacyCourseLessonScreen>(h->window());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->lesson(), tapped->courseLesson);
  ASSERT_TRUE(h->waitUntil([&] { return h->tryFind("Anna Huber") != nullptr; }, 20000));
  settle();
  shot("course-lesson-from-week");
}

// An instructor's account has no student: its home has no learning tab, and its settings keep
// what needs no student, signing out among them.
TEST_P(EmployeeCalendar, anInstructorWithoutAStudentStartsOnTheCalendarAndCanSignOut) {
  async::runUntilDone(provider.getV2Languages());  // as the start loads them
  signInAndOpenHome();
  EXPECT_EQ(h->tryFind(intl::intl("Lernen")), nullptr);
  home->selectTab("settings");
  settle();
  EXPECT_TRUE(h->tryFind(intl::intl("Abmelden")));
  EXPECT_TRUE(h->tryFind(intl::intl("Hilfe")));
  EXPECT_EQ(h->tryFind(intl::intl("Sprache")), nullptr);
  EXPECT_EQ(h->tryFind("student is null"), nullptr);
  shot("settings");
}

INSTANTIATE_TEST_SUITE_P(Themes, EmployeeCalendar, ::testing::Values("light", "dark"));

}  // namespace
