// The main loop of a benchmark with a real window: run until idle, then paint what changed, as
// the next frame would, and time it in milliseconds.
#pragma once

#include <gtk/gtk.h>

#include <chrono>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

inline void idle() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gdk_window_process_all_updates();
  G_GNUC_END_IGNORE_DEPRECATIONS
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

}  // namespace bench
