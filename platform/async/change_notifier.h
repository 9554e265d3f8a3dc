// Base of state holders: listeners learn that the holder changed and read its current state.
#pragma once

#include <functional>

#include "platform/async/listener_list.h"
#include "platform/async/main_context.h"
#include "platform/async/subscription.h"

namespace async {

class ChangeNotifier {
 public:
  ChangeNotifier() = default;
  ChangeNotifier(const ChangeNotifier&) = delete;
  ChangeNotifier& operator=(const ChangeNotifier&) = delete;
  virtual ~ChangeNotifier() = default;

  // The listener runs on the main loop after each (coalesced) change until the subscription
  // is cancelled or destroyed.
  Subscription addListener(std::function<void()> listener) { return _listeners.add(std::move(listener)).second; }
  bool hasListeners() const { return !_listeners.empty(); }

 protected:
  // Marks the holder changed. Listeners are called once on the next main-loop turn, however
  // many changes happened before it, so a burst of changes rebuilds a view once.
  void notifyListeners() {
    _pending.schedule([this] { deliver(); });
  }
  // Calls the listeners now, for holders whose callers need the change seen before they go on.
  void notifyListenersNow() {
    _pending.cancel();
    deliver();
  }

 private:
  void deliver() {
    for (auto id : _listeners.ids()) {
      auto listener = _listeners.find(id);
      if (!listener) continue;
      auto alive = _liveness.guard();
      try {
        (*listener)();
      } catch (...) {
        reportUnhandled(std::current_exception(), "change listener");
      }
      if (!alive) return;  // a listener destroyed the holder
    }
  }
  detail::ListenerList<> _listeners;
  Liveness _liveness;
  // Owned by this object: dropped with it, so the queued call never sees a dead `this`.
  PendingCall _pending;
};

}  // namespace async
