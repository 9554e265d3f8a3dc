// Starts the real launcher on the test display and checks what a user and the
// application library see: the window, its title and size, the arguments, the plug-ins.
#include <glib.h>
#include <glib-unix.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>

#include "accent_color_plugin.h"
#include "audio_player_plugin.h"
#include "file_chooser_plugin.h"
#include "file_opener_plugin.h"
#include "file_saver_plugin.h"
#include "gtk_integration_plugin.h"
#include "launcher_rules.h"
#include "media_libraries_plugin.h"
#include "sqlite_library_plugin.h"
#include "system_volume_plugin.h"
#include "url_opener_plugin.h"
#include "vector_animation_plugin.h"
#include "video_output_plugin.h"
#include "window_frame_plugin.h"

// Last: Xlib defines macros (None, Bool, Status) that clash with other headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Launched {
  GPid pid = 0;
  int out = -1;
  std::string output;

  void pump() {
    char buffer[4096];
    for (;;) {
      ssize_t n = read(out, buffer, sizeof buffer);
      if (n <= 0) break;
      output.append(buffer, static_cast<size_t>(n));
    }
  }
};

// Windows of tests running in parallel on the same display can vanish between the query and
// the property read; Xlib's default handler would end this process for that.
int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

Window findWindowOf(Display* display, GPid pid) {
  Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
  if (pidAtom == None) return 0;
  Window root = DefaultRootWindow(display), parent, *children = nullptr;
  unsigned int count = 0;
  Window found = 0;
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
  for (unsigned int i = 0; i < count && !found; ++i) {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) ==
            Success &&
        data && items == 1) {
      if (static_cast<GPid>(*reinterpret_cast<unsigned long*>(data)) == pid) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
          found = children[i];
      }
    }
    if (data) XFree(data);
  }
  if (children) XFree(children);
  return found;
}

std::string lineAfter(const std::string& text, const std::string& marker) {
  auto at = text.find(marker);
  if (at == std::string::npos) return {};
  auto end = text.find('\n', at);
  return text.substr(at + marker.size(), end == std::string::npos ? std::string::npos : end - at - marker.size());
}

std::string quoted(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) out += (i ? ", \"" : "\"") + items[i] + "\"";
  return out + "]";
}

// Starts the real launcher with both output streams read into one text.
struct Process {
  Launched app;
  int err = -1;

  // The launcher with XDG_CONFIG_HOME at `config`, the stock theme and the program's debug
  // lines (the arguments and plug-ins the entry routine was given).
  bool start(const char* config, std::string& failure) {
    g_autofree char* program = g_build_filename(TAVIK_BUNDLE_DIR, "tavik_launcher", nullptr);
    char* argv[] = {program, const_cast<char*>("a"), const_cast<char*>("b"), nullptr};
    char** env = g_get_environ();
    env = g_environ_setenv(env, "XDG_CONFIG_HOME", config, TRUE);
    env = g_environ_setenv(env, "GTK_THEME", "Adwaita", TRUE);
    env = g_environ_setenv(env, "G_MESSAGES_DEBUG", "tavik", TRUE);
    g_autoptr(GError) error = nullptr;
    const bool spawned = g_spawn_async_with_pipes(nullptr, argv, env, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &app.pid,
                                                  nullptr, &app.out, &err, &error);
    g_strfreev(env);
    if (!spawned) {
      failure = error->message;
      return false;
    }
    g_unix_set_fd_nonblocking(app.out, TRUE, nullptr);
    g_unix_set_fd_nonblocking(err, TRUE, nullptr);
    return true;
  }

  void pump() {
    app.pump();
    std::swap(app.out, err);
    app.pump();
    std::swap(app.out, err);
  }

  // The window of the process once mapped, after `ready` holds for its output; 0 on time-out.
  template <typename Ready>
  Window waitForWindow(Display* display, Ready ready) {
    Window window = 0;
    auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
      pump();
      if (!window) window = findWindowOf(display, app.pid);
      if (window && ready(app.output)) return window;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
  }

  // The way a user closes it: the window manager's delete request.
  static void requestClose(Display* display, Window window) {
    Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(deleteWindow);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
  }

