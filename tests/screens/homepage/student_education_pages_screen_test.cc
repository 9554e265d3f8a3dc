// The driving-school tab's theory, to-do and practical sub-tabs and the exam, training and
// course-lesson pages of the seeded student Lukas, in the real program window against the
// platform server, read in Tokyo (so that received, Vienna and device dates all differ). Every
// tab and page is visited in a large and a small window, light and dark, with screenshots.
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <cstdlib>
#include <filesystem>

#include "brand_support.h"
#include "frame/appearance.h"
#include "frame/locked_modes.h"
#include "frame/routes.h"
#include "frame/tavik_app.h"
#include "intl/intl_config.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/navigator.h"
#include "provider/api/api_provider.h"
#include "screens/app_links/app_link_navigation.h"
#include "screens/fetcher/data_fetcher_screen.h"
#include "screens/homepage/drivingschool_tab/driving_school_tab.h"
#include "screens/homepage/drivingschool_tab/education_calendar.h"
#include "screens/homepage/drivingschool_tab/education_list_view.h"
#include "screens/homepage/drivingschool_tab/student_appointment_pages.h"
#include "screens/homepage/drivingschool_tab/student_practical_tab.h"
#include "screens/homepage/drivingschool_tab/student_theoretical_tab.h"
#include "screens/homepage/drivingschool_tab/student_todo_tab.h"
#include "screens/homepage/home_page_screen.h"
#include "screens/homepage/home_services.h"
#include "widgets/tavik/mail_actions.h"
#include "home_page_window.h"
#include "program_state.h"
#include "server_process.h"
#include "ui/preferences/preference.h"
#include "ui/preferences/secret_store.h"
#include "ui_harness.h"
#include "utils/env/environment.h"
#include "utils/network/dio.h"
#include "utils/network/websockets/handoff_socket.h"
#include "widgets/home/topic_card.h"

namespace {

namespace ds = homepage::drivingschool_tab;
using frame::TavikApp;

const ui::StringPreference kAuthToken("auth_token");

class StudentEducationPages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ui_test::openDisplayWithBrand(); }

  void SetUp() override {
    const char* zone = std::getenv("TZ");
    savedZone = zone ? zone : "";
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
    state = std::make_unique<ui_test::ProgramState>("education-pages", server.url(""));
    app_links::AppLinkNavigationService::resetForTesting();
    async::runUntilDone(kAuthToken.set(server_test::kLukasToken));
    savedOpener = tavik::linkOpener();
    tavik::linkOpener() = [this](const std::string& link) {
      opened.push_back(link);
      return true;
    };
  }

  void TearDown() override {
    async::runUntilDone(frame::themePreferenceProvider().setPreference(frame::AppThemeMode::system));
    tavik::linkOpener() = savedOpener;
    h.reset();
    state.reset();
    if (savedZone.empty()) unsetenv("TZ");
    else setenv("TZ", savedZone.c_str(), 1);
    tzset();
  }

  void openHome(int width, int height) {
    h = std::make_unique<ui_test::UiHarness>(width, height);
    ASSERT_NO_FATAL_FAILURE(ui_test::showHomePage(*h, provider));
    settle();
    h->click(intl::intl("Ausbildung"));
    ASSERT_TRUE(
        h->waitUntil([&] { return find<ds::DrivingSchoolTab>() && !find<ds::DrivingSchoolTab>()->tabs().empty(); }, 15000));
    settle();
  }

  void settle() { h->settle(TavikApp::navigator(), 20); }

  template <typename T>
  T* find() {
    return h->findShown<T>();
  }
  // The shown control whose accessible name begins with `prefix`.
  Gtk::Widget* named(const std::string& prefix) { return h->named(prefix); }
  bool shows(const std::string& text, int timeoutMs = 8000) { return h->shows(text, timeoutMs); }
  void tab(const std::string& name) {
    h->click(intl::intl(intl::IntlText(std::string_view(name))));
    settle();
  }
  void clickNamed(const std::string& prefix) {
    Gtk::Widget* widget = nullptr;
    ASSERT_TRUE(h->waitUntil([&] { return (widget = named(prefix)) != nullptr; })) << prefix;
    h->clickAt(*widget, widget->get_allocated_width() / 2, widget->get_allocated_height() / 2);
    settle();
  }
  // Closes the page of type T through the navigator it stands in.
  template <typename T>
  void popPage() {
    auto* page = find<T>();
    ASSERT_TRUE(page);
    toolkit::Navigator::of(*page)->pop();
    settle();
  }

  // Scrolls the appointment list to the first card `pick` chooses and returns its tap target.
  Gtk::Widget* appointmentCard(const std::function<bool(const ds::Appointment&)>& pick) {
    auto* list = find<ds::EducationCalendar>();
    if (!list) return nullptr;
    for (const auto& row : list->layout().rows) {
      if (row.kind != ds::CalendarRow::Kind::appointment) continue;
      const auto& appointment = list->groups()[row.section].second[row.index];
      if (!pick(appointment)) continue;
      list->scroller().get_vadjustment()->set_value(std::max(0, row.y - 100));
      h->waitForFrame(10);
      const auto second = ds::appointmentSecondLine(appointment);
      const std::string name = appointment.title + (second ? ", " + *second : std::string());
      // The card's control: a button named as the card.
      for (auto* widget : toolkit::descendants(*list))
        if (widget->get_mapped() && toolkit::accessibleRole(*widget) == ATK_ROLE_PUSH_BUTTON &&
            toolkit::accessibleName(*widget) == name)
          return widget;
      return nullptr;
    }
    return nullptr;
  }

  std::string savedZone;
  server_test::ServerProcess server;
  std::unique_ptr<ui_test::ProgramState> state;
  provider::ApiProvider provider;
  std::vector<std::string> opened;
  tavik::LinkOpener savedOpener;
  std::unique_ptr<ui_test::UiHarness> h;
};

