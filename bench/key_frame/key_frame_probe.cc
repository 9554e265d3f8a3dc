// The key-to-frame probe: a GTK module that a benchmark loads into the real program, and into
// the plain GTK peer, with GTK_MODULES. Once a question page shows (in the program it first
// opens the home page's recommended set of 20 questions), it answers every question by keys sent
// through the display server (XTest): "1", Space for the solution, Space for the next question.
// For each next question it notes when the key was sent, when GTK dispatched it to the window,
// and the frame clock's after-paint of the first frame drawn with the new page (the page's focus
// place, named "Frage k von n", has the focus and the window was drawn in that frame). For each
// reveal (the first Space) it notes the same up to the first frame drawn with the reveal under
// way: a label of the page (the reveal button's) reads otherwise than before the key, and every
// part of the page that was transparent before it (the explanation) has begun to fade in.
//
// TAVIK_KEY_FRAME_REPORT: the report file; one line per next question, "next <sent> <dispatched>
// <painted> <handled> <frame start> <ticks done> <layout done> <paint done> <idle> <last frame>
// <cpu>" in microseconds of the monotonic clock (handled: the key's handling returned; frame
// start: the before-paint of the frame that showed the page; ticks, layout and paint done: the
// ends of those phases of that frame; idle: how long the main loop slept in poll between the
// handling and the frame start; last frame: the after-paint of the last frame before the key,
// drawn or not; cpu: the main thread's processor time from the key to the after-paint). "reveal"
// lines hold the same fields for the reveal with, before the cpu, the longest of the frames drawn
// in the 250 ms after its first (its fade's frames), before-paint to after-paint. A reveal not
// seen within 3 s leaves "reveal-missed" with whether the labels changed and the opacity of each
// part that was transparent. Then "done". Without it the module does nothing.
// TAVIK_KEY_FRAME_PAUSE_MS: how long the student reads before each key (default 250).
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gmodule.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "audit_driver.h"

