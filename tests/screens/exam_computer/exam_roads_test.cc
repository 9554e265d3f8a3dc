// Where the exam computer's home and set-up lead, without a display: the controllers over a data
// provider whose answers come from a local peer, with fake services and a Ui that records what
// it was told.
#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "local_http_server.h"
#include "platform/async/clock.h"
#include "platform/randomness/random_source.h"
#include "provider/api/api_provider.h"
#include "screens/exam_computer/exam.h"
#include "screens/exam_computer/exam_home_controller.h"
#include "screens/exam_computer/exam_setup_controller.h"
#include "ui/preferences/preference.h"
#include "ui/preferences/secret_store.h"
#include "utils/network/dio.h"
#include "utils/network/dio_parser.h"

namespace {

using frame::Exam;
using testing_http::LocalHttpServer;
namespace fs = std::filesystem;

// One canned reply of the local peer: the HTTP status and the raw body it sends for a path.
struct Answer {
  int status;
  std::string body;
};
using Answers = std::map<std::string, Answer>;  // by path; every other path answers 404

// Writes each call down as text, in order. The tests push the calls of the fake services into the
// same list, so a case also checks how prompts and services follow each other.
class HomeUi : public exam_computer::ExamHomeController::Ui {
 public:
  std::vector<std::string> calls;
  // What the password prompt returns. A case that doesn't set it plays the wrong password.
  bool rightPassword = false;
  // What the birthday prompt returns. Without a value it plays a prompt that was cancelled.
  std::optional<records::Instant> birthday;

  async::Task<bool> askPassword() override {
    calls.push_back("password");
    co_return rightPassword;
  }
  void openSettings() override { calls.push_back("settings"); }
  void showFailure(std::exception_ptr) override { calls.push_back("failure"); }
  async::Task<std::optional<records::Instant>> askBirthday() override {
    calls.push_back("birthday");
    co_return birthday;
  }
  void showWrongBirthday() override { calls.push_back("wrong birthday"); }
  // Keeps only the name of the exam. The models handed over are not recorded, so no expectation
  // here covers them.
  void openGreeting(exam_computer::OpenExam exam, records::List<models::V2ExamModel>) override {
    calls.push_back("greeting " + exam.name);
  }
};

// The counterpart for the set-up controller: calls recorded in order, the password prompt answered
// from a preset flag.
class SetupUi : public exam_computer::ExamSetupController::Ui {
 public:
  std::vector<std::string> calls;
  bool rightPassword = false;

