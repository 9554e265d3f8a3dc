// The exam computer in a real window against the platform server and its exam-computer socket:
// linking with the connection code, the open exams following the socket, the administrator
// password in front of the settings, the power button and the window's close request, the
// birthday check and the start of an exam, and no token in a log line or the disk cache.
// Screenshots of every screen and dialog go to the test output.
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
#include "screens/fetcher/data_fetcher_screen.h"
#include "server_process.h"
#include "ui/log/logger.h"
#include "ui/preferences/preference.h"
#include "ui/preferences/secret_store.h"
#include "ui_harness.h"
#include "utils/env/environment.h"
#include "utils/network/dio.h"
#include "utils/network/websockets/exam_computer_socket.h"

namespace {

using exam_computer::Exam;
using frame::AppNavigator;
using frame::TavikApp;
using server_test::ServerProcess;
namespace fs = std::filesystem;

const ui::StringPreference kCode("exam_code");
constexpr const char* kToken = server_test::kExamComputerToken;
constexpr const char* kConnectionCode = "PC-4711-GRAZ";

class CapturedLog : public ui::LogPrinter {
 public:
  void onLog(const ui::LogRecord& record) override {
    lines.push_back(record.loggerName + ": " + record.message + (record.error ? " " + *record.error : ""));
  }
  std::vector<std::string> lines;
};

bool showsText(Gtk::Widget& root, const std::string& text) {
  for (auto* widget : toolkit::descendants(root))
    if (auto* label = dynamic_cast<Gtk::Label*>(widget);
        label && label->get_text() == text && label->is_visible() && label->get_mapped())
      return true;
  return false;
}

std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// What the home handed to the screens of others.
struct Recorded {
  std::vector<records::List<models::V2ExamModel>> manual;
  std::vector<exam_computer::OfficialExamStart> starts;
  std::vector<int> exits;
};

class ExamComputerScreens : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static ui_test::UiHarness* warmUp = new ui_test::UiHarness();
    (void)warmUp;
    static assets::AssetBundle bundle(TAVIK_SOURCE_DIR);
    static bool loaded = false;
    if (!std::exchange(loaded, true)) async::runUntilDone(flavors::loadWhitelabel(bundle, "wenlow"));
  }

  void SetUp() override {
    setenv("TZ", "Europe/Vienna", 1);
    tzset();
    setenv("LANGUAGE", "", 1);
    setenv("LC_ALL", "de_AT.UTF-8", 1);
    root = fs::temp_directory_path() / ("exam-computer-screens-" + std::to_string(getpid()));
    fs::remove_all(root);
    support = root / "wenlow";
    fs::create_directories(support);
    std::ofstream(root / "wenlow\\exam") << "";
    secrets = std::make_shared<ui::MemorySecretStore>();
    ui::Preference::resetForTesting({(support / "preferences.json").string(), secrets});
    async::runUntilDone(ui::Preference::init());
    intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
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
    ui::Logger::setRootPrinter(log);
  }

  void TearDown() override {
    websockets::ExamComputerSocket::resetForTesting();
    h.reset();
    ui::Logger::setRootPrinter(std::make_shared<ui::CustomPrettyPrinter>());
    ui::Logger::setRootLevel(ui::LogLevel::info);
    Exam::resetForTesting();
    network::resetAppDioForTesting();
    network::CustomDioCacheInterceptor::resetForTesting();
    fs::remove_all(root);
  }

  // The program's start on this computer: the state read, then the root view on the fetcher.
  void startProgram(bool linked, int width = 1920, int height = 1080) {
    if (linked) async::runUntilDone(kCode.set(kToken));
    async::runUntilDone(Exam::initialize(support.string()));
    ASSERT_TRUE(Exam::activated());
    Exam::connect(provider);
    exam_computer::ExamHomeRoutes routes;
    routes.chooseModelsAndStart = [this](records::List<models::V2ExamModel> models) { recorded.manual.push_back(models); };
    routes.startOfficialExam = [this](exam_computer::OfficialExamStart start) { recorded.starts.push_back(start); };
    exam_computer::setExamHomeRoutes(routes);
    h = std::make_unique<ui_test::UiHarness>(width, height);
    fetcher::registerSignInPages(provider);
    h->show(*Gtk::manage(new TavikApp()));
  }

  // The home over the fetcher's place with a recording exit and a manual clock.
  exam_computer::ExamHomeScreen& openHomeDirectly() {
    startProgram(true);
    EXPECT_TRUE(waitFor("Lukas Gruber", 20000));
    exam_computer::ExamHomeServices services = exam_computer::ExamHomeServices::standard();
    services.exitProgram = [this](int status) { recorded.exits.push_back(status); };
    services.clock = &clock;
    exam_computer::ExamHomeRoutes routes;
    routes.chooseModelsAndStart = [this](records::List<models::V2ExamModel> models) { recorded.manual.push_back(models); };
    routes.startOfficialExam = [this](exam_computer::OfficialExamStart start) { recorded.starts.push_back(start); };
    auto* home = Gtk::manage(new exam_computer::ExamHomeScreen(provider, routes, services));
    AppNavigator::navigator().replace(std::make_unique<toolkit::FadeRoute>([home] { return home; }));
    settle();
    return *home;
  }

  bool waitFor(const std::string& text, int timeoutMs = 8000) {
    return h->waitUntil([&] { return showsText(h->window(), text); }, timeoutMs);
  }
  void settle() {
    h->waitUntil([] { return !TavikApp::navigator().isTransitioning(); });
    h->waitForFrame(40);
  }
  std::size_t openDialogs() {
    auto* host = toolkit::OverlayHost::of(AppNavigator::navigator());
    return host ? host->openDialogs() : 0;
  }
  // The field of that accessible name (a dialog's title may carry the same text).
  Gtk::Entry& entry(const std::string& name) {
    for (auto* widget : toolkit::descendants(h->window()))
      if (auto* field = dynamic_cast<Gtk::Entry*>(widget); field && field->get_mapped() && toolkit::accessibleName(*field) == name)
        return *field;
    ADD_FAILURE() << "no field " << name;
    throw std::runtime_error("no field " + name);
  }
  void typeInto(const std::string& name, const std::string& text) {
    auto& field = entry(name);
    field.set_text("");
    h->clickAt(field, 10, field.get_allocated_height() / 2);
    h->type(text);
  }
  std::int64_t requests(const std::string& route) {
    const boost::json::object all = server.counters();
    const auto& counters = all.at("requests").as_object();
    auto* n = counters.if_contains(route);
    return n ? n->as_int64() : 0;
  }
  boost::json::object examSocket() {
    return server.get("__control/sockets").json().as_object().at("exam-computer").as_object();
  }
  bool socketAuthenticated() {
    const boost::json::object socket = examSocket();
    for (const auto& frame : socket.at("received").as_array()) {
      const auto& f = frame.as_object();
      const auto* accepted = f.if_contains("accepted");
      if (f.at("type") == "authenticate" && accepted && *accepted == true) return true;
    }
    return false;
  }

  ServerProcess server;
  fs::path root, support;
  std::shared_ptr<ui::MemorySecretStore> secrets;
  std::shared_ptr<CapturedLog> log;
  provider::ApiProvider provider;
  async::ManualClock clock;
  Recorded recorded;
  std::unique_ptr<ui_test::UiHarness> h;
};

