#include "utils/async/time_source.h"

#include <glib.h>

#include "utils/async/main_context.h"

namespace async {

struct MainLoopTimeSource::Entry {
  MainLoopTimeSource* owner;
  TimerId id;
  GSource* source;
  std::function<void()> fire;
};

namespace {

// A source with nothing but a ready time: it becomes ready when the monotonic clock reaches
// it, at microsecond resolution (g_timeout_add would round to milliseconds).
GSourceFuncs kReadyTimeFuncs = {nullptr, nullptr, [](GSource*, GSourceFunc callback, gpointer data) -> gboolean {
                                  return callback(data);
                                }, nullptr, nullptr, nullptr};

}  // namespace

MainLoopTimeSource::~MainLoopTimeSource() {
  for (auto& [id, entry] : _entries) {
    g_source_destroy(entry->source);
    g_source_unref(entry->source);
    delete entry;
  }
}

MonotonicTime MainLoopTimeSource::now() const { return MonotonicTime(g_get_monotonic_time()); }

TimeSource::TimerId MainLoopTimeSource::schedule(MonotonicTime deadline, std::function<void()> fire) {
  TimerId id = _nextId++;
  GSource* source = g_source_new(&kReadyTimeFuncs, sizeof(GSource));
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_ready_time(source, deadline.count());
  auto* entry = new Entry{this, id, source, std::move(fire)};
  g_source_set_callback(source, &MainLoopTimeSource::dispatch, entry, nullptr);
  GMainContext* context = g_main_context_ref_thread_default();
  g_source_attach(source, context);
  g_main_context_unref(context);
  _entries.emplace(id, entry);
  return id;
}

void MainLoopTimeSource::cancel(TimerId id) {
  auto it = _entries.find(id);
  if (it == _entries.end()) return;
  Entry* entry = it->second;
  _entries.erase(it);
  g_source_destroy(entry->source);
  g_source_unref(entry->source);
  delete entry;
}

int MainLoopTimeSource::dispatch(void* data) {
  auto* entry = static_cast<Entry*>(data);
  auto fire = std::move(entry->fire);
  entry->owner->cancel(entry->id);  // frees the entry; the source is removed after return
  try {
    fire();
  } catch (...) {
    reportUnhandled(std::current_exception(), "timer");
  }
  return G_SOURCE_REMOVE;
}

TimeSource::TimerId ManualTimeSource::schedule(MonotonicTime deadline, std::function<void()> fire) {
  TimerId id = _nextId++;
  _timers.emplace(Key{deadline, id}, std::move(fire));
  _deadlines.emplace(id, deadline);
  return id;
}

void ManualTimeSource::cancel(TimerId id) {
  auto it = _deadlines.find(id);
  if (it == _deadlines.end()) return;
  _timers.erase(Key{it->second, id});
  _deadlines.erase(it);
}

void ManualTimeSource::advance(Duration by) {
  const MonotonicTime target = _now + by;
  while (!_timers.empty() && _timers.begin()->first.deadline <= target) {
    auto node = _timers.extract(_timers.begin());
    _deadlines.erase(node.key().id);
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
TimeSource* gOverride = nullptr;
}

TimeSource& defaultTimeSource() {
  if (gOverride) return *gOverride;
  static MainLoopTimeSource real;
  return real;
}

void setDefaultTimeSource(TimeSource* source) { gOverride = source; }

}  // namespace async
