// The seeded employee Maria against the real platform server in a real 1280×720 window, in the
// light and the dark theme: her driving lesson with Anna, signed by drawing with the pointer,
// training values of two topics changed in quick succession, a student signature the server
// refuses, and Anna's student page. Screenshots of every page go to the test output.
#include <gtest/gtest.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/scrolledwindow.h>

#include <cstdlib>
#include <filesystem>

#include "brand_support.h"
#include "frame/theme.h"
#include "intl/intl_config.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/navigator.h"
#include "platform/toolkit/overlay_host.h"
#include "pointer_strokes.h"
#include "provider/api/api_provider.h"
#include "screens/teacher/legacy_lesson_screens.h"
#include "screens/teacher/student_view.h"
#include "screens/teacher/training_card.h"
#include "program_state.h"
#include "server_process.h"
#include "ui/preferences/preference.h"
#include "ui/preferences/secret_store.h"
#include "ui/widgets/kit_theme.h"
#include "ui/widgets/page_routes.h"
#include "ui_harness.h"
#include "utils/env/environment.h"
#include "widgets/mydrivingschool/L17/signature_card.h"

namespace {

const ui::StringPreference kAuthToken("auth_token");

class EmployeeLessonPages : public ::testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() { ui_test::openDisplayWithBrand(); }

  void SetUp() override {
    state = std::make_unique<ui_test::ProgramState>("employee-lessons", server.url(""));
    async::runUntilDone(kAuthToken.set(server_test::kEmployeeToken));
    auto theme = std::string(GetParam()) == "dark" ? frame::buildDarkTheme() : frame::buildLightTheme();
    app.apply(theme);
    kit.apply(theme.scheme.toToolkit());
  }
  void TearDown() override {
    h.reset();
    state.reset();
  }

  // Maria signed in, her lesson `id` open on its page.
  teacher::LegacyDrivingLessonScreen& openDrivingLesson(const std::string& id) {
    async::runUntilDone(provider.getUser());
    EXPECT_TRUE(provider.isEmployee());
    auto lessons = async::runUntilDone(provider.getUserDrivingLessons());
    for (const auto& lesson : lessons)
      if (lesson->id == id) {
        appointment = std::make_shared<calendar::TavikAppointment>();
        appointment->from = lesson->start;
        appointment->to = lesson->end;
        appointment->drivingLesson = lesson;
      }
    EXPECT_TRUE(appointment) << id;
    h = std::make_unique<ui_test::UiHarness>(1280, 720);
    host.setContent(navigator);
    navigator.push(std::make_unique<ui::FadePageRoute>([this] {
      page = Gtk::manage(new teacher::LegacyDrivingLessonScreen(appointment->drivingLesson, appointment, provider));
      return page;
    }));
    h->show(host);
    settle();
    return *page;
  }
  void settle() { h->settle(navigator, 20); }
  void shot(const std::string& name) { h->screenshot(std::string(GetParam()) + "-" + name); }
  std::vector<boost::json::object> writesOf(const std::string& route) { return server.writesTo(route); }
  Gtk::CheckButton* checkBox(const std::string& name) { return ui_test::shownNamed<Gtk::CheckButton>(h->window(), name); }
  void scrollToEnd(Gtk::Widget& root, double to = -1) {
    for (auto* scroller : ui_test::shownAll<Gtk::ScrolledWindow>(root)) {
      auto adjustment = scroller->get_vadjustment();
      adjustment->set_value(to < 0 ? adjustment->get_upper() - adjustment->get_page_size() : to);
    }
    settle();
  }
  // Presses a button that may lie below the page's fold.
  void press(const std::string& name) {
    auto* button = ui_test::shownNamed<Gtk::Button>(h->window(), name);
    ASSERT_NE(button, nullptr) << name;
    button->clicked();
    h->waitForFrame(2);
  }
  // Draws on the signature page of `title` and saves it.
  void sign(const std::string& title) {
    press(title);
    ASSERT_TRUE(h->waitUntil([&] { return navigator.depth() == 2 && !navigator.isTransitioning(); }));
    auto drawing = ui_test::shownAll<mydrivingschool::SignatureDrawingPage>(h->window());
    ASSERT_EQ(drawing.size(), 1u);
    h->waitForFrame(2);
    ui_test::drawStroke(drawing[0]->canvas(), {{60, 80}, {120, 140}, {180, 90}, {240, 150}, {300, 100}});
    shot("drawing-" + title);
    h->click("Speichern");
    ASSERT_TRUE(h->waitUntil([&] { return navigator.depth() == 1 && !navigator.isTransitioning(); }));
  }

  server_test::ServerProcess server;
  std::unique_ptr<ui_test::ProgramState> state;
  frame::ThemeInstaller app;
  ui::KitTheme kit;
  provider::ApiProvider provider;
  std::unique_ptr<ui_test::UiHarness> h;
  toolkit::OverlayHost host;
  toolkit::Navigator navigator;
  std::shared_ptr<calendar::TavikAppointment> appointment;
  teacher::LegacyDrivingLessonScreen* page = nullptr;
};

