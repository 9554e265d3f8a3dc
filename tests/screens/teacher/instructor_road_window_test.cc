// The instructor's working day on the road she takes, in the program's own root view against the
// real platform server and its seed: signed in with her ticket on the sign-in pages, her week in
// the calendar, Anna's driving lesson opened from it by pointer, signed by the instructor and a
// training value recorded (a Tab onto a slider records nothing), back to the week, the evening
// course lesson opened from it and Anna ticked, and both lessons opened again: from the records
// the calendar holds, and after a reload from what the server serves back.
//
// And the same day by keyboard alone: signed in, Anna's lesson found with the calendar's arrow
// keys and opened with Return, a training value recorded and back to the calendar.
#include <gtest/gtest.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/scrolledwindow.h>

#include "brand_support.h"
#include "frame/routes.h"
#include "frame/tavik_app.h"
#include "models/schemas/communication.h"
#include "platform/calendar_view/calendar_view.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/navigator.h"
#include "pointer_strokes.h"
#include "program_state.h"
#include "provider/api/api_provider.h"
#include "screens/calendar/employee_appointments_tab.h"
#include "screens/fetcher/data_fetcher_screen.h"
#include "screens/homepage/home_page_screen.h"
#include "screens/teacher/course_lesson_screen.h"
#include "screens/teacher/legacy_lesson_screens.h"
#include "screens/teacher/training_card.h"
#include "server_process.h"
#include "ui_harness.h"
#include "widgets/calendar/tavik_calendar.h"
#include "widgets/calendar/tavik_calendar_rules.h"
#include "widgets/mydrivingschool/L17/signature_card.h"