TEST_F(ExamComputerScreens, aConnectionCodeLinksTheComputerAndItsHomeListsTheOpenExam) {
  startProgram(false);
  ASSERT_TRUE(h->waitUntil([&] { return h->tryFind("Verknüpfungscode") != nullptr; }, 20000));
  settle();
  h->screenshot("01-setup");

  typeInto("Verknüpfungscode", "PC-0000-NONE");
  h->pressKey(GDK_KEY_Return);
  ASSERT_TRUE(waitFor("Code nicht gültig"));
  EXPECT_TRUE(waitFor("Der Code wurde entweder nicht gefunden oder wurde schon verwendet"));
  h->waitForFrame(20);
  h->screenshot("02-code-not-valid");
  h->pressKey(GDK_KEY_Escape);
  h->waitForFrame(10);
  // The field keeps its text and nothing was stored.
  EXPECT_EQ(entry("Verknüpfungscode").get_text(), "PC-0000-NONE");
  EXPECT_TRUE(Exam::code().empty());

  typeInto("Verknüpfungscode", kConnectionCode);
  h->click("Computer aktivieren");
  ASSERT_TRUE(waitFor("Lukas Gruber", 20000));
  settle();
  EXPECT_TRUE(waitFor("GW, B"));
  h->screenshot("03-home");

  EXPECT_EQ(Exam::code(), kToken);
  EXPECT_EQ(async::runUntilDone(secrets->lookup("exam_code")).value_or(""), kToken);
  EXPECT_EQ(fileText(support / "preferences.json").find(kToken), std::string::npos);
  // The record's password is kept only as its digest.
  ASSERT_TRUE(provider.examComputer);
  EXPECT_EQ(provider.examComputer->name, "Prüfungs-PC 1 (Kursraum)");
  EXPECT_FALSE(provider.examComputer->adminPassword);
  EXPECT_TRUE(exam_computer::isPasswordDigest(Exam::passwordDigest()));
  EXPECT_TRUE(async::runUntilDone(Exam::checkPassword("demo-admin")));
  // The home speaks to the server's exam-computer channel with the new token.
  EXPECT_TRUE(h->waitUntil([&] { return socketAuthenticated(); }, 10000));
  EXPECT_GE(requests("deleteV2ExamComputerCurrentLearningSession"), 1);
  // One card at its designed width in this wide window.
  exam_computer::ExamHomeScreen* home = nullptr;
  for (auto* widget : toolkit::descendants(h->window()))
    if (auto* found = dynamic_cast<exam_computer::ExamHomeScreen*>(widget)) home = found;
  ASSERT_TRUE(home && home->grid());
  EXPECT_EQ(home->grid()->layout().columns, 1);
  EXPECT_NEAR(home->grid()->layout().cardWidth, 440, 0.01);
}

