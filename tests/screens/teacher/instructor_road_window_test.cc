// The instructor's working day on the road she takes, in the program's own root view against the
// real platform server and its seed: signed in with her ticket on the sign-in pages, her week in
// the calendar, Anna's driving lesson opened from it by pointer, signed by the instructor and a
// training value recorded (a Tab onto a slider records nothing), back to the week, the evening
// course lesson opened from it and Anna ticked, and both lessons opened again: from the records
// the calendar holds, and after a reload from what the server serves back.
//
// And the same day by keyboard alone: signed in, Anna's lesson found with the calendar's arrow
// keys and opened with Return, a training value recorded and back to the calendar; the course
// lesson found the same way, Anna ticked with Space, Lukas' card read through GTK's file chooser
// by its keys, back with Escape and the lesson opened again: both still ticked.
#include <gtest/gtest.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/scrolledwindow.h>

#include "brand_support.h"
#include "card_picture.h"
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
#include "screens/teacher/course_lesson_attendance_scanner.h"
#include "screens/teacher/course_lesson_screen.h"
#include "screens/teacher/legacy_lesson_screens.h"
#include "screens/teacher/training_card.h"
#include "server_process.h"
#include "synthetic_input.h"
#include "ui_harness.h"
#include "widgets/calendar/tavik_calendar.h"
#include "widgets/calendar/tavik_calendar_rules.h"
#include "widgets/mydrivingschool/L17/signature_card.h"

namespace {

using frame::NavigationRoute;
using frame::TavikApp;

using ui_test::shownAll;
using ui_test::shownFirst;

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
  void settle() { h->settle(TavikApp::navigator(), 20); }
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
    h->waitUntil([&] { return (tab = shownFirst<screens::calendar::EmployeeAppointmentsTab>(h->window())) != nullptr; },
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
    return ui_test::shownNamed<T>(h->window(), name);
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
  Gtk::CheckButton* lukasTick() { return named<Gtk::CheckButton>("Lukas Gruber"); }
  // GTK's file chooser in a window of its own, once it shows.
  static GtkWidget* shownChooser() {
    return shownToplevel([](GtkWidget* w) -> bool { return GTK_IS_FILE_CHOOSER_DIALOG(w); });
  }
  // A completion list or a message of the chooser's, once it shows.
  static GtkWidget* shownPopup() {
    return shownToplevel([](GtkWidget* w) -> bool {
      return GTK_IS_WINDOW(w) && gtk_window_get_window_type(GTK_WINDOW(w)) == GTK_WINDOW_POPUP &&
             std::string(G_OBJECT_TYPE_NAME(w)) != "GtkTooltipWindow";
    });
  }
  static GtkWidget* shownMessage() {
    return shownToplevel([](GtkWidget* w) -> bool { return GTK_IS_MESSAGE_DIALOG(w); });
  }
  static GtkWidget* shownToplevel(bool (*wanted)(GtkWidget*)) {
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* at = windows; at; at = at->next)
      if (wanted(GTK_WIDGET(at->data)) && gtk_widget_get_mapped(GTK_WIDGET(at->data))) found = GTK_WIDGET(at->data);
    g_list_free(windows);
    return found;
  }
  // A key pressed and released in another window of the program, such as the file chooser.
  void keyIn(GtkWidget* window, guint keyval, GdkModifierType modifiers = GdkModifierType(0)) {
    ui_test::sendKey(window, GDK_KEY_PRESS, keyval, modifiers);
    ui_test::sendKey(window, GDK_KEY_RELEASE, keyval, modifiers);
    h->drain();
  }
  // GTK's file chooser, once "QR-Code aus Bild lesen" opened it, by its own keys (Ctrl+L, the
  // file's path, Return), until the register holds the second write.
  void readCardThroughChooser(const std::string& card) {
    GtkWidget* chooser = nullptr;
    ASSERT_TRUE(h->waitUntil([&] { return (chooser = shownChooser()) != nullptr; }, 20000));
    // Ctrl+L opens the location field; the key comes up once the field is there, as a hand lifts
    // it a moment later.
    ui_test::sendKey(chooser, GDK_KEY_PRESS, GDK_KEY_l, GDK_CONTROL_MASK);
    ASSERT_TRUE(h->waitUntil([&] {
      GtkWidget* field = gtk_window_get_focus(GTK_WINDOW(chooser));
      return field && GTK_IS_ENTRY(field) && gtk_widget_get_realized(field);
    })) << "Ctrl+L opened no location field";
    ui_test::sendKey(chooser, GDK_KEY_RELEASE, GDK_KEY_l, GDK_CONTROL_MASK);
    // The path in one burst of keys: the field completes names from the folders it reads meanwhile,
    // and a completion that lands between two keys is written into the middle of the path.
    for (const char* at = card.c_str(); *at; at = g_utf8_next_char(at))
      for (auto type : {GDK_KEY_PRESS, GDK_KEY_RELEASE})
        ui_test::sendKey(chooser, type, gdk_unicode_to_keyval(g_utf8_get_char(at)), GdkModifierType(0));
    // The chooser takes a typed path a moment later; until then its "Open" is off and Return
    // opens nothing. A list of completions open above the field would take the Return for itself.
    const auto typed = [&]() -> std::string {
      GtkWidget* field = gtk_window_get_focus(GTK_WINDOW(chooser));
      return field && GTK_IS_ENTRY(field) ? gtk_entry_get_text(GTK_ENTRY(field)) : "";
    };
    ASSERT_TRUE(h->waitUntil([&] {
      GtkWidget* open = gtk_dialog_get_widget_for_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
      return open && gtk_widget_is_sensitive(open) && typed() == card && !shownPopup();
    })) << "the chooser's field reads "
        << typed();
    // An error the chooser shows runs a loop of its own until it is answered: it is read and
    // closed, so the test fails instead of waiting for ever.
    std::string chooserError;
    auto watch = Glib::signal_timeout().connect(
        [&] {
          if (GtkWidget* message = shownMessage()) {
            gchar* text = nullptr;
            g_object_get(message, "text", &text, nullptr);
            chooserError = text ? text : "?";
            g_free(text);
            gtk_dialog_response(GTK_DIALOG(message), GTK_RESPONSE_CLOSE);
          }
          return true;
        },
        100);
    keyIn(chooser, GDK_KEY_Return);
    const bool marked = h->waitUntil([&] { return writesOf("putEmployeeCourseLessonStudent").size() == 2; }, 20000);
    watch.disconnect();
    EXPECT_EQ(chooserError, "");
    ASSERT_TRUE(marked);
  }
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
  auto* page = shownFirst<teacher::LegacyDrivingLessonScreen>(h->window());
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
  ASSERT_NE(shownFirst<teacher::LegacyCourseLessonScreen>(h->window()), nullptr);
  ASSERT_TRUE(h->waitUntil([&] { return annasTick() != nullptr; }, 20000));
  EXPECT_FALSE(annasTick()->get_active());
  annasTick()->set_active(true);
  ASSERT_TRUE(h->waitUntil([&] { return annasTick() && annasTick()->get_active(); }, 20000));
  EXPECT_EQ(writesOf("putEmployeeCourseLessonStudent").size(), 1u);
  settle();
  h->screenshot("course-lesson-ticked");