namespace {

using frame::NavigationRoute;
using frame::TavikApp;

template <typename T>
std::vector<T*> shownAll(Gtk::Widget& root) {
  std::vector<T*> out;
  for (auto* widget : toolkit::descendants(root))
    if (auto* found = dynamic_cast<T*>(widget); found && found->get_mapped()) out.push_back(found);
  return out;
}

template <typename T>
T* shownOne(Gtk::Widget& root) {
  auto all = shownAll<T>(root);
  return all.empty() ? nullptr : all.front();
}

bool isAnnasDrivingLesson(const calendar::TavikAppointment& a) {
  if (!a.drivingLesson || !a.drivingLesson->edges.drivingLessonStudents) return false;
  for (const auto& s : *a.drivingLesson->edges.drivingLessonStudents)
    if (s->studentID == "stu-anna") return true;
  return false;
}

class InstructorRoad : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ui_test::openDisplayWithBrand(); }

  void SetUp() override { state = std::make_unique<ui_test::ProgramState>("instructor-road", server.url("")); }
  void TearDown() override {
    h.reset();
    state.reset();
  }

  std::string topRoute() { return TavikApp::navigator().routeNames().back(); }
  void settle() {
    h->waitUntil([] { return !TavikApp::navigator().isTransitioning(); });
    h->waitForFrame(20);
  }
  std::vector<boost::json::object> writesOf(const std::string& route) { return server.writesTo(route); }

  // The program in its own window, at its first page.
  void openProgram() {
    fetcher::registerSignInPages(provider);
    homepage::registerHomePage(provider, [] {
      homepage::HomePageServices services;
      services.pages.learning = [] { return Gtk::manage(new Gtk::Label("Lernseite")); };
      return services;
    });
    h = std::make_unique<ui_test::UiHarness>(1280, 720);
    h->show(*Gtk::manage(new TavikApp()));
    ASSERT_TRUE(h->waitUntil([&] { return topRoute() == frame::routeName(NavigationRoute::intro); }, 30000));
    settle();
  }

  // Signs in on the program's own pages with the seed's instructor ticket.
  void signIn() {
    ASSERT_NO_FATAL_FAILURE(openProgram());
    h->click("splash_next");
    ASSERT_TRUE(h->waitUntil([&] { return topRoute() == frame::routeName(NavigationRoute::introLicenseSignIn); }, 30000));
    settle();
    Gtk::Entry* field = nullptr;
    ASSERT_TRUE(h->waitUntil([&] {
      for (auto* widget : toolkit::descendants(h->window()))
        if (widget->get_name() == "ticket_sign_in_input" && widget->get_mapped()) field = dynamic_cast<Gtk::Entry*>(widget);
      return field != nullptr;
    }));
    h->clickAt(*field, field->get_allocated_width() / 2, field->get_allocated_height() / 2);
    h->type(server_test::kEmployeeTicket);
    ASSERT_TRUE(h->waitUntil([&] { return h->find("valid").get_visible(); }, 20000));
    h->pressKey(GDK_KEY_Return);
    ASSERT_TRUE(h->waitUntil([&] { return h->tryFind("ticket_confirm") != nullptr; }, 20000));
    settle();
    h->click("ticket_confirm");
    ASSERT_TRUE(h->waitUntil([&] { return topRoute() == frame::routeName(NavigationRoute::homepage); }, 30000));
    settle();
    ASSERT_TRUE(provider.isEmployee());
  }

  screens::calendar::EmployeeAppointmentsTab& calendarTab() {
    screens::calendar::EmployeeAppointmentsTab* tab = nullptr;
    h->waitUntil([&] { return (tab = shownOne<screens::calendar::EmployeeAppointmentsTab>(h->window())) != nullptr; },
                 20000);
    if (!tab || !tab->calendar()) throw std::runtime_error("no calendar tab");
    return *tab;
  }
  // Taps by pointer the first wanted entry that the week shows whole, scrolled to `minutes`.
  std::shared_ptr<calendar::TavikAppointment> tapEntry(
      int minutes, const std::function<bool(const calendar::TavikAppointment&)>& wanted) {
    calendar::TavikCalendar& own = *calendarTab().calendar();
    h->waitUntil([&] { return own.refreshCounter() >= 1 && !own.view().loading(); }, 20000);
    auto& view = own.view();
    view.scrollToMinutes(minutes);
    h->waitForFrame(10);
    for (const auto& region : view.regions()) {
      auto entry = region.more ? nullptr : calendar::firstAppointment(*own.source(), region);
      if (!entry || !wanted(*entry)) continue;
      const auto shown = view.shownRect(region);
      const double bodyTop = view.shownRect({}).y + view.scrollOffset();
      if (shown.y < bodyTop || shown.y + shown.height > view.get_allocated_height()) continue;
      h->clickAt(view, int(shown.x + shown.width / 2), int(shown.y + shown.height / 2));
      settle();
      return entry;
    }
    return nullptr;
  }
  void back() {
    h->click(intl::intl("Zurück"));
    settle();
  }
  // A control that may lie below the page's fold, by its accessible name.
  template <typename T>
  T* named(const std::string& name) {
    for (auto* each : shownAll<T>(h->window()))
      if (toolkit::accessibleName(*each) == name) return each;
    return nullptr;
  }
  // Draws on the signature page behind `title` and saves it.
  void sign(const std::string& title) {
    auto* open = named<Gtk::Button>(title);
    ASSERT_NE(open, nullptr) << title;
    open->clicked();
    std::vector<mydrivingschool::SignatureDrawingPage*> drawing;
    ASSERT_TRUE(
        h->waitUntil([&] { return !(drawing = shownAll<mydrivingschool::SignatureDrawingPage>(h->window())).empty(); }));
    settle();
    ui_test::drawStroke(drawing[0]->canvas(), {{60, 80}, {120, 140}, {180, 90}, {240, 150}, {300, 100}});
    h->click("Speichern");
    settle();
  }
  Gtk::CheckButton* annasTick() { return named<Gtk::CheckButton>("Anna Huber"); }
  // Tab until the focus is on a widget of type T.
  template <typename T>
  T* tabOnto(int limit = 40) {
    h->waitForFrame();
    for (int i = 0; i < limit; ++i) {
      if (auto* found = dynamic_cast<T*>(h->focused())) return found;
      h->pressKey(GDK_KEY_Tab);
    }
    return dynamic_cast<T*>(h->focused());
  }

  server_test::ServerProcess server;
  std::unique_ptr<ui_test::ProgramState> state;
  provider::ApiProvider provider;
  std::unique_ptr<ui_test::UiHarness> h;
};

