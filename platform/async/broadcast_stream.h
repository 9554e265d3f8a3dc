// A stream of values for many listeners that replays the latest value to each new listener.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

#include "platform/async/listener_list.h"
#include "platform/async/main_context.h"
#include "platform/async/subscription.h"

namespace async {

// Delivery is asynchronous (on later main-loop turns) and in order: every listener sees the
// values in the order they were added, each value once. A listener that subscribes gets the
// latest value first (if there is one) and then every value added after it subscribed.
//
//   value()         the latest value, now
//   listen(f)       the latest value, then every change
//   listenChanges(f) only values added after subscribing
template <typename T>
class BroadcastStream {
 public:
  using Listener = std::function<void(const T&)>;

  BroadcastStream() = default;
  explicit BroadcastStream(T initial) : _latest(std::move(initial)) {}
  BroadcastStream(const BroadcastStream&) = delete;
  BroadcastStream& operator=(const BroadcastStream&) = delete;

  void add(T value) {
    _latest = std::move(value);
    for (auto id : _listeners.ids()) _queue.push_back({id, *_latest});
    scheduleDelivery();
  }

  const std::optional<T>& value() const { return _latest; }

  Subscription listen(Listener listener) {
    auto [id, subscription] = _listeners.add(std::move(listener));
    if (_latest) {
      _queue.push_back({id, *_latest});
      scheduleDelivery();
    }
    return std::move(subscription);
  }

  Subscription listenChanges(Listener listener) { return _listeners.add(std::move(listener)).second; }

  bool hasListeners() const { return !_listeners.empty(); }

 private:
  struct Event {
    typename detail::ListenerList<const T&>::Id listener;
    T value;
  };

  void scheduleDelivery() {
    if (!_queue.empty()) _pending.schedule([this] { deliver(); });
  }

  void deliver() {
    // Only what is queued now; values added by listeners go out on the next turn, after these.
    std::size_t count = _queue.size();
    while (count-- > 0 && !_queue.empty()) {
      Event event = std::move(_queue.front());
      _queue.pop_front();
      auto listener = _listeners.find(event.listener);
      if (!listener) continue;
      auto alive = _liveness.guard();
      try {
        (*listener)(event.value);
      } catch (...) {
        reportUnhandled(std::current_exception(), "stream listener");
      }
      if (!alive) return;  // a listener destroyed the stream
    }
    scheduleDelivery();
  }

  std::optional<T> _latest;
  detail::ListenerList<const T&> _listeners;
  std::deque<Event> _queue;
  Liveness _liveness;
  // Dropped with the stream, so a queued delivery never reaches a destroyed stream.
  PendingCall _pending;
};

}  // namespace async
