// A FIFO mutual-exclusion lock for coroutines on the main loop.
#pragma once

#include <coroutine>
#include <list>
#include <utility>

#include "platform/async/main_context.h"

namespace async {

// `auto guard = co_await lock.lock();` waits until the lock is free; the guard releases it.
// Waiters get the lock in the order they asked, each resumed on a later main-loop turn.
// Not re-entrant: a task that awaits a lock it already holds waits for ever.
// The lock must outlive the tasks that use it (make it a member of their owner).
class AsyncLock {
 public:
  class [[nodiscard]] Guard {
   public:
    Guard() = default;
    Guard(Guard&& other) noexcept : _lock(std::exchange(other._lock, nullptr)) {}
    Guard& operator=(Guard&& other) noexcept {
      if (this != &other) {
        release();
        _lock = std::exchange(other._lock, nullptr);
      }
      return *this;
    }
    ~Guard() { release(); }
    void release() {
      if (auto* lock = std::exchange(_lock, nullptr)) lock->unlock();
    }
    bool holds() const { return _lock != nullptr; }

   private:
    friend class AsyncLock;
    explicit Guard(AsyncLock* lock) : _lock(lock) {}
    AsyncLock* _lock = nullptr;
  };

  class Awaiter {
   public:
    explicit Awaiter(AsyncLock& lock) : _lock(&lock) {}
    Awaiter(const Awaiter&) = delete;
    Awaiter& operator=(const Awaiter&) = delete;
    ~Awaiter();
    bool await_ready();
    void await_suspend(std::coroutine_handle<> handle);
    Guard await_resume();

   private:
    friend class AsyncLock;
    enum class State { idle, queued, granted, resumed };
    AsyncLock* _lock;
    State _state = State::idle;
    std::coroutine_handle<> _handle;
    std::list<Awaiter*>::iterator _position;
    PendingCall _resume;
  };

  AsyncLock() = default;
  AsyncLock(const AsyncLock&) = delete;
  AsyncLock& operator=(const AsyncLock&) = delete;
  ~AsyncLock();

  Awaiter lock() { return Awaiter(*this); }
  bool isLocked() const { return _locked; }
  std::size_t waiting() const { return _waiters.size(); }

 private:
  void unlock();
  bool _locked = false;
  std::list<Awaiter*> _waiters;
};

}  // namespace async
