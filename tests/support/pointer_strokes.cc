/*
 * Builds GDK button and motion events and hands them straight to GTK's dispatch, then lets the
 * main loop finish what they queued.
 */
#include "pointer_strokes.h"

#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "synthetic_input.h"

namespace ui_test {

namespace {

// Takes ownership of the event: it is freed here after dispatch.
void send(GdkEvent* event) {
  gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
  gtk_main_do_event(event);
  gdk_event_free(event);
}

}  // namespace

void drawStroke(Gtk::Widget& widget, const std::vector<std::pair<double, double>>& points) {
  ASSERT_FALSE(points.empty());
  ASSERT_TRUE(widget.get_realized() && widget.get_has_window()) << "needs a realised widget with its own window";
  GdkWindow* window = widget.get_window()->gobj();
  send(buttonEvent(GDK_BUTTON_PRESS, window, points.front().first, points.front().second));
  // The first point gets a motion too: two points make a press, two motions and a release.
  for (const auto& [x, y] : points) {
    GdkEvent* event = gdk_event_new(GDK_MOTION_NOTIFY);
    // Freeing the event drops a reference on its window, so the event needs one of its own.
    event->motion.window = GDK_WINDOW(g_object_ref(window));
    event->motion.send_event = TRUE;
    event->motion.time = GDK_CURRENT_TIME;
    event->motion.x = x;
    event->motion.y = y;
    event->motion.state = GDK_BUTTON1_MASK;
    send(event);
  }
  send(buttonEvent(GDK_BUTTON_RELEASE, window, points.back().first, points.back().second));
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

}  // namespace ui_test
