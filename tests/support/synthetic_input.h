// Input as the display server would deliver it, sent straight into GTK's event dispatch: pointer
// clicks at a point of a window and key presses to a window. Used by the UI harness and by the
// screen audit that runs inside the real program.
#pragma once

#include <gtk/gtk.h>

namespace ui_test {

// A press or release of button 1 at (x, y) of `window`, from the pointer; the caller sends and
// frees it.
GdkEvent* buttonEvent(GdkEventType type, GdkWindow* window, double x, double y);
// A press and release of button 1 at (x, y) of `widget`, delivered to the innermost shown
// GdkWindow there. False when the widget is not realised or not inside `toplevel`.
bool sendClick(GtkWidget* toplevel, GtkWidget* widget, int x, int y);
// Gives the keyboard to `toplevel` when another window on the display has taken it.
void takeKeyboardFocus(GtkWidget* toplevel);
// A key press or release sent to the window, which takes the keyboard focus first.
void sendKey(GtkWidget* toplevel, GdkEventType type, guint keyval, GdkModifierType modifiers);

}  // namespace ui_test
