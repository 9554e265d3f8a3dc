#include "platform/async/async_lock.h"

#include <glib.h>

namespace async {

AsyncLock::~AsyncLock() {
  // Waiters outliving the lock is a bug of the owner; leave them unable to touch it.
  g_warn_if_fail(_waiters.empty());
  for (Awaiter* waiter : _waiters) waiter->_lock = nullptr;
}

void AsyncLock::unlock() {
  if (_waiters.empty()) {
    _locked = false;
    return;
  }
  // Hand the lock straight to the first waiter so nobody can overtake it.
  Awaiter* next = _waiters.front();
  _waiters.pop_front();
  next->_state = Awaiter::State::granted;
  next->_resume.schedule([next] {
    next->_state = Awaiter::State::resumed;
    next->_handle.resume();
  });
}

bool AsyncLock::Awaiter::await_ready() {
  if (_lock->_locked) return false;
  _lock->_locked = true;
  _state = State::resumed;
  return true;
}

void AsyncLock::Awaiter::await_suspend(std::coroutine_handle<> handle) {
  _handle = handle;
  _state = State::queued;
  _position = _lock->_waiters.insert(_lock->_waiters.end(), this);
}

AsyncLock::Guard AsyncLock::Awaiter::await_resume() {
  _state = State::idle;
  return Guard(_lock);
}

AsyncLock::Awaiter::~Awaiter() {
  // The waiting frame was destroyed before it got (or used) the lock.
  if (!_lock) return;
  if (_state == State::queued) _lock->_waiters.erase(_position);
  if (_state == State::granted) {
    _resume.cancel();
    _lock->unlock();
  }
}

}  // namespace async