TEST_F(ExamComputerScreens, theOpenExamsFollowTheSocketAndNoTokenReachesALogLineOrTheDiskCache) {
  startProgram(true);
  ASSERT_TRUE(waitFor("Lukas Gruber", 20000));
  ASSERT_TRUE(h->waitUntil([&] { return socketAuthenticated(); }, 10000));
  settle();

  // The school opens a second exam; the server tells the computer on its channel.
  auto sessions = server.get("v2/exam-computer/open-learning-sessions?examComputerToken=" + std::string(kToken)).json();
  boost::json::object anna = sessions.as_array().at(0).as_object();
  anna["id"] = "ls-exam-open-2";
  anna["student"].as_object()["firstname"] = "Anna";
  anna["student"].as_object()["surname"] = "Huber";
  anna["exam_model_ids"] = boost::json::array{102};
  sessions.as_array().push_back(anna);
  server.setFault({{"route", "getV2ExamComputerOpenLearningSessions"}, {"status", 200}, {"body", sessions}});
  const auto before = requests("getV2ExamComputerOpenLearningSessions");
  server.post("__control/sockets/exam-computer/push", R"({"type": "refresh-learning-sessions", "payload": {}})");
  ASSERT_TRUE(waitFor("Anna Huber", 10000));
  EXPECT_TRUE(waitFor("Lukas Gruber"));
  EXPECT_EQ(requests("getV2ExamComputerOpenLearningSessions"), before + 1);
  settle();
  h->screenshot("01-two-open-exams");

  // A started session leaves the list although the server still lists it.
  provider.startedExamSessionIDs.insert("ls-exam-open-2");
  provider.tellListeners();
  ASSERT_TRUE(h->waitUntil([&] { return !showsText(h->window(), "Anna Huber"); }));

  for (const auto& line : log->lines) {
    EXPECT_EQ(line.find(kToken), std::string::npos) << line;
    EXPECT_EQ(line.find(kConnectionCode), std::string::npos) << line;
  }
  EXPECT_FALSE(log->lines.empty());
  std::size_t stored = 0;
  for (const auto& file : fs::recursive_directory_iterator(support / "http_cache")) {
    if (!file.is_regular_file()) continue;
    ++stored;
    const std::string text = fileText(file.path());
    EXPECT_EQ(text.find(kToken), std::string::npos) << file.path();
    EXPECT_EQ(text.find("exam-computer"), std::string::npos) << file.path();
  }
  // The languages were stored; the cache itself works.
  EXPECT_GT(stored, 0u);
}

