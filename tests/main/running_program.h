// The real program in a process of its own against the local platform server, for the tests
// that watch it from outside: its output, the server's requests and the test display.
#pragma once

#include <fcntl.h>
#include <gdk/gdk.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "program_bundle.h"
#include "server_process.h"
#include "ui_harness.h"

namespace program_test {

struct ProgramOptions {
  // Lines added to the environment file after the server's address ("DEBUG_LICENSE=…").
  std::vector<std::string> environmentLines;
  // The session bus the program sees; none by default.
  std::string busAddress;
  // Prepares the program's data folder (XDG_DATA_HOME) before it starts.
  std::function<void(const std::filesystem::path& data)> prepareHome;
};

// The real program against the local platform server, started with `arguments` and left
// running until the test ends: a bundle of its own (the program and its libraries linked, the
// assets copied with an environment file that names the server) and a home of its own. Without
// a bus address it has no Secret Service (no session bus), so a token lives in its run only and
// the test session's keyring stays untouched.
class RunningProgram {
 public:
  RunningProgram(const server_test::ServerProcess& server, std::vector<std::string> arguments,
                 const std::function<void(const std::filesystem::path& home)>& prepareHome = {})
      : RunningProgram(server, std::move(arguments), ProgramOptions{{}, {}, prepareHome}) {}

  RunningProgram(const server_test::ServerProcess& server, std::vector<std::string> arguments,
                 const ProgramOptions& options) {
    namespace fs = std::filesystem;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    _root = fs::temp_directory_path() / ("running-" + std::string(info->name()));
    fs::remove_all(_root);
    const fs::path launcher = ui_test::makeProgramBundle(_root, fs::path(TAVIK_BUNDLE_LAUNCHER).parent_path(),
                                                         server.url(""));
    {
      std::ofstream env(_root / "bundle/data/assets/.env", std::ios::app);
      for (const auto& line : options.environmentLines) env << line << "\n";
    }
    const fs::path home = _root / "home";
    fs::create_directories(home / "data");
    if (options.prepareHome) options.prepareHome(home / "data");

    std::vector<std::string> argv{launcher.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    const std::string bus = options.busAddress.empty() ? "unix:path=" + (home / "no-bus").string() : options.busAddress;
    gchar** env = g_get_environ();
    for (auto [key, value] : {std::pair<std::string, std::string>{"HOME", home.string()},
                              {"XDG_DATA_HOME", (home / "data").string()},
                              {"XDG_CONFIG_HOME", (home / "config").string()},
                              {"DBUS_SESSION_BUS_ADDRESS", bus}})
      env = g_environ_setenv(env, key.c_str(), value.c_str(), TRUE);
    env = g_environ_unsetenv(env, "TAVIK_EXIT_AFTER_FIRST_ROUTE");
    // The output a person sees on a plain start: without the debug lines.
    env = g_environ_unsetenv(env, "G_MESSAGES_DEBUG");
    _outputPath = _root / "output.txt";
    const int out = open(_outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    GError* error = nullptr;
    const bool started = g_spawn_async_with_fds(home.c_str(), args.data(), env, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                                                &_pid, -1, out, out, &error);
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
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  GPid pid() const { return _pid; }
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

// Waits (on real time) until `condition` holds.
inline bool eventually(const std::function<bool()>& condition, int seconds = 60) {
  const gint64 deadline = g_get_monotonic_time() + gint64(seconds) * G_USEC_PER_SEC;
  while (!condition()) {
    if (g_get_monotonic_time() > deadline) return false;
    g_usleep(200 * 1000);
  }
  return true;
}

inline std::int64_t requestsOf(const server_test::ServerProcess& server, const char* route) {
  const auto counters = server.counters();
  const auto* requests = counters.if_contains("requests");
  if (!requests || !requests->is_object()) return 0;
  const auto* n = requests->as_object().if_contains(route);
  return n && n->is_int64() ? n->as_int64() : 0;
}

// The whole screen of the test's display, with the program's window on it, for a person to see.
inline void screenshotOfDisplay(const std::string& name) {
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

}  // namespace program_test
