// Reads the real program's window as assistive technology does (AT-SPI): the controls shown,
// their names and places on the screen, which one has the keyboard focus; and drives it with
// real key presses and pointer clicks (XTest).
//
// The program must start after `AccessibilityBus::address()` was first asked for: GTK joins the
// accessibility bus only when it finds one at its start.
#pragma once

#include <gio/gio.h>

#include <atspi/atspi.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace program_test {

// A session bus of the test process's own on which only the accessibility bus can be started:
// no keyring or other service of the test session is reachable from the program.
class AccessibilityBus {
 public:
  static const std::string& address() {
    static AccessibilityBus bus;
    return bus._address;
  }

 private:
  AccessibilityBus() {
    namespace fs = std::filesystem;
    _dir = fs::temp_directory_path() / ("a11y-bus-" + std::to_string(getpid()));
    fs::create_directories(_dir / "services");
    fs::copy_file("/usr/share/dbus-1/services/org.a11y.Bus.service", _dir / "services/org.a11y.Bus.service",
                  fs::copy_options::overwrite_existing);
    std::ofstream(_dir / "bus.conf") << "<busconfig><type>session</type><listen>unix:tmpdir=" << _dir.string()
                                     << "</listen><servicedir>" << (_dir / "services").string()
                                     << "</servicedir><policy context=\"default\"><allow send_destination=\"*\" "
                                        "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                                        "</busconfig>";
    const std::string config = "--config-file=" + (_dir / "bus.conf").string();
    char* argv[] = {const_cast<char*>("dbus-daemon"), const_cast<char*>(config.c_str()), const_cast<char*>("--nofork"),
                    const_cast<char*>("--print-address=1"), nullptr};
    // The accessibility bus it starts keeps its socket in the runtime folder, one per display:
    // tests running side by side on one display each need a folder of their own.
    fs::create_directories(_dir / "runtime");
    fs::permissions(_dir / "runtime", fs::perms::owner_all);
    gchar** env = g_environ_setenv(g_get_environ(), "XDG_RUNTIME_DIR", (_dir / "runtime").c_str(), TRUE);
    int out = -1;
    GError* error = nullptr;
    const bool spawned = g_spawn_async_with_pipes(nullptr, argv, env, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &_pid, nullptr,
                                                  &out, nullptr, &error);
    g_strfreev(env);
    if (!spawned) {
      ADD_FAILURE() << "no bus: " << error->message;
      g_error_free(error);
      return;
    }
    FILE* stream = fdopen(out, "r");
    char line[1024] = {};
    if (stream && fgets(line, sizeof line, stream)) _address = g_strstrip(line);
    if (stream) fclose(stream);
    // The test process reads the tree over this bus; the accessibility bus starts on the first read.
    g_setenv("DBUS_SESSION_BUS_ADDRESS", _address.c_str(), TRUE);
    atspi_init();
    AtspiAccessible* desktop = atspi_get_desktop(0);
    atspi_accessible_get_child_count(desktop, nullptr);
    g_object_unref(desktop);
  }
  ~AccessibilityBus() {
    if (_pid > 0) {
      // The test process's own session connection runs over this bus; GLib ends a process whose
      // session bus goes away (it raises SIGTERM), which would fail a test that already passed.
      if (GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
        g_dbus_connection_set_exit_on_close(session, FALSE);
        g_object_unref(session);
      }
      kill(_pid, SIGTERM);
      waitpid(_pid, nullptr, 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(_dir, ignored);
  }

  std::filesystem::path _dir;
  std::string _address;
  GPid _pid = 0;
};

// One control as the program shows it.
struct Shown {
  std::string name;
  std::string id;  // the control's key, where it has one
  AtspiRole role = ATSPI_ROLE_INVALID;
  int x = 0, y = 0, width = 0, height = 0;  // on the screen
  bool focused = false;
  bool focusable = false;

  bool inside(const Shown& area) const {
    return x >= area.x && y >= area.y && x + width <= area.x + area.width && y + height <= area.y + area.height;
  }
};

inline std::string describe(const Shown& s) {
  return "'" + s.name + "' at " + std::to_string(s.x) + "," + std::to_string(s.y) + " " + std::to_string(s.width) + "x" +
         std::to_string(s.height);
}

class AccessibilityProbe {
 public:
  explicit AccessibilityProbe(GPid pid) : _pid(pid) {}
  ~AccessibilityProbe() {
    if (_app) g_object_unref(_app);
  }

  // Every control shown in the program's window, in the order of the tree (reading order for a
  // page built top to bottom), the window itself first. Empty until the program has joined.
  std::vector<Shown> shown() {
    std::vector<Shown> out;
    if (!_findApp()) return out;
    // The tree changes under every step: nothing read before may answer. (A cache mask of none
    // would do the same, but makes libatspi wait for ever on a child's index.)
    atspi_accessible_clear_cache(_app);
    const int windows = atspi_accessible_get_child_count(_app, nullptr);
    for (int i = 0; i < windows; ++i) {
      AtspiAccessible* window = atspi_accessible_get_child_at_index(_app, i, nullptr);
      if (!window) continue;
      _collect(window, out);
      g_object_unref(window);
    }
    return out;
  }

  std::optional<Shown> find(const std::string& name) {
    for (auto& s : shown())
      if (s.name == name || (!s.id.empty() && s.id == name)) return s;
    return std::nullopt;
  }
  std::optional<Shown> focused() {
    for (auto& s : shown())
      if (s.focused) return s;
    return std::nullopt;
  }
  // Waits until a control of that name is shown.
  std::optional<Shown> waitFor(const std::string& name, int seconds = 60) {
    std::optional<Shown> found;
    const gint64 deadline = g_get_monotonic_time() + gint64(seconds) * G_USEC_PER_SEC;
    while (!(found = find(name)) && g_get_monotonic_time() < deadline) g_usleep(250 * 1000);
    return found;
  }
  bool waitUntilGone(const std::string& name, int seconds = 30) {
    const gint64 deadline = g_get_monotonic_time() + gint64(seconds) * G_USEC_PER_SEC;
    while (find(name)) {
      if (g_get_monotonic_time() > deadline) return false;
      g_usleep(250 * 1000);
    }
    return true;
  }

  // Input goes through the X server's test extension, as a keyboard and a mouse would send it
  // (xdotool; the registry's own synthesis does not reach the test display).
  // A press and release of the left button at the centre of `control`.
  static void click(const Shown& control) {
    xdotool("mousemove " + std::to_string(control.x + control.width / 2) + " " +
            std::to_string(control.y + control.height / 2) + " click 1");
    g_usleep(300 * 1000);
  }
  // A key by its X name ("Tab", "Return").
  static void pressKey(const std::string& key) {
    xdotool("key " + key);
    g_usleep(150 * 1000);
  }
  static void movePointer(int x, int y) { xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y)); }
  // The X input focus for the program's shown windows.
  static void focusWindowsOf(GPid pid) {
    const std::string command = "for w in $(xdotool search --onlyvisible --pid " + std::to_string(pid) +
                                " 2>/dev/null); do xdotool windowfocus $w 2>/dev/null; done; true";
    EXPECT_EQ(std::system(command.c_str()), 0);
    g_usleep(300 * 1000);
  }
  // Presses Tab until `name` has the focus; the names focused on the way, in order, in `visited`.
  bool tabTo(const std::string& name, std::vector<std::string>& visited, int limit = 40) {
    for (int i = 0; i < limit; ++i) {
      pressKey("Tab");
      auto now = focused();
      visited.push_back(now ? now->name : "(none)");
      if (now && (now->name == name || now->id == name)) return true;
    }
    return false;
  }