TEST_F(ExamComputerScreens, thePasswordGuardsTheSettingsThePowerButtonAndTheWindowsCloseRequest) {
  openHomeDirectly();

  // Settings: a wrong password keeps the dialog open, the right one opens the page.
  h->click("Einstellungen");
  ASSERT_TRUE(h->waitUntil([&] { return h->tryFind("Passwort") != nullptr; }));
  EXPECT_FALSE(entry("Passwort").get_visibility());
  h->type("demo");
  h->pressKey(GDK_KEY_Return);
  ASSERT_TRUE(waitFor("Falsches Passwort"));
  EXPECT_EQ(openDialogs(), 1u);
  EXPECT_EQ(entry("Passwort").get_text(), "demo");
  h->click("Passwort anzeigen");
  h->waitForFrame(5);
  EXPECT_TRUE(entry("Passwort").get_visibility());
  EXPECT_TRUE(h->tryFind("Passwort verbergen"));
  h->screenshot("01-wrong-password");
  entry("Passwort").set_text("demo-admin");
  h->click("Weiter");
  ASSERT_TRUE(waitFor("Prüfungs-PC 1 (Kursraum)"));
  settle();
  EXPECT_EQ(openDialogs(), 0u);
  h->screenshot("02-settings");
  AppNavigator::navigator().pop();
  ASSERT_TRUE(h->waitUntil([&] { return !showsText(h->window(), "Prüfungs-PC 1 (Kursraum)"); }));
  settle();

  // The power button asks first (the record wants it); cancelling ends nothing.
  h->click("Abmelden");
  const bool asked = h->waitUntil([&] { return h->tryFind("Passwort") != nullptr; });
  h->screenshot("03-power-button");
  ASSERT_TRUE(asked);
  h->click("Abbrechen");
  h->waitForFrame(20);
  EXPECT_TRUE(recorded.exits.empty());

  // The window's close request goes through the same rule: refused without the password.
  auto closing = frame::Exam::mayExit();
  closing.start();
  ASSERT_TRUE(h->waitUntil([&] { return h->tryFind("Passwort") != nullptr; }));
  h->screenshot("04-close-request");
  h->pressKey(GDK_KEY_Escape);
  ASSERT_TRUE(h->waitUntil([&] { return closing.done(); }));
  EXPECT_FALSE(async::runUntilDone(std::move(closing)));

  auto closingAgain = frame::Exam::mayExit();
  closingAgain.start();
  ASSERT_TRUE(h->waitUntil([&] { return h->tryFind("Passwort") != nullptr; }));
  h->type("demo-admin");
  h->pressKey(GDK_KEY_Return);
  ASSERT_TRUE(h->waitUntil([&] { return closingAgain.done(); }));
  EXPECT_TRUE(async::runUntilDone(std::move(closingAgain)));

  // Power with the right password ends the program with status 0.
  h->click("Abmelden");
  ASSERT_TRUE(h->waitUntil([&] { return h->tryFind("Passwort") != nullptr; }));
  entry("Passwort").set_text("demo-admin");
  h->pressKey(GDK_KEY_Return);
  ASSERT_TRUE(h->waitUntil([&] { return !recorded.exits.empty(); }));
  EXPECT_EQ(recorded.exits, std::vector<int>{0});
}

