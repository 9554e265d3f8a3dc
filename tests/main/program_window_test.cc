// The real program in its own window, as a student or an instructor meets it: read through the accessibility
// tree, driven by real key presses and clicks, at the window's default size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "accessibility_probe.h"
#include "running_program.h"
#include "server_process.h"

namespace {

using program_test::AccessibilityBus;
using program_test::AccessibilityProbe;
using program_test::describe;
using program_test::ProgramOptions;
using program_test::RunningProgram;
using program_test::Shown;

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& name : names) out += (out.empty() ? "" : " | ") + name;
  return out;
}

// The window: the first control of the tree.
Shown windowOf(AccessibilityProbe& probe) {
  auto all = probe.shown();
  return all.empty() ? Shown{} : all.front();
}

// The test display has no window manager to give the window the keyboard: it is given by hand,
// and the pointer rests inside it.
void giveKeyboardTo(const RunningProgram& program, const Shown& window) {
  AccessibilityProbe::movePointer(window.x + window.width / 2, window.y + 4);
  AccessibilityProbe::focusWindowsOf(program.pid());
}

ProgramOptions signedInAsLukas() {
  ProgramOptions options;
  options.busAddress = AccessibilityBus::address();
  options.prepareHome = [](const std::filesystem::path& data) {
    const auto folder = data / TAVIK_APPLICATION_ID;
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "preferences.json") << "{\"auth_token\": \"" << server_test::kLukasToken << "\"}";
  };
  return options;
}

// The program here has no Secret Service: it first says that a stored sign-in cannot be read
// ("Gesperrt") and goes on when told to. Waits for `name` past that notice.
std::optional<Shown> pastTheLockedNotice(AccessibilityProbe& probe, const std::string& name) {
  for (int tries = 0; tries < 120; ++tries) {
    if (auto found = probe.find(name)) return found;
    if (probe.find("Gesperrt")) {
      g_usleep(1500 * 1000);  // the dialog's entrance: its buttons move until it ends
      if (auto goOn = probe.find("Weiter")) AccessibilityProbe::click(*goOn);
    }
    g_usleep(500 * 1000);
  }
  return std::nullopt;
}

class ProgramWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!g_getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    ASSERT_FALSE(AccessibilityBus::address().empty());
  }
};

TEST_F(ProgramWindow, theSignInReachesEveryControlByTabAndScrollsItIntoTheWindow) {
  server_test::ServerProcess server;
  ProgramOptions options;
  options.busAddress = AccessibilityBus::address();
  options.environmentLines = {std::string("DEBUG_LICENSE=") + server_test::kFreshTicket};
  RunningProgram program(server, {}, options);
  AccessibilityProbe probe(program.pid());

  // The welcome card first: its button is reached by Tab and lies inside the window.
  auto next = pastTheLockedNotice(probe, "splash_next");
  ASSERT_TRUE(next) << program.output();
  const Shown window = windowOf(probe);
  giveKeyboardTo(program, window);
  std::vector<std::string> visited;
  ASSERT_TRUE(probe.tabTo("splash_next", visited)) << joined(visited);
  next = probe.find("splash_next");
  ASSERT_TRUE(next);
  EXPECT_TRUE(next->inside(window)) << describe(*next) << " in " << describe(window);
  program_test::screenshotOfDisplay("welcome");
  AccessibilityProbe::pressKey("Return");

  // The code card: the last text button is reached, and once focused it is in the window.
  ASSERT_TRUE(probe.waitFor("ticket_sign_in_next")) << program.output();
  g_usleep(1500 * 1000);  // the column's entrance
  visited.clear();
  ASSERT_TRUE(probe.tabTo("Ich benötige Hilfe", visited)) << joined(visited);
  g_usleep(300 * 1000);
  auto help = probe.find("Ich benötige Hilfe");
  ASSERT_TRUE(help);
  EXPECT_TRUE(help->inside(window)) << describe(*help) << " in " << describe(window);
  for (const auto& name : visited) EXPECT_NE(name, "(none)") << joined(visited);
  program_test::screenshotOfDisplay("sign-in-help-focused");

  // The confirmation of the prefilled ticket: Tab reaches "Jetzt starten".
  visited.clear();
  ASSERT_TRUE(probe.tabTo("ticket_sign_in_next", visited)) << joined(visited);
  AccessibilityProbe::pressKey("Return");
  ASSERT_TRUE(probe.waitFor("ticket_confirm")) << program.output();
  g_usleep(1500 * 1000);  // the staggered entrance
  visited.clear();
  EXPECT_TRUE(probe.tabTo("ticket_confirm", visited)) << joined(visited);
  auto start = probe.find("ticket_confirm");
  ASSERT_TRUE(start);
  EXPECT_TRUE(start->inside(window)) << describe(*start);
  program_test::screenshotOfDisplay("confirmation-start-focused");
}