namespace {

struct Probe {
  GtkWidget* window = nullptr;
  gint64 dispatched = 0;                      // the last key press GTK dispatched
  gint64 dispatchedCpu = 0;                   // the main thread's processor time then
  gint64 handled = 0;                         // and when its handling returned
  gint64 frameStart = 0, lastFrameStart = 0;  // before-paint of the frame under way, of the last drawn
  // Ends of the phases of the frame under way, and of the last drawn.
  gint64 ticksDone = 0, layoutDone = 0, paintDone = 0;
  gint64 lastTicksDone = 0, lastLayoutDone = 0, lastPaintDone = 0;
  gint64 anyFrameEnd = 0;     // after-paint of the last frame, drawn or not
  gint64 frameBeforeKey = 0;  // that, as the last key press was dispatched
  // Time the main loop spent asleep in poll, in all; as the key's handling returned, and as the
  // frame under way (the last drawn) began.
  gint64 slept = 0, sleptAtHandled = 0, sleptAtFrameStart = 0, lastSleptAtFrameStart = 0;
  bool drawn = false;  // the window was drawn since the last after-paint
  // Set by the after-paint of a frame in which the window was drawn.
  gint64 lastPaint = 0, lastPaintCpu = 0;
  std::string paintedFocus;
  // The reveal under watch: the page, its labels' texts before the key and its parts that were
  // transparent then (held, so the check never meets a freed widget).
  GtkWidget* revealPage = nullptr;
  std::string labelsBefore;
  std::vector<GtkWidget*> transparentBefore;
  bool watchingReveal = false;
  // The first frame drawn with the reveal under way: its after-paint, before-paint, phase ends
  // and the sleep so far as it began; then the longest frame of the fade after it.
  gint64 revealPaint = 0, revealFrameStart = 0, revealTicksDone = 0, revealLayoutDone = 0, revealPaintDone = 0;
  gint64 revealSleptAtFrameStart = 0, fadeFrameWorst = 0, revealPaintCpu = 0;
};

// The main thread's own processor time (the probe runs on it), which other programs on a
// shared machine do not lengthen.
gint64 threadCpuMicros() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return gint64(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

Probe& probe() {
  static Probe p;
  return p;
}

std::string focusName() {
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(probe().window));
  if (!focus || !gtk_widget_is_drawable(focus)) return "";
  return audit::accessibleName(focus);
}

bool onQuestionPage(const std::string& name) {
  return name.rfind("Frage ", 0) == 0 && name.find(" von ") != std::string::npos;
}

void onEvent(GdkEvent* event, gpointer) {
  const bool press = event->type == GDK_KEY_PRESS;
  if (press) {
    probe().dispatched = g_get_monotonic_time();
    probe().dispatchedCpu = threadCpuMicros();
    probe().frameBeforeKey = probe().anyFrameEnd;
  }
  gtk_main_do_event(event);
  if (press) {
    probe().handled = g_get_monotonic_time();
    probe().sleptAtHandled = probe().slept;
  }
}

GPollFunc& defaultPoll() {
  static GPollFunc poll = nullptr;
  return poll;
}

gint timedPoll(GPollFD* fds, guint count, gint timeout) {
  const gint64 start = g_get_monotonic_time();
  const gint result = defaultPoll()(fds, count, timeout);
  probe().slept += g_get_monotonic_time() - start;
  return result;
}

gboolean onDraw(GtkWidget*, cairo_t*, gpointer) {
  probe().drawn = true;
  return FALSE;
}

void onBeforePaint(GdkFrameClock*, gpointer) {
  probe().frameStart = g_get_monotonic_time();
  probe().sleptAtFrameStart = probe().slept;
  probe().ticksDone = probe().layoutDone = probe().paintDone = 0;
}
void onUpdateDone(GdkFrameClock*, gpointer) { probe().ticksDone = g_get_monotonic_time(); }
void onLayoutDone(GdkFrameClock*, gpointer) { probe().layoutDone = g_get_monotonic_time(); }
void onPaintDone(GdkFrameClock*, gpointer) { probe().paintDone = g_get_monotonic_time(); }

// The texts of the page's drawable labels, in tree order.
std::string labelTexts(GtkWidget* page) {
  std::string texts;
  for (GtkWidget* widget : audit::descendants(page))
    if (GTK_IS_LABEL(widget) && gtk_widget_is_drawable(widget))
      texts.append(gtk_label_get_text(GTK_LABEL(widget))).push_back('\n');
  return texts;
}

void watchReveal() {
  Probe& p = probe();
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(p.window));
  p.revealPage = focus ? gtk_widget_get_parent(focus) : nullptr;
  if (!p.revealPage) return;
  g_object_ref(p.revealPage);
  p.labelsBefore = labelTexts(p.revealPage);
  // Scroll bars that show only while scrolling are transparent at rest.
  for (GtkWidget* widget : audit::descendants(p.revealPage))
    if (gtk_widget_get_visible(widget) && gtk_widget_get_opacity(widget) == 0 && !GTK_IS_SCROLLBAR(widget))
      p.transparentBefore.push_back(GTK_WIDGET(g_object_ref(widget)));
  p.revealPaint = p.fadeFrameWorst = 0;
  p.watchingReveal = true;
}

void endRevealWatch() {
  Probe& p = probe();
  p.watchingReveal = false;
  for (GtkWidget* widget : p.transparentBefore) g_object_unref(widget);
  p.transparentBefore.clear();
  if (p.revealPage) g_object_unref(p.revealPage);
  p.revealPage = nullptr;
}

bool revealUnderWay() {
  Probe& p = probe();
  for (GtkWidget* widget : p.transparentBefore)
    if (gtk_widget_get_opacity(widget) <= 0) return false;
  return labelTexts(p.revealPage) != p.labelsBefore;
}

