// The main loop of a benchmark with a real window: run until idle, then paint what changed, as
// the next frame would, and time it in milliseconds.
#pragma once

#include <gtk/gtk.h>

#include <time.h>

#include <chrono>
#include <functional>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The processor time of the calling thread: a turn's share of it is its own work, without the
// time it waited for a core on a loaded machine.
inline Clock::duration threadCpu() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(now.tv_sec) +
                                                     std::chrono::nanoseconds(now.tv_nsec));
}

inline void idle() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gdk_window_process_all_updates();
  G_GNUC_END_IGNORE_DEPRECATIONS
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

// The main loop as the program runs it: frames come from the window's frame clock, idle work runs
// between them. While it lives, every turn of the default context is timed without its wait in
// poll(), so a turn's time is how long the loop was held: a handler, a frame's layout and paint,
// an idle callback.
class HoldMeter {
 public:
  HoldMeter() { g_main_context_set_poll_func(nullptr, &HoldMeter::_poll); }
  ~HoldMeter() { g_main_context_set_poll_func(nullptr, g_poll); }
  HoldMeter(const HoldMeter&) = delete;
  HoldMeter& operator=(const HoldMeter&) = delete;

  // One turn, waiting for a source as long as needed; returns the time the turn held the loop,
  // in `waited` the time it spent waiting and in `cpu` the processor time it took.
  Clock::duration turn(Clock::duration* waited = nullptr, Clock::duration* cpu = nullptr) {
    const auto polledBefore = _polled;
    const auto start = Clock::now();
    const auto cpuBefore = threadCpu();
    g_main_context_iteration(nullptr, TRUE);
    if (cpu) *cpu = threadCpu() - cpuBefore;
    const auto wait = _polled - polledBefore;
    if (waited) *waited = wait;
    return Clock::now() - start - wait;
  }

 private:
  static gint _poll(GPollFD* fds, guint count, gint timeout) {
    const auto start = Clock::now();
    const gint result = g_poll(fds, count, timeout);
    _polled += Clock::now() - start;
    return result;
  }
  static inline Clock::duration _polled{};
};

// What one user action cost: the time to the first frame painted with `shown` true, the longest
// turn the loop was held on the way there and until it settled (and the most processor time a
// turn took), and how long it took to settle.
struct ActionTiming {
  Clock::duration firstView{}, worstHold{}, worstHoldCpu{}, settled{};
  bool shown = false;
};

// Runs `act` (as one turn: a click's handler), then the loop until a frame of `window` was painted
// with `shown` true and the loop waited `quiet` for its next source (or `limit` passed).
inline ActionTiming timeAction(HoldMeter& meter, GtkWidget* window, const std::function<void()>& act,
                               const std::function<bool()>& shown, Clock::duration quiet = std::chrono::milliseconds(60),
                               Clock::duration limit = std::chrono::seconds(4)) {
  struct Watch {
    const std::function<bool()>* shown;
    Clock::time_point start;
    ActionTiming* timing;
  };
  ActionTiming timing;
  Watch watch{&shown, Clock::now(), &timing};
  GdkFrameClock* frames = gtk_widget_get_frame_clock(window);
  const gulong handler = g_signal_connect(frames, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
                                            auto* w = static_cast<Watch*>(data);
                                            if (w->timing->shown || !(*w->shown)()) return;
                                            w->timing->shown = true;
                                            w->timing->firstView = Clock::now() - w->start;
                                          }),
                                          &watch);
  // Wakes the loop when nothing else would, so a quiet loop is seen as such.
  const auto quietMs = std::chrono::duration_cast<std::chrono::milliseconds>(quiet).count();
  const guint wake = g_timeout_add(
      static_cast<guint>(quietMs), +[](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  const auto cpuStart = threadCpu();
  act();
  timing.worstHold = Clock::now() - watch.start;
  timing.worstHoldCpu = threadCpu() - cpuStart;
  while (Clock::now() - watch.start < limit) {
    Clock::duration waited{}, cpu{};
    timing.worstHold = std::max(timing.worstHold, meter.turn(&waited, &cpu));
    timing.worstHoldCpu = std::max(timing.worstHoldCpu, cpu);
    if (timing.shown && waited >= quiet * 9 / 10) break;
  }
  timing.settled = Clock::now() - watch.start;
  g_source_remove(wake);
  g_signal_handler_disconnect(frames, handler);
  return timing;
}

}  // namespace bench
