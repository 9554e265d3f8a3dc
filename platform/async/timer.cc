#include "platform/async/timer.h"

#include <utility>

namespace async {

void Timer::start(Duration delay, std::function<void()> callback) {
  cancel();
  _id = _source.schedule(_source.now() + delay, [this, callback = std::move(callback)] {
    // The timer owns this closure and cancels it on destruction, so `this` is alive here.
    _id = 0;
    callback();
  });
}

void Timer::cancel() {
  if (_id == 0) return;
  _source.cancel(std::exchange(_id, 0));
}

void RepeatingTimer::start(Duration period, std::function<void()> callback) {
  cancel();
  _period = period.count() > 0 ? period : Duration(1);
  _callback = std::move(callback);
  _next = _source.now() + _period;
  arm();
}

void RepeatingTimer::arm() {
  _id = _source.schedule(_next, [this] {
    // As with Timer, the closure dies with this object, so `this` is alive here.
    _id = 0;
    const MonotonicTime now = _source.now();
    _next += _period;
    if (_next <= now) _next += _period * ((now - _next) / _period + 1);
    arm();
    // A callback that cancels or restarts the timer wins over the re-arm above.
    auto callback = _callback;
    callback();
  });
}

void RepeatingTimer::cancel() {
  if (_id == 0) return;
  _source.cancel(std::exchange(_id, 0));
}

}  // namespace async
