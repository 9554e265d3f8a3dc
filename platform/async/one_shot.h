// A signal that fires once and a task can await: a dialog's close, a callback's answer. Shared
// between the waiting task and whatever fires it, which may outlive the task.
#pragma once

#include <coroutine>
#include <memory>
#include <utility>

namespace async {

class OneShot {
 public:
  bool fired() const { return _fired; }
  // Resumes the waiting task, if any; later calls do nothing.
  void fire() {
    if (_fired) return;
    _fired = true;
    if (auto handle = std::exchange(_waiter, nullptr)) handle.resume();
  }

  struct Awaiter {
    std::shared_ptr<OneShot> shot;
    bool await_ready() const noexcept { return shot->_fired; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { shot->_waiter = handle; }
    void await_resume() const noexcept {}
    // A task destroyed while waiting is simply not resumed.
    ~Awaiter() {
      if (shot && !shot->_fired) shot->_waiter = nullptr;
    }
  };

 private:
  bool _fired = false;
  std::coroutine_handle<> _waiter;
};

inline OneShot::Awaiter untilFired(std::shared_ptr<OneShot> shot) { return {std::move(shot)}; }

}  // namespace async
