// The screen audit: the real program (launcher, window, application library) against the local
// platform server with its seed data, with the audit module loaded into it. The module walks a
// road of visits (tests/audit/driver/audit_visits.cc) at every window size and reports what it
// finds; this test judges the report. Each road (a student's, an instructor's, an exam
// computer's) runs in a test of its own, so that they run side by side; each pass runs the
// program against a desktop theme of the other brightness, since the program draws its own
// colours either way.
//
// Screenshots of every visit: build/screenshots/audit/<pass>/<visit>-<size>.png (the student's
// road) or build/screenshots/audit/<road>-<pass>/..., with the list of shown widgets beside each
// (<visit>-<size>.txt), for a person to look at and for new rows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <boost/json.hpp>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

#include "platform/json/json.h"
#include "private_display.h"
#include "program_bundle.h"
#include "server_process.h"

namespace {

namespace fs = std::filesystem;

struct Pass {
  std::string name;          // "light" or "dark"
  const char* desktopTheme;  // GTK_THEME of the desktop the program runs on
  int themeMode;             // the program's own theme mode: 1 light, 2 dark
  const char* language;      // LANGUAGE
  const char* languageCode;  // the column of the text table
};

// Light in German, on a dark desktop theme; dark in English, on a light desktop theme.
const Pass kLight{"light", "Adwaita:dark", 1, "de", "de"};
const Pass kDark{"dark", "Adwaita", 2, "en", "en"};
// The exam computer speaks its school's language once linked, whatever the desktop's.
const Pass kDarkInGerman{"dark", "Adwaita", 2, "de", "de"};

struct Road {
  const char* name;    // the module's table of visits
  const char* ticket;  // the ticket the road signs in with
  bool examComputer;   // the computer is in exam mode (its marker beside the support folder)
};

const Road kStudent{"student", server_test::kFreshTicket, false};
const Road kInstructor{"instructor", server_test::kEmployeeTicket, false};
const Road kExamComputer{"exam-computer", "", true};

// The screenshots' folder: the pass's name, after the road's for every road but the student's.
std::string folderOf(const Road& road, const Pass& pass) {
  return road.name == std::string(kStudent.name) ? pass.name : road.name + std::string("-") + pass.name;
}

// What the audit finds and is known, each with the reason it is still so. A mend removes its
// row; a row that matches nothing any more fails the test, so the list only shrinks.
struct Known {
  const char* pass;     // "light", "dark" or "*"
  const char* visit;    // a visit's name or "*"
  const char* check;    // outside, cut, overlap, tab, contrast, name, size, unreachable
  const char* control;  // a part of the control's name or text ("" for any; "a|b" for either)
  const char* reason;
};

// clang-format off
const Known kKnown[] = {
    {"*", "session", "tab", "Frage|Question", "the page's own focus place: its keys work there and a screen reader names the question"},
    {"*", "session-chosen", "tab", "Frage|Question", "the page's own focus place: its keys work there and a screen reader names the question"},
    {"*", "session-revealed", "tab", "Frage|Question", "the page's own focus place: its keys work there and a screen reader names the question"},
    {"*", "trips", "tab", "GtkScrolledWindow", "the logbook's rows are no controls yet: the list itself takes the focus to scroll by keys"},
    {"*", "result", "contrast", "", "questions the session left unanswered are listed at half opacity"},
    {"*", "todo", "contrast", "", "done to-dos are drawn at 30 % opacity"},
    {"*", "theory", "contrast", "", "done units are drawn at 30 % opacity, as done to-dos are"},
    {"*", "practical", "tab", "GtkScrolledWindow", "the training card's rows are no controls: the list itself takes the focus to scroll by keys"},
    {"*", "messages", "tab", "", "the chat builds its rows around what shows: a Tab walk that scrolls it meets rows built anew, not the ones the page held when it began"},
    {"*", "contact", "tab", "Zurück|Back", "the back button floats over the app bar whose title is a link to the school's site: the audit reads the bar before what floats over it, while Tab goes from the back button to the title as the eye does"},
    {"*", "people-search", "tab", "controls", "the search loads its next page of people whenever Tab reaches the list's end: the walk meets a list that grows under it, and stops at its limit of presses"},
    {"light", "profile", "contrast", "Account löschen|Lösche dein Benutzerkonto permanent", "the deletion entry is written in the system red its design gives it, 3.5:1 on white"},
    {"light", "home", "contrast", "1", "the notification badge's white on its red reaches 3.7:1"},
    {"light", "education", "contrast", "2", "the notification badge's white on its red reaches 3.7:1"},
    {"light", "learning", "contrast", "1", "the notification badge's white on its red reaches 3.7:1"},
};
// clang-format on

struct Finding {
  std::string pass, visit, size, check, control, detail;
  std::string text() const { return pass + " " + visit + " " + size + ": " + check + ": \"" + control + "\" " + detail; }
};

bool matches(const Known& known, const Finding& f, const Pass& pass) {
  if (std::string(known.pass) != "*" && known.pass != pass.name) return false;
  if (std::string(known.visit) != "*" && known.visit != f.visit) return false;
  if (known.check != f.check) return false;
  std::stringstream parts(known.control);
  for (std::string part; std::getline(parts, part, '|');)
    if (f.control.find(part) != std::string::npos) return true;
  return std::string(known.control).empty();
}

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream stream(line);
  std::string field;
  while (std::getline(stream, field, '\t')) out.push_back(field);
  while (out.size() < 6) out.push_back("");
  return out;
}