// The shop answers after seconds: the sub-tabs that do not read it are there first, and the
// payments join when it comes, without the bar or the row losing the keyboard focus. The title
// names the school beside its logo.
TEST_F(StudentEducationPages, aSlowShopHoldsBackNoSubTabAndNothingLosesTheFocus) {
  server.setFault({{"route", "getV2StudentShop"}, {"delayMs", 8000}});
  openHome(1024, 600);
  if (HasFatalFailure()) return;
  auto* tab = find<ds::DrivingSchoolTab>();
  ASSERT_TRUE(tab);
  EXPECT_FALSE(provider.shop) << "the sub-tabs waited for the shop";
  auto names = [&] {
    std::string out;
    for (const auto& info : tab->tabs()) out += (out.empty() ? "" : " ") + info.label().text;
    return out;
  };
  EXPECT_EQ(names(), "Termine Nachrichten Aufgaben Praxis Theorie");
  ASSERT_TRUE(provider.student && provider.student->drivingSchool);
  EXPECT_TRUE(shows(ds::displayName(*provider.student->drivingSchool)));
  h->screenshot("sub-tabs-before-the-shop");

  h->tabTo(intl::intl("Fahrschule kontaktieren"));
  Gtk::Widget* contact = h->focused();
  ASSERT_TRUE(contact);
  ASSERT_TRUE(h->waitUntil([&] { return names().find("Zahlungen") != std::string::npos; }, 25000));
  settle();
  EXPECT_EQ(names(), "Termine Nachrichten Aufgaben Zahlungen Praxis Theorie");
  EXPECT_EQ(h->focused(), contact) << "the app bar was made again";
  EXPECT_EQ(h->focusedName(), intl::intl("Fahrschule kontaktieren"));
  h->screenshot("the-shop-came");

  // Return on a sub-tab selects it; the row stays, and so does the focus.
  h->tabTo(intl::intl("Praxis"));
  Gtk::Widget* practical = h->focused();
  ASSERT_TRUE(practical);
  h->pressKey(GDK_KEY_Return);
  settle();
  EXPECT_EQ(tab->tabs()[tab->selectedTab()].label().text, "Praxis");
  EXPECT_EQ(h->focused(), practical);
  EXPECT_TRUE(gtk_widget_has_visible_focus(practical->gobj()));
  h->screenshot("practical-by-keyboard");
  server.clearFaults();
}

