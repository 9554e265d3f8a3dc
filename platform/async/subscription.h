// A subscription is owned by whoever listens: destroying it stops the listener.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace async {

// Move-only handle of one listener. Cancelling (or destroying) it removes the listener; it is
// safe to outlive the thing it listens to.
class [[nodiscard]] Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> cancel) : _cancel(std::move(cancel)) {}
  Subscription(Subscription&& other) noexcept : _cancel(std::exchange(other._cancel, nullptr)) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      cancel();
      _cancel = std::exchange(other._cancel, nullptr);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { cancel(); }

  void cancel() {
    if (auto cancel = std::exchange(_cancel, nullptr)) cancel();
  }
  bool active() const { return static_cast<bool>(_cancel); }

 private:
  std::function<void()> _cancel;
};

// The subscriptions of one owner, cancelled together when the owner goes away.
class Subscriptions {
 public:
  void add(Subscription subscription) { _items.push_back(std::move(subscription)); }
  void clear() { _items.clear(); }

 private:
  std::vector<Subscription> _items;
};

}  // namespace async