 private:
  static void xdotool(const std::string& arguments) {
    const std::string command = "xdotool " + arguments + " 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }

  bool _findApp() {
    if (_app) return true;
    AtspiAccessible* desktop = atspi_get_desktop(0);
    const int count = atspi_accessible_get_child_count(desktop, nullptr);
    for (int i = 0; i < count && !_app; ++i) {
      AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
      if (!app) continue;
      if (static_cast<GPid>(atspi_accessible_get_process_id(app, nullptr)) == _pid) {
        _app = app;
      } else {
        g_object_unref(app);
      }
    }
    g_object_unref(desktop);
    return _app != nullptr;
  }

  void _collect(AtspiAccessible* node, std::vector<Shown>& out) {
    AtspiStateSet* states = atspi_accessible_get_state_set(node);
    const bool showing = atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
    Shown s;
    s.focused = atspi_state_set_contains(states, ATSPI_STATE_FOCUSED);
    s.focusable = atspi_state_set_contains(states, ATSPI_STATE_FOCUSABLE);
    g_object_unref(states);
    if (!showing) return;
    gchar* name = atspi_accessible_get_name(node, nullptr);
    s.name = name ? name : "";
    g_free(name);
    gchar* id = atspi_accessible_get_accessible_id(node, nullptr);
    s.id = id ? id : "";
    g_free(id);
    s.role = atspi_accessible_get_role(node, nullptr);
    if (AtspiComponent* component = atspi_accessible_get_component_iface(node)) {
      if (AtspiRect* rect = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr)) {
        s.x = rect->x, s.y = rect->y, s.width = rect->width, s.height = rect->height;
        g_free(rect);
      }
      g_object_unref(component);
    }
    out.push_back(s);
    const int children = atspi_accessible_get_child_count(node, nullptr);
    for (int i = 0; i < children; ++i) {
      AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, nullptr);
      if (!child) continue;
      _collect(child, out);
      g_object_unref(child);
    }
  }

  GPid _pid;
  AtspiAccessible* _app = nullptr;
};

}  // namespace program_test
