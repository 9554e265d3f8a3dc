// Shows one child; a child of another kind or key replaces it with a fade-through: the old one
// fades out over the first 30 % of 300 ms, then the new one fades in. A child of the same kind
// and key takes the old one's place at once.
#pragma once

#include <gtkmm/overlay.h>

#include <memory>
#include <string>
#include <typeindex>

#include "platform/async/clock.h"
#include "platform/toolkit/animation_controller.h"

namespace ui {

class SimplePageTransitionSwitcher : public Gtk::Overlay {
 public:
  explicit SimplePageTransitionSwitcher(async::Clock& clock = async::defaultClock());
  ~SimplePageTransitionSwitcher() override;

  // `child` is managed. `key` tells children of one kind apart.
  void setChild(Gtk::Widget* child, const std::string& key = {});
  Gtk::Widget* child() const { return _current; }
  Gtk::Widget* outgoing() const { return _outgoing; }
  bool isTransitioning() const { return _controller.isAnimating(); }

 private:
  void _apply();
  void _dropOutgoing();

  Gtk::Widget* _current = nullptr;
  Gtk::Widget* _outgoing = nullptr;
  std::type_index _kind = typeid(void);
  std::string _key;
  toolkit::AnimationController _controller;
};

}  // namespace ui
