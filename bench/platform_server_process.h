// The local platform server for benchmarks: the build's program beside the benchmarks' folder,
// started on a free loopback port and ended with the benchmark.
#pragma once

#include <glib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

// Spawns the server in the constructor and blocks until its first output line announces the port,
// so a constructed object already has a usable port() and url(). The destructor signals the child
// and waits for it to exit.
class PlatformServer {
 public:
  explicit PlatformServer(std::vector<std::string> extra = {}) {
    // Resolved from the running executable, so the working directory does not matter.
    gchar* exe = g_file_read_link("/proc/self/exe", nullptr);
    gchar* dir = g_path_get_dirname(exe);
    std::vector<std::string> argv{std::string(dir) + "/../tools/platform_server/tavik_platform_server", "--port", "0"};
    g_free(dir);
    g_free(exe);
    argv.insert(argv.end(), extra.begin(), extra.end());
    std::vector<char*> raw;
    // These pointers borrow the strings in argv, which must not change before the spawn.
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    gint out = -1;
    if (!g_spawn_async_with_pipes(nullptr, raw.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &_pid, nullptr,
                                  &out, nullptr, nullptr))
      throw std::runtime_error("cannot start " + argv[0]);
    std::string line;
    // End of output also stops this loop; the incomplete line then fails the prefix check.
    char c = 0;
    while (read(out, &c, 1) == 1 && c != '\n') line += c;
    close(out);
    const std::string prefix = "listening on http://127.0.0.1:";
    if (line.rfind(prefix, 0) != 0) throw std::runtime_error("the platform server did not start");
    _port = static_cast<guint16>(std::stoul(line.substr(prefix.size())));
  }
  // A copy would signal and reap the same child twice.
  PlatformServer(const PlatformServer&) = delete;
  PlatformServer& operator=(const PlatformServer&) = delete;
  ~PlatformServer() {
    kill(_pid, SIGTERM);
    waitpid(_pid, nullptr, 0);
    g_spawn_close_pid(_pid);
  }
  guint16 port() const { return _port; }
  // "http://127.0.0.1:PORT/"
  std::string url() const { return "http://127.0.0.1:" + std::to_string(_port) + "/"; }

 private:
  GPid _pid = 0;
  guint16 _port = 0;
};

}  // namespace bench
