// The exam computer's state on a real preference file: the marker beside the application-support
// directory decides the mode, the administrator password is kept only as a salted digest, and
// deactivating ends the program only after its writes have landed.
#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "frame/locked_modes.h"
#include "platform/async/clock.h"
#include "platform/async/task.h"
#include "provider/auth/auth_token.h"
#include "screens/exam_computer/exam.h"
#include "screens/exam_computer/exam_settings_controller.h"
#include "ui/preferences/preference.h"
#include "ui/preferences/secret_store.h"
#include "utils/network/dio.h"

namespace {

using frame::Exam;
namespace fs = std::filesystem;

const ui::BoolPreference kActivated("exam_activated");
const ui::StringPreference kPassword("exam_password");
const ui::StringPreference kCode("exam_code");

std::string readFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ExamState : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("exam-state-" + std::to_string(getpid()));
    fs::remove_all(root);
    support = root / "wenlow";
    fs::create_directories(support);
    secrets = std::make_shared<ui::MemorySecretStore>();
    ui::Preference::resetForTesting({(support / "preferences.json").string(), secrets});
    async::runUntilDone(ui::Preference::init());
    Exam::resetForTesting();
  }
  void TearDown() override {
    Exam::resetForTesting();
    fs::remove_all(root);
  }
  fs::path marker() const { return root / "wenlow\\exam"; }
  void placeMarker() const { std::ofstream(marker()) << "any content"; }
  void initialize() { async::runUntilDone(Exam::initialize(support.string())); }

  fs::path root, support;
  std::shared_ptr<ui::MemorySecretStore> secrets;
};

TEST_F(ExamState, onlyTheMarkerBesideTheSupportDirectoryTurnsTheModeOn) {
  EXPECT_EQ(Exam::markerPath("/home/a/.local/share/wenlow", "exam"), "/home/a/.local/share/wenlow\\exam");

  // A stored "on" without a marker, and a file named exam inside the directory: still off.
  async::runUntilDone(kActivated.set(true));
  std::ofstream(support / "exam") << "";
  initialize();
  EXPECT_FALSE(Exam::activated());
  EXPECT_FALSE(frame::isKioskMode());

  placeMarker();
  async::runUntilDone(kCode.set("stored-token"));
  initialize();
  EXPECT_TRUE(Exam::activated());
  EXPECT_TRUE(frame::isKioskMode());
  EXPECT_EQ(Exam::code(), "stored-token");
}

// A student once signed in on the machine: turning it into an exam computer ends that sign-in,
// and no student token is ever attached to its requests, not even one stored later.
TEST_F(ExamState, anExamComputerForgetsTheStudentsSignInAndSendsNoStudentToken) {
  const ui::StringPreference authToken("auth_token");
  async::runUntilDone(authToken.set("wl-seed-lukas-3f9c2e71"));
  initialize();
  EXPECT_EQ(network::requestStamps().authToken(), "wl-seed-lukas-3f9c2e71");

  placeMarker();
  initialize();
  EXPECT_FALSE(authToken.value());
  async::runUntilDone(authToken.set("stored-later"));
  EXPECT_FALSE(provider::authToken());
  EXPECT_FALSE(network::requestStamps().authToken());

  Exam::resetForTesting();
  fs::remove(marker());
  initialize();
  EXPECT_EQ(network::requestStamps().authToken(), "stored-later");
}

TEST_F(ExamState, thePasswordIsKeptAsASaltedDigestThatOnlyTheExactTextMatches) {
  // This test is about matching: every check waits out the back-off of the one before.
  async::ManualClock clock;
  Exam::setClock(clock);
  const auto check = [&clock](const char* typed) {
    clock.advance(Exam::passwordWait());
    return async::runUntilDone(Exam::checkPassword(typed));
  };
  // No digest stored (the record was never fetched): nothing matches, not even the empty text.
  initialize();
  EXPECT_TRUE(Exam::passwordDigest().empty());
  for (const char* typed : {"", "demo-admin"}) EXPECT_FALSE(check(typed)) << typed;

  async::runUntilDone(Exam::takeOverPassword("demo-admin"));
  const std::string first = Exam::passwordDigest();
  EXPECT_TRUE(exam_computer::isPasswordDigest(first));
  EXPECT_EQ(first.find("demo-admin"), std::string::npos);
  EXPECT_EQ(kPassword.value().value_or(""), first);
  EXPECT_EQ(readFile(support / "preferences.json").find("demo-admin"), std::string::npos);
  struct Case {
    const char* typed;
    bool right;
  };
  for (const Case& c : {Case{"demo-admin", true}, Case{"Demo-admin", false}, Case{" demo-admin", false},
                        Case{"demo-admin ", false}, Case{"", false}})
    EXPECT_EQ(check(c.typed), c.right) << "'" << c.typed << "'";

  // The same password again gets a fresh salt; a record without one stores the empty text's digest.
  async::runUntilDone(Exam::takeOverPassword("demo-admin"));
  EXPECT_NE(Exam::passwordDigest(), first);
  async::runUntilDone(Exam::takeOverPassword(""));
  EXPECT_TRUE(check(""));
  EXPECT_FALSE(check("demo-admin"));
}

