#pragma once

#include <glib.h>

#include <cstddef>

#include "platform/async/task.h"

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

// Awaited after each piece of a long pass: a zero-delay yield once the slice is spent, the
// budget restarted on the next turn. Without a budget the pass never yields.
class SliceYield {
 public:
  SliceYield(SliceBudget* budget, std::size_t units) : _budget(budget), _units(units) {}
  bool await_ready() { return !_budget || !_budget->spend(_units); }
  void await_suspend(std::coroutine_handle<> handle) {
    _yielded = true;
    _turn.await_suspend(handle);
  }
  void await_resume() {
    if (_yielded) _budget->restart();
  }

 private:
  SliceBudget* _budget;
  std::size_t _units;
  bool _yielded = false;
  async::NextTurn _turn;
};
// A pass given no slice budget never yields: started, it is already done.
template <class T>
T inOneGo(async::Task<T> pass) {
  pass.start();
  g_assert(pass.done());
  return pass.result();
}

inline SliceYield yieldWhenSpent(SliceBudget* budget, std::size_t units = 1) { return {budget, units}; }

}  // namespace learning_algorithm
