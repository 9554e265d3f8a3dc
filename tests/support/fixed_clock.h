// Tests that need a fixed "now": the default clock stands at a given wall time until the guard
// goes (or restoreClock() is called).
#pragma once

#include <cstdint>

#include "platform/async/clock.h"

namespace fixed_clock {

inline async::ManualClock& manualClock() {
  static async::ManualClock clock;
  return clock;
}

// Makes the default clock a manual one standing at `wallMicros` (UTC microseconds).
inline void standAt(std::int64_t wallMicros) {
  manualClock().setWallTime(wallMicros);
  async::setDefaultClock(&manualClock());
}

inline void restoreClock() { async::setDefaultClock(nullptr); }

struct Guard {
  explicit Guard(std::int64_t wallMicros) { standAt(wallMicros); }
  ~Guard() { restoreClock(); }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;
};

}  // namespace fixed_clock