// German texts of the program's table, and the texts of each language.
struct Texts {
  std::map<std::string, std::string> fromGerman;  // German text → the chosen language's
  std::set<std::string> chosen;
};

Texts loadTexts(const std::string& language) {
  std::ifstream in(TAVIK_SOURCE_DIR "/packages/intl_extractor/texts.json");
  std::stringstream text;
  text << in.rdbuf();
  Texts out;
  const boost::json::value table = json::parse(text.str());
  for (const auto& row : table.as_array()) {
    const auto& object = row.as_object();
    auto german = object.if_contains("de");
    auto translated = object.if_contains(language);
    if (!german || !translated || !german->is_string() || !translated->is_string()) continue;
    out.fromGerman[std::string(german->as_string())] = std::string(translated->as_string());
    out.chosen.insert(std::string(translated->as_string()));
  }
  return out;
}

// An accessible name a person hears: a text of the chosen language, not a German one and not
// an identifier. Empty: the name is fine.
std::string nameProblem(const std::string& name, const std::string& language, const Texts& texts) {
  if (name.empty()) return "has no accessible name";
  static const std::regex identifier("[a-z0-9]+(_[a-z0-9]+)+");
  if (std::regex_match(name, identifier)) return "is an identifier, not a text";
  if (language == "de" || texts.chosen.count(name)) return {};
  auto german = texts.fromGerman.find(name);
  if (german != texts.fromGerman.end() && german->second != name)
    return "is German; in this language: \"" + german->second + "\"";
  return {};
}

