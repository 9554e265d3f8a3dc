/*
 * Finds widgets by walking the live GTK tree, feeds them synthetic clicks and keys, and waits by
 * running the default main context itself. Lookups flatten the tree afresh each time and filter it
 * by visibility, so results follow the interface as it changes. The waits with a time limit go
 * through one polling loop, which dispatches the program's own events between checks; input
 * methods then drain pending work so that handlers can run before the caller looks again. Widget
 * pointers returned here are borrowed, and may go stale once the loop runs again.
 */
#include "audit_driver.h"

#include <cstring>

#include "synthetic_input.h"

namespace audit {

namespace {

// Monotonic seconds, so a change of the system clock cannot stretch or cut short a deadline.
double now() { return double(g_get_monotonic_time()) / G_USEC_PER_SEC; }

// Appends a parent before its children, which gives the searches their tree order. The lambda
// captures nothing, as a C callback requires, so the vector travels through the data pointer.
void collect(GtkWidget* widget, std::vector<GtkWidget*>& out) {
  out.push_back(widget);
  if (!GTK_IS_CONTAINER(widget)) return;
  gtk_container_forall(
      GTK_CONTAINER(widget),
      [](GtkWidget* child, gpointer data) { collect(child, *static_cast<std::vector<GtkWidget*>*>(data)); }, &out);
}

}  // namespace

std::vector<GtkWidget*> descendants(GtkWidget* root) {
  std::vector<GtkWidget*> out;
  collect(root, out);
  return out;
}

std::string accessibleName(GtkWidget* widget) {
  const char* name = atk_object_get_name(gtk_widget_get_accessible(widget));
  return name ? name : "";
}

// Opacity multiplies up the parent chain: 0.1 inside 0.1 gives 0.01 and counts as hidden, though
// neither widget alone would.
bool isShown(GtkWidget* widget) {
  if (!gtk_widget_is_drawable(widget)) return false;
  double opacity = 1;
  for (GtkWidget* at = widget; at; at = gtk_widget_get_parent(at)) {
    if (!gtk_widget_get_child_visible(at)) return false;
    opacity *= gtk_widget_get_opacity(at);
  }
  return opacity > 0.02;
}

GtkWidget* Driver::tryFind(const std::string& name) const {
  // A page, its title and its field can share one name: the control is the one meant.
  GtkWidget* first = nullptr;
  for (GtkWidget* widget : descendants(_window)) {
    if (!isShown(widget)) continue;
    const char* id = atk_object_get_accessible_id(gtk_widget_get_accessible(widget));
    // Either the accessible name or the accessible id may match, so a caller can pass an id that
    // does not change with the language.
    if (accessibleName(widget) != name && (!id || name != id)) continue;
    if (gtk_widget_get_can_focus(widget)) return widget;
    if (!first) first = widget;
  }
  return first;
}

GtkWidget* Driver::waitForClass(const std::string& styleClass, double seconds) const {
  GtkWidget* found = nullptr;
  waitUntil(
      [&] {
        for (GtkWidget* widget : descendants(_window)) {
          if (!isShown(widget) || !gtk_style_context_has_class(gtk_widget_get_style_context(widget), styleClass.c_str()))
            continue;
          // On the page in view: a page view keeps its other pages mapped beside it.
          int x = 0, y = 0;
          // Only the widget's top-left corner is tested: one starting at x = -1 is skipped even if
          // the rest of it is in view.
          gtk_widget_translate_coordinates(widget, _window, 0, 0, &x, &y);
          if (x >= 0 && y >= 0 && x < gtk_widget_get_allocated_width(_window) &&
              y < gtk_widget_get_allocated_height(_window))
            return (found = widget) != nullptr;
        }
        return false;
      },
      seconds);
  return found;
}

GtkWidget* Driver::waitFor(const std::string& name, double seconds) const {
  GtkWidget* found = nullptr;
  waitUntil([&] { return (found = tryFind(name)) != nullptr; }, seconds);
  return found;
}

bool Driver::click(const std::string& name, double seconds) const {
  GtkWidget* widget = waitFor(name, seconds);
  if (!widget) return false;
  clickWidget(widget);
  return true;
}

void Driver::clickWidget(GtkWidget* widget) const {
  ui_test::sendClick(_window, widget, gtk_widget_get_allocated_width(widget) / 2,
                     gtk_widget_get_allocated_height(widget) / 2);
  drain();
}

void Driver::pressKey(guint keyval, GdkModifierType modifiers) const {
  ui_test::sendKey(_window, GDK_KEY_PRESS, keyval, modifiers);
  ui_test::sendKey(_window, GDK_KEY_RELEASE, keyval, modifiers);
  drain();
}

// Each child arrives with a reference of its own. Rejected children are released at once, while
// the match keeps its reference until the focus request is done. With empty `parts`, the first
// named child that is a component matches.
bool Driver::openEntry(const std::string& viewName, const std::vector<std::string>& parts, double seconds) const {
  AtkObject* entry = nullptr;
  waitUntil(
      [&] {
        for (GtkWidget* widget : descendants(_window)) {
          if (!isShown(widget) || accessibleName(widget) != viewName) continue;
          AtkObject* view = gtk_widget_get_accessible(widget);
          for (int i = 0; i < atk_object_get_n_accessible_children(view); ++i) {
            AtkObject* child = atk_object_ref_accessible_child(view, i);
            if (!child) continue;
            const char* name = atk_object_get_name(child);
            bool wanted = name != nullptr && ATK_IS_COMPONENT(child);
            for (const auto& part : parts)
              if (wanted && !std::strstr(name, part.c_str())) wanted = false;
            if (wanted) return (entry = child) != nullptr;
            g_object_unref(child);
          }
        }
        return false;
      },
      seconds);
  if (!entry) return false;
  const bool focused = atk_component_grab_focus(ATK_COMPONENT(entry));
  g_object_unref(entry);
  drain();
  // Return is sent to the window, not to the entry, so without the focus it could activate another
  // control.
  if (!focused) return false;
  pressKey(GDK_KEY_Return);
  return true;
}

// Steps by UTF-8 character, not by byte, so "ü" becomes one key press.
void Driver::type(const std::string& text) const {
  for (const char* at = text.c_str(); *at; at = g_utf8_next_char(at)) pressKey(gdk_unicode_to_keyval(g_utf8_get_char(at)));
}

bool Driver::typeInto(const std::string& name, const std::string& text) const {
  GtkWidget* field = waitFor(name);
  if (!field) return false;
  gtk_widget_grab_focus(field);
  drain();
  type(text);
  return true;
}

bool Driver::resize(int width, int height) const {
  gtk_window_resize(GTK_WINDOW(_window), width, height);
  const bool sized = waitUntil(
      [&] { return gtk_widget_get_allocated_width(_window) == width && gtk_widget_get_allocated_height(_window) == height; },
      5);
  // Runs even when the size was not reached, so the caller gets a laid-out window either way.
  settle(3);
  return sized;
}

// Redraws are queued because an idle window may paint no frame and the counter would stand still.
// Each frame has two seconds at most, so a stalled clock delays the caller but cannot hang it.
void Driver::settle(int frames) const {
  GdkFrameClock* clock = gtk_widget_get_frame_clock(_window);
  if (!clock) return drain();
  for (int i = 0; i < frames; ++i) {
    const gint64 frame = gdk_frame_clock_get_frame_counter(clock);
    gtk_widget_queue_draw(_window);
    waitUntil([&] { return gdk_frame_clock_get_frame_counter(clock) > frame; }, 2);
  }
  drain();
}

// Compares widget and opacity pairs of successive frames, so a widget added or removed also counts
// as a change. Opacities of 0.4 then 0.6 go on; 1.0 twice ends the wait.
void Driver::settleFades(double seconds) const {
  const auto opacities = [&] {
    std::vector<std::pair<GtkWidget*, double>> out;
    for (GtkWidget* widget : descendants(_window)) out.emplace_back(widget, gtk_widget_get_opacity(widget));
    return out;
  };
  const double deadline = now() + seconds;
  auto before = opacities();
  while (now() < deadline) {
    settle(1);
    auto after = opacities();
    if (after == before) return;
    before = std::move(after);
  }
}

// The condition is checked before the deadline, so it is tested at least once even with zero
// seconds. Iterations do not block, as a condition may turn true without any event; the short
// sleep keeps an idle loop from spinning.
bool Driver::waitUntil(const std::function<bool()>& condition, double seconds) const {
  const double deadline = now() + seconds;
  while (!condition()) {
    if (now() > deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
  }
  return true;
}

void Driver::pause(double seconds) const {
  waitUntil([] { return false; }, seconds);
  drain();
}

void Driver::drain() const {
  // Bounded: a running animation always has a frame due.
  const double deadline = now() + 1;
  while (g_main_context_iteration(nullptr, FALSE) && now() < deadline) {
  }
}

GtkWidget* programWindow() {
  GtkWidget* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item; item = item->next) {
    auto* window = GTK_WIDGET(item->data);
    if (gtk_window_get_window_type(GTK_WINDOW(window)) == GTK_WINDOW_TOPLEVEL && gtk_widget_get_mapped(window) &&
        gtk_bin_get_child(GTK_BIN(window)))
      found = window;
  }
  // The list belongs to the caller but the windows in it do not, so only the list is freed.
  g_list_free(windows);
  return found;
}

}  // namespace audit
