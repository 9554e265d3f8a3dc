// The seeded employee Maria's course lesson of this week against the real platform server in a
// real 1280×720 window, light and dark: opened from her calendar's answer as the calendar opens
// it, presence ticked by hand, a tick the server refuses, and presence by a QR card read from a
// picture file, a card of someone outside the lesson refused. Screenshots of every step.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>

#include "brand_support.h"
#include "card_picture.h"
#include "frame/theme.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/navigator.h"
#include "platform/toolkit/overlay_host.h"
#include "program_state.h"
#include "provider/api/api_provider.h"
#include "screens/sign_in/qr_code_codec.h"
#include "screens/teacher/course_lesson_attendance_scanner.h"
#include "screens/teacher/course_lesson_screen.h"
#include "server_process.h"
#include "ui/widgets/kit_theme.h"
#include "ui/widgets/page_routes.h"
#include "ui_harness.h"
#include "widgets/calendar/tavik_calendar_data_source.h"
#include "widgets/tavik/dialogs.h"
#include "widgets/tavik/image_picker_dialog.h"

namespace {

const ui::StringPreference kAuthToken("auth_token");

// The file chooser, answering with the file the test names.
class PickedFile final : public tavik::ImagePicker {
 public:
  std::string next;
  async::Task<std::optional<std::string>> pick(tavik::ImageSource, Gtk::Widget&) override { co_return next; }
};

class EmployeeCourseLesson : public ::testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() { ui_test::openDisplayWithBrand(); }

  void SetUp() override {
    state = std::make_unique<ui_test::ProgramState>("employee-course-lesson", server.url(""));
    async::runUntilDone(kAuthToken.set(server_test::kEmployeeToken));
    auto theme = std::string(GetParam()) == "dark" ? frame::buildDarkTheme() : frame::buildLightTheme();
    app.apply(theme);
    kit.apply(theme.scheme.toToolkit());
    // The failure banners stand over this window, as over the program's root view.
    tavik::setNavigatorContext([this] { return static_cast<Gtk::Widget*>(&navigator); });
  }
  void TearDown() override {
    tavik::setNavigatorContext(nullptr);
    h.reset();
    state.reset();
  }