// A session bus of the run's own on which the Secret Service starts when first asked, over a
// keyring in a throw-away folder (in the daemon's plain-text form: no password, no prompt). The
// exam computer keeps its link there, as it must, and the test session's keyring stays as it is.
class SecretServiceBus {
 public:
  explicit SecretServiceBus(const fs::path& dir) {
    fs::create_directories(dir / "services");
    fs::create_directories(dir / "data/keyrings");
    fs::create_directories(dir / "runtime");
    fs::permissions(dir / "runtime", fs::perms::owner_all);
    std::ofstream(dir / "data/keyrings/login.keyring")
        << "[keyring]\ndisplay-name=login\nctime=0\nmtime=0\nlock-on-idle=false\nlock-after=false\n";
    std::ofstream(dir / "data/keyrings/default") << "login";
    std::ofstream(dir / "services/org.freedesktop.secrets.service")
        << "[D-BUS Service]\nName=org.freedesktop.secrets\n"
           "Exec=/usr/bin/gnome-keyring-daemon --start --foreground --components=secrets\n";
    std::ofstream(dir / "bus.conf") << "<busconfig><type>session</type><listen>unix:tmpdir=" << dir.string()
                                    << "</listen><servicedir>" << (dir / "services").string()
                                    << "</servicedir><policy context=\"default\"><allow send_destination=\"*\" "
                                       "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                                       "</busconfig>";
    const std::string config = "--config-file=" + (dir / "bus.conf").string();
    char* argv[] = {const_cast<char*>("dbus-daemon"), const_cast<char*>(config.c_str()), const_cast<char*>("--nofork"),
                    const_cast<char*>("--print-address=1"), nullptr};
    // The keyring daemon it starts inherits this environment: its files and sockets stay here.
    gchar** env = g_get_environ();
    for (auto [key, value] :
         std::initializer_list<std::pair<std::string, std::string>>{{"HOME", dir.string()},
                                                                    {"XDG_DATA_HOME", (dir / "data").string()},
                                                                    {"XDG_CONFIG_HOME", (dir / "config").string()},
                                                                    {"XDG_RUNTIME_DIR", (dir / "runtime").string()}})
      env = g_environ_setenv(env, key.c_str(), value.c_str(), TRUE);
    // A keyring daemon already named here (the test session's) would take the start over and
    // leave this bus without a Secret Service.
    env = g_environ_unsetenv(env, "GNOME_KEYRING_CONTROL");
    int out = -1;
    GError* error = nullptr;
    const bool spawned = g_spawn_async_with_pipes(nullptr, argv, env,
                                                  GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
                                                  nullptr, &_pid, nullptr, &out, nullptr, &error);
    g_strfreev(env);
    if (!spawned) {
      ADD_FAILURE() << "no bus for the Secret Service: " << error->message;
      g_error_free(error);
      return;
    }
    FILE* stream = fdopen(out, "r");
    char line[1024] = {};
    if (stream && fgets(line, sizeof line, stream)) _address = g_strstrip(line);
    if (stream) fclose(stream);
  }
  SecretServiceBus(const SecretServiceBus&) = delete;
  SecretServiceBus& operator=(const SecretServiceBus&) = delete;
  // The keyring daemon leaves with the bus.
  ~SecretServiceBus() {
    if (!_pid) return;
    kill(_pid, SIGTERM);
    waitpid(_pid, nullptr, 0);
    g_spawn_close_pid(_pid);
  }
  const std::string& address() const { return _address; }

 private:
  GPid _pid = 0;
  std::string _address;
};