TEST_F(StudentEducationPages, everySubTabAndPageShowsTheSeededStudentsEducation) {
  const struct { int width, height; } sizes[] = {{1280, 720}, {1024, 600}};
  bool first = true;
  openHome(sizes[0].width, sizes[0].height);
  if (HasFatalFailure()) return;
  for (const auto& size : sizes) {
    h->window().resize(size.width, size.height);
    ASSERT_TRUE(h->waitUntil([&] { return h->window().get_allocated_width() == size.width; }));
    settle();
    for (const auto mode : {frame::AppThemeMode::light, frame::AppThemeMode::dark}) {
      async::runUntilDone(frame::themePreferenceProvider().setPreference(mode));
      h->waitForFrame(10);
      const std::string suffix = std::string(mode == frame::AppThemeMode::dark ? "-dark-" : "-light-") +
                                 std::to_string(size.width) + "x" + std::to_string(size.height);
      SCOPED_TRACE(suffix);

      // To-dos: open before done, dates as received (Tokyo and Vienna would say 01.03.2027).
      ASSERT_TRUE(h->waitUntil([&] { return provider.shop != nullptr; }));
      provider.shop->balance = std::nullopt;  // the balance card shows only without the shop's balance
      provider.tellListeners();
      tab("Aufgaben");
      ASSERT_TRUE(find<ds::StudentTodoTab>());
      ASSERT_TRUE(
          h->waitUntil([&] { return named("Erste-Hilfe-Kurs besuchen, " + intl::intl("Gültig bis") + " 28.02.2027"); }));
      EXPECT_TRUE(named(intl::intl("Offener Betrag ") + "-120,00 €"));
      if (first) {
        const auto order = [&](const std::string& prefix) {
          int index = 0;
          for (auto* widget : toolkit::descendants(*find<ds::EducationListView>())) {
            if (!dynamic_cast<Gtk::Button*>(widget)) continue;
            if (toolkit::accessibleName(*widget).rfind(prefix, 0) == 0) return index;
            ++index;
          }
          return -1;
        };
        EXPECT_LT(order("Pass-Foto"), order("Sehtest"));
        EXPECT_EQ(order("Sehtest beim Optiker machen, Gemacht am 20.11.2026"), 4);
        // A document the school needs as the original is refused; another one is mailed.
        clickNamed("Ärztliches Gutachten abgeben");
        ASSERT_TRUE(shows(intl::intl("Original benötigt")));
        h->click(intl::intl("Verstanden"));
        EXPECT_TRUE(opened.empty());
        clickNamed("Theorieprüfung anmelden");
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].substr(0, opened[0].find("&body=")),
                  "mailto:office@wenlow.example.at?subject=Theoriepr%C3%BCfung%20anmelden%20von%20Lukas%20Gruber");
        clickNamed(intl::intl("Dokument an Fahrschule senden"));
        ASSERT_EQ(opened.size(), 2u);
        EXPECT_EQ(opened[1].substr(0, opened[1].find("&body=")),
                  "mailto:office@wenlow.example.at?subject=Dokument%20von%20Lukas%20Gruber");
        // A done to-do has no mail, only the notice.
        clickNamed("Meldezettel");
        EXPECT_EQ(opened.size(), 2u);
        EXPECT_FALSE(named(intl::intl("Zur Prüfungsanmeldung")));
      }
      h->screenshot("todo" + suffix);

      // Practical: the grade of the nine given ratings, sections in their order.
      tab("Praxis");
      ASSERT_TRUE(find<ds::StudentPracticalTab>());
      EXPECT_TRUE(named(intl::intl("Praxis Lehrplan Gesamtbewertung") + " 3,2"));
      EXPECT_TRUE(shows("Grundfahraufgaben"));
      EXPECT_TRUE(shows(intl::intl("Unkategorisiert")));
      EXPECT_TRUE(shows(intl::intl("Unbenannt")));
      h->screenshot("practical" + suffix);

      // Theory in the school's alternatives mode: the units open their pages.
      tab("Theorie");
      ASSERT_TRUE(find<ds::StudentTheoreticalTab>());
      ASSERT_TRUE(h->waitUntil([&] { return named("B1 Klasse B Teil 1, Reserviert am "); }));
      EXPECT_TRUE(named("B05 - Gefahrenlehre"));
      h->screenshot("theory" + suffix);
      clickNamed("B1 Klasse B Teil 1");
      ASSERT_TRUE(h->waitUntil([&] { return find<ds::StudentCurriculumScreen>() != nullptr; }));
      settle();
      EXPECT_TRUE(shows(intl::intl("Nächsten Termine")));
      EXPECT_TRUE(find<home::TopicCard>());
      ASSERT_TRUE(find<ds::EducationCalendar>());
      EXPECT_GT(find<ds::EducationCalendar>()->builtRows(), 0u);
      h->screenshot("unit" + suffix);
      popPage<ds::StudentCurriculumScreen>();

      // Outside it the units show their topic cards; a tap says only the school ticks them off.
      provider.education->showAlternativeCourseLessons = false;
      provider.tellListeners();
      ASSERT_TRUE(h->waitUntil([&] { return find<home::TopicCard>() != nullptr; }));
      settle();
      clickNamed("B1 Klasse B Teil 1");
      EXPECT_TRUE(shows(ds::EducationListView::kOnlySchoolNotice));
      h->screenshot("theory-inline" + suffix);
      provider.education->showAlternativeCourseLessons = true;
      provider.tellListeners();

      // The appointment list's cards open their pages, by pointer and by keyboard.
      tab("Termine");
      ASSERT_TRUE(
          h->waitUntil([&] { return find<ds::EducationCalendar>() && find<ds::EducationCalendar>()->builtRows() > 0; }));
      h->screenshot("appointments" + suffix);
      auto* exam = appointmentCard([](const ds::Appointment& a) { return a.exam && a.exam->type == "Praxis"; });
      ASSERT_TRUE(exam);
      h->clickAt(*exam, exam->get_allocated_width() / 2, exam->get_allocated_height() / 2);
      ASSERT_TRUE(h->waitUntil([&] { return find<ds::StudentExamScreen>() != nullptr; }));
      settle();
      EXPECT_TRUE(shows(intl::intl("Praktische Prüfung")));
      EXPECT_TRUE(named("Maria Berger"));
      h->screenshot("exam" + suffix);
      popPage<ds::StudentExamScreen>();

      auto* training = appointmentCard(
          [](const ds::Appointment& a) { return a.multiphaseTraining && a.multiphaseTraining->appointment.has_value(); });
      ASSERT_TRUE(training);
      training->grab_focus();
      h->pressKey(GDK_KEY_Return);
      ASSERT_TRUE(h->waitUntil([&] { return find<ds::StudentMultiphaseTrainingScreen>() != nullptr; }));
      settle();
      EXPECT_TRUE(shows("Fahrsicherheitstraining"));
      h->screenshot("training" + suffix);
      popPage<ds::StudentMultiphaseTrainingScreen>();

      auto* lesson = appointmentCard([](const ds::Appointment& a) {
        return a.courseLesson && a.courseLesson->curriculaIDs.size() == 1 && a.courseLesson->curriculaIDs[0] == 605;
      });
      ASSERT_TRUE(lesson);
      h->clickAt(*lesson, lesson->get_allocated_width() / 2, lesson->get_allocated_height() / 2);
      ASSERT_TRUE(h->waitUntil([&] { return find<ds::StudentCourseLessonScreen>() != nullptr; }));
      settle();
      EXPECT_TRUE(shows(intl::intl("Mein Fahrschulausweis")));
      EXPECT_TRUE(shows(intl::intl("Themen")));
      EXPECT_TRUE(shows("Klasse B Teil 1"));  // the unit's own card: the school shows topics
      h->screenshot("course-lesson" + suffix);
      popPage<ds::StudentCourseLessonScreen>();
      first = false;
    }
  }
}

}  // namespace