void onAfterPaint(GdkFrameClock*, gpointer) {
  Probe& p = probe();
  p.anyFrameEnd = g_get_monotonic_time();
  if (!p.drawn) return;
  p.drawn = false;
  p.lastFrameStart = p.frameStart;
  p.lastSleptAtFrameStart = p.sleptAtFrameStart;
  p.lastTicksDone = p.ticksDone;
  p.lastLayoutDone = p.layoutDone;
  p.lastPaintDone = p.paintDone;
  p.lastPaint = g_get_monotonic_time();
  p.lastPaintCpu = threadCpuMicros();
  p.paintedFocus = focusName();
  if (p.revealPaint && p.lastFrameStart < p.revealPaint + 250 * 1000)
    p.fadeFrameWorst = std::max(p.fadeFrameWorst, p.lastPaint - p.lastFrameStart);
  if (p.watchingReveal && p.revealPage && revealUnderWay()) {
    p.watchingReveal = false;
    p.revealPaint = p.lastPaint;
    p.revealPaintCpu = p.lastPaintCpu;
    p.revealFrameStart = p.lastFrameStart;
    p.revealTicksDone = p.lastTicksDone;
    p.revealLayoutDone = p.lastLayoutDone;
    p.revealPaintDone = p.lastPaintDone;
    p.revealSleptAtFrameStart = p.lastSleptAtFrameStart;
  }
}

// A press and release through the display server, to the window under the pointer; returns
// when they were sent.
gint64 sendKey(guint keyval) {
  Display* display = gdk_x11_display_get_xdisplay(gtk_widget_get_display(probe().window));
  const KeyCode code = XKeysymToKeycode(display, keyval);
  const gint64 sent = g_get_monotonic_time();
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  XFlush(display);
  return sent;
}

// The keyboard and the pointer to the window, as a student's hand on it (no window manager
// gives the focus here).
void takeKeyboard() {
  GdkWindow* gdk = gtk_widget_get_window(probe().window);
  Display* display = gdk_x11_display_get_xdisplay(gdk_window_get_display(gdk));
  int x = 0, y = 0;
  gdk_window_get_origin(gdk, &x, &y);
  XTestFakeMotionEvent(display, -1, x + 4, y + gdk_window_get_height(gdk) - 4, CurrentTime);
  XSetInputFocus(display, gdk_x11_window_get_xid(gdk), RevertToParent, CurrentTime);
  XSync(display, False);
}

// The program's road to a session: past the notice that a stored sign-in cannot be read, then
// the recommended set of 20 questions. The peer shows its session at once.
bool reachSession(const audit::Driver& d) {
  const gint64 deadline = g_get_monotonic_time() + 90 * G_USEC_PER_SEC;
  bool asked = false;
  while (g_get_monotonic_time() < deadline) {
    if (onQuestionPage(focusName())) return true;
    if (d.tryFind("Gesperrt")) {
      d.pause(1.5);
      if (GtkWidget* on = d.tryFind("Weiter")) d.clickWidget(on);
    }
    if (!asked && d.tryFind("Empfohlenes Üben")) {
      d.pause(1.0);
      // Every difficulty, so that the seed holds enough questions.
      d.click("Leicht", 2);
      d.click("Mittel", 2);
      if (d.click("20 Fragen", 2) && d.click("Üben", 2)) asked = true;
    }
    d.pause(0.2);
  }
  return false;
}