TEST_P(EmployeeLessonPages, anInstructorSignsRecordsTrainingValuesAndOpensTheStudent) {
  auto& screen = openDrivingLesson("dl-1003");
  ASSERT_TRUE(h->waitUntil([&] { return ui_test::shownAll<teacher::TrainingCard>(h->window()).size() == 4; }, 20000));
  settle();
  EXPECT_TRUE(h->tryFind("Google Maps"));
  EXPECT_TRUE(h->tryFind("Anna Huber"));
  shot("driving-lesson");

  // The instructor signs; the card shows the signature once the lesson took it.
  sign("Unterschrift von Maria Berger");
  ASSERT_TRUE(h->waitUntil([&] { return !writesOf("patchEmployeeDrivingLessonEmployeeSignature").empty(); }, 20000))
      << boost::json::serialize(server.writes());
  const auto& employee = (*screen.lesson()->edges.drivingLessonEmployees)[0];
  ASSERT_TRUE(h->waitUntil([&] { return employee->edges.signatureEmployee != nullptr; }, 20000));
  EXPECT_EQ(writesOf("patchEmployeeDrivingLessonEmployeeSignature")[0].at("path").as_string(),
            "employee/driving-lesson/dl-1003/employee/emp-maria/signature");
  settle();
  shot("signed-by-instructor");

  // A refused student signature leaves the student unsigned.
  server.setFault({{"route", "patchEmployeeDrivingLessonStudentSignature"}, {"status", 500}, {"times", 1}});
  sign("Unterschrift von Anna Huber");
  ASSERT_TRUE(h->waitUntil(
      [&] {
        const auto* asked =
            server.counters().at("requests").as_object().if_contains("patchEmployeeDrivingLessonStudentSignature");
        return asked && asked->as_int64() == 1;
      },
      20000));
  h->waitForFrame(20);
  const auto& student = (*screen.lesson()->edges.drivingLessonStudents)[0];
  EXPECT_EQ(student->edges.signatureStudent, nullptr);
  shot("student-signature-refused");
  settle();

  // Two topics, each changed twice within 100 ms: the first change of each goes at once, the
  // later ones are held, and both held values arrive.
  press("Mehr");  // Einparken 2 → 3
  auto* motorway = checkBox("Autobahn");
  ASSERT_NE(motorway, nullptr);
  motorway->set_active(true);  // Autobahn → 1
  ASSERT_TRUE(h->waitUntil([&] { return writesOf("putEmployeeStudentTrainingCard").size() == 2; }, 20000));
  h->waitForFrame(2);
  press("Mehr");  // Einparken 3 → 4, held
  motorway = checkBox("Autobahn");
  ASSERT_NE(motorway, nullptr);
  motorway->set_active(false);  // Autobahn → 0, held
  ASSERT_TRUE(h->waitUntil([&] { return writesOf("putEmployeeStudentTrainingCard").size() == 4; }, 20000));
  std::map<std::string, std::string> last;
  for (const auto& w : writesOf("putEmployeeStudentTrainingCard")) {
    const std::string path(w.at("path").as_string());
    last[path.substr(path.rfind('/') + 1)] = boost::json::serialize(w.at("body"));
  }
  EXPECT_NE(last["tct-parking"].find("\"amount\":4"), std::string::npos) << last["tct-parking"];
  EXPECT_NE(last["tct-motorway"].find("\"amount\":0"), std::string::npos) << last["tct-motorway"];
  settle();
  scrollToEnd(h->window());
  shot("training-values");

  // By keyboard: Space on "Mehr" sends the value and the cards are built anew; the focus stays on
  // the new card's "Mehr", and Tab goes on to the control that followed it.
  {
    auto* more = ui_test::shownNamed<Gtk::Button>(h->window(), "Mehr");
    ASSERT_NE(more, nullptr);
    more->grab_focus();
    h->pressKey(GDK_KEY_Tab);
    const std::string next = h->focusedName();
    h->pressKey(GDK_KEY_Tab, GDK_SHIFT_MASK);
    ASSERT_EQ(h->focused(), more);
    ui_test::RemovalWatch old(*more);
    h->pressKey(GDK_KEY_space);
    ASSERT_TRUE(h->waitUntil([&] { return writesOf("putEmployeeStudentTrainingCard").size() == 5; }, 20000));
    ASSERT_TRUE(h->waitUntil([&] { return old.removed(); }));
    settle();
    ASSERT_NE(h->focused(), nullptr);
    EXPECT_EQ(h->focusedName(), "Mehr");
    h->pressKey(GDK_KEY_Tab);
    EXPECT_EQ(h->focusedName(), next);
  }

  // The student's card opens the student page.
  press("Anna Huber");
  ASSERT_TRUE(h->waitUntil([&] { return navigator.depth() == 2 && !navigator.isTransitioning(); }));
  settle();
  auto views = ui_test::shownAll<teacher::StudentView>(h->window());
  ASSERT_EQ(views.size(), 1u);
  EXPECT_TRUE(h->tryFind("Profilbild ändern"));
  EXPECT_TRUE(h->tryFind("18.04.2008"));
  EXPECT_TRUE(h->tryFind("Griesgasse 8, 8020 Graz"));
  shot("student-view");

  // A picture chosen (and cropped) goes up and becomes the student's picture.
  const auto picture = (state->dir() / "picture.png").string();
  g_file_set_contents(picture.c_str(), server_test::tinyPng().data(), static_cast<gssize>(server_test::tinyPng().size()),
                      nullptr);
  async::runUntilDone(views[0]->changePicture(picture));
  ASSERT_EQ(writesOf("patchEmployeeStudentProfilePicture").size(), 1u);
  EXPECT_EQ(writesOf("patchEmployeeStudentProfilePicture")[0].at("path").as_string(),
            "employee/student/stu-anna/profile-picture");
  ASSERT_TRUE(views[0]->shownPicturePath());
  EXPECT_NE(views[0]->shownPicturePath()->find("uploads/"), std::string::npos);

  // Scrolled down: the educations, and the name moves into the top bar.
  scrollToEnd(*views[0], 700);
  EXPECT_TRUE(views[0]->titleShown());
  EXPECT_TRUE(h->tryFind("Führerschein B"));
  shot("student-view-educations");
}

INSTANTIATE_TEST_SUITE_P(Themes, EmployeeLessonPages, ::testing::Values("light", "dark"));

}  // namespace
