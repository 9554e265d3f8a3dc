/*
 * Opens GTK once per process, puts a test's widgets into a real window and turns each wait into a
 * loop over the default main context. Clicks and keys go through sendClick and sendKey, and a
 * drain afterwards lets the work they set off run. Call show before anything that waits for
 * frames: it connects the after-paint handler that counts _frames, the number waitForFrame
 * watches. RemovalWatch stands apart and follows one widget through a GObject weak reference.
 */
#include "ui_harness.h"

#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>

#include <filesystem>
#include <stdexcept>

#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/navigator.h"
#include "platform/toolkit/snapshot.h"
#include "synthetic_input.h"

#ifndef TAVIK_SCREENSHOT_DIR
#define TAVIK_SCREENSHOT_DIR "screenshots"
#endif

namespace ui_test {

namespace {
void ensureGtk() {
  static bool started = false;
  if (started) return;
  started = true;
  // A display server that dozens of tests reach at once on two busy cores can refuse one
  // connection; asked again a moment later it takes it.
  bool opened = gtk_init_check(nullptr, nullptr);
  // Without DISPLAY the retries are skipped and the throw below comes at once; with it, up to five
  // more tries add about a second.
  for (int attempt = 0; !opened && attempt < 5 && g_getenv("DISPLAY"); ++attempt) {
    g_usleep(200 * 1000);
    opened = gtk_init_check(nullptr, nullptr);
  }
  if (!opened) throw std::runtime_error("the UI tests need a display (run under xvfb-run)");
  // GTK was started through its C call, so gtkmm's wrapper tables still have to be registered
  // before a Gtk:: object is made.
  Gtk::Main::init_gtkmm_internals();
  // The icons the program ships for what the desktop's theme lacks, as the program finds them
  // in its bundle.
  gtk_icon_theme_append_search_path(gtk_icon_theme_get_default(), TAVIK_SOURCE_DIR "/assets/icons/symbolic");
}

// Monotonic, so a change of the system clock cannot shorten or stretch a deadline.
gint64 nowMillis() { return g_get_monotonic_time() / 1000; }

}  // namespace

UiHarness::UiHarness(int width, int height) {
  ensureGtk();
  _window = new Gtk::Window();
  _window->set_default_size(width, height);
  _window->set_title("UI test");
}

UiHarness::~UiHarness() {
  // The handler holds `this`, so it goes before the window and the harness do.
  if (_paintHandler != 0) {
    if (auto* clock = gtk_widget_get_frame_clock(GTK_WIDGET(_window->gobj())))
      g_signal_handler_disconnect(clock, _paintHandler);
  }
  delete _window;
  drain();
}

void UiHarness::show(Gtk::Widget& root) {
  // A GtkWindow holds a single child, so the previous root has to leave first.
  if (_window->get_child()) _window->remove();
  _window->add(root);
  _window->show_all();
  _window->present();
  ASSERT_TRUE(waitUntil([this] { return _window->get_mapped(); })) << "window never mapped";
  // The frame clock exists only once the window is realised, hence after the wait for mapping. A
  // failed ASSERT here leaves show alone; the calling test runs on.
  auto* clock = gtk_widget_get_frame_clock(GTK_WIDGET(_window->gobj()));
  ASSERT_NE(clock, nullptr);
  _paintHandler = g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
                                     ++static_cast<UiHarness*>(data)->_frames;
                                   }),
                                   this);
  waitForFrame();
}

bool showsLabel(Gtk::Widget& root, const std::string& text) {
  for (auto* widget : toolkit::descendants(root))
    if (auto* label = dynamic_cast<Gtk::Label*>(widget); label && label->get_mapped() && label->get_text() == text)
      return true;
  return false;
}

void UiHarness::settle(const toolkit::Navigator& navigator, int frames) {
  waitUntil([&] { return !navigator.isTransitioning(); });
  waitForFrame(frames);
}

bool UiHarness::shows(const std::string& text, int timeoutMs) {
  return waitUntil([&] { return showsLabel(window(), text); }, timeoutMs);
}

Gtk::Widget* UiHarness::named(const std::string& prefix, Gtk::Widget* within) {
  // rfind with position 0 can match only at the start, so "Save" finds "Save draft" but not "Auto
  // Save"; an empty prefix matches the first mapped widget.
  for (auto* widget : toolkit::descendants(within ? *within : static_cast<Gtk::Widget&>(window())))
    if (widget->get_mapped() && toolkit::accessibleName(*widget).rfind(prefix, 0) == 0) return widget;
  return nullptr;
}

Gtk::Widget* UiHarness::tryFind(const std::string& name) { return toolkit::findByAccessibleName(*_window, name); }

Gtk::Widget& UiHarness::find(const std::string& name) {
  Gtk::Widget* found = nullptr;
  waitUntil([&] { return (found = tryFind(name)) != nullptr; }, 1000);
  if (!found) {
    ADD_FAILURE() << "no shown control named \"" << name << "\"";
    // The function returns a reference and has none to give, so it throws besides recording the
    // failure.
    throw std::runtime_error("no control named " + name);
  }
  return *found;
}

