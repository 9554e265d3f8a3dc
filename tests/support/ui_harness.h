// Drives real widgets in a real window on the test's display: find controls by accessible
// name, click them, type, press keys, wait for frames, and save screenshots of the window for a
// person to look at (<screenshot dir>/<suite>.<test>/<name>.png).
//
// A test folder adds it in its build.cmake:
//   target_sources(${TAVIK_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/ui_harness.cc)
//   target_compile_definitions(${TAVIK_TEST_TARGET} PRIVATE TAVIK_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
#pragma once

#include <gdk/gdk.h>
#include <gtkmm/window.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/toolkit/accessibility.h"

namespace toolkit {
class Navigator;
}

namespace ui_test {

// Runs the main loop's pending work without waiting, for at most a second (a running animation
// always has a frame due).
void drainPending();

// Whether a shown label below `root` reads exactly `text`, now.
bool showsLabel(Gtk::Widget& root, const std::string& text);

// Every shown widget of type T below `root` (and `root` itself), in the order of the tree.
template <class T>
std::vector<T*> shownAll(Gtk::Widget& root) {
  std::vector<T*> out;
  for (auto* widget : toolkit::descendants(root))
    if (auto* found = dynamic_cast<T*>(widget); found && found->get_mapped()) out.push_back(found);
  return out;
}
// The first of them; none when there is none.
template <class T>
T* shownFirst(Gtk::Widget& root) {
  for (auto* widget : toolkit::descendants(root))
    if (auto* found = dynamic_cast<T*>(widget); found && found->get_mapped()) return found;
  return nullptr;
}
// The first shown widget of type T below `root` whose accessible name is exactly `name`, also
// one below the page's fold (a check box named by its row, a button by its text).
template <class T>
T* shownNamed(Gtk::Widget& root, const std::string& name) {
  for (auto* each : shownAll<T>(root))
    if (toolkit::accessibleName(*each) == name) return each;
  return nullptr;
}

class UiHarness {
 public:
  explicit UiHarness(int width = 640, int height = 480);
  ~UiHarness();

  Gtk::Window& window() { return *_window; }
  // Puts `root` into the window, shows it and waits until the first frame is painted.
  void show(Gtk::Widget& root);

  // The shown control with this accessible name; fails the test (and throws) when there is
  // none within a few frames.
  Gtk::Widget& find(const std::string& name);
  Gtk::Widget* tryFind(const std::string& name);

  // A pointer click (press and release of button 1) at the centre of the named control, or at
  // (x, y) inside `widget`.
  void click(const std::string& name);
  void clickAt(Gtk::Widget& widget, int x, int y);
  // Key presses (and releases) sent to the window as the keyboard would; the window gets the
  // keyboard focus first when another window has taken it.
  void pressKey(guint keyval, GdkModifierType modifiers = GdkModifierType(0));
  void type(const std::string& text);
  // Presses Tab until the control named `name` has the focus; fails after `limit` presses.
  void tabTo(const std::string& name, int limit = 30);

  Gtk::Widget* focused();
  std::string focusedName();

  // Runs the main loop until `frames` more frames have been painted (at most 2 s each).
  void waitForFrame(int frames = 1);
  // Runs the main loop until `condition` holds; false after `timeoutMs` of real time.
  bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
  // Runs pending main-loop work without waiting.
  void drain();
  // Waits until `navigator` changes no page, then for `frames` frames.
  void settle(const toolkit::Navigator& navigator, int frames);

  // Waits up to `timeoutMs` until a shown label in the window reads exactly `text`.
  bool shows(const std::string& text, int timeoutMs = 5000);
  // The shown control whose accessible name begins with `prefix`, below `within` or in the window.
  Gtk::Widget* named(const std::string& prefix, Gtk::Widget* within = nullptr);
  // The first shown widget of type T in the window.
  template <class T>
  T* findShown() {
    return shownFirst<T>(window());
  }

  // Saves the window as <dir>/<suite>.<test>/<name>.png and returns the path.
  std::string screenshot(const std::string& name);

 private:
  Gtk::Window* _window;
  gulong _paintHandler = 0;
  int _frames = 0;
};

// Tells whether a widget has left its window since it was taken, destroyed or only taken out
// (a managed widget that is removed, not deleted, lives on): a control built anew is another
// widget even where the new one has the old one's address.
class RemovalWatch {
 public:
  explicit RemovalWatch(Gtk::Widget& widget);
  ~RemovalWatch();
  RemovalWatch(const RemovalWatch&) = delete;
  RemovalWatch& operator=(const RemovalWatch&) = delete;
  bool removed() const;

 private:
  static void _notify(gpointer self, GObject*);
  GObject* _object;
  bool _destroyed = false;
};

// Opens the test display once per process, for fixtures that bind texts or build widgets before
// their first window; the harness it makes lives as long as the process.
UiHarness& openDisplay();

}  // namespace ui_test
