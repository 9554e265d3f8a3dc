/*
 * Implements timers in two ways: as GLib sources dispatched by a main loop, and as an ordered map
 * whose entries fire only while time is advanced by hand. Either way a timer leaves the
 * bookkeeping before its callback runs, so the callback can cancel its own id or schedule again.
 * Exceptions from callbacks go to reportUnhandled.
 */
#include "platform/async/clock.h"

#include <glib.h>

#include "platform/async/main_context.h"

namespace async {

struct MainLoopClock::Entry {
  MainLoopClock* owner;
  TimerId id;
  GSource* source;
  std::function<void()> fire;
};

namespace {

// A source with nothing but a ready time: it becomes ready when the monotonic clock reaches
// it, at microsecond resolution (g_timeout_add would round to milliseconds).
GSourceFuncs kReadyTimeFuncs = {
    nullptr, nullptr, [](GSource*, GSourceFunc callback, gpointer data) -> gboolean {
                                  return callback(data); },
    nullptr, nullptr, nullptr};

}  // namespace

MainLoopClock::~MainLoopClock() {
  for (auto& [id, entry] : _entries) {
    g_source_destroy(entry->source);
    g_source_unref(entry->source);
    delete entry;
  }
}

MonotonicTime MainLoopClock::now() const { return MonotonicTime(g_get_monotonic_time()); }

WallMicros MainLoopClock::wallNow() const { return g_get_real_time(); }

Clock::TimerId MainLoopClock::schedule(MonotonicTime deadline, std::function<void()> fire) {
  TimerId id = _nextId++;
  GSource* source = g_source_new(&kReadyTimeFuncs, sizeof(GSource));
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_ready_time(source, deadline.count());
  auto* entry = new Entry{this, id, source, std::move(fire)};
  // No destroy notifier is passed, so the entry is freed by cancel() or the destructor, along with
  // the source reference kept here.
  g_source_set_callback(source, &MainLoopClock::dispatch, entry, nullptr);
  GMainContext* context = g_main_context_ref_thread_default();
  g_source_attach(source, context);
  g_main_context_unref(context);
  _entries.emplace(id, entry);
  return id;
}

void MainLoopClock::cancel(TimerId id) {
  auto it = _entries.find(id);
  if (it == _entries.end()) return;
  Entry* entry = it->second;
  _entries.erase(it);
  g_source_destroy(entry->source);
  g_source_unref(entry->source);
  delete entry;
}

int MainLoopClock::dispatch(void* data) {
  auto* entry = static_cast<Entry*>(data);
  // Moved out first because cancel() deletes the entry that holds it.
  auto fire = std::move(entry->fire);
  entry->owner->cancel(entry->id);  // frees the entry; the source is removed after return
  try {
    fire();
  } catch (...) {
    reportUnhandled(std::current_exception(), "timer");
  }
  return G_SOURCE_REMOVE;
}

Clock::TimerId ManualClock::schedule(MonotonicTime deadline, std::function<void()> fire) {
  TimerId id = _nextId++;
  _timers.emplace(Key{deadline, id}, std::move(fire));
  _deadlines.emplace(id, deadline);
  return id;
}

void ManualClock::cancel(TimerId id) {
  auto it = _deadlines.find(id);
  if (it == _deadlines.end()) return;
  // The timer map is ordered by deadline, so the second map supplies the deadline needed to
  // rebuild the key from an id.
  _timers.erase(Key{it->second, id});
  _deadlines.erase(it);
}

void ManualClock::advance(Duration by) {
  const MonotonicTime target = _now + by;
  // The earliest timer is looked up afresh each round: from 0, advance(20) with a timer at 10 that
  // schedules another for 15 fires both, then ends at 20.
  while (!_timers.empty() && _timers.begin()->first.deadline <= target) {
    auto node = _timers.extract(_timers.begin());
    _deadlines.erase(node.key().id);
    // An overdue timer fires without moving time backwards.
    if (node.key().deadline > _now) _now = node.key().deadline;
    try {
      node.mapped()();
    } catch (...) {
      reportUnhandled(std::current_exception(), "timer");
    }
  }
  _now = target;
}

namespace {
Clock* gOverride = nullptr;
}

Clock& defaultClock() {
  if (gOverride) return *gOverride;
  static MainLoopClock real;
  return real;
}

// Only the pointer is kept, so the clock must outlive its use here.
void setDefaultClock(Clock* source) { gOverride = source; }

}  // namespace async
