// The shared alternation clock: a stream of bools that flips on every half second of the wall
// clock (true first), so that every alternating picture on screen changes in step.
#pragma once

#include <cstdint>

#include "platform/async/broadcast_stream.h"
#include "platform/async/clock.h"
#include "platform/async/timer.h"

namespace ui {

// Milliseconds from `wallMillis` to the next full half second; 0 when exactly on one.
std::int64_t millisToNextHalfSecond(std::int64_t wallMillis);

class AlternationClock {
 public:
  explicit AlternationClock(async::Clock& clock = async::defaultClock());
  AlternationClock(const AlternationClock&) = delete;
  AlternationClock& operator=(const AlternationClock&) = delete;

  // The stream; the first read starts the clock (wait to the half second, emit true, then flip
  // every 500 ms).
  async::BroadcastStream<bool>& stream();
  // The newest value, true before the first.
  bool current() const { return _stream.value().value_or(true); }
  bool isStarted() const { return _started; }

 private:
  void _start();
  async::Clock& _clock;
  async::BroadcastStream<bool> _stream;
  async::Timer _first;
  async::RepeatingTimer _period;
  bool _started = false;
};

// The program-wide clock (on the default clock), made on first use and kept until the end.
AlternationClock& alternationProvider();

}  // namespace ui
