// The exam computer's start on this machine for the window tests: a marker beside a fresh
// application-support directory, preferences with an in-memory secret store, the program's
// environment pointed at the platform server, and helpers to read the window and the server.
#pragma once

#include <gtest/gtest.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "flavors/whitelabel.h"
#include "frame/locked_modes.h"
#include "frame/routes.h"
#include "frame/tavik_app.h"
#include "intl/intl_config.h"
#include "intl/intl_localizations.h"
#include "platform/async/clock.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/overlay_host.h"
#include "provider/api/api_provider.h"
#include "screens/exam_computer/exam.h"
#include "screens/exam_computer/exam_computer_screens.h"
#include "screens/exam_computer/exam_routes.h"
#include "screens/fetcher/data_fetcher_screen.h"
#include "screens/question/question_screen.h"
#include "server_process.h"
#include "ui/log/logger.h"
#include "ui/preferences/preference.h"
#include "ui/preferences/secret_store.h"
#include "brand_support.h"
#include "ui_harness.h"
#include "utils/env/environment.h"
#include "utils/network/dio.h"
#include "utils/network/websockets/exam_computer_socket.h"

namespace exam_computer_test {

using frame::AppNavigator;
using frame::Exam;
using frame::TavikApp;
using server_test::ServerProcess;
namespace fs = std::filesystem;

// The stored link to the server. startProgram() writes the token here to make the computer a
// linked one.
inline const ui::StringPreference kCode("exam_code");
inline constexpr const char* kToken = server_test::kExamComputerToken;
inline constexpr const char* kConnectionCode = "PC-4711-GRAZ";

class CapturedLog : public ui::LogPrinter {
 public:
  void onLog(const ui::LogRecord& record) override {
    // One line per record, as "logger: message", with the error text after a space if there is
    // one.
    lines.push_back(record.loggerName + ": " + record.message + (record.error ? " " + *record.error : ""));
  }
  std::vector<std::string> lines;
};

// The text must match in full, and the label must be mapped as well as visible: a label whose page
// is not on screen is visible by its own flag but does not count.
inline bool showsText(Gtk::Widget& root, const std::string& text) {
  for (auto* widget : toolkit::descendants(root))
    if (auto* label = dynamic_cast<Gtk::Label*>(widget);
        label && label->get_text() == text && label->is_visible() && label->get_mapped())
      return true;
  return false;
}

// Read in binary, so the bytes come back unchanged. A file that cannot be opened gives an empty
// string, the same as an empty file.
inline std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// What the home handed to the screens of others.
struct Recorded {
  // One entry per call of the route, so the sizes tell how often the home asked to go on.
  std::vector<records::List<models::V2ExamModel>> manual;
  std::vector<exam_computer::OfficialExamStart> starts;
  std::vector<int> exits;
};

class ExamComputerScreens : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ui_test::openDisplayWithBrand(); }

  void SetUp() override {
    setenv("TZ", "Europe/Vienna", 1);
    // The C library takes over a changed TZ for certain only with this call. The zone matters for
    // birthdays: 22:00 UTC on 2 September is midnight of the 3rd in Vienna, and greetLukas() types
    // the 3rd.
    tzset();
    // GNU gettext prefers LANGUAGE to LC_ALL, so a value inherited from the developer's shell
    // could override the German locale set next.
    setenv("LANGUAGE", "", 1);
    setenv("LC_ALL", "de_AT.UTF-8", 1);
    // The process id keeps test programs running side by side apart. The directory is still
    // cleared first, since ids are reused and an aborted run may have left one behind.
    root = fs::temp_directory_path() / ("exam-computer-screens-" + std::to_string(getpid()));
    fs::remove_all(root);
    support = root / "wenlow";
    fs::create_directories(support);
    // On this platform a backslash is an ordinary character in a file name. The marker is
    // therefore one file in `root`, next to the support directory and not inside it.
    std::ofstream(root / "wenlow\\exam") << "";
    secrets = std::make_shared<ui::MemorySecretStore>();
    // Preferences are shared by the whole process. They are pointed at this test's file and secret
    // store before init() runs, so that nothing is carried over from the test before.
    ui::Preference::resetForTesting({(support / "preferences.json").string(), secrets});
    async::runUntilDone(ui::Preference::init());
    intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
    // The server is a member of the fixture and so already constructed when SetUp() runs; its
    // address can be asked for here.
    env::loadEnvironmentFromText("BASE_URL=" + server.url("") + "\n");
    network::resetRequestStamps();
    network::resetAppDioForTesting();
    network::CustomDioCacheInterceptor::resetForTesting();
    async::runUntilDone(network::registerDioInterceptors(support.string()));
    websockets::ExamComputerSocket::resetForTesting();
    Exam::resetForTesting();
    TavikApp::resetFirstBuildForTesting();
    log = std::make_shared<CapturedLog>();
    ui::Logger::setRootLevel(ui::LogLevel::all);
    // The logger keeps this printer beyond the test unless TearDown() puts another in its place.
    ui::Logger::setRootPrinter(log);
  }

  void TearDown() override {
    websockets::ExamComputerSocket::resetForTesting();
    // The window goes here, before the shared state under it is reset. Left to the fixture's
    // destructor, it would be destroyed only after everything below had run.
    h.reset();
    ui::Logger::setRootPrinter(std::make_shared<ui::CustomPrettyPrinter>());
    ui::Logger::setRootLevel(ui::LogLevel::info);
    Exam::resetForTesting();
    network::resetAppDioForTesting();
    network::CustomDioCacheInterceptor::resetForTesting();
    // Last, when the window is gone and the shared state has been reset.
    fs::remove_all(root);
  }

  // The program's start on this computer: the state read, then the root view on the fetcher.
  // With `programRoutes` the home opens the program's own screens instead of recording.
  void startProgram(bool linked, int width = 1920, int height = 1080, bool programRoutes = false) {
    // The token has to be stored before Exam::initialize() reads the computer's state. Without it
    // the program starts as a computer that is not linked yet.
    if (linked) async::runUntilDone(kCode.set(kToken));
    async::runUntilDone(Exam::initialize(support.string()));
    ASSERT_TRUE(Exam::activated());
    Exam::connect(provider);
    if (programRoutes) {
      exam_computer::connectExamComputer(provider);
    } else {
      exam_computer::ExamHomeRoutes routes;
      // The lambdas write into the fixture through `this`, so they may be called only while the
      // test is alive.
      routes.chooseModelsAndStart = [this](records::List<models::V2ExamModel> models) { recorded.manual.push_back(models); };
      routes.startOfficialExam = [this](exam_computer::OfficialExamStart start) { recorded.starts.push_back(start); };
      exam_computer::setExamHomeRoutes(routes);
    }
    h = std::make_unique<ui_test::UiHarness>(width, height);
    // The pages are registered before the root view is shown, so they are known by the time the
    // program first navigates.
    fetcher::registerSignInPages(provider);
    screens::question::registerQuestionRoutePages(provider);
    h->show(*Gtk::manage(new TavikApp()));
  }

  // The home over the fetcher's place with a recording exit and a manual clock.
  exam_computer::ExamHomeScreen& openHomeDirectly() {
    startProgram(true);
    // Waits for a student's card on the home the program opened itself, so the replacement below
    // does not race with the start.
    EXPECT_TRUE(waitFor("Lukas Gruber", 20000));
    exam_computer::ExamHomeServices services = exam_computer::ExamHomeServices::standard();
    // The standard services stay in place except for two: leaving the program is written down
    // instead of ending the test process, and time moves only when the test moves the clock.
    services.exitProgram = [this](int status) { recorded.exits.push_back(status); };
    services.clock = &clock;
    exam_computer::ExamHomeRoutes routes;
    routes.chooseModelsAndStart = [this](records::List<models::V2ExamModel> models) { recorded.manual.push_back(models); };
    routes.startOfficialExam = [this](exam_computer::OfficialExamStart start) { recorded.starts.push_back(start); };
    auto* home = Gtk::manage(new exam_computer::ExamHomeScreen(provider, routes, services));
    // The builder hands out the widget made above instead of creating one, so the test holds the
    // very home that is on screen. It is managed, so the reference is good only while its
    // container lives.
    AppNavigator::navigator().replace(std::make_unique<toolkit::FadeRoute>([home] { return home; }));
    settle();
    return *home;
  }

  bool waitFor(const std::string& text, int timeoutMs = 8000) {
    return h->waitUntil([&] { return showsText(h->window(), text); }, timeoutMs);
  }
  void settle() { h->settle(TavikApp::navigator(), 40); }
  std::size_t openDialogs() {
    auto* host = toolkit::OverlayHost::of(AppNavigator::navigator());
    // Without an overlay host no dialog can be open, so this counts as 0 and not as a failure.
    return host ? host->openDialogs() : 0;
  }
  // The field of that accessible name (a dialog's title may carry the same text).
  Gtk::Entry& entry(const std::string& name) {
    for (auto* widget : toolkit::descendants(h->window()))
      if (auto* field = dynamic_cast<Gtk::Entry*>(widget);
          field && field->get_mapped() && toolkit::accessibleName(*field) == name)
        return *field;
    ADD_FAILURE() << "no field " << name;
    // A reference must be returned, so a missing field cannot end in null. The failure is recorded
    // first, then the exception leaves the test body.
    throw std::runtime_error("no field " + name);
  }
  void typeInto(const std::string& name, const std::string& text) {
    auto& field = entry(name);
    field.set_text("");
    // The click gives the field the focus, near its left edge and halfway down; the typed keys
    // then go there. The field was emptied before, so old text does not mix with the new.
    h->clickAt(field, 10, field.get_allocated_height() / 2);
    h->type(text);
  }
  // Lukas's card, his right birthday and the greeting.
  void greetLukas() {
    h->click("Lukas Gruber");
    // ASSERT works only in functions returning void and leaves only this helper, so a test that
    // must stop as well has to ask for the failure itself.
    ASSERT_TRUE(h->waitUntil([&] { return h->tryFind("Dein Geburtsdatum") != nullptr; }));
    // The server's 22:00 UTC is the 3rd in Vienna.
    typeInto("Dein Geburtsdatum", "03.09.2007");
    // A press while the page is still coming in is not taken.
    settle();
    h->click("Geburtsdatum bestätigen");
    ASSERT_TRUE(waitFor("Hallo Lukas Gruber!", 20000));
    settle();
  }
  std::int64_t requests(const std::string& route) {
    // Kept in a local because `counters` below is a reference into it.
    const boost::json::object all = server.counters();
    const auto& counters = all.at("requests").as_object();
    auto* n = counters.if_contains(route);
    // A route that was never requested has no entry and counts as 0.
    return n ? n->as_int64() : 0;
  }
  boost::json::object examSocket() {
    return server.get("__control/sockets").json().as_object().at("exam-computer").as_object();
  }
  bool socketAuthenticated() {
    const boost::json::object socket = examSocket();
    for (const auto& frame : socket.at("received").as_array()) {
      const auto& f = frame.as_object();
      // A frame without `accepted`, or with a value other than true, is passed over. One accepted
      // authentication among all received frames is enough, even if others were refused.
      const auto* accepted = f.if_contains("accepted");
      if (f.at("type") == "authenticate" && accepted && *accepted == true) return true;
    }
    return false;
  }

  // Members are destroyed in reverse order, so the server goes last. The window's harness stands
  // at the end and goes first, before the provider and the clock, whose address the home may hold.
  ServerProcess server;
  fs::path root, support;
  std::shared_ptr<ui::MemorySecretStore> secrets;
  std::shared_ptr<CapturedLog> log;
  provider::ApiProvider provider;
  async::ManualClock clock;
  Recorded recorded;
  std::unique_ptr<ui_test::UiHarness> h;
};

}  // namespace exam_computer_test
