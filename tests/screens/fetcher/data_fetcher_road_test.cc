// Where the start road leads, without a display: the controller over a data provider whose
// answers come from a local peer, with fake services and a Ui that records what it was told.
#include "screens/fetcher/data_fetcher_controller.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "local_http_server.h"
#include "platform/async/clock.h"
#include "provider/api/api_provider.h"
#include "utils/network/dio.h"
#include "utils/network/dio_parser.h"

namespace {

using testing_http::LocalHttpServer;

// Each override appends a short label to calls, in the order the controller speaks, so a test can
// compare the whole conversation with one vector. The three members that hand over callbacks or a
// question neither open a page nor wait for a person.
class RecordingUi : public fetcher::DataFetcherController::Ui {
 public:
  std::vector<std::string> calls;
  bool discardUnsynced = false;

  // Fixed to false, so the expected calls below are those the controller makes while the Ui
  // reports itself as not mounted.
  bool mounted() override { return false; }
  void openUpdateApp() override { calls.push_back("update"); }
  void openIntro() override { calls.push_back("intro"); }
  void showNoInternet() override { calls.push_back("no internet"); }
  void openExpiredTicket(std::string date) override { calls.push_back("expired " + date); }
  void restartFetcher() override { calls.push_back("restart"); }
  void openLanguageChoice() override { calls.push_back("language choice"); }
  void openExamSetup() override { calls.push_back("exam setup"); }
  void openExamHome() override { calls.push_back("exam home"); }
  void openHome() override { calls.push_back("home"); }
  void showNoExamModels() override { calls.push_back("no exam models"); }
  // Only the flag is recorded, not the exception: a case can tell a dialog that restarts the road
  // from a plain one, but not which error was behind it.
  void showFailure(std::exception_ptr, bool restartOnConfirm) override {
    calls.push_back(restartOnConfirm ? "failure, restart" : "failure");
  }
  // The label goes in before the answer is given. No case lists it among its expected calls, so a
  // road that asks this question fails the comparison.
  async::Task<bool> confirmDiscardUnsynced() override {
    calls.push_back("confirm discard");
    co_return discardUnsynced;
  }
  void showTicketLinkFailed(std::exception_ptr) override { calls.push_back("ticket link failed"); }
  // Both callbacks are dropped without being run, so a locked start ends with this label.
  void showLocked(std::function<void()>, std::function<void()>) override { calls.push_back("locked"); }
  // The callback is never run, so nothing that would follow a sign-in on the page happens. The
  // ticket is part of the label, which proves that it arrived unchanged.
  void openTicketLink(std::string ticket, std::function<async::Task<bool>(const sign_in::AuthTokenResult&)>) override {
    calls.push_back("ticket link " + ticket);
  }
  // Agrees at once, but leaves a label that no case expects, so asking it shows up as a failure.
  async::Task<bool> confirmSwitchStudent(std::string currentName, sign_in::AuthTokenResult) override {
    calls.push_back("confirm switch from " + currentName);
    co_return true;
  }
};

// An aggregate, so {200, "[]"} is enough for JSON; the HTML cases name the content type as a third
// value.
struct Answer {
  int status;
  std::string body;
  std::string contentType = "application/json";
};

// Designated initialisers must follow the order in which these fields are declared, so a new field
// also fixes its place in the cases. What a case leaves out keeps its default: signed in, no exam
// computer, no ticket, nothing unsynchronised.
struct Case {
  const char* name = "";
  std::map<std::string, Answer> answers{};  // by path; every other path answers 404
  bool signedIn = true;
  bool examMode = false;
  std::string examCode{};
  std::optional<std::string> ticket{};
  bool unsynced = false;
  bool discardUnsynced = false;
  std::string preferredLanguage = "de";
  std::vector<std::string> calls{};
  // How often clearLocalData must have run. With the default of 0, each case that does not name it
  // also checks that local data was left alone.
  int cleared = 0;
};

// With these answers the road ends at the home page without a failure. /user is not among them and
// so answers 404 until a case adds it.
const std::map<std::string, Answer> kSignedInStudent = {
    {"/v2/languages", {200, "[]"}},
    {"/v2/student", {200, R"({"driving_school":{"learning_algorithm":{}},"goal":{},"theme":{}})"}},
    {"/v2/student/question/catalogs", {200, "[]"}},
    {"/v2/student/question/progress", {200, "{}"}},
    {"/v2/student/notifications", {200, "[]"}},
    {"/v2/student/logbook", {200, R"({"edit_locked_entries":{}})"}},
    {"/v2/student/feedback/option-categories", {200, "[]"}},
    {"/v2/student/learning-resources", {200, "[]"}},
    {"/v2/chats", {200, "[]"}},
};

// Takes the map by value, so the shared constant stays as it is and calls can be nested. An
// existing path is replaced and a new one added: with(with(kSignedInStudent, "/v2/student", 403),
// "/user", 200) changes the first and adds the second.
std::map<std::string, Answer> with(std::map<std::string, Answer> answers, const std::string& path, Answer answer) {
  answers[path] = std::move(answer);
  return answers;
}

class DataFetcherRoad : public ::testing::Test {
 protected:
  // The request stamps are shared state outside the fixture. Their token is there even for
  // signed-out cases; whether a case counts as signed in is decided by services.authToken in
  // drive.
  void SetUp() override {
    auto& stamps = network::requestStamps();
    stamps.languageCode = [] { return std::string("de"); };
    stamps.authToken = [] { return std::optional<std::string>("token"); };
    stamps.appVersion = []() -> async::Task<std::string> { co_return "app 1.0.0 7 linux"; };
    stamps.apiEndpoints = [this] { return std::vector<std::string>{server.url()}; };
  }
  // The apiEndpoints stamp holds this fixture's pointer, so it has to be dropped before the
  // fixture is destroyed.
  void TearDown() override { network::resetRequestStamps(); }

