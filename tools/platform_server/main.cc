// tavik_platform_server: the local platform server. Prints "listening on http://127.0.0.1:PORT/"
// as its first line once it accepts requests, and runs until SIGINT or SIGTERM.

#include <glib-unix.h>
#include <glib.h>

#include <boost/json.hpp>
#include <cstdio>
#include <string>
#include <vector>

#include "booking_seed.h"
#include "options.h"
#include "platform_server.h"
#include "synthetic.h"

namespace {

// The seed folder the build copies beside the program.
std::string seedBesideProgram() {
  // The link names the running binary itself, so the result does not depend on the working
  // directory. If it cannot be read, the relative name "seed" is used, which does.
  gchar* exe = g_file_read_link("/proc/self/exe", nullptr);
  if (!exe) return "seed";
  gchar* dir = g_path_get_dirname(exe);
  std::string seed = std::string(dir) + "/seed";
  g_free(dir);
  g_free(exe);
  return seed;
}

gboolean quit(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  // Keeps the source attached, so a second signal comes here again and merely quits the loop once
  // more.
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace platform_server;
  Options options;
  try {
    // argv[0] is the program's own name and is skipped.
    options = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const OptionsError& e) {
    std::fprintf(stderr, "tavik_platform_server: %s\n%s", e.what(), kUsage);
    // Exit code 2 marks a bad command line, 1 a failure while starting or running.
    return 2;
  }
  const std::string seedDir = options.seedDir.empty() ? seedBesideProgram() : options.seedDir;
  try {
    boost::json::object seed = loadSeed(seedDir);
    // Both edits of the seed have to happen here, before World takes it over by move.
    rebaseBookingSlots(seed, g_get_real_time());
    if (options.syntheticQuestions > 0) addSyntheticCatalog(seed, options.syntheticQuestions, options.syntheticAnswers);
    PlatformServer server(World(std::move(seed), seedDir + "/files"), options.stateFile);
    const unsigned port = server.listen(options.port);
    std::printf("listening on http://127.0.0.1:%u/\n", port);
    // Output to a pipe is fully buffered; without the flush a waiting parent process would not see
    // the line.
    std::fflush(stdout);

    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_unix_signal_add(SIGINT, quit, loop);
    g_unix_signal_add(SIGTERM, quit, loop);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tavik_platform_server: %s\n", e.what());
    return 1;
  }
  return 0;
}
