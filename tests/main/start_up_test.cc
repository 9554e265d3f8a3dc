#include <gtest/gtest.h>

#include <fcntl.h>
#include <gdk/gdk.h>
#include <glib.h>
#include <signal.h>
#include <sys/wait.h>

#include <boost/json.hpp>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "frame/locked_modes.h"
#include "frame/tavik_app.h"
#include "frame/window_frame.h"
#include "main/start_up.h"
#include "program_bundle.h"
#include "server_process.h"
#include "ui_harness.h"

namespace {

struct Run {
  int status;
  std::string output;
};

// The real program, from a copy of the bundle when `changeBundle` wants to alter it, with a home
// of its own; it ends after the first frame of its root view.
Run runProgram(const std::function<void(const std::filesystem::path&)>& changeBundle = {}) {
  namespace fs = std::filesystem;
  const auto name = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name());
  const fs::path root = fs::temp_directory_path() / ("start-up-" + name);
  fs::remove_all(root);
  fs::create_directories(root / "home");
  fs::path launcher = TAVIK_BUNDLE_LAUNCHER;
  if (changeBundle) {
    fs::copy(launcher.parent_path(), root / "bundle", fs::copy_options::recursive);
    changeBundle(root / "bundle");
    launcher = root / "bundle/tavik_launcher";
  }
  const std::string home = (root / "home").string();
  const std::string command = "cd '" + home + "' && HOME='" + home + "' XDG_DATA_HOME='" + home +
                              "/data' XDG_CONFIG_HOME='" + home + "/config' TAVIK_EXIT_AFTER_FIRST_ROUTE=1 timeout 60 '" +
                              launcher.string() + "' 2>&1";
  Run run{-1, ""};
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  fs::remove_all(root);
  return run;
}

