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
    if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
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

}  // namespace

TEST(LauncherWindow, opensTheTitledWindowAndHandsArgumentsAndPluginsToTheApplication) {
  if (!g_getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);

  // A decoration layout of our own, so that its colons and commas can be seen to pass unchanged.
  g_autofree char* config = g_dir_make_tmp("launcher-XXXXXX", nullptr);
  g_autofree char* gtkDir = g_build_filename(config, "gtk-3.0", nullptr);
  g_mkdir_with_parents(gtkDir, 0700);
  g_autofree char* ini = g_build_filename(gtkDir, "settings.ini", nullptr);
  ASSERT_TRUE(g_file_set_contents(ini, "[Settings]\ngtk-decoration-layout=close,minimize:maximize\n", -1, nullptr));

  char** env = g_get_environ();
  env = g_environ_setenv(env, "XDG_CONFIG_HOME", config, TRUE);
  env = g_environ_setenv(env, "GTK_THEME", "Adwaita", TRUE);
  g_autofree char* program = g_build_filename(TAVIK_BUNDLE_DIR, "tavik_launcher", nullptr);
  char* argv[] = {program, const_cast<char*>("a"), const_cast<char*>("b"), nullptr};

  Launched app;
  int err = -1;
  g_autoptr(GError) error = nullptr;
  ASSERT_TRUE(g_spawn_async_with_pipes(nullptr, argv, env, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &app.pid,
                                       nullptr, &app.out, &err, &error))
      << error->message;
  g_strfreev(env);
  // One stream is enough: read the other into the same text.
  g_unix_set_fd_nonblocking(app.out, TRUE, nullptr);
  g_unix_set_fd_nonblocking(err, TRUE, nullptr);

  Window window = 0;
  auto deadline = Clock::now() + std::chrono::seconds(30);
  while (Clock::now() < deadline) {
    app.pump();
    std::swap(app.out, err);
    app.pump();
    std::swap(app.out, err);
    if (!window) window = findWindowOf(display, app.pid);
    if (window && app.output.find("plug-ins: ") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_NE(window, 0u) << "no window appeared; output:\n" << app.output;

  char* name = nullptr;
  ASSERT_TRUE(XFetchName(display, window, &name));
  EXPECT_STREQ(name, "Wenlow");
  XFree(name);

  XWindowAttributes attributes;
  ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
  int screen = DefaultScreen(display);
  launcher::WindowSize expected =
      launcher::defaultWindowSize(launcher::WindowSize{DisplayWidth(display, screen), DisplayHeight(display, screen)});
  EXPECT_EQ(attributes.width, expected.width);
  EXPECT_EQ(attributes.height, expected.height);

  std::string arguments = lineAfter(app.output, "entry arguments: ");
  std::string withoutCompositing = quoted({"a", "b", "--decoration-layout=close,minimize:maximize"});
  std::string withCompositing =
      quoted({"a", "b", "--decoration-layout=close,minimize:maximize", "--composited"});
  EXPECT_TRUE(arguments == withoutCompositing || arguments == withCompositing) << app.output;

  EXPECT_EQ(lineAfter(app.output, "plug-ins: "),
            quoted({AUDIO_PLAYER_PLUGIN_NAME, WINDOW_FRAME_PLUGIN_NAME, ACCENT_COLOR_PLUGIN_NAME,
                    FILE_SAVER_PLUGIN_NAME, FILE_CHOOSER_PLUGIN_NAME, GTK_INTEGRATION_PLUGIN_NAME,
                    MEDIA_LIBRARIES_PLUGIN_NAME, VIDEO_OUTPUT_PLUGIN_NAME, FILE_OPENER_PLUGIN_NAME,
                    VECTOR_ANIMATION_PLUGIN_NAME, SQLITE_LIBRARY_PLUGIN_NAME, URL_OPENER_PLUGIN_NAME,
                    SYSTEM_VOLUME_PLUGIN_NAME}));

  // Closing the window ends the program with status 0.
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

  int status = -1;
  deadline = Clock::now() + std::chrono::seconds(15);
  while (Clock::now() < deadline) {
    if (waitpid(app.pid, &status, WNOHANG) == app.pid) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!WIFEXITED(status)) {
    kill(app.pid, SIGKILL);
    waitpid(app.pid, &status, 0);
    FAIL() << "the launcher did not end after its window was closed";
  }
  EXPECT_EQ(WEXITSTATUS(status), 0);
  close(app.out);
  close(err);
  XCloseDisplay(display);
}
