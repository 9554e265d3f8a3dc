// Monotonic time and timers, injectable so that tests advance time without waiting.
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

// The clock and the timer facility in one: code that waits or measures takes a TimeSource&
// (defaultTimeSource() unless a caller injects one).
class TimeSource {
 public:
  using TimerId = std::uint64_t;

  virtual ~TimeSource() = default;
  virtual MonotonicTime now() const = 0;
  // Calls `fire` once, on the main context, at or after `deadline`. The id is never 0.
  virtual TimerId schedule(MonotonicTime deadline, std::function<void()> fire) = 0;
  // Cancelling an id that fired or was cancelled is harmless.
  virtual void cancel(TimerId id) = 0;
};

// The real monotonic clock (CLOCK_MONOTONIC) and GLib sources on the thread-default context.
class MainLoopTimeSource final : public TimeSource {
 public:
  ~MainLoopTimeSource() override;
  MonotonicTime now() const override;
  TimerId schedule(MonotonicTime deadline, std::function<void()> fire) override;
  void cancel(TimerId id) override;

 private:
  struct Entry;
  static int dispatch(void* data);
  std::map<TimerId, Entry*> _entries;
  TimerId _nextId = 1;
};

// A clock that stands still until advanced. Timers fire synchronously inside advance(), in
// deadline order (equal deadlines in scheduling order), with now() set to each deadline.
class ManualTimeSource final : public TimeSource {
 public:
  explicit ManualTimeSource(MonotonicTime start = MonotonicTime(1'000'000)) : _now(start) {}
  MonotonicTime now() const override { return _now; }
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
    bool operator<(const Key& other) const {
      return deadline != other.deadline ? deadline < other.deadline : id < other.id;
    }
  };
  MonotonicTime _now;
  TimerId _nextId = 1;
  std::map<Key, std::function<void()>> _timers;
  std::map<TimerId, MonotonicTime> _deadlines;
};

// The process-wide source used when none is injected. setDefaultTimeSource(nullptr) restores
// the real clock; tests set a ManualTimeSource before creating what they test.
TimeSource& defaultTimeSource();
void setDefaultTimeSource(TimeSource* source);

}  // namespace async