TEST_F(ExamComputerScreens, theBirthdayCheckAndTheGreetingLeadIntoTheOfficialExam) {
  openHomeDirectly();

  // A wrong birthday: the red bar, and the student may try again.
  h->click("Lukas Gruber");
  ASSERT_TRUE(h->waitUntil([&] { return h->tryFind("Dein Geburtsdatum") != nullptr; }));
  typeInto("Dein Geburtsdatum", "02.09.2007");
  h->waitForFrame(5);
  h->screenshot("01-birthday");
  h->pressKey(GDK_KEY_Return);
  ASSERT_TRUE(waitFor("Falsches Geburtsdatum, bitte versuche es erneut."));
  h->waitForFrame(10);
  h->screenshot("02-wrong-birthday");

  // The server's 22:00 UTC is the 3rd in Vienna.
  h->click("Lukas Gruber");
  ASSERT_TRUE(h->waitUntil([&] { return h->tryFind("Dein Geburtsdatum") != nullptr; }));
  typeInto("Dein Geburtsdatum", "03.09.2007");
  h->click("Geburtsdatum bestätigen");
  ASSERT_TRUE(waitFor("Hallo Lukas Gruber!"));
  settle();
  h->screenshot("03-greeting");

  const auto fetchesBefore = requests("getV2ExamComputerOpenLearningSessions");
  h->click("Prüfung starten");
  ASSERT_EQ(recorded.starts.size(), 1u);
  const auto& start = recorded.starts[0];
  ASSERT_TRUE(start.openLearningSession);
  EXPECT_EQ(start.openLearningSession->id, "ls-exam-open-1");
  std::vector<std::int64_t> ids;
  for (const auto& model : start.examModels) ids.push_back(model->id);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{101, 102}));
  EXPECT_FALSE(start.questions.empty());
  // The questions come model after model.
  std::size_t firstOfSecond = 0;
  while (firstOfSecond < start.questions.size() && start.questions[firstOfSecond]->examModel &&
         start.questions[firstOfSecond]->examModel->id == 101)
    ++firstOfSecond;
  EXPECT_GT(firstOfSecond, 0u);
  for (std::size_t i = firstOfSecond; i < start.questions.size(); ++i)
    EXPECT_EQ(start.questions[i]->examModel ? start.questions[i]->examModel->id : 0, 102);

  // Five seconds later the list is fetched again.
  clock.advance(std::chrono::milliseconds(4999));
  h->waitForFrame(5);
  EXPECT_EQ(requests("getV2ExamComputerOpenLearningSessions"), fetchesBefore);
  clock.advance(std::chrono::milliseconds(1));
  EXPECT_TRUE(h->waitUntil([&] { return requests("getV2ExamComputerOpenLearningSessions") == fetchesBefore + 1; }));

  // "Manuelle Prüfung" hands the exam models to the selection.
  AppNavigator::navigator().pop();
  settle();
  h->click("Manuelle Prüfung");
  ASSERT_EQ(recorded.manual.size(), 1u);
  EXPECT_EQ(recorded.manual[0].size(), 2u);
}

TEST_F(ExamComputerScreens, deactivatingFromTheSettingsLeavesAnOrdinaryComputerAfterTwoSeconds) {
  openHomeDirectly();
  h->click("Einstellungen");
  ASSERT_TRUE(h->waitUntil([&] { return h->tryFind("Passwort") != nullptr; }));
  h->type("demo-admin");
  h->pressKey(GDK_KEY_Return);
  ASSERT_TRUE(waitFor("Prüfungs-PC 1 (Kursraum)"));
  settle();
  h->click("Prüfungsmodus deaktivieren");
  ASSERT_TRUE(waitFor("Du kannst optional auch diesen Prüfungscomputer deaktivieren, wenn du diesen Computer regulär zum "
                      "Lernen verwenden möchtest."));
  h->waitForFrame(10);
  h->screenshot("01-deactivate");
  h->click("Deaktivieren");
  ASSERT_TRUE(h->waitUntil([&] { return !Exam::activated(); }));
  EXPECT_FALSE(fs::exists(root / "wenlow\\exam"));
  clock.advance(std::chrono::milliseconds(1999));
  h->waitForFrame(10);
  EXPECT_TRUE(recorded.exits.empty());
  // Until the exit the screen stays as it is.
  EXPECT_TRUE(showsText(h->window(), "Prüfungs-PC 1 (Kursraum)"));
  clock.advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(h->waitUntil([&] { return !recorded.exits.empty(); }));
  EXPECT_EQ(recorded.exits, std::vector<int>{0});
  EXPECT_NE(fileText(support / "preferences.json").find("\"exam_activated\":false"), std::string::npos);
  EXPECT_EQ(async::runUntilDone(secrets->lookup("exam_code")).value_or(""), "");
}

}  // namespace