void UiHarness::click(const std::string& name) {
  auto& widget = find(name);
  // The point is relative to the widget: a 100 × 30 button is clicked at (50, 15).
  clickAt(widget, widget.get_allocated_width() / 2, widget.get_allocated_height() / 2);
}

void UiHarness::clickAt(Gtk::Widget& widget, int x, int y) {
  ASSERT_TRUE(widget.get_realized()) << "control is not realised";
  ASSERT_TRUE(sendClick(GTK_WIDGET(_window->gobj()), widget.gobj(), x, y)) << "control is not in the window";
  drain();
}

void UiHarness::pressKey(guint keyval, GdkModifierType modifiers) {
  sendKey(GTK_WIDGET(_window->gobj()), GDK_KEY_PRESS, keyval, modifiers);
  sendKey(GTK_WIDGET(_window->gobj()), GDK_KEY_RELEASE, keyval, modifiers);
  drain();
}

void UiHarness::type(const std::string& text) {
  // Steps by UTF-8 character, not by byte: "ü" is two bytes but one key press.
  for (const char* at = text.c_str(); *at; at = g_utf8_next_char(at)) pressKey(gdk_unicode_to_keyval(g_utf8_get_char(at)));
}

void UiHarness::tabTo(const std::string& name, int limit) {
  // GTK orders Tab by the children's allocations: a control added since the last frame has
  // none yet, so let the layout catch up first.
  waitForFrame();
  // Focus is checked before each press, so a control that already has it costs no Tab; the check
  // after the loop covers the last press.
  for (int i = 0; i < limit; ++i) {
    if (focusedName() == name || (focused() && toolkit::accessibleId(*focused()) == name)) return;
    pressKey(GDK_KEY_Tab);
  }
  if (focusedName() != name && !(focused() && toolkit::accessibleId(*focused()) == name))
    ADD_FAILURE() << "Tab never reached \"" << name << "\" (focus: \"" << focusedName() << "\")";
}

Gtk::Widget* UiHarness::focused() { return _window->get_focus(); }

std::string UiHarness::focusedName() {
  auto* widget = focused();
  return widget ? toolkit::accessibleName(*widget) : "";
}

void drainPending() {
  // Bounded: on a loaded machine a running animation always has a frame due, and a drain that
  // waited for a quiet loop would never end.
  const gint64 deadline = nowMillis() + 1000;
  while (g_main_context_iteration(nullptr, FALSE) && nowMillis() < deadline) {
  }
}

void UiHarness::drain() { drainPending(); }

void UiHarness::waitForFrame(int frames) {
  for (int i = 0; i < frames; ++i) {
    // Counted afresh each turn: with _frames at 7 it waits for 8. The queued redraw is needed
    // because an idle window paints nothing.
    const int target = _frames + 1;
    _window->queue_draw();
    if (!waitUntil([&] { return _frames >= target; }, 2000)) ADD_FAILURE() << "no frame painted within 2 s";
  }
  drain();
}

bool UiHarness::waitUntil(const std::function<bool()>& condition, int timeoutMs) {
  const gint64 deadline = nowMillis() + timeoutMs;
  // The condition is tested before the deadline, so it is tried at least once even with a timeout
  // of 0. The 1 ms sleep comes only when the loop had nothing to do, which keeps the wait from
  // spinning.
  while (!condition()) {
    if (nowMillis() > deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  return true;
}

std::string UiHarness::screenshot(const std::string& name) {
  // Null outside a running test; such pictures go to "no-test".
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string folder = std::string(TAVIK_SCREENSHOT_DIR) + "/" +
                       (info ? std::string(info->test_suite_name()) + "." + info->name() : "no-test");
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/" + name + ".png";
  // Paints once more, so that changes made since the last frame are in the picture.
  waitForFrame();
  toolkit::savePng(toolkit::snapshot(*_window), path);
  return path;
}

UiHarness& openDisplay() {
  static UiHarness* display = new UiHarness();  // held here, so leak checks see it reachable
  return *display;
}

RemovalWatch::RemovalWatch(Gtk::Widget& widget) : _object(G_OBJECT(widget.gobj())) {
  // A weak reference does not keep the widget alive; it only calls _notify when the object is
  // disposed of.
  g_object_weak_ref(_object, &RemovalWatch::_notify, this);
}

RemovalWatch::~RemovalWatch() {
  // Must name the same function and data as the registration; left in place, the callback would
  // write into a watch that is gone.
  if (!_destroyed) g_object_weak_unref(_object, &RemovalWatch::_notify, this);
}

bool RemovalWatch::removed() const {
  // _destroyed is tested first because _object may dangle once it is set. For a widget taken out
  // but alive, the topmost ancestor is no longer a toplevel window.
  return _destroyed || !gtk_widget_is_toplevel(gtk_widget_get_toplevel(GTK_WIDGET(_object)));
}

void RemovalWatch::_notify(gpointer self, GObject*) { static_cast<RemovalWatch*>(self)->_destroyed = true; }

}  // namespace ui_test