// The program in a bundle of its own (its libraries linked, its assets copied with an
// environment file naming the server) and a home of its own, with the audit module loaded.
// Returns the report's lines once the audit says it is done, or what it had when the program
// ended or the time ran out.
std::vector<std::string> runAudit(const server_test::ServerProcess& server, const Road& road, const Pass& pass,
                                  const Texts& texts, std::string& output) {
  const fs::path root = fs::temp_directory_path() / ("screen-audit-" + folderOf(road, pass));
  fs::remove_all(root);
  const fs::path launcher = ui_test::makeProgramBundle(root, TAVIK_BUNDLE_DIR, server.url(""));
  const fs::path home = root / "home";
  const fs::path preferences = home / "data" / TAVIK_APPLICATION_ID;
  fs::create_directories(preferences);
  std::ofstream(preferences / "preferences.json") << "{\"theme_mode\": " << pass.themeMode << "}";
  // The exam computer's marker: a file beside its support folder, named after it.
  if (road.examComputer) std::ofstream(home / "data" / (TAVIK_APPLICATION_ID "\\exam")) << "";
  std::optional<SecretServiceBus> secrets;
  if (road.examComputer) secrets.emplace(root / "secrets");
  const fs::path shots = fs::path(TAVIK_SCREENSHOT_DIR) / "audit" / folderOf(road, pass);
  fs::remove_all(shots);
  fs::create_directories(shots);
  const fs::path report = root / "report.tsv";
  // The road's names in the chosen language, for the audit to find the controls by.
  {
    std::ofstream table(root / "texts.tsv");
    for (const auto& [german, translated] : texts.fromGerman)
      if (german.find_first_of("\t\n") == std::string::npos && translated.find_first_of("\t\n") == std::string::npos)
        table << german << '\t' << translated << '\n';
  }

  // A display of its own: the program's window would take the focus from the windows of the
  // tests running beside it.
  const ui_test::PrivateDisplay display;
  EXPECT_FALSE(display.name().empty()) << "no display of its own could be started";

  std::vector<std::string> argv{launcher.string()};
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  gchar** env = g_get_environ();
  for (auto [key, value] : std::initializer_list<std::pair<std::string, std::string>>{
           {"HOME", home.string()},
           {"XDG_DATA_HOME", (home / "data").string()},
           {"XDG_CONFIG_HOME", (home / "config").string()},
           {"XDG_CACHE_HOME", (home / "cache").string()},
           // No Secret Service but the run's own: a token lives in the run only, the session's
           // keyring stays as it is.
           {"DBUS_SESSION_BUS_ADDRESS", secrets ? secrets->address() : "unix:path=" + (home / "no-bus").string()},
           {"DISPLAY", display.name()},
           {"GTK_MODULES", TAVIK_SCREEN_AUDIT_MODULE},
           {"GTK_THEME", pass.desktopTheme},
           {"LANGUAGE", pass.language},
           {"TAVIK_SCREEN_AUDIT", report.string()},
           {"TAVIK_SCREEN_AUDIT_SHOTS", shots.string()},
           {"TAVIK_SCREEN_AUDIT_TEXTS", (root / "texts.tsv").string()},
           {"TAVIK_SCREEN_AUDIT_ROAD", road.name},
           {"TAVIK_SCREEN_AUDIT_TICKET", road.ticket}})
    env = g_environ_setenv(env, key.c_str(), value.c_str(), TRUE);
  // The birthday the exam computer checks is the school's day, in Vienna.
  if (road.examComputer) env = g_environ_setenv(env, "TZ", "Europe/Vienna", TRUE);
  env = g_environ_unsetenv(env, "TAVIK_EXIT_AFTER_FIRST_ROUTE");
  env = g_environ_unsetenv(env, "LC_ALL");
  env = g_environ_unsetenv(env, "LC_MESSAGES");
  const fs::path outputPath = root / "output.txt";
  const int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  GPid pid = 0;
  GError* error = nullptr;
  const bool started = g_spawn_async_with_fds(home.c_str(), args.data(), env, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                                              &pid, -1, out, out, &error);
  close(out);
  g_strfreev(env);
  EXPECT_TRUE(started) << (error ? error->message : "");
  if (error) g_error_free(error);

  auto readReport = [&] {
    std::vector<std::string> lines;
    std::ifstream in(report);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  };
  std::vector<std::string> lines;
  bool ended = false;
  const gint64 deadline = g_get_monotonic_time() + 280 * G_USEC_PER_SEC;
  while (started && g_get_monotonic_time() < deadline) {
    lines = readReport();
    if (!lines.empty() && lines.back().rfind("done", 0) == 0) break;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      lines = readReport();
      break;
    }
    g_usleep(200 * 1000);
  }
  if (started && !ended) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  if (pid) g_spawn_close_pid(pid);
  std::ifstream in(outputPath);
  std::stringstream text;
  text << in.rdbuf();
  output = text.str();
  secrets.reset();
  fs::remove_all(root);
  return lines;
}

