// Owns the long-lived state holders of a part of the view tree; views below it find them by type.
#pragma once

#include <gtkmm/bin.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>

namespace toolkit {

class ProviderScope : public Gtk::Bin {
 public:
  ProviderScope() = default;

  // Adds (or replaces) the holder of type T. The scope keeps it until it is destroyed.
  template <typename T>
  T& provide(std::shared_ptr<T> holder) {
    T& reference = *holder;
    _holders[std::type_index(typeid(T))] = std::move(holder);
    return reference;
  }

  // The holder of type T in the nearest scope at or above `widget`, or null.
  template <typename T>
  static T* find(Gtk::Widget& widget) {
    for (Gtk::Widget* at = &widget; at; at = at->get_parent()) {
      auto* scope = dynamic_cast<ProviderScope*>(at);
      if (!scope) continue;
      auto it = scope->_holders.find(std::type_index(typeid(T)));
      if (it != scope->_holders.end()) return static_cast<T*>(it->second.get());
    }
    return nullptr;
  }

  // As find, for holders that must exist: throws std::logic_error naming nothing secret.
  template <typename T>
  static T& of(Gtk::Widget& widget) {
    if (auto* holder = find<T>(widget)) return *holder;
    throw std::logic_error(std::string("no provider of ") + typeid(T).name() + " above this widget");
  }

 private:
  std::map<std::type_index, std::shared_ptr<void>> _holders;
};

}  // namespace toolkit