// The real program against the local platform server, started with `arguments` and left
// running until the test ends: a bundle of its own (the program and its libraries linked, the
// assets copied with an environment file that names the server) and a home of its own. It has no
// Secret Service (no session bus), so a token lives in its run only and the test session's
// keyring stays untouched.
class RunningProgram {
 public:
  RunningProgram(const server_test::ServerProcess& server, std::vector<std::string> arguments,
                 const std::function<void(const std::filesystem::path& home)>& prepareHome = {}) {
    namespace fs = std::filesystem;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    _root = fs::temp_directory_path() / ("running-" + std::string(info->name()));
    fs::remove_all(_root);
    const fs::path launcher =
        ui_test::makeProgramBundle(_root, fs::path(TAVIK_BUNDLE_LAUNCHER).parent_path(), server.url(""));
    const fs::path home = _root / "home";
    fs::create_directories(home / "data");
    if (prepareHome) prepareHome(home / "data");

    std::vector<std::string> argv{launcher.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    gchar** env = g_get_environ();
    for (auto [key, value] : {std::pair<std::string, std::string>{"HOME", home.string()},
                              {"XDG_DATA_HOME", (home / "data").string()},
                              {"XDG_CONFIG_HOME", (home / "config").string()},
                              {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home / "no-bus").string()}})
      env = g_environ_setenv(env, key.c_str(), value.c_str(), TRUE);
    env = g_environ_unsetenv(env, "TAVIK_EXIT_AFTER_FIRST_ROUTE");
    _outputPath = _root / "output.txt";
    const int out = open(_outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    GError* error = nullptr;
    const bool started = g_spawn_async_with_fds(home.c_str(), args.data(), env, G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                                                nullptr, &_pid, -1, out, out, &error);
    close(out);
    g_strfreev(env);
    EXPECT_TRUE(started) << (error ? error->message : "");
    if (error) g_error_free(error);
  }
  ~RunningProgram() {
    if (_pid > 0) {
      kill(_pid, SIGTERM);
      waitpid(_pid, nullptr, 0);
      g_spawn_close_pid(_pid);
    }
    std::filesystem::remove_all(_root);
  }
  std::string output() const {
    std::ifstream in(_outputPath);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::filesystem::path _root, _outputPath;
  GPid _pid = 0;
};

// Waits (on real time, pumping the test's own main loop) until `condition` holds.
bool eventually(const std::function<bool()>& condition, int seconds = 60) {
  const gint64 deadline = g_get_monotonic_time() + gint64(seconds) * G_USEC_PER_SEC;
  while (!condition()) {
    if (g_get_monotonic_time() > deadline) return false;
    g_usleep(200 * 1000);
  }
  return true;
}

std::int64_t requestsOf(const server_test::ServerProcess& server, const char* route) {
  const auto counters = server.counters();
  const auto* requests = counters.if_contains("requests");
  if (!requests || !requests->is_object()) return 0;
  const auto* n = requests->as_object().if_contains(route);
  return n && n->is_int64() ? n->as_int64() : 0;
}

// The whole screen of the test's display, with the program's window on it, for a person to see.
void screenshotOfDisplay(const std::string& name) {
  ui_test::UiHarness h;  // the display connection of the test
  GdkWindow* root = gdk_get_default_root_window();
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
  ASSERT_TRUE(shot);
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string folder = std::string(TAVIK_SCREENSHOT_DIR) + "/" + info->test_suite_name() + "." + info->name();
  std::filesystem::create_directories(folder);
  gdk_pixbuf_save(shot, (folder + "/" + name + ".png").c_str(), "png", nullptr, nullptr);
  g_object_unref(shot);
}

TEST(StartUp, theStepsRunInTheirOrderEachFinishedBeforeTheNext) {
  std::vector<std::string> names;
  for (const auto& step : startup::startSteps({})) names.push_back(step.name);
  EXPECT_EQ(names, (std::vector<std::string>{"binding", "window arguments", "logging", "preferences", "white label",
                                             "fonts", "system bars", "localisation", "time zones", "media",
                                             "locked modes", "interceptors", "environment", "google sign-in",
                                             "push and app links", "window ready"}));

  std::vector<std::string> events;
  auto waiting = [&events](std::string name) {
    return startup::StartStep{name, [&events, name]() -> async::Task<void> {
                                events.push_back(name + " begins");
                                co_await async::nextTurn();
                                events.push_back(name + " ends");
                              }};
  };
  auto outcome = async::runUntilDone(
      startup::runStartSequence({waiting("a"), waiting("b")}, [&events](const std::string& n) { events.push_back(n); }));
  EXPECT_TRUE(outcome.ok);
  EXPECT_EQ(events, (std::vector<std::string>{"a", "a begins", "a ends", "b", "b begins", "b ends"}));
}

TEST(StartUp, aFailingStepStopsTheSequenceAndTheErrorViewShowsItsText) {
  std::vector<std::string> ran;
  std::vector<startup::StartStep> steps{
      {"first", [&ran]() -> async::Task<void> {
         ran.push_back("first");
         co_return;
       }},
      {"migration", []() -> async::Task<void> {
         throw std::runtime_error("Failed to migrate preferences to version 1: disk full");
         co_return;
       }},
      {"never", [&ran]() -> async::Task<void> {
         ran.push_back("never");
         co_return;
       }}};
  std::vector<std::string> console;
  ui::Logger::setRootPrinter(
      std::make_shared<startup::FileLogPrinter>([&console](std::string_view s) { console.emplace_back(s); }));
  auto outcome = async::runUntilDone(startup::runStartSequence(steps));
  ui::Logger::setRootPrinter(std::make_shared<ui::CustomPrettyPrinter>());
  ASSERT_EQ(console.size(), 2u);
  EXPECT_TRUE(console[0].ends_with(" Start failed")) << console[0];
  EXPECT_EQ(console[1], "Failed to migrate preferences to version 1: disk full");
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.failedStep, "migration");
  EXPECT_EQ(outcome.error, "Failed to migrate preferences to version 1: disk full");
  EXPECT_EQ(ran, std::vector<std::string>{"first"});

  ui_test::UiHarness h(800, 500);
  h.show(*Gtk::manage(new frame::InitializationErrorApp(outcome.error)));
  h.find("App konnte nicht starten. Bitte wende dich an den Support");
  h.find("Failed to migrate preferences to version 1: disk full");
  h.screenshot("error-view");
}

TEST(StartUp, onlyRobotoFacesAndTheEmojiFontAreTaken) {
  auto fonts = startup::selectBundledFonts(
      "/f", {"Roboto-Regular.ttf", "roboto-Bold.ttf", "NotoColorEmoji.ttf", "Roboto", "OpenDyslexic.otf"});
  EXPECT_EQ(fonts.roboto, std::vector<std::string>{"/f/Roboto-Regular.ttf"});
  EXPECT_EQ(fonts.emoji, "/f/NotoColorEmoji.ttf");
  EXPECT_FALSE(startup::selectBundledFonts("/f", {"notocoloremoji.ttf"}).emoji);
  // A missing directory loads nothing and does not fail the start.
  EXPECT_NO_THROW(async::runUntilDone(startup::loadBundledLinuxFonts("/nonexistent/fonts")));
  EXPECT_EQ(startup::getAppVersion().rfind("app ", 0), 0u);
  EXPECT_TRUE(startup::getAppVersion().ends_with(" linux"));
}

TEST(StartUp, workHeldForTheFirstFrameRunsOnlyOnceItIsOut) {
  std::vector<std::string> ran;
  startup::runAfterFirstFrame([&ran] { ran.push_back("emoji font"); });
  async::runPending();
  EXPECT_TRUE(ran.empty());
  startup::firstFrameShown();
  EXPECT_TRUE(ran.empty());  // on a later, idle turn
  ui_test::UiHarness h;
  EXPECT_TRUE(h.waitUntil([&ran] { return !ran.empty(); }));
  startup::firstFrameShown();  // said twice: nothing runs again
  startup::runAfterFirstFrame([&ran] { ran.push_back("later"); });
  EXPECT_TRUE(h.waitUntil([&ran] { return ran.size() == 2; }));
  EXPECT_EQ(ran, (std::vector<std::string>{"emoji font", "later"}));
}

TEST(StartUp, outsideTheLockedModesTheWindowKeepsAtLeast400By350) {
  struct Case {
    const char* mode;
    bool exam, publicLearning, limited;
  } cases[] = {{"normal", false, false, true}, {"exam", true, false, false}, {"public learning", false, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    ui_test::UiHarness h;
    frame::Exam::setActivated(c.exam);
    frame::PublicLearning::setEnabled(c.publicLearning);
    Gtk::Window window;
    window.set_default_size(800, 500);
    frame::GtkWindowFacility facility(window);
    startup::presentWindow(facility);
    EXPECT_TRUE(h.waitUntil([&] { return window.get_mapped(); }));
    window.resize(200, 150);
    EXPECT_TRUE(h.waitUntil([&] {
      int width = 0, height = 0;
      window.get_size(width, height);
      return c.limited ? width == 400 && height == 350 : width == 200 && height == 150;
    })) << window.get_width() << " x " << window.get_height();
  }
  frame::Exam::setActivated(false);
  frame::PublicLearning::setEnabled(false);
}

TEST(StartUp, theProgramGoesThroughEveryStepToItsFirstRoute) {
  auto run = runProgram();
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("Start failed"), std::string::npos) << run.output;
}

TEST(StartUp, aSignInLinkItIsStartedWithLooksTheTicketUpAndSignsIn) {
  server_test::ServerProcess server;
  // The fresh ticket WNLW-A7K3-Q9PX-2M4T, as the maker's download page carries it.
  RunningProgram program(server, {std::string(TAVIK_MAKER_WEB_ADDRESS) + "/dl?c=wnlwa7k3q9px2m4t"});
  EXPECT_TRUE(eventually([&] { return requestsOf(server, "getV2AuthTicket") >= 1; })) << program.output();
  EXPECT_TRUE(eventually([&] { return requestsOf(server, "postV2AuthAuthToken") >= 1; })) << program.output();
  bool exchanged = false;
  for (const auto& write : server.writes()) {
    const auto& entry = write.as_object();
    if (entry.at("route") == "postV2AuthAuthToken" && entry.at("status") == 200) exchanged = true;
  }
  EXPECT_TRUE(exchanged);
  // Signed in with the new token, the fetcher runs its road again and loads the student.
  EXPECT_TRUE(eventually([&] { return requestsOf(server, "getV2Student") >= 1; })) << program.output();
  screenshotOfDisplay("signed-in-by-link");
  EXPECT_EQ(program.output().find("Start failed"), std::string::npos) << program.output();
}

TEST(StartUp, aQuestionLinkOfTheMakersSiteItIsStartedWithOpensTheQuestionOnceTheHomePageShows) {
  server_test::ServerProcess server;
  // Signed in as an older installation was: the token in clear in the preference file.
  auto signedIn = [](const std::filesystem::path& data) {
    const auto folder = data / TAVIK_APPLICATION_ID;
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "preferences.json") << "{\"auth_token\": \"" << server_test::kLukasToken << "\"}";
  };
  const std::string link = std::string(TAVIK_MAKER_WEB_ADDRESS) + "/frage/5/";
  RunningProgram program(server, {link}, signedIn);
  // Question 5 of the seed opens in a session screen over the home page.
  EXPECT_TRUE(eventually([&] { return program.output().find("Link opens the questions 5\n") != std::string::npos; }))
      << program.output();
  EXPECT_NE(program.output().find("Initial uri received: " + link), std::string::npos) << program.output();
  EXPECT_TRUE(eventually([&] { return requestsOf(server, "postV2StudentLearningSession") >= 1; })) << program.output();
  screenshotOfDisplay("question-from-link");
}

