// One-shot and repeating timers on the monotonic clock, and an awaitable sleep.
#pragma once

#include <coroutine>
#include <functional>

#include "platform/async/clock.h"

namespace async {

// A one-shot timer owned by its user: destroying or cancelling it means the callback never
// runs. Starting it again replaces the pending deadline.
class Timer {
 public:
  explicit Timer(Clock& source = defaultClock()) : _source(source) {}
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  ~Timer() { cancel(); }

  void start(Duration delay, std::function<void()> callback);
  void cancel();
  bool isActive() const { return _id != 0; }

 private:
  Clock& _source;
  Clock::TimerId _id = 0;
};

// Fires every `period` at fixed rate from its start: a late tick does not shift later ones,
// and ticks missed while the loop was busy are skipped rather than fired in a burst.
class RepeatingTimer {
 public:
  explicit RepeatingTimer(Clock& source = defaultClock()) : _source(source) {}
  RepeatingTimer(const RepeatingTimer&) = delete;
  RepeatingTimer& operator=(const RepeatingTimer&) = delete;
  ~RepeatingTimer() { cancel(); }

  void start(Duration period, std::function<void()> callback);
  void cancel();
  bool isActive() const { return _id != 0; }

 private:
  void arm();
  Clock& _source;
  Clock::TimerId _id = 0;
  Duration _period{};
  MonotonicTime _next{};
  std::function<void()> _callback;
};

// `co_await sleepFor(d)` resumes the coroutine after `d` on the given clock. Destroying the
// suspended frame cancels the timer.
class SleepAwaiter {
 public:
  SleepAwaiter(Duration delay, Clock& source) : _timer(source), _delay(delay) {}
  bool await_ready() const noexcept { return _delay.count() <= 0; }
  void await_suspend(std::coroutine_handle<> handle) {
    _timer.start(_delay, [handle] { handle.resume(); });
  }
  void await_resume() const noexcept {}

 private:
  Timer _timer;
  Duration _delay;
};

inline SleepAwaiter sleepFor(Duration delay, Clock& source = defaultClock()) { return SleepAwaiter(delay, source); }

}  // namespace async