  // Maria's lesson `id` from her calendar's answer, open on its page; the calendar's data is
  // dropped before, as the calendar keeps only its entries.
  teacher::LegacyCourseLessonScreen& openCourseLesson(const std::string& id) {
    async::runUntilDone(provider.getUser());
    EXPECT_TRUE(provider.isEmployee());
    {
      auto fetch = [this](std::string employee, std::string start, std::string end) {
        return provider.getEmployeeColleagueAppointments(std::move(employee), std::move(start), std::move(end));
      };
      calendar::EmployeeCalendarDataSource source(fetch, provider.user->edges.employee);
      const auto now = records::now();
      async::runUntilDone(source.handleLoadMore(records::Instant::local(now.micros - 10LL * 86400 * 1'000'000),
                                                records::Instant::local(now.micros + 10LL * 86400 * 1'000'000)));
      for (const auto& entry : source.entries())
        if (entry->courseLesson && entry->courseLesson->id == id) appointment = entry;
    }
    EXPECT_TRUE(appointment) << id;
    h = std::make_unique<ui_test::UiHarness>(1280, 720);
    host.setContent(navigator);
    navigator.push(std::make_unique<ui::FadePageRoute>([this] {
      page = Gtk::manage(new teacher::LegacyCourseLessonScreen(appointment->courseLesson, appointment, provider, picker));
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
  void press(const std::string& name) {
    auto* button = ui_test::shownNamed<Gtk::Button>(h->window(), name);
    ASSERT_NE(button, nullptr) << name;
    button->clicked();
    h->waitForFrame(2);
  }

  server_test::ServerProcess server;
  std::unique_ptr<ui_test::ProgramState> state;
  frame::ThemeInstaller app;
  ui::KitTheme kit;
  provider::ApiProvider provider;
  std::shared_ptr<PickedFile> picker = std::make_shared<PickedFile>();
  std::unique_ptr<ui_test::UiHarness> h;
  toolkit::OverlayHost host;
  toolkit::Navigator navigator;
  std::shared_ptr<calendar::TavikAppointment> appointment;
  teacher::LegacyCourseLessonScreen* page = nullptr;
};

TEST_P(EmployeeCourseLesson, anInstructorMarksPresenceByHandAndByAScannedCard) {
  auto& screen = openCourseLesson("gen-m-cl-2");
  ASSERT_TRUE(h->waitUntil([&] { return checkBox("Anna Huber") != nullptr; }, 20000));
  EXPECT_TRUE(h->shows("3 " + intl::intl("Schüler")));
  EXPECT_TRUE(h->tryFind("Google Maps"));
  EXPECT_TRUE(h->shows("Sophie Wallner 🎂"));  // her birthday is today
  EXPECT_TRUE(h->shows("Anna Huber "));
  EXPECT_EQ(ui_test::shownAll<teacher::CourseLessonSignCard>(h->window()).size(), 1u);
  shot("course-lesson");

  // Ticked by hand: the box shows the tick once the server took it.
  auto* anna = checkBox("Anna Huber");
  anna->set_active(true);
  EXPECT_FALSE(anna->get_active());
  ASSERT_TRUE(h->waitUntil([&] { return checkBox("Anna Huber") && checkBox("Anna Huber")->get_active(); }, 20000));
  auto puts = writesOf("putEmployeeCourseLessonStudent");
  ASSERT_EQ(puts.size(), 1u);
  EXPECT_EQ(puts[0].at("path").as_string(), "employee/course-lesson/gen-m-cl-2/student/stu-anna");
  EXPECT_EQ(boost::json::serialize(puts[0].at("body")), R"({"present":true,"checked_via_qr_code":false})");
  EXPECT_TRUE(h->shows("Anna Huber "));  // the answer keeps who the row is
  settle();
  shot("ticked");

  // A tick the server refuses: the error banner, and the box as it was.
  server.setFault(
      {{"route", "putEmployeeCourseLessonStudent"}, {"status", 500}, {"body", {{"error", "down"}}}, {"times", 1}});
  checkBox("Lukas Gruber")->set_active(true);
  ASSERT_TRUE(h->waitUntil([&] { return host.openDialogs() == 1u; }, 20000));
  EXPECT_FALSE(checkBox("Lukas Gruber")->get_active());
  EXPECT_EQ(writesOf("putEmployeeCourseLessonStudent").size(), 1u);
  settle();
  shot("tick-refused");
  host.closeDialog();

  // The scanner page: Lukas' card read from a picture file marks him present by QR code.
  const auto card = (state->dir() / "lukas-card.png").string();
  ui_test::writeCardPicture(sign_in::QrCodeCodec::studentId().encode("stu-lukas"), card);
  press("Anwesenheit scannen");  // it may lie below the fold
  ASSERT_TRUE(h->waitUntil([&] { return navigator.depth() == 2 && !navigator.isTransitioning(); }));
  auto scanners = ui_test::shownAll<teacher::CourseLessonAttendanceScanner>(h->window());
  ASSERT_EQ(scanners.size(), 1u);
  auto* scanner = scanners[0];
  settle();
  shot("scanner");
  picker->next = card;
  h->click(intl::intl("QR-Code aus Bild lesen"));
  // The refused tick was never applied, so this is the second write.
  ASSERT_TRUE(h->waitUntil([&] { return writesOf("putEmployeeCourseLessonStudent").size() == 2; }, 20000));
  ASSERT_TRUE(scanner->recognised());
  EXPECT_EQ(scanner->recognised()->id, "stu-lukas");
  puts = writesOf("putEmployeeCourseLessonStudent");
  EXPECT_EQ(puts[1].at("path").as_string(), "employee/course-lesson/gen-m-cl-2/student/stu-lukas");
  EXPECT_EQ(boost::json::serialize(puts[1].at("body")), R"({"present":true,"checked_via_qr_code":true})");
  h->waitForFrame(60);  // the card has slid in
  shot("scanned");

  // The same card again counts once; a card of a student outside the lesson is refused, and
  // Lukas' card does not stay above the refusal.
  ASSERT_TRUE(async::runUntilDone(scanner->scanFile(card)));
  const auto jana = (state->dir() / "jana-card.png").string();
  ui_test::writeCardPicture(sign_in::QrCodeCodec::studentId().encode("stu-jana"), jana);
  ASSERT_TRUE(async::runUntilDone(scanner->scanFile(jana)));
  ASSERT_TRUE(h->waitUntil([&] { return !host.currentSnackBarText().empty(); }));
  EXPECT_EQ(host.currentSnackBarText(), intl::intl("Dieser QR-Code gehört zu keinem Schüler dieser Kursstunde."));
  EXPECT_FALSE(scanner->recognised());
  h->waitForFrame(20);
  EXPECT_EQ(server.counters().at("requests").at("putEmployeeCourseLessonStudent").as_int64(), 3);
  shot("card-refused");

  // A chosen picture without any code, or a file that is no picture, is not passed over in
  // silence.
  const auto blank = (state->dir() / "no-code.png").string();
  GdkPixbuf* grey = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 320, 240);
  gdk_pixbuf_fill(grey, 0x8A8F99FF);
  ASSERT_TRUE(gdk_pixbuf_save(grey, blank.c_str(), "png", nullptr, nullptr));
  g_object_unref(grey);
  const auto text = (state->dir() / "notes.txt").string();
  ASSERT_TRUE(g_file_set_contents(text.c_str(), "no picture", -1, nullptr));
  const std::string noCode = intl::intl("Kein QR-Code im Bild gefunden.");
  for (const auto& file : {blank, text}) {
    host.hideCurrentSnackBar();
    EXPECT_EQ(async::runUntilDone(scanner->scanFile(file)), file == blank);
    EXPECT_TRUE(h->waitUntil([&] { return host.currentSnackBarText() == noCode; })) << file;
  }
  shot("no-code");
  host.hideCurrentSnackBar();
  EXPECT_FALSE(scanner->recognised());
  EXPECT_EQ(server.counters().at("requests").at("putEmployeeCourseLessonStudent").as_int64(), 3);

  // Back on the lesson: Lukas is present, entered by QR code.
  navigator.pop();
  settle();
  ASSERT_TRUE(h->waitUntil([&] { return checkBox("Lukas Gruber") && checkBox("Lukas Gruber")->get_active(); }));
  EXPECT_TRUE(h->shows(intl::intl("Mittels QR-Code eingetragen")));
  EXPECT_EQ(screen.lesson()->id, "gen-m-cl-2");
  shot("after-scan");

  // A lesson without students has no register, even for an employee; one whose course nobody
  // holds any more has no page.
  auto empty = std::make_shared<schemas::CourseLesson>(*appointment->courseLesson);
  empty->studentsAmount = 0;
  navigator.push(std::make_unique<ui::FadePageRoute>(
      [&] { return Gtk::manage(new teacher::LegacyCourseLessonScreen(empty, appointment, provider, picker)); }));
  settle();
  EXPECT_TRUE(h->tryFind("Google Maps"));
  EXPECT_TRUE(ui_test::shownAll<teacher::CourseLessonAttendanceCard>(h->window()).empty());
  EXPECT_TRUE(ui_test::shownAll<teacher::CourseLessonSignCard>(h->window()).empty());
  auto orphan = std::make_shared<schemas::CourseLesson>(*appointment->courseLesson);
  orphan->edges.course = std::shared_ptr<schemas::Course>();
  navigator.push(std::make_unique<ui::FadePageRoute>(
      [&] { return Gtk::manage(new teacher::LegacyCourseLessonScreen(orphan, appointment, provider, picker)); }));
  settle();
  EXPECT_TRUE(h->shows(intl::intl("Fehler") + ": Course is null"));
}

INSTANTIATE_TEST_SUITE_P(Themes, EmployeeCourseLesson, ::testing::Values("light", "dark"));

}  // namespace
