#pragma once

#include <glib.h>

#include <cstddef>

namespace learning_algorithm {

// Long passes of the calculator yield to the main loop once a slice has held it this long, on
// a slow or busy machine, even before their unit limit.
constexpr gint64 kSliceBudgetMicros = 4'000;

// Counts the work of one slice and tells when to yield: after `limit` units or when the time
// budget is spent (the clock is read every 256 units).
class SliceBudget {
 public:
  explicit SliceBudget(std::size_t limit) : _limit(limit) { restart(); }
  bool spend(std::size_t units = 1) {
    _used += units;
    if (_used >= _limit) return true;
    if ((_checks += units) < 256) return false;
    _checks = 0;
    return g_get_monotonic_time() - _start >= kSliceBudgetMicros;
  }
  void restart() {
    _used = 0;
    _checks = 0;
    _start = g_get_monotonic_time();
  }

 private:
  std::size_t _limit;
  std::size_t _used = 0;
  std::size_t _checks = 0;
  gint64 _start = 0;
};

}  // namespace learning_algorithm
