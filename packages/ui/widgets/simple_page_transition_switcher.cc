#include "ui/widgets/simple_page_transition_switcher.h"

#include <chrono>

#include "platform/toolkit/curves.h"

namespace ui {

namespace {
// Material's fade-through: out over the first 30 %, in over the rest.
constexpr double kOutgoingShare = 0.3;
}  // namespace

SimplePageTransitionSwitcher::SimplePageTransitionSwitcher(async::Clock& clock)
    : _controller(std::chrono::milliseconds(300), std::make_unique<toolkit::FrameTicker>(*this), clock) {
  _controller.signalValue().connect([this] { _apply(); });
  _controller.signalStatus().connect([this](toolkit::AnimationStatus status) {
    if (status == toolkit::AnimationStatus::completed) _dropOutgoing();
  });
}

SimplePageTransitionSwitcher::~SimplePageTransitionSwitcher() { _controller.stop(); }

void SimplePageTransitionSwitcher::setChild(Gtk::Widget* child, const std::string& key) {
  if (child == _current) return;
  const std::type_index kind = child ? std::type_index(typeid(*child)) : std::type_index(typeid(void));
  const bool sameIdentity = _current && child && kind == _kind && key == _key;
  _kind = kind;
  _key = key;
  // A change during a transition: the half-faded page goes at once, the current one goes out.
  _dropOutgoing();
  if (sameIdentity || !_current) {
    if (_current) Gtk::Container::remove(*_current);
    _current = child;
    if (_current) {
      add(*_current);
      _current->set_opacity(1.0);
      _current->show();
    }
    _controller.setValue(1.0);
    return;
  }
  _outgoing = _current;
  // The outgoing page moves to an overlay above the new one, and takes no more input.
  g_object_ref(_outgoing->gobj());
  Gtk::Container::remove(*_outgoing);
  add_overlay(*_outgoing);
  g_object_unref(_outgoing->gobj());
  set_overlay_pass_through(*_outgoing, true);
  _outgoing->set_sensitive(false);
  _current = child;
  if (_current) {
    add(*_current);
    _current->show();
  }
  _controller.setValue(0.0);
  _apply();
  _controller.forward();
}

void SimplePageTransitionSwitcher::_apply() {
  const double t = _controller.value();
  static const toolkit::Interval out(0.0, kOutgoingShare, toolkit::curves::fastOutSlowIn());
  static const toolkit::Interval in(kOutgoingShare, 1.0, toolkit::curves::fastOutSlowIn());
  if (_outgoing) _outgoing->set_opacity(1.0 - out.transform(t));
  if (_current) _current->set_opacity(in.transform(t));
}

void SimplePageTransitionSwitcher::_dropOutgoing() {
  if (!_outgoing) return;
  Gtk::Widget* going = _outgoing;
  _outgoing = nullptr;
  Gtk::Container::remove(*going);  // managed: destroyed here
}

}  // namespace ui
