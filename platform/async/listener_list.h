// Listener storage shared by notifiers and streams: subscriptions may outlive the source, and
// listeners may subscribe or cancel while a notification is being delivered.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/async/subscription.h"

namespace async::detail {

template <typename... Args>
class ListenerList {
 public:
  using Id = std::uint64_t;
  using Listener = std::function<void(Args...)>;

  ListenerList() : _state(std::make_shared<State>()) {}

  std::pair<Id, Subscription> add(Listener listener) {
    Id id = _state->nextId++;
    _state->listeners.emplace(id, std::make_shared<Listener>(std::move(listener)));
    std::weak_ptr<State> weak = _state;
    return {id, Subscription([weak, id] {
              if (auto state = weak.lock()) state->listeners.erase(id);
            })};
  }

  bool empty() const { return _state->listeners.empty(); }
  std::vector<Id> ids() const {
    std::vector<Id> out;
    out.reserve(_state->listeners.size());
    for (auto& [id, listener] : _state->listeners) out.push_back(id);
    return out;
  }
  // The listener if it is still subscribed; held by shared_ptr so it survives its own cancel.
  std::shared_ptr<Listener> find(Id id) const {
    auto it = _state->listeners.find(id);
    return it == _state->listeners.end() ? nullptr : it->second;
  }

 private:
  struct State {
    Id nextId = 1;
    std::map<Id, std::shared_ptr<Listener>> listeners;
  };
  std::shared_ptr<State> _state;
};

}  // namespace async::detail
