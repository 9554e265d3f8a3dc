/*
 * Checks the program's start on two levels: the start functions are called in the test's own
 * process, and the built launcher is run as a child process and judged from outside. A run that
 * ends by itself goes through runProgram, which returns its exit code and text; a run against the
 * local server is a RunningProgram, which lives until its scope ends and is polled with eventually
 * and requestsOf. Some in-process tests change state of the whole process, such as the root log
 * printer, the locked modes and the umask, and put it back for the tests that follow. The last
 * test runs the release check as a CMake script.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <gdk/gdk.h>
#include <glib.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <boost/json.hpp>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "frame/locked_modes.h"
#include "frame/tavik_app.h"
#include "frame/window_frame.h"
#include "intl/intl_localizations.h"
#include "main/start_up.h"
#include "running_program.h"
#include "server_process.h"
#include "ui_harness.h"

namespace {

using program_test::eventually;
using program_test::requestsOf;
using program_test::RunningProgram;
using program_test::screenshotOfDisplay;

// What a finished child process leaves behind. The status is its exit code, or -1 when no shell
// could be started or the shell was ended by a signal; the output holds standard output and
// standard error in one text.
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
  // A folder left by an aborted run goes first, so no old preferences or half-copied bundle can
  // influence this one.
  fs::remove_all(root);
  fs::create_directories(root / "home");
  fs::path launcher = TAVIK_BUNDLE_LAUNCHER;
  if (changeBundle) {
    // Only a run that alters the bundle pays for a copy; the others start the built bundle in
    // place, so a change must never be made outside this branch.
    fs::copy(launcher.parent_path(), root / "bundle", fs::copy_options::recursive);
    changeBundle(root / "bundle");
    launcher = root / "bundle/tavik_launcher";
  }
  const std::string home = (root / "home").string();
  // TAVIK_EXIT_AFTER_FIRST_ROUTE makes the program end by itself; without it the read below would
  // last until the timeout. A program that hangs is ended after 60 seconds, and the status is then
  // 124, the code of the timeout command.
  const std::string command = "cd '" + home + "' && HOME='" + home + "' XDG_DATA_HOME='" + home +
                              "/data' XDG_CONFIG_HOME='" + home + "/config' TAVIK_EXIT_AFTER_FIRST_ROUTE=1 timeout 60 '" +
                              launcher.string() + "' 2>&1";
  Run run{-1, ""};
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    // Closed only after the pipe is read to its end, as a program still writing to a closed pipe
    // would be killed. The exit code may be taken from the wait status only when the process
    // exited normally.
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  fs::remove_all(root);
  return run;
}

// The list of names is compared as a whole, so a step added, renamed or moved must be entered here
// too. The real steps are only listed; the order of execution is tried on two small ones.
TEST(StartUp, theStepsRunInTheirOrderEachFinishedBeforeTheNext) {
  std::vector<std::string> names;
  for (const auto& step : startup::startSteps({})) names.push_back(step.name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"binding", "window arguments", "logging", "preferences", "white label", "fonts",
                                      "system bars", "localisation", "time zones", "media", "locked modes", "interceptors",
                                      "environment", "google sign-in", "push and app links", "window ready"}));

  // Makes a step that gives up its turn halfway. If the sequence did not await it, "b begins"
  // would come before "a ends". The name is copied into the step because this parameter is gone
  // when the step runs; the event list is referenced and must outlive the sequence.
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
  std::vector<startup::StartStep> steps{{"first",
                                         [&ran]() -> async::Task<void> {
                                           ran.push_back("first");
                                           co_return;
                                         }},
                                        {"migration",
                                         []() -> async::Task<void> {
                                           throw std::runtime_error("Failed to migrate preferences to version 1: disk full");
                                           // Not reached, but it makes the lambda a coroutine: the
                                           // error then comes out of the awaited task and not out
                                           // of the plain call that creates it.
                                           co_return;
                                         }},
                                        {"never", [&ran]() -> async::Task<void> {
                                           ran.push_back("never");
                                           co_return;
                                         }}};
  std::vector<std::string> console;
  // The root printer serves the whole process and this one writes into a local vector. It is
  // therefore put back right after the run, before the first ASSERT could leave the test early.
  ui::Logger::setRootPrinter(
      std::make_shared<startup::FileLogPrinter>([&console](std::string_view s) { console.emplace_back(s); }));
  auto outcome = async::runUntilDone(startup::runStartSequence(steps));
  ui::Logger::setRootPrinter(std::make_shared<ui::CustomPrettyPrinter>());
  // Guards the two index accesses below. The heading line is compared by its ending only, since a
  // prefix stands before it; the error text has a line to itself.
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

TEST(StartUp, onlyRobotoFacesTheEmojiFontAndTheReadingFontAreTaken) {
  // Three of the six names are taken. "roboto-Bold.ttf" fails on its small first letter, "Roboto"
  // has no file ending, and "OpenDyslexic.otf" is not the regular face that is wanted.
  auto fonts = startup::selectBundledFonts("/f", {"Roboto-Regular.ttf", "roboto-Bold.ttf", "NotoColorEmoji.ttf", "Roboto",
                                                  "OpenDyslexic.otf", "OpenDyslexic-Regular.otf"});
  EXPECT_EQ(fonts.roboto, std::vector<std::string>{"/f/Roboto-Regular.ttf"});
  EXPECT_EQ(fonts.emoji, "/f/NotoColorEmoji.ttf");
  EXPECT_EQ(fonts.others, std::vector<std::string>{"/f/OpenDyslexic-Regular.otf"}) << "the design page's reading font";
  EXPECT_FALSE(startup::selectBundledFonts("/f", {"notocoloremoji.ttf"}).emoji);
  // A missing directory loads nothing and does not fail the start.
  EXPECT_NO_THROW(async::runUntilDone(startup::loadBundledLinuxFonts("/nonexistent/fonts")));
  // rfind with start position 0 can match only at the very beginning, so this is a test for the
  // prefix.
  EXPECT_EQ(startup::getAppVersion().rfind("app ", 0), 0u);
  EXPECT_TRUE(startup::getAppVersion().ends_with(" linux"));
}

// What the loading thread prepares: the bundled faces all registered in one go, and the font
// map it made is the one the main thread's text uses once the font step has run.
TEST(StartUp, theBundledFacesAndAFontMapMadeAheadServeTheMainThread) {
  const std::string directory = std::string(TAVIK_BUNDLE_DIR) + "/data/fonts";
  // Pango keeps a default font map for each thread. This is the main thread's own map before the
  // font step; the pointer is only compared later, never used.
  PangoFontMap* before = pango_cairo_font_map_get_default();
  // Joined at once, so the map is finished before the font step looks for it.
  std::thread([] { startup::prepareFontMap(); }).join();
  startup::prepareFontConfiguration(directory);
  async::runUntilDone(startup::loadBundledLinuxFonts(directory));
  PangoFontMap* after = pango_cairo_font_map_get_default();
  EXPECT_NE(after, before);
  std::set<std::string> registered;
  // The application set holds only fonts the process added itself, so a Roboto installed on the
  // system cannot satisfy the test. The set may be null; the loop is then skipped and the checks
  // for the faces fail.
  FcFontSet* set = FcConfigGetFonts(FcConfigGetCurrent(), FcSetApplication);
  for (int i = 0; set && i < set->nfont; ++i) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
      registered.insert(std::filesystem::path(reinterpret_cast<const char*>(file)).filename().string());
  }
  for (const char* face : {"Roboto-Regular.ttf", "Roboto-Bold.ttf", "NotoColorEmoji.ttf", "OpenDyslexic-Regular.otf"})
    EXPECT_TRUE(registered.contains(face)) << face;
  PangoLayout* layout = pango_layout_new(pango_font_map_create_context(after));
  pango_layout_set_text(layout, "Willkommen! 👋", -1);
  int width = 0, height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  EXPECT_GT(width, 0);
  // The layout holds its own reference to the context. This drops the one from the context's
  // creation, and must come before the layout goes, as the context is fetched through it.
  g_object_unref(pango_layout_get_context(layout));
  g_object_unref(layout);
}

TEST(StartUp, outsideTheLockedModesTheWindowKeepsAtLeast400By350) {
  struct Case {
    const char* mode;
    bool exam, publicLearning, limited;
  } cases[] = {{"normal", false, false, true}, {"exam", true, false, false}, {"public learning", false, true, false}};
  // Only these two bits are compared; others, such as the one for focus, may change at any time
  // without meaning here.
  constexpr auto kLocked = GdkWindowState(GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_ABOVE);
  bool intlReady = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    ui_test::UiHarness h;
    // The window buttons name themselves in the chosen language.
    if (!std::exchange(intlReady, true)) intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
    // Both modes are set in each round, before the window is made and presented, so nothing of the
    // previous case carries over.
    frame::Exam::setActivated(c.exam);
    frame::PublicLearning::setEnabled(c.publicLearning);
    Gtk::Window window;
    window.set_default_size(800, 500);
    frame::GtkWindowFacility facility(window);
    startup::presentWindow(facility);
    EXPECT_TRUE(h.waitUntil([&] { return window.get_mapped(); }));
    // An exam computer's window is full screen and kept above, with no button but close.
    const auto state = [&] { return gdk_window_get_state(window.get_window()->gobj()) & kLocked; };
    // The display server reports state changes later, hence the wait. The exam case needs both
    // bits at once, the other two need neither.
    EXPECT_TRUE(h.waitUntil([&] { return state() == (c.exam ? kLocked : GdkWindowState(0)); })) << state();
    frame::LinuxWindowButtons buttons(toolkit::Color(0xFF000000), ":minimize,maximize,close", frame::WindowStyle::adwaita);
    EXPECT_EQ(buttons.get_children().size(), c.exam ? 1u : 3u);
    if (c.exam) continue;
    // Smaller than the limit both ways: the normal window must stop at 400 by 350, while public
    // learning must really become 200 by 150. The exam case has left the loop body by now, as its
    // window is full screen.
    window.resize(200, 150);
    EXPECT_TRUE(h.waitUntil([&] {
      int width = 0, height = 0;
      window.get_size(width, height);
      return c.limited ? width == 400 && height == 350 : width == 200 && height == 150;
    })) << window.get_width()
        << " x " << window.get_height();
  }
  // The modes belong to the process, and a later test would otherwise start locked.
  frame::Exam::setActivated(false);
  frame::PublicLearning::setEnabled(false);
}

TEST(StartUp, theLoggedArgumentsCarryNoTicketCode) {
  // Only the value of a query parameter named exactly c is masked, up to the next & or #. In the
  // fourth case y=2 and the c=k after the # stay readable, an empty value is masked too, and abc=1
  // is left alone. Quotation marks inside an argument are escaped.
  const struct {
    std::vector<std::string> arguments;
    const char* logged;
  } cases[] = {
      {{}, "[]"},
      {{"--composited", "tavik://fragen/5"}, R"(["--composited", "tavik://fragen/5"])"},
      {{"https://wenlow.example/dl?c=wnlwa7k3q9px2m4t"}, R"(["https://wenlow.example/dl?c=***"])"},
      {{"https://wenlow.example/dl?x=1&c=WNLW-A7K3&y=2#c=k"}, R"(["https://wenlow.example/dl?x=1&c=***&y=2#c=k"])"},
      {{"tavik://dl?c="}, R"(["tavik://dl?c=***"])"},
      {{"say \"hi\"?abc=1"}, R"(["say \"hi\"?abc=1"])"},
  };
  for (const auto& c : cases) EXPECT_EQ(startup::loggedArguments(c.arguments), c.logged);
}

TEST(StartUp, theProgramGoesThroughEveryStepToItsFirstRoute) {
  auto run = runProgram();
  // Zero means the program left by itself after its first frame; a hang would give 124.
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("Start failed"), std::string::npos) << run.output;
}

TEST(StartUp, aSignInLinkItIsStartedWithFillsTheTicketInAndWaitsForTheHoldersConfirmation) {
  server_test::ServerProcess server;
  // The fresh ticket WNLW-A7K3-Q9PX-2M4T, as the maker's download page carries it.
  RunningProgram program(server, {std::string(TAVIK_MAKER_WEB_ADDRESS) + "/dl?c=wnlwa7k3q9px2m4t"});
  // The lookup of the ticket on the server proves that the link was understood; only then does the
  // absence of an exchange say anything.
  EXPECT_TRUE(eventually([&] { return requestsOf(server, "getV2AuthTicket") >= 1; })) << program.output();
  // The ticket is filled in and waits for the holder: nothing is exchanged on the link alone.
  g_usleep(3 * G_USEC_PER_SEC);
  EXPECT_EQ(requestsOf(server, "postV2AuthAuthToken"), 0) << program.output();
  screenshotOfDisplay("confirmation-from-link");
  // Searched for in the link's own spelling, small letters without hyphens, as printing the raw
  // argument would show it.
  EXPECT_EQ(program.output().find("wnlwa7k3q9px2m4t"), std::string::npos) << program.output();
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
  // Passing a function picks the constructor without a bus address, so the program meets no
  // session bus and has to take the token from the preference file. The function runs before the
  // program is spawned.
  RunningProgram program(server, {link}, signedIn);
  // Question 5 of the seed opens in a session screen over the home page.
  EXPECT_TRUE(eventually([&] { return program.output().find("Link opens the questions 5\n") != std::string::npos; }))
      << program.output();
  // What the start was given is said at debug level only: a plain start prints none of it.
  for (const char* line : {"Initial uri received", "entry arguments", "plug-ins"})
    EXPECT_EQ(program.output().find(line), std::string::npos) << line << "\n" << program.output();
  EXPECT_TRUE(eventually([&] { return requestsOf(server, "postV2StudentLearningSession") >= 1; })) << program.output();
  screenshotOfDisplay("question-from-link");
}

// Under the common umask 022 what the program keeps (its database with -wal and -shm, the answer
// cache, pictures, preferences) is still readable by its owner only.
TEST(StartUp, underAnOpenUmaskWhatTheProgramKeepsIsItsOwnersOnly) {
  namespace fs = std::filesystem;
  server_test::ServerProcess server;
  fs::path data;
  // Signed in, from a folder an earlier version left open to others.
  auto signedIn = [&](const fs::path& home) {
    // The constructor chooses the data folder, so its path is noted here for the checks below.
    data = home;
    const auto folder = home / TAVIK_APPLICATION_ID;
    fs::create_directories(folder);
    // Set explicitly to 0755, whatever the umask. The check of the folder further down passes only
    // if the program itself closes it to others.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    std::ofstream(folder / "preferences.json") << "{\"auth_token\": \"" << server_test::kLukasToken << "\"}";
    // This runs under umask 022, where a new file gets 0644; the file is among those checked, so
    // the test closes its own.
    fs::permissions(folder / "preferences.json", fs::perms::owner_read | fs::perms::owner_write);
  };
  // A child inherits the umask when it is spawned. It must be set before the program is
  // constructed, and can be restored directly afterwards without affecting the running program.
  const mode_t before = umask(022);
  {
    RunningProgram program(server, {std::string(TAVIK_MAKER_WEB_ADDRESS) + "/frage/5/"}, signedIn);
    umask(before);
    EXPECT_TRUE(eventually([&] { return requestsOf(server, "postV2StudentLearningSession") >= 1; })) << program.output();
    const fs::path folder = data / TAVIK_APPLICATION_ID;
    // The cache is filled some time after the session request, so the folder must have content
    // before the walk begins.
    EXPECT_TRUE(eventually([&] { return fs::exists(folder / "http_cache") && !fs::is_empty(folder / "http_cache"); }));
    std::vector<std::string> open, seen;
    auto check = [&](const fs::path& path) {
      struct stat status;
      if (::lstat(path.c_str(), &status) != 0) return;  // gone meanwhile (a temporary file)
      seen.push_back(fs::relative(path, data).string());
      // The mask 077 covers all rights of group and others: 0644 leaves 044 and is reported, 0600
      // leaves nothing. Paths are noted relative to the data folder, so they begin with the
      // application id.
      if ((status.st_mode & 077) != 0) open.push_back(seen.back());
    };
    // The walk below yields only what is inside the folder, so the folder itself is checked
    // separately.
    check(folder);
    for (const auto& entry : fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied))
      check(entry.path());
    EXPECT_TRUE(open.empty()) << testing::PrintToString(open);
    // Without this an empty folder would pass. SQLite normally removes the -wal and -shm files
    // when the last connection closes, so the walk has to happen while the program is still
    // running.
    for (const char* expected :
         {"/tavik_offlinedb.sqlite", "/tavik_offlinedb.sqlite-wal", "/tavik_offlinedb.sqlite-shm", "/http_cache"})
      EXPECT_NE(std::find(seen.begin(), seen.end(), std::string(TAVIK_APPLICATION_ID) + expected), seen.end()) << expected;
  }
  umask(before);
}

TEST(StartUp, withoutItsEnvironmentFileTheProgramShowsTheErrorView) {
  auto run = runProgram([](const std::filesystem::path& bundle) { std::filesystem::remove(bundle / "data/assets/.env"); });
  // The error view also reaches its first frame and ends the run, but with exit code 1, which
  // tells it from a good start and from a timeout.
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("Start failed"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Unable to load asset: \"assets/.env\""), std::string::npos) << run.output;
}

TEST(StartUp, aReleaseBuildRefusesADebugTicketCodeWithoutShowingIt) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("release-check-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // A line that is commented out does not count, while spaces, a leading export and blanks around
  // the equals sign do not hide the entry.
  struct Case {
    const char* text;
    bool refused;
  } cases[] = {{"BASE_URL=http://127.0.0.1:1/\n", false},
               {"# DEBUG_LICENSE=ABCD\n", false},
               {"BASE_URL=x\nDEBUG_LICENSE=SECRETCODE1\n", true},
               {"  export DEBUG_LICENSE = SECRETCODE1\n", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The stream is a temporary and closes at the end of the statement, so the text is on disk
    // before CMake reads it. Opening it also empties the file of the case before.
    std::ofstream(dir / ".env") << c.text;
    // CMake needs the -D definition ahead of -P, or the script would not see the variable.
    const std::string command = std::string("'") + TAVIK_CMAKE + "' -DENV_FILE='" + (dir / ".env").string() + "' -P '" +
                                TAVIK_RELEASE_CHECK + "' 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    char buffer[1024];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int status = pclose(pipe);
    // The raw wait status is enough, since only zero or not zero matters. The output is checked in
    // both outcomes, so a refusal must not quote the code it found.
    EXPECT_EQ(status != 0, c.refused) << output;
    EXPECT_EQ(output.find("SECRETCODE1"), std::string::npos) << output;
  }
  fs::remove_all(dir);
}

}  // namespace