  void openFetcher() override { calls.push_back("fetcher"); }
  void showFailure(std::exception_ptr) override { calls.push_back("failure"); }
  async::Task<bool> askPassword() override {
    calls.push_back("password");
    co_return rightPassword;
  }
};

class ExamRoads : public ::testing::Test {
 protected:
  // Gives every test an empty directory, preferences backed by a secret store in memory, fixed
  // request stamps and a cleared Exam state. Preferences are initialised before Exam is touched,
  // since Exam reads its stored values through them.
  void SetUp() override {
    // The birthday cases compare a UTC instant with a calendar day, so their result depends on the
    // local zone. tzset makes the C library take the new value over.
    setenv("TZ", "Europe/Vienna", 1);
    tzset();
    // The process id keeps test processes that run side by side out of each other's directory.
    // Whatever an earlier run with the same id left there is removed next.
    root = fs::temp_directory_path() / ("exam-roads-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    ui::Preference::resetForTesting({(root / "preferences.json").string(), std::make_shared<ui::MemorySecretStore>()});
    async::runUntilDone(ui::Preference::init());
    auto& stamps = network::requestStamps();
    stamps.languageCode = [] { return std::string("de"); };
    stamps.authToken = [] { return std::optional<std::string>(); };
    stamps.appVersion = []() -> async::Task<std::string> { co_return "app 1.0.0 7 linux"; };
    // The lambda holds a pointer to this fixture and asks the server for its address at each call,
    // so TearDown has to reset the stamps while the fixture still exists.
    stamps.apiEndpoints = [this] { return std::vector<std::string>{server.url()}; };
    Exam::resetForTesting();
    // Exam, the providers and the controllers share this one manual clock, so waits measured on it
    // end only when a test advances it.
    Exam::setClock(clock);
  }
  void TearDown() override {
    // The writes of the preferences the roads started land first.
    settle();
    Exam::resetForTesting();
    network::resetRequestStamps();
    // The directory goes last, so writes that landed during settle still found it.
    fs::remove_all(root);
  }

  // Runs the main loop for a while: what the road started on the side ends.
  static void settle() {
    // 200 ms of real time, as g_get_monotonic_time counts microseconds. The manual clock doesn't
    // move here, so settling alone never makes a controller's timer due.
    const gint64 end = g_get_monotonic_time() + 200 * 1000;
    while (g_get_monotonic_time() < end) {
      // FALSE means don't block: with nothing pending the call returns at once and the deadline is
      // checked again. A blocking call could wait forever for an event that never comes.
      g_main_context_iteration(nullptr, FALSE);
      g_usleep(1000);
    }
  }

  // Replaces the peer's handler. The handler keeps its own copy of the map because it answers
  // requests long after this call has returned. Paths are matched whole, so an entry for
  // /v2/exam-computer does not answer /v2/exam-computer/token.
  void answer(const Answers& answers) {
    server.setHandler([answers](SoupServerMessage* message, const testing_http::SeenRequest& seen) {
      auto found = answers.find(seen.path);
      if (found == answers.end()) testing_http::reply(message, 404, "{}");
      else testing_http::reply(message, found->second.status, found->second.body);
    });
  }
  // A provider of its own per case, kept to the end of the test.
  provider::ApiProvider& freshProvider() {
    // The vector owns each provider through a unique_ptr, so the returned reference stays valid
    // when a later case makes the vector grow. Work still running from an earlier case keeps its
    // provider too.
    return *providers.emplace_back(std::make_unique<provider::ApiProvider>(
        std::make_shared<network::DioParser>(network::buildBaseDio(), std::vector{server.url()}), clock));
  }
  // The computer's exam mode as its start reads it: the marker beside the support directory.
  void startInExamMode() {
    // The temporary stream is closed at the end of this statement, so the marker is on disk before
    // initialize looks for it.
    std::ofstream(Exam::markerPath(root.string(), "exam")) << "";
    async::runUntilDone(Exam::initialize(root.string()));
    ASSERT_TRUE(Exam::activated());
  }

  fs::path root;
  // Until a test sets its own handler, every path answers 404.
  LocalHttpServer server{
      [](SoupServerMessage* message, const testing_http::SeenRequest&) { testing_http::reply(message, 404, "{}"); }};
  async::ManualClock clock;
  // Declared after the server and the clock, so destroyed before them: the providers use both.
  std::vector<std::unique_ptr<provider::ApiProvider>> providers;
};

// Each row runs one action on a new controller, with its own provider and Ui, and then compares
// the complete list of calls. A call too many, one missing or two swapped all fail the row.
TEST_F(ExamRoads, eachHomeActionLeadsWhereTheRecordAndTheAnswersSay) {
  enum class Action { fetch, signOff, settings, card };
  struct Case {
    const char* name = "";
    Action action = Action::fetch;
    Answers answers{};
    // False leaves the provider without an exam computer record, a null pointer, and the two
    // prompt flags below then have no effect.
    bool record = true;
    bool exitPrompt = false;
    bool birthdayPrompt = false;
    bool rightPassword = false;
    bool examHasBirthday = true;
    std::optional<std::string> chosenBirthday{};
    std::vector<std::string> calls{};
  };
  // A row names only what differs from the defaults above. Designated initialisers must follow the
  // order in which the fields are declared. A row without answers gets 404 for any request it
  // makes.
  const std::vector<Case> cases = {
      {.name = "fetched: the wake lock",
       .answers = {{"/v2/exam-computer/open-learning-sessions", {200, "[]"}}},
       .calls = {"screen on"}},
      {.name = "the fetch failed: the failure, no wake lock",
       .answers = {{"/v2/exam-computer/open-learning-sessions", {500, "{}"}}},
       .calls = {"failure"}},
      {.name = "power without the exit prompt: ends at once", .action = Action::signOff, .calls = {"exit 0"}},
      {.name = "power without a record: ends at once", .action = Action::signOff, .record = false, .calls = {"exit 0"}},
      {.name = "power with the exit prompt, right password: ends",
       .action = Action::signOff,
       .exitPrompt = true,
       .rightPassword = true,
       .calls = {"password", "exit 0"}},
      {.name = "power with the exit prompt, wrong password: stays",
       .action = Action::signOff,
       .exitPrompt = true,
       .calls = {"password"}},
      {.name = "settings, right password: opened",
       .action = Action::settings,
       .rightPassword = true,
       .calls = {"password", "settings"}},
      {.name = "settings, wrong password: not opened", .action = Action::settings, .calls = {"password"}},
      {.name = "card without the birthday prompt: the session's language, the greeting",
       .action = Action::card,
       .calls = {"language hr", "greeting Lukas Gruber"}},
      {.name = "card of a session without a birthday: no prompt",
       .action = Action::card,
       .birthdayPrompt = true,
       .examHasBirthday = false,
       .calls = {"language hr", "greeting Lukas Gruber"}},
      {.name = "birthday cancelled: nothing more", .action = Action::card, .birthdayPrompt = true, .calls = {"birthday"}},
      {.name = "wrong birthday: told so, no greeting",
       .action = Action::card,
       .birthdayPrompt = true,
       .chosenBirthday = "2007-09-02T00:00:00",
       .calls = {"birthday", "wrong birthday"}},
      {.name = "right birthday (the school's day in Vienna): the greeting",
       .action = Action::card,
       .birthdayPrompt = true,
       .chosenBirthday = "2007-09-03T00:00:00",
       .calls = {"birthday", "language hr", "greeting Lukas Gruber"}},
  };
  // Set once for the whole loop, as nothing between the rows resets Exam.
  Exam::setCode("exam-token");
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    answer(each.answers);
    auto& provider = freshProvider();
    if (each.record) {
      provider.examComputer = std::make_shared<models::V2ExamComputer>();
      provider.examComputer->passwordPromptOnExitApp = each.exitPrompt;
      provider.examComputer->birthdayPromptOnStart = each.birthdayPrompt;
    } else {
      provider.examComputer = nullptr;
    }
    auto ui = std::make_shared<HomeUi>();
    ui->rightPassword = each.rightPassword;
    if (each.chosenBirthday) ui->birthday = records::parseIso8601(*each.chosenBirthday);
    exam_computer::ExamHomeServices services;
    services.keepScreenOn = [ui] { ui->calls.push_back("screen on"); };
    // Ending the program is only noted down. A real exit would end the test process with it.
    services.exitProgram = [ui](int status) { ui->calls.push_back("exit " + std::to_string(status)); };
    services.setLanguage = [ui](const std::string& language) { ui->calls.push_back("language " + language); };
    services.clock = &clock;
    // The routes stay empty because no row here starts an exam.
    auto home = std::make_shared<exam_computer::ExamHomeController>(provider, exam_computer::ExamHomeRoutes{}, services, ui);
    exam_computer::OpenExam exam;
    exam.name = "Lukas Gruber";
    exam.languageID = "hr";
    // 22:00 UTC on 2 September 2007 is midnight on 3 September in Vienna, where summer time is two
    // hours ahead. So the row that picks 3 September is greeted, and the one that picks 2
    // September, the day in the UTC text, is told it is wrong.
    if (each.examHasBirthday) exam.birthday = records::parseIso8601("2007-09-02T22:00:00.000Z");
    switch (each.action) {
      case Action::fetch: async::runUntilDone(home->fetchData()); break;
      case Action::signOff: async::runUntilDone(home->signOff()); break;
      case Action::settings: async::runUntilDone(home->openSettings()); break;
      case Action::card: async::runUntilDone(home->cardClicked(exam)); break;
    }
    EXPECT_EQ(ui->calls, each.calls);
  }
}

// Starting an exam does two things: it hands the start to the route at once and plans a new fetch
// of the list for later. The manual clock is moved to either side of that moment, and the peer
// counts the requests that really arrive.
TEST_F(ExamRoads, aStartedExamDrawsItsModelsAndTheListIsFetchedAgainFiveSecondsLater) {
  int fetches = 0;
  server.setHandler([&fetches](SoupServerMessage* message, const testing_http::SeenRequest& seen) {
    if (seen.path == "/v2/exam-computer/open-learning-sessions") ++fetches;
    testing_http::reply(message, 200, "[]");
  });
  auto& provider = freshProvider();
  std::vector<exam_computer::OfficialExamStart> starts;
  exam_computer::ExamHomeRoutes routes;
  routes.startOfficialExam = [&starts](exam_computer::OfficialExamStart start) { starts.push_back(std::move(start)); };
  exam_computer::ExamHomeServices services;
  services.clock = &clock;
  // A fixed seed makes the draw the same in each run. The services hold only a pointer, so the
  // source is declared before the controller and outlives it.
  randomness::SeededRandomSource random(7);
  services.random = &random;
  auto home = std::make_shared<exam_computer::ExamHomeController>(provider, routes, services, std::make_shared<HomeUi>());
  exam_computer::OpenExam exam;
  exam.session = std::make_shared<models::V2LearningSession>();
  exam.examModelIDs = {1};
  home->startExam(exam);
  // The loop has not been run since startExam, so this also shows that the route is called before
  // startExam returns.
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].openLearningSession, exam.session);
  EXPECT_TRUE(starts[0].examModels.empty());  // no catalogue holds model 1
  // One millisecond short of the delay. The settle that follows gives a request sent too early the
  // time to reach the peer and be counted.
  clock.advance(exam_computer::ExamHomeController::kReloadAfterStart - std::chrono::milliseconds(1));
  settle();
  EXPECT_EQ(fetches, 0);
  clock.advance(std::chrono::milliseconds(1));
  settle();
  EXPECT_EQ(fetches, 1);
  // A home that went away fetches nothing for a later start.
  home->startExam(exam);
  // Stopped while the second reload is still waiting. The full delay then passes and the count
  // stays at 1.
  home->stop();
  clock.advance(exam_computer::ExamHomeController::kReloadAfterStart);
  settle();
  EXPECT_EQ(fetches, 1);
}

