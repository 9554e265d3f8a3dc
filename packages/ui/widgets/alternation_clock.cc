#include "ui/widgets/alternation_clock.h"

#include <chrono>

namespace ui {

std::int64_t millisToNextHalfSecond(std::int64_t wallMillis) {
  // The remainder is taken non-negative so that times before the epoch align the same way.
  const std::int64_t into = ((wallMillis % 500) + 500) % 500;
  return (500 - into) % 500;
}

AlternationClock::AlternationClock(async::Clock& clock) : _clock(clock), _first(clock), _period(clock) {}

async::BroadcastStream<bool>& AlternationClock::stream() {
  if (!_started) _start();
  return _stream;
}

void AlternationClock::_start() {
  _started = true;
  const std::int64_t wallMillis = _clock.wallNow() / 1000;
  const auto wait = std::chrono::milliseconds(millisToNextHalfSecond(wallMillis));
  auto begin = [this] {
    _stream.add(true);
    _period.start(std::chrono::milliseconds(500), [this] { _stream.add(!current()); });
  };
  if (wait.count() == 0) begin();
  else _first.start(wait, begin);
}

AlternationClock& alternationProvider() {
  static AlternationClock* clock = new AlternationClock();  // lives as long as the program
  return *clock;
}

}  // namespace ui
