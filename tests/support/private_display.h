// A virtual display of a test's own (Xvfb), for a real program whose window must not take the
// keyboard or the pointer's focus from the windows of tests running beside it.
#pragma once

#include <glib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace ui_test {

class PrivateDisplay {
 public:
  explicit PrivateDisplay(const std::string& screen = "1920x1080x24") {
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", nullptr};
    GError* error = nullptr;
    // The write end stays open in the child: Xvfb writes its display number there.
    const bool started = g_spawn_async(nullptr, const_cast<char**>(argv), nullptr,
                                       GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                                   G_SPAWN_LEAVE_DESCRIPTORS_OPEN | G_SPAWN_STDOUT_TO_DEV_NULL |
                                                   G_SPAWN_STDERR_TO_DEV_NULL),
                                       nullptr, nullptr, &_pid, &error);
    close(fds[1]);
    if (!started) {
      if (error) g_error_free(error);
      close(fds[0]);
      return;
    }
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) _name = ":" + number;
  }
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;
  ~PrivateDisplay() {
    if (!_pid) return;
    kill(_pid, SIGTERM);
    waitpid(_pid, nullptr, 0);
    g_spawn_close_pid(_pid);
  }

  // ":N", or empty when the display could not be started.
  const std::string& name() const { return _name; }

 private:
  GPid _pid = 0;
  std::string _name;
};

}  // namespace ui_test
