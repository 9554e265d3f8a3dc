/*
 * A tick callback waits until the widget is mapped, then hooks the frame clock's after-paint
 * signal, whose handler prints once and disconnects itself.
 */
#include "platform/toolkit/frame_mark.h"

#include <gdkmm/frameclock.h>
#include <glib.h>

#include <cstdio>
#include <cstdlib>

namespace toolkit {

namespace {

struct Mark {
  std::string name;
  gulong handler = 0;
};

void onAfterPaint(GdkFrameClock* clock, Mark* mark) {
  std::printf("first frame of %s at %lld\n", mark->name.c_str(), static_cast<long long>(g_get_real_time()));
  // _Exit need not flush stdio buffers, so the line is written out first.
  std::fflush(stdout);
  const char* exitAfter = g_getenv("TAVIK_EXIT_AFTER_FRAME");
  if (exitAfter && mark->name == exitAfter) std::_Exit(0);
  g_signal_handler_disconnect(clock, mark->handler);  // frees the mark
}

}  // namespace

void markFirstFrame(Gtk::Widget& widget, std::string name) {
  // Read once per process: changing the variables after the first call has no effect.
  static const bool enabled = g_getenv("TAVIK_FRAME_MARKS") || g_getenv("TAVIK_EXIT_AFTER_FRAME");
  if (!enabled) return;
  widget.add_tick_callback([&widget, name = std::move(name)](const Glib::RefPtr<Gdk::FrameClock>& clock) {
    if (!widget.get_mapped()) return true;
    auto* mark = new Mark{name};
    mark->handler = g_signal_connect_data(
        clock->gobj(), "after-paint", G_CALLBACK(onAfterPaint), mark,
        [](gpointer data, GClosure*) { delete static_cast<Mark*>(data); }, GConnectFlags(0));
    // Ends the tick callback; the mark now belongs to the signal connection.
    return false;
  });
}

}  // namespace toolkit