TEST(StartUp, withoutItsEnvironmentFileTheProgramShowsTheErrorView) {
  auto run = runProgram([](const std::filesystem::path& bundle) { std::filesystem::remove(bundle / "data/assets/.env"); });
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("Start failed"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Unable to load asset: \"assets/.env\""), std::string::npos) << run.output;
}

TEST(StartUp, aReleaseBuildRefusesADebugTicketCodeWithoutShowingIt) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("release-check-" + std::to_string(getpid()));
  fs::create_directories(dir);
  struct Case {
    const char* text;
    bool refused;
  } cases[] = {{"BASE_URL=http://127.0.0.1:1/\n", false},
               {"# DEBUG_LICENSE=ABCD\n", false},
               {"BASE_URL=x\nDEBUG_LICENSE=SECRETCODE1\n", true},
               {"  export DEBUG_LICENSE = SECRETCODE1\n", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::ofstream(dir / ".env") << c.text;
    const std::string command = std::string("'") + TAVIK_CMAKE + "' -DENV_FILE='" + (dir / ".env").string() +
                                "' -P '" + TAVIK_RELEASE_CHECK + "' 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    char buffer[1024];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int status = pclose(pipe);
    EXPECT_EQ(status != 0, c.refused) << output;
    EXPECT_EQ(output.find("SECRETCODE1"), std::string::npos) << output;
  }
  fs::remove_all(dir);
}

}  // namespace