// Guessing costs time: each wrong password makes the next check wait twice as long, up to a
// limit; a check during the wait fails without looking, and the right password starts anew.
TEST_F(ExamState, wrongPasswordsMakeTheNextCheckWaitLongerEachTime) {
  using std::chrono::seconds;
  async::ManualClock clock;
  Exam::setClock(clock);
  async::runUntilDone(Exam::takeOverPassword("demo-admin"));
  auto check = [](const char* typed) { return async::runUntilDone(Exam::checkPassword(typed)); };
  EXPECT_EQ(Exam::passwordWait(), async::Duration(0));
  for (const int wait : {1, 2, 4, 8}) {
    EXPECT_FALSE(check("wrong"));
    EXPECT_EQ(Exam::passwordWait(), seconds(wait));
    EXPECT_FALSE(check("demo-admin"));  // during the wait
    clock.advance(seconds(wait) - std::chrono::microseconds(1));
    EXPECT_FALSE(check("demo-admin"));
    clock.advance(std::chrono::microseconds(1));
  }
  EXPECT_TRUE(check("demo-admin"));
  EXPECT_FALSE(check("wrong"));
  EXPECT_EQ(Exam::passwordWait(), seconds(1));
  for (int i = 0; i < 20; ++i) {
    clock.advance(Exam::passwordWait());
    EXPECT_FALSE(check("wrong"));
  }
  EXPECT_EQ(Exam::passwordWait(), Exam::kLongestPasswordWait);
}

TEST_F(ExamState, aPasswordStoredInClearByAnEarlierVersionIsReplacedByItsDigestAtStart) {
  placeMarker();
  async::runUntilDone(kPassword.set("old-secret"));
  initialize();
  EXPECT_TRUE(exam_computer::isPasswordDigest(kPassword.value().value_or("")));
  EXPECT_EQ(readFile(support / "preferences.json").find("old-secret"), std::string::npos);
  EXPECT_TRUE(async::runUntilDone(Exam::checkPassword("old-secret")));
}

TEST_F(ExamState, deactivatingEndsTheProgramTwoSecondsLaterWithItsWritesOnDisk) {
  placeMarker();
  async::runUntilDone(kCode.set("stored-token"));
  async::runUntilDone(kActivated.set(true));
  initialize();
  ASSERT_TRUE(Exam::activated());

  async::ManualClock clock;
  struct AtExit {
    int status = -1;
    bool markerGone = false;
    std::string file;
    std::optional<std::string> code;
  };
  auto seen = std::make_shared<AtExit>();
  const fs::path file = support / "preferences.json";
  exam_computer::ExamSettingsController::Services services;
  services.clock = &clock;
  services.exitProgram = [&, seen](int status) {
    seen->status = status;
    seen->markerGone = !fs::exists(marker());
    seen->file = readFile(file);
    seen->code = async::runUntilDone(secrets->lookup("exam_code"));
  };
  auto controller = std::make_shared<exam_computer::ExamSettingsController>(services);
  auto deactivating = controller->deactivate();
  deactivating.start();
  // The state is off at once, before any write has landed.
  EXPECT_FALSE(Exam::activated());
  EXPECT_TRUE(Exam::code().empty());
  async::runPending();
  clock.advance(std::chrono::milliseconds(1999));
  async::runPending();
  EXPECT_EQ(seen->status, -1);
  clock.advance(std::chrono::milliseconds(1));
  async::runUntilDone(std::move(deactivating));
  EXPECT_EQ(seen->status, 0);
  EXPECT_TRUE(seen->markerGone);
  EXPECT_NE(seen->file.find("\"exam_activated\":false"), std::string::npos) << seen->file;
  EXPECT_EQ(seen->code.value_or(""), "");

  // The next start is an ordinary student start.
  initialize();
  EXPECT_FALSE(Exam::activated());
}

TEST_F(ExamState, signingOffForgetsTheTokenAndKeepsTheMarker) {
  placeMarker();
  async::runUntilDone(kCode.set("stored-token"));
  initialize();
  bool fetcher = false;
  exam_computer::ExamSettingsController::Services services;
  services.openFetcher = [&] { fetcher = true; };
  auto controller = std::make_shared<exam_computer::ExamSettingsController>(services);
  controller->signOff();
  EXPECT_TRUE(fetcher);
  EXPECT_TRUE(Exam::code().empty());
  for (int i = 0; i < 1000 && kCode.value().value_or("x") != ""; ++i) g_main_context_iteration(nullptr, TRUE);
  EXPECT_EQ(kCode.value().value_or("x"), "");
  EXPECT_TRUE(fs::exists(marker()));
  initialize();
  EXPECT_TRUE(Exam::activated());
  EXPECT_TRUE(Exam::code().empty());
}

// A program killed during an exam (or a power cut): the exams started here are read again at the
// next start while the computer keeps its link, so none of them is offered without the password;
// a new link (another token) starts with none.
TEST_F(ExamState, anExamStartedHereIsStillStartedAfterTheProgramWasKilled) {
  placeMarker();
  async::runUntilDone(kCode.set("token-1"));
  initialize();
  EXPECT_TRUE(Exam::startedSessions().empty());
  async::runUntilDone(Exam::rememberStarted({"ls-1"}));
  async::runUntilDone(Exam::rememberStarted({"ls-2"}));
  EXPECT_EQ(readFile(support / "preferences.json").find("token-1"), std::string::npos);  // the token stays secret

  const auto restart = [&] {
    Exam::resetForTesting();
    ui::Preference::resetForTesting({(support / "preferences.json").string(), secrets});
    async::runUntilDone(ui::Preference::init());
    initialize();
  };
  restart();
  EXPECT_EQ(Exam::startedSessions(), (std::set<std::string>{"ls-1", "ls-2"}));

  Exam::setCode("token-2");  // linked anew
  EXPECT_TRUE(Exam::startedSessions().empty());
  async::runUntilDone(Exam::saveCode());
  async::runUntilDone(Exam::rememberStarted({"ls-3"}));
  restart();
  EXPECT_EQ(Exam::startedSessions(), (std::set<std::string>{"ls-3"}));
}

}  // namespace