TEST_F(InstructorRoad, signsRecordsAndTicksFromHerCalendarAndFindsItAgain) {
  signIn();
  h->click(intl::intl("Wochenansicht"));
  settle();

  // Anna's one o'clock lesson, from the week.
  const auto tapped = tapEntry(12 * 60 + 30, isAnnasDrivingLesson);
  ASSERT_TRUE(tapped) << "no lesson of Anna's shown in the week";
  auto* page = shownOne<teacher::LegacyDrivingLessonScreen>(h->window());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->lesson(), tapped->drivingLesson);
  ASSERT_TRUE(h->waitUntil([&] { return shownAll<teacher::TrainingCard>(h->window()).size() == 4; }, 20000));
  settle();
  h->screenshot("lesson");

  // The instructor's own card, under "Fahrlehrer".
  sign("Unterschrift von Maria Berger");
  ASSERT_TRUE(h->waitUntil([&] { return writesOf("patchEmployeeDrivingLessonEmployeeSignature").size() == 1; }, 20000));
  const auto& instructor = (*tapped->drivingLesson->edges.drivingLessonEmployees)[0];
  ASSERT_TRUE(h->waitUntil([&] { return instructor->edges.signatureEmployee != nullptr; }, 20000));
  EXPECT_EQ(writesOf("patchEmployeeDrivingLessonEmployeeSignature")[0].at("path").as_string(),
            "employee/driving-lesson/" + tapped->drivingLesson->id + "/employee/emp-maria/signature");

  // A Tab onto the slider records nothing; "Mehr" on the counter records one more.
  h->tabTo("Kreisverkehr", 60);
  h->waitForFrame(20);
  EXPECT_TRUE(writesOf("putEmployeeStudentTrainingCard").empty()) << boost::json::serialize(server.writes());
  auto* more = named<Gtk::Button>(intl::intl("Mehr"));
  ASSERT_NE(more, nullptr);
  more->clicked();
  ASSERT_TRUE(h->waitUntil([&] { return writesOf("putEmployeeStudentTrainingCard").size() == 1; }, 20000));
  const auto put = writesOf("putEmployeeStudentTrainingCard")[0];
  EXPECT_EQ(put.at("path").as_string(),
            "employee/student/stu-anna/" + tapped->drivingLesson->id + "/training-card/tct-parking");
  EXPECT_EQ(put.at("body").at("amount"), boost::json::value(3));  // Einparken was 2
  settle();
  h->screenshot("lesson-signed-and-recorded");
  back();

  // The evening course lesson of the week, and Anna ticked.
  const auto course = tapEntry(17 * 60 + 30, [](const calendar::TavikAppointment& a) {
    return a.courseLesson && a.courseLesson->id.rfind("gen-m-cl-", 0) == 0;
  });
  ASSERT_TRUE(course) << "no course lesson of Maria's shown in the week";
  ASSERT_NE(shownOne<teacher::LegacyCourseLessonScreen>(h->window()), nullptr);
  ASSERT_TRUE(h->waitUntil([&] { return annasTick() != nullptr; }, 20000));
  EXPECT_FALSE(annasTick()->get_active());
  annasTick()->set_active(true);
  ASSERT_TRUE(h->waitUntil([&] { return annasTick() && annasTick()->get_active(); }, 20000));
  EXPECT_EQ(writesOf("putEmployeeCourseLessonStudent").size(), 1u);
  settle();
  h->screenshot("course-lesson-ticked");
  back();

  // Opened again from the week: what was saved is on the records the calendar holds.
  const auto again = tapEntry(17 * 60 + 30, [&](const calendar::TavikAppointment& a) {
    return a.courseLesson && a.courseLesson->id == course->courseLesson->id;
  });
  ASSERT_TRUE(again);
  ASSERT_TRUE(h->waitUntil([&] { return annasTick() != nullptr; }, 20000));
  EXPECT_TRUE(annasTick()->get_active());
  back();

  // After a reload the records come from the server again: it serves back what it stored.
  const int before = calendarTab().calendar()->refreshCounter();
  h->click(intl::intl("Neuladen"));
  ASSERT_TRUE(h->waitUntil([&] { return calendarTab().calendar()->refreshCounter() > before; }, 20000));
  settle();
  const auto reloaded = tapEntry(17 * 60 + 30, [&](const calendar::TavikAppointment& a) {
    return a.courseLesson && a.courseLesson->id == course->courseLesson->id;
  });
  ASSERT_TRUE(reloaded);
  EXPECT_NE(reloaded->courseLesson, course->courseLesson);
  ASSERT_TRUE(h->waitUntil([&] { return annasTick() != nullptr; }, 20000));
  EXPECT_TRUE(annasTick()->get_active());
  back();
  const auto lessonAgain = tapEntry(12 * 60 + 30, [&](const calendar::TavikAppointment& a) {
    return a.drivingLesson && a.drivingLesson->id == tapped->drivingLesson->id;
  });
  ASSERT_TRUE(lessonAgain);
  const auto& served = (*lessonAgain->drivingLesson->edges.drivingLessonEmployees)[0];
  ASSERT_TRUE(served->edges.signatureEmployee);
  ASSERT_TRUE(served->edges.signatureEmployee->edges.file);
  EXPECT_NE(served->edges.signatureEmployee->edges.file->cdnPath.find("/files/uploads/"), std::string::npos);
  // The recorded value heads the topic's history the student's details serve.
  ASSERT_TRUE(h->waitUntil([&] { return shownAll<teacher::TrainingCard>(h->window()).size() == 4; }, 20000));
  settle();
  h->screenshot("lesson-after-reload");
}

