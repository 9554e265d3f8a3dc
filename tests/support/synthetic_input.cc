#include "synthetic_input.h"

#include <initializer_list>

namespace ui_test {

namespace {

// The innermost shown GdkWindow at (x, y) of `window`, as the display server would pick it;
// x and y become relative to it.
GdkWindow* deepestWindowAt(GdkWindow* window, int& x, int& y) {
  for (GList* child = gdk_window_peek_children(window); child; child = child->next) {
    auto* candidate = GDK_WINDOW(child->data);
    if (!gdk_window_is_visible(candidate)) continue;
    int left = 0, top = 0;
    gdk_window_get_position(candidate, &left, &top);
    if (x >= left && y >= top && x < left + gdk_window_get_width(candidate) && y < top + gdk_window_get_height(candidate)) {
      int innerX = x - left, innerY = y - top;
      GdkWindow* found = deepestWindowAt(candidate, innerX, innerY);
      // A pass-through window (an overlay drawn over the pages, such as the confetti) takes no
      // input of its own: the display gives it to what lies below, and so does a synthetic click.
      if (found == candidate && gdk_window_get_pass_through(candidate)) continue;
      x = innerX;
      y = innerY;
      return found;
    }
  }
  return window;
}

GdkSeat* seat() { return gdk_display_get_default_seat(gdk_display_get_default()); }

}  // namespace

void takeKeyboardFocus(GtkWidget* toplevel) {
  if (GTK_IS_WINDOW(toplevel) && gtk_window_has_toplevel_focus(GTK_WINDOW(toplevel))) return;
  // The display gives the keyboard to one window at a time, and other programs on the same
  // display (tests running in parallel) take it from ours. GTK moves Tab focus only in the
  // window that has it: in any other, the focused button takes the focus again instead of
  // passing it on. A real key press reaches only the window that has the keyboard, so give it
  // to ours right before the key, in the same dispatch.
  GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
  event->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(toplevel)));
  event->focus_change.send_event = TRUE;
  event->focus_change.in = TRUE;
  gdk_event_set_device(event, gdk_seat_get_keyboard(seat()));
  gtk_main_do_event(event);
  gdk_event_free(event);
}

GdkEvent* buttonEvent(GdkEventType type, GdkWindow* window, double x, double y) {
  GdkEvent* event = gdk_event_new(type);
  event->button.window = GDK_WINDOW(g_object_ref(window));
  event->button.send_event = TRUE;
  event->button.time = GDK_CURRENT_TIME;
  event->button.x = x;
  event->button.y = y;
  event->button.button = 1;
  event->button.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
  gdk_event_set_device(event, gdk_seat_get_pointer(seat()));
  return event;
}

bool sendClick(GtkWidget* toplevel, GtkWidget* widget, int x, int y) {
  if (!gtk_widget_get_realized(widget)) return false;
  int windowX = 0, windowY = 0;
  if (!gtk_widget_translate_coordinates(widget, toplevel, x, y, &windowX, &windowY)) return false;
  GdkWindow* target = deepestWindowAt(gtk_widget_get_window(toplevel), windowX, windowY);
  for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    GdkEvent* event = buttonEvent(type, target, windowX, windowY);
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
  return true;
}

void sendKey(GtkWidget* toplevel, GdkEventType type, guint keyval, GdkModifierType modifiers) {
  takeKeyboardFocus(toplevel);
  GdkEvent* event = gdk_event_new(type);
  event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(toplevel)));
  event->key.send_event = TRUE;
  event->key.time = GDK_CURRENT_TIME;
  event->key.keyval = keyval;
  event->key.state = modifiers;
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys, &count) &&
      count > 0) {
    event->key.hardware_keycode = guint16(keys[0].keycode);
    event->key.group = guint8(keys[0].group);
  }
  g_free(keys);
  gdk_event_set_device(event, gdk_seat_get_keyboard(seat()));
  gtk_main_do_event(event);
  gdk_event_free(event);
}

}  // namespace ui_test
