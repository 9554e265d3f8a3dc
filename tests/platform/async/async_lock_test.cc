/*
 * Checks that an asynchronous lock admits one coroutine at a time, in the order they asked. Each
 * test runs several copies of one critical section that write to a shared log, so an overlap would
 * show as mixed entries. Two tests destroy a waiter, before and after it was granted the lock, and
 * expect the lock to move on or come free.
 */
#include "platform/async/async_lock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/async/task.h"

namespace {

async::Task<void> critical(async::AsyncLock* lock, std::vector<std::string>* log, std::string name) {
  auto guard = co_await lock->lock();
  log->push_back(name + "+");
  // Gives up the thread twice while holding the guard, so a waiter wrongly let in would log
  // between "+" and "-".
  co_await async::nextTurn();
  co_await async::nextTurn();
  log->push_back(name + "-");
}

TEST(AsyncLock, grantsTheLockInArrivalOrderWithoutOverlap) {
  async::AsyncLock lock;
  std::vector<std::string> log;
  async::spawn(critical(&lock, &log, "a"));
  async::spawn(critical(&lock, &log, "b"));
  async::spawn(critical(&lock, &log, "c"));
  EXPECT_TRUE(lock.isLocked());
  // "a" took the lock while being spawned, which leaves "b" and "c" queued.
  EXPECT_EQ(lock.waiting(), 2u);
  async::runPending();
  EXPECT_EQ(log, (std::vector<std::string>{"a+", "a-", "b+", "b-", "c+", "c-"}));
  EXPECT_FALSE(lock.isLocked());
}

TEST(AsyncLock, aDestroyedWaiterPassesTheLockOn) {
  async::AsyncLock lock;
  std::vector<std::string> log;
  auto first = critical(&lock, &log, "a");
  auto second = critical(&lock, &log, "b");
  auto third = critical(&lock, &log, "c");
  first.start();
  second.start();
  third.start();
  // "b" is destroyed while queued; "a" then hands over to "c".
  second = async::Task<void>();
  async::runPending();
  EXPECT_EQ(log, (std::vector<std::string>{"a+", "a-", "c+", "c-"}));
  EXPECT_FALSE(lock.isLocked());
}

TEST(AsyncLock, aWaiterDestroyedAfterTheHandOverReleasesTheLock) {
  async::AsyncLock lock;
  std::vector<std::string> log;
  auto first = critical(&lock, &log, "a");
  auto second = critical(&lock, &log, "b");
  first.start();
  second.start();
  // Run "a" to its end: the lock is now granted to "b", which has not resumed yet.
  while (!first.done()) async::detail::iterateMainContext();
  EXPECT_TRUE(lock.isLocked());
  // The grant dies with the waiter's frame, although its body never got past lock().
  second = async::Task<void>();
  EXPECT_FALSE(lock.isLocked());
  async::runPending();
  EXPECT_EQ(log, (std::vector<std::string>{"a+", "a-"}));
}

}  // namespace