void run(GtkWidget* window) {
  Probe& p = probe();
  p.window = window;
  const char* pauseText = g_getenv("TAVIK_KEY_FRAME_PAUSE_MS");
  const double pause = (pauseText && *pauseText ? std::atof(pauseText) : 250.0) / 1000.0;
  FILE* report = std::fopen(g_getenv("TAVIK_KEY_FRAME_REPORT"), "w");
  if (!report) std::_Exit(2);
  const audit::Driver d(window);
  if (!reachSession(d)) {
    std::fprintf(report, "unreachable\n");
    std::fclose(report);
    std::_Exit(1);
  }
  // The session is created before its pages take keys; the first page's picture comes in.
  d.pause(2.0);
  gdk_event_handler_set(onEvent, nullptr, nullptr);
  g_signal_connect(window, "draw", G_CALLBACK(onDraw), nullptr);
  g_signal_connect(gtk_widget_get_frame_clock(window), "before-paint", G_CALLBACK(onBeforePaint), nullptr);
  g_signal_connect(gtk_widget_get_frame_clock(window), "after-paint", G_CALLBACK(onAfterPaint), nullptr);
  // After GTK's own handlers of these phases.
  g_signal_connect_after(gtk_widget_get_frame_clock(window), "update", G_CALLBACK(onUpdateDone), nullptr);
  g_signal_connect_after(gtk_widget_get_frame_clock(window), "layout", G_CALLBACK(onLayoutDone), nullptr);
  g_signal_connect_after(gtk_widget_get_frame_clock(window), "paint", G_CALLBACK(onPaintDone), nullptr);
  defaultPoll() = g_main_context_get_poll_func(nullptr);
  g_main_context_set_poll_func(nullptr, timedPoll);
  takeKeyboard();
  d.pause(0.5);
  int current = 0, total = 0;
  std::sscanf(focusName().c_str(), "Frage %d von %d", &current, &total);
  // Waits for the first frame drawn after `since` whose focus is `name`, or any other than
  // `name` when `other`.
  auto frameWith = [&](gint64 since, const std::string& name, bool other) {
    return d.waitUntil(
        [&] { return p.lastPaint > since && onQuestionPage(p.paintedFocus) && (p.paintedFocus == name) != other; }, 3.0);
  };
  for (int i = current; total > 0 && i < total; ++i) {
    const std::string page = focusName();
    d.pause(pause);
    gint64 sent = sendKey(GDK_KEY_1);
    frameWith(sent, page, false);
    d.pause(pause);
    watchReveal();
    p.dispatched = 0;
    sent = sendKey(GDK_KEY_space);
    const bool revealed = d.waitUntil([&] { return p.revealPaint > 0; }, 3.0);
    d.pause(pause);
    if (revealed && p.dispatched > 0)
      std::fprintf(report, "reveal %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld\n",
                   static_cast<long long>(sent), static_cast<long long>(p.dispatched), static_cast<long long>(p.revealPaint),
                   static_cast<long long>(p.handled), static_cast<long long>(p.revealFrameStart),
                   static_cast<long long>(p.revealTicksDone), static_cast<long long>(p.revealLayoutDone),
                   static_cast<long long>(p.revealPaintDone),
                   static_cast<long long>(p.revealSleptAtFrameStart - p.sleptAtHandled),
                   static_cast<long long>(p.frameBeforeKey), static_cast<long long>(p.fadeFrameWorst),
                   static_cast<long long>(p.revealPaintCpu - p.dispatchedCpu));
    if (!revealed) {
      std::fprintf(report, "reveal-missed labels-changed=%d",
                   int(p.revealPage && labelTexts(p.revealPage) != p.labelsBefore));
      for (GtkWidget* widget : p.transparentBefore)
        std::fprintf(report, " %s=%.2f", G_OBJECT_TYPE_NAME(widget), gtk_widget_get_opacity(widget));
      std::fprintf(report, "\n");
    }
    endRevealWatch();
    p.revealPaint = 0;
    p.dispatched = 0;
    sent = sendKey(GDK_KEY_space);
    // The last page's Space opens the result.
    if (i + 1 == total) break;
    if (!frameWith(sent, page, true)) {
      std::fprintf(report, "stuck %s\n", page.c_str());
      break;
    }
    std::fprintf(report, "next %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld\n", static_cast<long long>(sent),
                 static_cast<long long>(p.dispatched), static_cast<long long>(p.lastPaint),
                 static_cast<long long>(p.handled), static_cast<long long>(p.lastFrameStart),
                 static_cast<long long>(p.lastTicksDone), static_cast<long long>(p.lastLayoutDone),
                 static_cast<long long>(p.lastPaintDone), static_cast<long long>(p.lastSleptAtFrameStart - p.sleptAtHandled),
                 static_cast<long long>(p.frameBeforeKey), static_cast<long long>(p.lastPaintCpu - p.dispatchedCpu));
  }
  std::fprintf(report, "done\n");
  std::fclose(report);
  std::_Exit(0);
}

}  // namespace

extern "C" G_MODULE_EXPORT void gtk_module_init(gint*, gchar***) {
  if (!g_getenv("TAVIK_KEY_FRAME_REPORT")) return;
  g_timeout_add(
      100,
      [](gpointer) -> gboolean {
        GtkWidget* window = audit::programWindow();
        if (!window) return G_SOURCE_CONTINUE;
        run(window);
        return G_SOURCE_REMOVE;
      },
      nullptr);
}