// An instructor's account has no student: signed in with its ticket through the program's own
// start, it lands on the home page's calendar, not on a failure of the refused student loads.
TEST_F(ProgramWindow, anEmployeeSignsInWithTheTicketAndStartsOnTheCalendar) {
  server_test::ServerProcess server;
  ProgramOptions options;
  options.busAddress = AccessibilityBus::address();
  options.environmentLines = {std::string("DEBUG_LICENSE=") + server_test::kEmployeeTicket};
  RunningProgram program(server, {}, options);
  AccessibilityProbe probe(program.pid());

  // Clicked where it rests once its page's entrance is over.
  const auto clickSettled = [&](const std::string& name) {
    g_usleep(1500 * 1000);
    auto control = probe.find(name);
    if (control) AccessibilityProbe::click(*control);
    return control.has_value();
  };
  ASSERT_TRUE(pastTheLockedNotice(probe, "splash_next")) << program.output();
  ASSERT_TRUE(clickSettled("splash_next"));
  ASSERT_TRUE(probe.waitFor("ticket_sign_in_next")) << program.output();
  ASSERT_TRUE(clickSettled("ticket_sign_in_next"));  // the prefilled code was looked up meanwhile
  ASSERT_TRUE(probe.waitFor("ticket_confirm")) << program.output();
  g_usleep(1500 * 1000);
  EXPECT_TRUE(probe.find("Hallo Maria!"));
  program_test::screenshotOfDisplay("confirmation");
  ASSERT_TRUE(clickSettled("ticket_confirm"));

  // The home page on its calendar: the own appointments are read, nothing of a student.
  ASSERT_TRUE(probe.waitFor("Wochenansicht")) << program.output();
  EXPECT_TRUE(program_test::eventually([&] {
    return program_test::requestsOf(server, "getEmployeeColleagueAppointments") > 0;
  })) << program.output();
  g_usleep(1000 * 1000);
  EXPECT_TRUE(probe.find("Kalender"));
  EXPECT_TRUE(probe.find("Suchen"));
  EXPECT_FALSE(probe.find("Empfohlenes Üben")) << "an account without a student has nothing to learn";
  EXPECT_FALSE(probe.find("ticket_confirm"));
  EXPECT_EQ(program_test::requestsOf(server, "postV2AuthAuthToken"), 1);
  program_test::screenshotOfDisplay("calendar");
}

TEST_F(ProgramWindow, aRecommendedSessionFillsTheWindowAndItsResultLeadsBackHome) {
  server_test::ServerProcess server;
  RunningProgram program(server, {}, signedInAsLukas());
  AccessibilityProbe probe(program.pid());

  // The home page: the window's buttons are there, and a tab page has no way back.
  ASSERT_TRUE(pastTheLockedNotice(probe, "Empfohlenes Üben")) << program.output();
  // Lukas's first home asks which of the two catalogues he learns; Escape keeps the current one.
  ASSERT_TRUE(probe.waitFor("Wähle aus mit welchem Katalog du lernst", 20)) << program.output();
  g_usleep(1000 * 1000);  // the dialog's entrance
  AccessibilityProbe::pressKey("Escape");
  ASSERT_TRUE(probe.waitUntilGone("Wähle aus mit welchem Katalog du lernst")) << program.output();
  g_usleep(1000 * 1000);
  const Shown window = windowOf(probe);
  for (const char* name : {"Minimieren", "Maximieren", "Schließen"}) {
    auto button = probe.find(name);
    ASSERT_TRUE(button) << name;
    EXPECT_TRUE(button->inside(window)) << describe(*button);
  }
  EXPECT_FALSE(probe.find("Zurück")) << "a tab of the home page has nothing to go back to";
  program_test::screenshotOfDisplay("home");

  // The recommended set opens over the whole window: its controls are all inside it.
  auto practise = probe.find("Üben");
  ASSERT_TRUE(practise);
  AccessibilityProbe::click(*practise);
  ASSERT_TRUE(probe.waitFor("Überspringen")) << program.output();
  g_usleep(1000 * 1000);
  for (const char* name : {"Überspringen", "Zurück", "Schließen"}) {
    auto control = probe.find(name);
    ASSERT_TRUE(control) << name;
    EXPECT_TRUE(control->inside(window)) << describe(*control) << " in " << describe(window);
  }
  program_test::screenshotOfDisplay("session");

  // Ended early: the result, and closing it lands on the home page, not on the session.
  AccessibilityProbe::click(*probe.find("Zurück"));
  auto end = probe.waitFor("Beenden", 10);
  ASSERT_TRUE(end);
  AccessibilityProbe::click(*end);
  ASSERT_TRUE(probe.waitUntilGone("Überspringen"));
  g_usleep(1000 * 1000);
  program_test::screenshotOfDisplay("result");
  // The keyboard is on the result, not on the first control of the home page the dialog uncovered.
  auto focus = probe.focused();
  ASSERT_TRUE(focus) << "nothing has the keyboard on the result";
  EXPECT_NE(focus->name, "Lernen");
  auto back = probe.waitFor("Zurück", 10);
  ASSERT_TRUE(back) << "the result has its way back";
  AccessibilityProbe::click(*back);
  EXPECT_TRUE(probe.waitFor("Empfohlenes Üben", 10)) << program.output();
  g_usleep(1000 * 1000);
  EXPECT_FALSE(probe.find("Überspringen")) << "the finished session is gone";
  program_test::screenshotOfDisplay("home-after-result");
}

}  // namespace