  // Lukas' card read from a picture file: the scanner opened by pointer, the chooser's path typed.
  const auto card = (state->dir() / "lukas-card.png").string();
  ui_test::writeCardPicture("WNLW:stu-lukas", card);
  h->click("Anwesenheit scannen");  // not looked up
  settle();
  auto* scanner = shownFirst<teacher::CourseLessonAttendanceScanner>(h->window());
  ASSERT_NE(scanner, nullptr);
  h->click(intl::intl("QR-Code aus Bild lesen"));
  ASSERT_NO_FATAL_FAILURE(readCardThroughChooser(card));
  ASSERT_TRUE(scanner->recognised());
  EXPECT_EQ(scanner->recognised()->id, "stu-lukas");
  h->waitForFrame(60);  // the card has slid in
  h->screenshot("card-scanned");
  back();
  ASSERT_TRUE(h->waitUntil([&] { return lukasTick() && lukasTick()->get_active(); }, 20000));
  EXPECT_TRUE(h->shows(intl::intl("Mittels QR-Code eingetragen")));
  back();

  // Opened again from the week: what was saved is on the records the calendar holds.
  const auto again = tapEntry(17 * 60 + 30, [&](const calendar::TavikAppointment& a) {
    return a.courseLesson && a.courseLesson->id == course->courseLesson->id;
  });
  ASSERT_TRUE(again);
  ASSERT_TRUE(h->waitUntil([&] { return annasTick() && lukasTick(); }, 20000));
  EXPECT_TRUE(annasTick()->get_active());
  EXPECT_TRUE(lukasTick()->get_active());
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

TEST_F(InstructorRoad, walksHerDayFromHerCalendarToTheCourseLessonByKeyboardAlone) {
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
  const auto walkUpTo = [&](const std::function<bool(const calendar::TavikAppointment&)>& wanted, int keys) {
    for (int key = 0; key < keys && !(focusedEntry() && wanted(*focusedEntry())); ++key) {
      h->pressKey(GDK_KEY_Up);
      h->waitUntil([&] { return !own.view().loading(); }, 20000);
      h->waitForFrame();
    }
    return focusedEntry();
  };
  const auto lesson = walkUpTo(isAnnasDrivingLesson, 60);
  ASSERT_TRUE(lesson && isAnnasDrivingLesson(*lesson)) << "no lesson of Anna's reached by the arrow keys";
  h->pressKey(GDK_KEY_Return);
  settle();
  auto* page = shownFirst<teacher::LegacyDrivingLessonScreen>(h->window());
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
  EXPECT_EQ(shownFirst<teacher::LegacyDrivingLessonScreen>(h->window()), nullptr);
  EXPECT_EQ(&calendarTab().calendar()->view(), &own.view());

  // The evening course lesson by the arrow keys, from wherever the calendar's focus stands now.
  ASSERT_EQ(tabOnto<calendar_view::CalendarView>(), &own.view()) << h->focusedName();
  const auto isMariasCourseLesson = [](const calendar::TavikAppointment& a) {
    return a.courseLesson && a.courseLesson->id.rfind("gen-m-cl-", 0) == 0;
  };
  const auto course = walkUpTo(isMariasCourseLesson, 120);
  ASSERT_TRUE(course && isMariasCourseLesson(*course)) << "no course lesson of Maria's reached by the arrow keys";
  h->pressKey(GDK_KEY_Return);
  settle();
  ASSERT_NE(shownFirst<teacher::LegacyCourseLessonScreen>(h->window()), nullptr);
  ASSERT_TRUE(h->waitUntil([&] { return annasTick() != nullptr; }, 20000));
  EXPECT_FALSE(annasTick()->get_active());

  // Anna ticked in the register by Tab and Space; the focus stays on her row for the next key.
  h->tabTo("Anna Huber", 80);
  ASSERT_EQ(h->focused(), annasTick()) << h->focusedName();
  h->pressKey(GDK_KEY_space);
  ASSERT_TRUE(h->waitUntil([&] { return annasTick() && annasTick()->get_active(); }, 20000));
  EXPECT_EQ(writesOf("putEmployeeCourseLessonStudent").size(), 1u);
  EXPECT_EQ(h->focused(), annasTick()) << h->focusedName();
  settle();
  h->screenshot("keyboard-course-lesson-ticked");

  // Lukas' card read from a picture file: the scanner page by Tab and Return, GTK's file chooser
  // by its own keys (Ctrl+L, the file's path, Return).
  const auto card = (state->dir() / "lukas-card.png").string();
  ui_test::writeCardPicture("WNLW:stu-lukas", card);
  h->tabTo("Anwesenheit scannen", 80);  // not looked up
  h->pressKey(GDK_KEY_Return);
  settle();
  auto* scanner = shownFirst<teacher::CourseLessonAttendanceScanner>(h->window());
  ASSERT_NE(scanner, nullptr);
  h->tabTo(intl::intl("QR-Code aus Bild lesen"), 40);
  h->pressKey(GDK_KEY_Return);
  ASSERT_NO_FATAL_FAILURE(readCardThroughChooser(card));

  ASSERT_TRUE(scanner->recognised());
  EXPECT_EQ(scanner->recognised()->id, "stu-lukas");
  EXPECT_EQ(writesOf("putEmployeeCourseLessonStudent")[1].at("path").as_string(),
            "employee/course-lesson/" + course->courseLesson->id + "/student/stu-lukas");
  EXPECT_EQ(shownChooser(), nullptr);
  h->waitForFrame(60);  // the card has slid in
  h->screenshot("keyboard-card-scanned");

  // Escape leaves the scanner: Lukas is present, entered by QR code, and Anna still is.
  h->pressKey(GDK_KEY_Escape);
  settle();
  EXPECT_EQ(shownFirst<teacher::CourseLessonAttendanceScanner>(h->window()), nullptr);
  ASSERT_TRUE(h->waitUntil([&] { return lukasTick() && lukasTick()->get_active(); }, 20000));
  EXPECT_TRUE(annasTick()->get_active());
  EXPECT_TRUE(h->shows(intl::intl("Mittels QR-Code eingetragen")));
  h->screenshot("keyboard-course-lesson-after-scan");

  // Escape again: the calendar, its focus on the lesson; Return opens it again, both still ticked.
  h->pressKey(GDK_KEY_Escape);
  settle();
  EXPECT_EQ(shownFirst<teacher::LegacyCourseLessonScreen>(h->window()), nullptr);
  ASSERT_EQ(tabOnto<calendar_view::CalendarView>(), &own.view()) << h->focusedName();
  ASSERT_TRUE(focusedEntry());
  EXPECT_EQ(focusedEntry()->courseLesson, course->courseLesson);
  h->pressKey(GDK_KEY_Return);
  settle();
  ASSERT_NE(shownFirst<teacher::LegacyCourseLessonScreen>(h->window()), nullptr);
  ASSERT_TRUE(h->waitUntil([&] { return annasTick() && lukasTick(); }, 20000));
  EXPECT_TRUE(annasTick()->get_active());
  EXPECT_TRUE(lukasTick()->get_active());
  h->screenshot("keyboard-course-lesson-reopened");
}

}  // namespace