  // Runs the road of `each` and returns what the Ui was told.
  std::vector<std::string> drive(const Case& each, int& cleared) {
    // A test may drive several roads on one server; without this the paths of an earlier road
    // would count for the next.
    asked.clear();
    // The handler stays installed after drive returns, and like several services below it holds
    // the case by reference. The Case must therefore outlive every request and service call its
    // road can still cause.
    server.setHandler([&each, this](SoupServerMessage* message, const testing_http::SeenRequest& seen) {
      asked.push_back(seen.path);
      auto found = each.answers.find(seen.path);
      if (found == each.answers.end()) testing_http::reply(message, 404, "{}");
      else testing_http::reply(message, found->second.status, found->second.body, found->second.contentType);
    });
    // Kept to the end of the test: the loads the road started on the side may still run.
    auto& provider = *providers.emplace_back(std::make_unique<provider::ApiProvider>(
        std::make_shared<network::DioParser>(network::buildBaseDio(), std::vector{server.url()}), clock));
    fetcher::FetcherServices services;
    // A missing token is what makes a case signed out, whatever the request stamps say.
    services.authToken = [&each] { return each.signedIn ? std::optional<std::string>("token") : std::nullopt; };
    // Nothing is wiped, the call is only counted in the caller's variable. A lambda coroutine
    // finds its captures in the closure and not in its own frame, so the closure must live until
    // the task is done; here it moves into the controller with the services.
    services.clearLocalData = [&cleared]() -> async::Task<void> {
      ++cleared;
      co_return;
    };
    services.buildNumber = [] { return std::string("1"); };
    services.examMode = [&each] { return each.examMode; };
    services.examCode = [&each] { return each.examCode; };
    services.pushToken = []() -> async::Task<std::optional<std::string>> { co_return std::nullopt; };
    services.hasUnsyncedData = [&each]() -> async::Task<bool> { co_return each.unsynced; };
    // No failure counts as kept by the offline queue here; push_token_queue_test.cc checks the
    // standard answer.
    services.wasQueued = [](std::exception_ptr) { return false; };
    // The exchange steps succeed without touching the server, so none of them adds a path to
    // asked.
    services.exchange.postAuthToken = [](std::string) -> async::Task<std::string> { co_return "new token"; };
    services.exchange.storeToken = [](std::string) -> async::Task<void> { co_return; };
    services.exchange.preferredLanguage = [&each] { return each.preferredLanguage; };
    services.exchange.loadStudent = []() -> async::Task<void> { co_return; };
    services.exchange.patchLanguagePreferred = [](std::string) -> async::Task<void> { co_return; };
    auto ui = std::make_shared<RecordingUi>();
    ui->discardUnsynced = each.discardUnsynced;
    // The services are moved away here and must not be used afterwards. The local ui pointer is
    // kept to read the calls at the end.
    auto controller = std::make_shared<fetcher::DataFetcherController>(provider, std::move(services), ui, each.ticket);
    // Waits for the road's own task only, not for loads it started beside it.
    async::runUntilDone(controller->road());
    // What the road started on the side ends before the next case answers differently.
    const gint64 end = g_get_monotonic_time() + 300 * 1000;
    // The side loads offer no task to wait for, so the main context is turned for a fixed time.
    // FALSE keeps an iteration from blocking when nothing is ready, which would overrun the end.
    // Whatever the Ui is told in this time still counts, since calls is read after the loop.
    while (g_get_monotonic_time() < end) {
      g_main_context_iteration(nullptr, FALSE);
      g_usleep(1000);
    }
    return ui->calls;
  }