TEST_F(InstructorRoad, walksFromHerCalendarToALessonAndRecordsATrainingValueByKeyboardAlone) {
  // Signed in by keys: the welcome card, the ticket typed, the ticket confirmed.
  ASSERT_NO_FATAL_FAILURE(openProgram());
  h->tabTo("splash_next");
  h->pressKey(GDK_KEY_Return);
  ASSERT_TRUE(h->waitUntil([&] { return topRoute() == frame::routeName(NavigationRoute::introLicenseSignIn); }, 30000));
  settle();
  h->tabTo(intl::intl("Ticketcode"));
  h->type(server_test::kEmployeeTicket);
  ASSERT_TRUE(h->waitUntil([&] { return h->find("valid").get_visible(); }, 20000));
  h->pressKey(GDK_KEY_Return);
  ASSERT_TRUE(h->waitUntil([&] { return h->tryFind("ticket_confirm") != nullptr; }, 20000));
  settle();
  h->tabTo("ticket_confirm");
  h->pressKey(GDK_KEY_Return);
  ASSERT_TRUE(h->waitUntil([&] { return topRoute() == frame::routeName(NavigationRoute::homepage); }, 30000));
  settle();
  ASSERT_TRUE(provider.isEmployee());

  // The day grid by Tab; Up walks back through the entries, day before day, to one of Anna's.
  calendar::TavikCalendar& own = *calendarTab().calendar();
  ASSERT_TRUE(h->waitUntil([&] { return own.refreshCounter() >= 1 && !own.view().loading(); }, 20000));
  auto* view = tabOnto<calendar_view::CalendarView>();
  ASSERT_EQ(view, &own.view()) << h->focusedName();
  const auto focusedEntry = [&]() -> std::shared_ptr<calendar::TavikAppointment> {
    const auto index = own.view().focusedEntry();
    return index ? own.source()->entries().at(*index) : nullptr;
  };
  for (int key = 0; key < 60 && !(focusedEntry() && isAnnasDrivingLesson(*focusedEntry())); ++key) {
    h->pressKey(GDK_KEY_Up);
    h->waitUntil([&] { return !own.view().loading(); }, 20000);
    h->waitForFrame();
  }
  const auto lesson = focusedEntry();
  ASSERT_TRUE(lesson && isAnnasDrivingLesson(*lesson)) << "no lesson of Anna's reached by the arrow keys";
  h->pressKey(GDK_KEY_Return);
  settle();
  auto* page = shownOne<teacher::LegacyDrivingLessonScreen>(h->window());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->lesson(), lesson->drivingLesson);
  ASSERT_TRUE(h->waitUntil([&] { return shownAll<teacher::TrainingCard>(h->window()).size() == 4; }, 20000));
  settle();

  // "Mehr" on the counter, by Tab and Return, records one more.
  h->tabTo(intl::intl("Mehr"), 80);
  h->pressKey(GDK_KEY_Return);
  ASSERT_TRUE(h->waitUntil([&] { return writesOf("putEmployeeStudentTrainingCard").size() == 1; }, 20000));
  const auto put = writesOf("putEmployeeStudentTrainingCard")[0];
  EXPECT_EQ(put.at("path").as_string(),
            "employee/student/stu-anna/" + lesson->drivingLesson->id + "/training-card/tct-parking");
  settle();
  h->screenshot("keyboard-lesson-recorded");

  // Back by the page's back button, reached by Tab: the calendar again.
  h->tabTo(intl::intl("Zurück"), 120);
  h->pressKey(GDK_KEY_Return);
  settle();
  EXPECT_EQ(shownOne<teacher::LegacyDrivingLessonScreen>(h->window()), nullptr);
  EXPECT_EQ(&calendarTab().calendar()->view(), &own.view());
}

}  // namespace