void audit(const Road& road, const Pass& pass) {
  server_test::ServerProcess server;
  const Texts texts = loadTexts(pass.languageCode);
  std::string output;
  const auto lines = runAudit(server, road, pass, texts, output);
  ASSERT_FALSE(lines.empty()) << "the audit wrote no report; the program said:\n" << output;
  EXPECT_EQ(lines.back().rfind("done", 0), 0u) << "the audit did not finish; the program said:\n" << output;

  std::vector<Finding> findings;
  std::set<std::pair<std::string, std::string>> named;
  std::set<std::string> walked;  // the road's visits, reached or not
  int visits = 0;
  for (const auto& line : lines) {
    const auto f = fields(line);
    if (f[0] == "visited" || f[0] == "unreachable") walked.insert(f[1]);
    if (f[0] == "visited") ++visits;
    if (f[0] == "finding") findings.push_back({pass.name, f[1], f[2], f[3], f[4], f[5]});
    if (f[0] == "unreachable")
      findings.push_back({pass.name, f[1], f[2], "unreachable", "", "the road did not reach " + f[5]});
    if (f[0] == "name" && named.insert({f[1], f[4]}).second) {
      const std::string problem = nameProblem(f[4], pass.languageCode, texts);
      if (!problem.empty())
        findings.push_back({pass.name, f[1], f[2], "name", f[4].empty() ? "<" + f[5] + ">" : f[4], problem});
    }
  }
  EXPECT_GT(visits, 0) << "no screen was audited";

  std::vector<bool> used(std::size(kKnown), false);
  std::string unexpected;
  // Every finding, known or not, beside the pass's screenshots for a person to read.
  std::ofstream all(fs::path(TAVIK_SCREENSHOT_DIR) / "audit" / folderOf(road, pass) / "findings.txt");
  for (const auto& finding : findings) {
    bool known = false;
    for (size_t i = 0; i < std::size(kKnown); ++i)
      if (matches(kKnown[i], finding, pass)) used[i] = known = true;
    if (!known) unexpected += "  " + finding.text() + "\n";
    all << (known ? "known  " : "new    ") << finding.text() << '\n';
  }
  EXPECT_TRUE(unexpected.empty()) << "the audit found, at " << folderOf(road, pass) << ":\n" << unexpected;
  for (size_t i = 0; i < std::size(kKnown); ++i) {
    const Known& k = kKnown[i];
    // A row for both passes ("*") must hold in each; a row of another road's visit holds there.
    if (used[i] || (std::string(k.pass) != "*" && k.pass != pass.name)) continue;
    if (std::string(k.visit) != "*" && !walked.count(k.visit)) continue;
    ADD_FAILURE() << "known finding no longer seen, remove its row: " << k.visit << " " << k.check << " \"" << k.control
                  << "\" (" << k.reason << ")";
  }
}

}  // namespace

TEST(ScreenAudit, everyScreenInTheLightThemeOnADarkDesktop) {
  if (!g_getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  audit(kStudent, kLight);
}

TEST(ScreenAudit, everyScreenInTheDarkThemeOnALightDesktopInEnglish) {
  if (!g_getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  audit(kStudent, kDark);
}

TEST(ScreenAudit, theInstructorsScreensInTheLightThemeOnADarkDesktop) {
  if (!g_getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  audit(kInstructor, kLight);
}

TEST(ScreenAudit, theInstructorsScreensInTheDarkThemeOnALightDesktopInEnglish) {
  if (!g_getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  audit(kInstructor, kDark);
}

TEST(ScreenAudit, theExamComputersScreensInTheLightThemeOnADarkDesktop) {
  if (!g_getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  audit(kExamComputer, kLight);
}

TEST(ScreenAudit, theExamComputersScreensInTheDarkThemeOnALightDesktop) {
  if (!g_getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  audit(kExamComputer, kDarkInGerman);
}
