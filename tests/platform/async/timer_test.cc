/*
 * Checks one-shot and repeating timers against a manual clock, so no test really waits. Each test
 * starts a timer, advances the clock and looks at which callbacks ran during that advance.
 * Cancelling, restarting or destroying a timer must remove its old deadline from the clock.
 */
#include "platform/async/timer.h"

#include <gtest/gtest.h>

#include <vector>

using namespace std::chrono_literals;

namespace {

TEST(Timer, firesOnceAtItsDeadlineAndNotWhenCancelled) {
  async::ManualClock clock;
  int fired = 0;
  async::MonotonicTime firedAt{};
  async::Timer timer(clock);
  timer.start(300ms, [&] {
    ++fired;
    firedAt = clock.now();
  });
  const auto start = clock.now();
  clock.advance(299ms);
  EXPECT_EQ(fired, 0);
  EXPECT_TRUE(timer.isActive());
  clock.advance(10s);
  EXPECT_EQ(fired, 1);
  // Although the clock jumped by 10 s, it read exactly 300 ms while the callback ran: advance
  // stops at each deadline on its way.
  EXPECT_EQ(firedAt - start, async::Duration(300ms));
  EXPECT_FALSE(timer.isActive());

  timer.start(1s, [&] { ++fired; });
  timer.cancel();
  clock.advance(2s);
  EXPECT_EQ(fired, 1);
}

TEST(Timer, restartingReplacesThePendingDeadline) {
  async::ManualClock clock;
  std::vector<int> fired;
  async::Timer timer(clock);
  timer.start(100ms, [&] { fired.push_back(1); });
  clock.advance(50ms);
  timer.start(100ms, [&] { fired.push_back(2); });
  // The restart at 50 ms moved the deadline from 100 to 150 ms. This reaches 149, past the old
  // deadline, and the next step reaches 150.
  clock.advance(99ms);
  EXPECT_TRUE(fired.empty());
  clock.advance(1ms);
  EXPECT_EQ(fired, std::vector<int>{2});
}

TEST(Timer, destroyedTimerNeverFires) {
  async::ManualClock clock;
  int fired = 0;
  {
    async::Timer timer(clock);
    timer.start(1ms, [&] { ++fired; });
  }
  clock.advance(1s);
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST(RepeatingTimer, ticksAtFixedRateAndSkipsMissedTicks) {
  async::ManualClock clock;
  const auto start = clock.now();
  std::vector<std::int64_t> ticks;
  async::RepeatingTimer timer(clock);
  // Divides microseconds by 1000, so the ticks are recorded in milliseconds since the start.
  timer.start(100ms, [&] { ticks.push_back((clock.now() - start).count() / 1000); });
  clock.advance(350ms);
  EXPECT_EQ(ticks, (std::vector<std::int64_t>{100, 200, 300}));
  timer.cancel();
  clock.advance(1s);
  EXPECT_EQ(ticks.size(), 3u);
}

TEST(RepeatingTimer, aCallbackMayCancelItsOwnTimer) {
  async::ManualClock clock;
  int ticks = 0;
  async::RepeatingTimer timer(clock);
  timer.start(10ms, [&] {
    if (++ticks == 2) timer.cancel();
  });
  clock.advance(1s);
  // Ticks at 10 and 20 ms, then none, although the second would have room for a hundred.
  EXPECT_EQ(ticks, 2);
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

}  // namespace