  // Members are destroyed in reverse order, so the server and the clock, declared first, outlive
  // the providers built on them. The 404 handler serves until the first drive replaces it.
  LocalHttpServer server{
      [](SoupServerMessage* message, const testing_http::SeenRequest&) { testing_http::reply(message, 404, "{}"); }};
  async::ManualClock clock;
  std::vector<std::unique_ptr<provider::ApiProvider>> providers;
  std::vector<std::string> asked;  // the paths the server was asked, in order
};

// Every case compares the full list of calls, so an extra dialog, a missing one or a changed order
// fails. Three failed lists, for example, must give {"home", "failure"} and not three failures,
// and a 417 for the catalogues must swallow the chats' 500 that comes with it.
TEST_F(DataFetcherRoad, eachStartLeadsWhereItsAnswersSay) {
  const std::vector<Case> cases = {
      {.name = "no token: the intro", .answers = {{"/v2/languages", {200, "[]"}}}, .signedIn = false, .calls = {"intro"}},
      {.name = "401: local data cleared, the road again",
       .answers = with(kSignedInStudent, "/v2/student", {401, "{}"}),
       .calls = {"restart"},
       .cleared = 1},
      {.name = "410 with a date: the expired ticket",
       .answers = with(kSignedInStudent, "/v2/student", {410, R"({"date":"2026-03-01"})"}),
       .calls = {"expired 2026-03-01"}},
      {.name = "a signed-in student whose answers all came: the home", .answers = kSignedInStudent, .calls = {"home"}},
      // A list the program works without is said once over the home page and left empty.
      {.name = "the chats failed: the home, and the failure said once",
       .answers = with(kSignedInStudent, "/v2/chats", {500, "{}"}),
       .calls = {"home", "failure"}},
      {.name = "a chat list that does not read: the home, and the failure said once",
       .answers = with(kSignedInStudent, "/v2/chats", {200, "[{}]"}),
       .calls = {"home", "failure"}},
      {.name = "an HTML page for the chats: the home, and the failure said once",
       .answers = with(kSignedInStudent, "/v2/chats", {200, "<html><body>Wartung</body></html>", "text/html"}),
       .calls = {"home", "failure"}},
      {.name = "three lists failed: the home, and one failure",
       .answers = with(with(with(kSignedInStudent, "/v2/chats", {500, "{}"}), "/v2/student/logbook", {200, "[]"}),
                       "/v2/student/notifications", {502, "<html></html>", "text/html"}),
       .calls = {"home", "failure"}},
      // What the start cannot go on without stops it: the dialog's button tries the road again.
      {.name = "the catalogue failed: the failure, whose button starts the road again",
       .answers = with(kSignedInStudent, "/v2/student/question/catalogs", {500, "{}"}),
       .calls = {"failure, restart"}},
      {.name = "417 for the catalogues: no exam models, and no failure dialog after it",
       .answers = with(with(kSignedInStudent, "/v2/student/question/catalogs", {417, "{}"}), "/v2/chats", {500, "{}"}),
       .calls = {"no exam models", "home"}},
      {.name = "an instructor without a student: the home, no failure",
       .answers = with(with(kSignedInStudent, "/v2/student", {403, "{}"}), "/user",
                       {200, R"({"id":"u1","edges":{"employee":{"id":"e1","firstname":"Maria","surname":"Berger"}}})"}),
       .calls = {"home"}},
      {.name = "refused without being an employee: the failure, whose button starts the road again",
       .answers = with(with(kSignedInStudent, "/v2/student", {403, "{}"}), "/user", {200, R"({"id":"u1","edges":{}})"}),
       .calls = {"failure, restart"}},
      {.name = "the student failed: the failure, whose button starts the road again",
       .answers = with(kSignedInStudent, "/v2/student", {500, "<html></html>", "text/html"}),
       .calls = {"failure, restart"}},
      {.name = "exam computer with its code: its home",
       .signedIn = false,
       .examMode = true,
       .examCode = "wl-exam-pc-1",
       .calls = {"exam home"}},
      {.name = "exam computer not linked yet: its set-up", .signedIn = false, .examMode = true, .calls = {"exam setup"}},
      // A sign-in link only fills the ticket in: nothing is wiped or exchanged before the holder
      // confirms on the sign-in page, signed in or not, with unsent rows or without.
      {.name = "ticket link while signed in with unsynchronised rows: handed to the sign-in page",
       .answers = with(kSignedInStudent, "/v2/auth/ticket/ABCD-EFGH-IJKL-MNOP", {200, "{}"}),
       .ticket = "ABCD-EFGH-IJKL-MNOP",
       .unsynced = true,
       .calls = {"ticket link ABCD-EFGH-IJKL-MNOP"}},
      {.name = "ticket link while signed out: handed to the sign-in page",
       .answers = {{"/v2/languages", {200, "[]"}}, {"/v2/auth/ticket/ABCD-EFGH-IJKL-MNOP", {200, "{}"}}},
       .signedIn = false,
       .ticket = "ABCD-EFGH-IJKL-MNOP",
       .preferredLanguage = "hr",
       .calls = {"ticket link ABCD-EFGH-IJKL-MNOP"}},
  };
  // The cases run one after another on the same server and fixture, each with its own provider,
  // controller and Ui.
  for (const auto& each : cases) {
    // A failed EXPECT does not stop the loop, so the case's name is needed to tell which one it
    // was.
    SCOPED_TRACE(each.name);
    int cleared = 0;
    EXPECT_EQ(drive(each, cleared), each.calls);
    // Has to be a statement of its own after the comparison above, because drive does the
    // counting.
    EXPECT_EQ(cleared, each.cleared);
  }
}

// Looks at the requests as well as the Ui: reaching the home page alone would not show which
// routes the token was sent to.
TEST_F(DataFetcherRoad, anInstructorsTokenNeverGoesToTheStudentRoutes) {
  Case instructor{.name = "an instructor's account",
                  .answers = with(with(kSignedInStudent, "/v2/student", {403, "{}"}), "/user",
                                  {200, R"({"id":"u1","edges":{"employee":{"id":"e1","firstname":"Maria"}}})"}),
                  .calls = {"home"}};
  int cleared = 0;
  EXPECT_EQ(drive(instructor, cleared), instructor.calls);
  // Without this the loop below would also pass if the server had been asked nothing.
  EXPECT_NE(std::find(asked.begin(), asked.end(), "/user"), asked.end());
  // rfind with position 0 tries only the start of the path and gives 0 on a match. The prefix also
  // catches the routes below it, such as /v2/student/logbook.
  for (const auto& path : asked) EXPECT_NE(path.rfind("/v2/student", 0), 0u) << path;
  // A student's account (both edges, or the student's alone) still loads its student.
  Case both = instructor;
  // Replaces the whole map, so /v2/student answers 200 again instead of the instructor's 403. The
  // account driven here is the one with both edges.
  both.answers = with(kSignedInStudent, "/user",
                      {200, R"({"id":"u2","edges":{"employee":{"id":"e1"},"student":{"id":"stu-anna"}}})"});
  EXPECT_EQ(drive(both, cleared), both.calls);
  // drive emptied asked first, so this path can only come from the second road.
  EXPECT_NE(std::find(asked.begin(), asked.end(), "/v2/student"), asked.end());
}

}  // namespace
