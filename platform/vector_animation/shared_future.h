// A result that many tasks await: stored before anything is awaited, completed once, and kept.
// Every awaiter resumes on a later main-loop turn, also when the result is already there, so an
// awaiting control never changes within the turn that asked. A task destroyed while it waits is
// simply not resumed.
#pragma once

#include <coroutine>
#include <exception>
#include <list>
#include <memory>
#include <optional>
#include <utility>

#include "platform/async/main_context.h"

namespace vector_animation {

template <typename T>
class SharedFuture {
  struct Waiter {
    std::coroutine_handle<> handle;
    async::PendingCall resume;
  };
  struct State {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
    std::list<Waiter*> waiters;
  };

 public:
  SharedFuture() : _state(std::make_shared<State>()) {}

  bool done() const { return _state->done; }
  bool failed() const { return _state->done && _state->error; }
  // The value of a completed future; rethrows its failure.
  const T& value() const {
    if (_state->error) std::rethrow_exception(_state->error);
    return *_state->value;
  }

  // The first completion counts; later ones are ignored.
  void complete(T value) {
    if (_state->done) return;
    _state->value.emplace(std::move(value));
    _finish();
  }
  void fail(std::exception_ptr error) {
    if (_state->done) return;
    _state->error = std::move(error);
    _finish();
  }

  class Awaiter {
   public:
    explicit Awaiter(std::shared_ptr<State> state) : _state(std::move(state)) {}
    Awaiter(const Awaiter&) = delete;
    Awaiter& operator=(const Awaiter&) = delete;
    ~Awaiter() { _state->waiters.remove(&_waiter); }
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
      _waiter.handle = handle;
      if (_state->done) {
        _schedule(_waiter);
      } else {
        _state->waiters.push_back(&_waiter);
      }
    }
    // The value, or the failure rethrown.
    T await_resume() const {
      if (_state->error) std::rethrow_exception(_state->error);
      return *_state->value;
    }

   private:
    std::shared_ptr<State> _state;
    Waiter _waiter;
  };

  Awaiter operator co_await() const { return Awaiter(_state); }

 private:
  static void _schedule(Waiter& waiter) {
    auto handle = waiter.handle;
    waiter.resume.schedule([handle] { handle.resume(); });
  }
  void _finish() {
    _state->done = true;
    auto waiters = std::exchange(_state->waiters, {});
    for (Waiter* waiter : waiters) _schedule(*waiter);
  }
  std::shared_ptr<State> _state;
};

}  // namespace vector_animation
