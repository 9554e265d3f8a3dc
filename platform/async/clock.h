// The one clock: wall time, monotonic time and timers, injectable so that tests move time
// without waiting.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace async {

using Duration = std::chrono::microseconds;
// A point on the monotonic clock, as a distance from its (arbitrary) origin.
using MonotonicTime = std::chrono::microseconds;
// Microseconds since the Unix epoch, UTC.
using WallMicros = std::int64_t;

// The clock and the timer facility in one: code that reads the time, waits or measures takes a
// Clock& (defaultClock() unless a caller injects one). Only used on the main thread.
class Clock {
 public:
  using TimerId = std::uint64_t;

  virtual ~Clock() = default;
  // Monotonic time: for durations, time-outs and timers.
  virtual MonotonicTime now() const = 0;
  // Wall time: for "now" in records, days and dates.
  virtual WallMicros wallNow() const = 0;
  // Calls `fire` once, on the main context, at or after `deadline`. The id is never 0.
  virtual TimerId schedule(MonotonicTime deadline, std::function<void()> fire) = 0;
  // Cancelling an id that fired or was cancelled is harmless.
  virtual void cancel(TimerId id) = 0;
};

// The real clocks (CLOCK_MONOTONIC, CLOCK_REALTIME) and GLib sources on the thread-default context.
class MainLoopClock final : public Clock {
 public:
  ~MainLoopClock() override;
  MonotonicTime now() const override;
  WallMicros wallNow() const override;
  TimerId schedule(MonotonicTime deadline, std::function<void()> fire) override;
  void cancel(TimerId id) override;

 private:
  struct Entry;
  static int dispatch(void* data);
  std::map<TimerId, Entry*> _entries;
  TimerId _nextId = 1;
};

// A clock that stands still until advanced. Timers fire synchronously inside advance(), in
// deadline order (equal deadlines in scheduling order), with now() set to each deadline; wall
// time moves with it.
class ManualClock final : public Clock {
 public:
  // 2026-01-01T00:00:00Z unless a test sets another wall time.
  static constexpr WallMicros kDefaultWall = 1'767'225'600'000'000;

  explicit ManualClock(MonotonicTime start = MonotonicTime(1'000'000), WallMicros wall = kDefaultWall)
      : _now(start), _wallAtStart(wall - start.count()) {}
  MonotonicTime now() const override { return _now; }
  WallMicros wallNow() const override { return _wallAtStart + _now.count(); }
  // Sets the wall time without moving the monotonic clock (a changed system clock).
  void setWallTime(WallMicros wall) { _wallAtStart = wall - _now.count(); }
  TimerId schedule(MonotonicTime deadline, std::function<void()> fire) override;
  void cancel(TimerId id) override;

  // Moves time forward by `by`, firing every timer that falls due, including timers scheduled
  // by the ones that fire.
  void advance(Duration by);
  std::size_t pendingTimers() const { return _timers.size(); }

 private:
  struct Key {
    MonotonicTime deadline;
    TimerId id;
    bool operator<(const Key& other) const { return deadline != other.deadline ? deadline < other.deadline : id < other.id; }
  };
  MonotonicTime _now;
  WallMicros _wallAtStart;
  TimerId _nextId = 1;
  std::map<Key, std::function<void()>> _timers;
  std::map<TimerId, MonotonicTime> _deadlines;
};

// The process-wide clock used when none is injected, also by the records' "now" defaults.
// setDefaultClock(nullptr) restores the real clock; tests set a ManualClock before creating
// what they test.
Clock& defaultClock();
void setDefaultClock(Clock* clock);

}  // namespace async