// Each row starts in exam mode and either links with a code or leaves the mode. Afterwards the
// calls, the code in memory, the stored code, the mode and the marker file must all agree with the
// row.
TEST_F(ExamRoads, theSetUpLinksWithTheCodeOrLeavesTheModeWhereTheAnswersSay) {
  const std::string computer = R"({"id":"pc1","name":"Prüfungs-PC 1","driving_school":{"id":"s1","learning_algorithm":{}}})";
  enum class Action { link, leave };
  struct Case {
    const char* name = "";
    Action action = Action::link;
    Answers answers{};
    bool storedPassword = false;
    bool rightPassword = false;
    std::vector<std::string> calls{};
    std::string code{};  // the exam code afterwards, in memory and stored
    // The expected mode afterwards, and also whether the marker file must still exist.
    bool activated = true;
  };
  const std::vector<Case> cases = {
      {.name = "code exchanged, record read: the fetcher",
       .answers = {{"/v2/exam-computer/token", {200, R"({"token":"exam-token"})"}}, {"/v2/exam-computer", {200, computer}}},
       .calls = {"fetcher"},
       .code = "exam-token"},
      {.name = "a code the server does not know: the failure, nothing kept",
       .answers = {{"/v2/exam-computer/token", {404, "{}"}}},
       .calls = {"failure"}},
      {.name = "the record failed after the exchange: the failure, the token stays",
       .answers = {{"/v2/exam-computer/token", {200, R"({"token":"exam-token"})"}}, {"/v2/exam-computer", {500, "{}"}}},
       .calls = {"failure"},
       .code = "exam-token"},
      {.name = "leaving never linked: no password, the fetcher, the mode off",
       .action = Action::leave,
       .calls = {"fetcher"},
       .activated = false},
      {.name = "leaving with the school's password, wrong: stays",
       .action = Action::leave,
       .storedPassword = true,
       .calls = {"password"}},
      {.name = "leaving with the school's password, right: the fetcher, the mode off",
       .action = Action::leave,
       .storedPassword = true,
       .rightPassword = true,
       .calls = {"password", "fetcher"},
       .activated = false},
  };
  // The same key that Exam stores its code under, so the test can clear it and read it without
  // going through Exam.
  const ui::StringPreference storedCode("exam_code");
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    Exam::resetForTesting();
    // Has to come before startInExamMode, because initialize reads a stored code back. Otherwise
    // the token from the first row would turn up in the second, which expects none.
    async::runUntilDone(storedCode.set(""));
    // Also puts the marker back, which a row that left the mode has removed.
    startInExamMode();
    // The password goes into the preferences as well, and the set-up of a row doesn't clear it. A
    // row that expects no password prompt therefore belongs before those that store one.
    if (each.storedPassword) async::runUntilDone(Exam::takeOverPassword("schule"));
    answer(each.answers);
    auto& provider = freshProvider();
    auto ui = std::make_shared<SetupUi>();
    ui->rightPassword = each.rightPassword;
    auto setup = std::make_shared<exam_computer::ExamSetupController>(provider, ui);
    // The typed code is only exchanged. What a linked computer keeps is the token from the answer,
    // here exam-token.
    if (each.action == Action::link) async::runUntilDone(setup->enableComputer("PC-4711-GRAZ"));
    else async::runUntilDone(setup->leaveMode());
    // Gives writes started on the side time to land before the stored code and the marker are
    // checked.
    settle();
    EXPECT_EQ(ui->calls, each.calls);
    // Must hold after failures and a refused password too, not just after success.
    EXPECT_FALSE(setup->busy());
    EXPECT_EQ(Exam::code(), each.code);
    // A code never stored and one stored as empty count as the same here.
    EXPECT_EQ(storedCode.value().value_or(""), each.code);
    EXPECT_EQ(Exam::activated(), each.activated);
    EXPECT_EQ(fs::exists(Exam::markerPath(root.string(), "exam")), each.activated);
  }
}

}  // namespace