  // Empty when the process ended with status 0 within 15 s, else what happened.
  std::string waitForCleanEnd() {
    int status = -1;
    bool ended = false;
    auto deadline = Clock::now() + std::chrono::seconds(15);
    while (Clock::now() < deadline) {
      pump();
      if (waitpid(app.pid, &status, WNOHANG) == app.pid) {
        ended = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!ended) {
      kill(app.pid, SIGKILL);
      waitpid(app.pid, &status, 0);
      return "the launcher did not end after its window was closed";
    }
    if (WIFSIGNALED(status)) return "the launcher ended by signal " + std::to_string(WTERMSIG(status));
    if (WEXITSTATUS(status) != 0) return "the launcher ended with status " + std::to_string(WEXITSTATUS(status));
    return {};
  }

  ~Process() {
    if (app.out >= 0) close(app.out);
    if (err >= 0) close(err);
  }
};

// One connection for the whole program: Xvfb resets once its last client leaves, and a
// connection opened during the reset fails.
Display* testDisplay() {
  static Display* display = [] {
    XSetErrorHandler(ignoreXErrors);
    return XOpenDisplay(nullptr);
  }();
  return display;
}

}  // namespace

TEST(LauncherWindow, opensTheTitledWindowAndHandsArgumentsAndPluginsToTheApplication) {
  if (!g_getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  Display* display = testDisplay();
  ASSERT_NE(display, nullptr);

  // A decoration layout of our own, so that its colons and commas can be seen to pass unchanged.
  g_autofree char* config = g_dir_make_tmp("launcher-XXXXXX", nullptr);
  g_autofree char* gtkDir = g_build_filename(config, "gtk-3.0", nullptr);
  g_mkdir_with_parents(gtkDir, 0700);
  g_autofree char* ini = g_build_filename(gtkDir, "settings.ini", nullptr);
  ASSERT_TRUE(g_file_set_contents(ini, "[Settings]\ngtk-decoration-layout=close,minimize:maximize\n", -1, nullptr));

  Process process;
  std::string failure;
  ASSERT_TRUE(process.start(config, failure)) << failure;
  auto& app = process.app;

  Window window = process.waitForWindow(display, [](const std::string& output) {
    return output.find("plug-ins: ") != std::string::npos;
  });
  ASSERT_NE(window, 0u) << "no window appeared; output:\n" << app.output;

  char* name = nullptr;
  ASSERT_TRUE(XFetchName(display, window, &name));
  EXPECT_STREQ(name, "Wenlow");
  XFree(name);

  XWindowAttributes attributes;
  ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
  int screen = DefaultScreen(display);
  launcher::WindowSize expected = launcher::defaultWindowSize(
      launcher::WindowSize{DisplayWidth(display, screen), DisplayHeight(display, screen)});
  EXPECT_EQ(attributes.width, expected.width);
  EXPECT_EQ(attributes.height, expected.height);

  std::string arguments = lineAfter(app.output, "entry arguments: ");
  std::string withoutCompositing = quoted({"a", "b", "--decoration-layout=close,minimize:maximize"});
  std::string withCompositing = quoted({"a", "b", "--decoration-layout=close,minimize:maximize", "--composited"});
  EXPECT_TRUE(arguments == withoutCompositing || arguments == withCompositing) << app.output;

  EXPECT_EQ(lineAfter(app.output, "plug-ins: "),
            quoted({AUDIO_PLAYER_PLUGIN_NAME, WINDOW_FRAME_PLUGIN_NAME, ACCENT_COLOR_PLUGIN_NAME, FILE_SAVER_PLUGIN_NAME,
                    FILE_CHOOSER_PLUGIN_NAME, GTK_INTEGRATION_PLUGIN_NAME, MEDIA_LIBRARIES_PLUGIN_NAME,
                    VIDEO_OUTPUT_PLUGIN_NAME, FILE_OPENER_PLUGIN_NAME, VECTOR_ANIMATION_PLUGIN_NAME,
                    SQLITE_LIBRARY_PLUGIN_NAME, URL_OPENER_PLUGIN_NAME, SYSTEM_VOLUME_PLUGIN_NAME}));

  // Closing the window ends the program with status 0.
  Process::requestClose(display, window);
  std::string ending = process.waitForCleanEnd();
  EXPECT_EQ(ending, "") << "output:\n" << app.output;
}

// The start steps go on after the window is mapped; a close among them must not reach into
// the host the engine deleted with the window. Several tries: the close lands at a different
// step each time.
TEST(LauncherWindow, closingTheWindowWhileTheProgramStartsEndsItCleanly) {
  if (!g_getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  Display* display = testDisplay();
  ASSERT_NE(display, nullptr);
  g_autofree char* config = g_dir_make_tmp("launcher-XXXXXX", nullptr);
  for (int attempt = 0; attempt < 4; ++attempt) {
    Process process;
    std::string failure;
    ASSERT_TRUE(process.start(config, failure)) << failure;
    Window window = process.waitForWindow(display, [](const std::string&) { return true; });
    ASSERT_NE(window, 0u) << "no window appeared; output:\n" << process.app.output;
    Process::requestClose(display, window);
    std::string ending = process.waitForCleanEnd();
    EXPECT_EQ(ending, "") << "attempt " << attempt << "; output:\n" << process.app.output;
  }
}
