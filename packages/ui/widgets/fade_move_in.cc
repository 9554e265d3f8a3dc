/*
 * Fades widgets in while they move to their place, one alone or a column of them one after
 * another. FadeMoveIn waits out its delay, then lets a controller drive _apply, which sets the
 * opacity and asks for a new allocation, where the shift is applied. StaggeredFadeIn wraps each
 * child in such an entrance with growing delays; when the last one ends, _build runs again from an
 * idle call and packs the children directly, without wrappers.
 */
#include "ui/widgets/fade_move_in.h"

#include <glibmm/main.h>

#include <algorithm>
#include <cmath>

#include "platform/toolkit/curves.h"

namespace ui {

FadeMoveIn::FadeMoveIn(Gtk::Widget* child, async::Duration delay, async::Duration duration, double riseDistance,
                       std::function<void()> onFinished, async::Clock& clock)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      _child(child),
      _delay(delay),
      _riseDistance(riseDistance),
      _onFinished(std::move(onFinished)),
      _delayTimer(clock),
      _controller(duration, std::make_unique<toolkit::FrameTicker>(*this), clock) {
  if (_child) pack_start(*_child, true, true);
  _controller.signalValue().connect([this] { _apply(); });
  _controller.signalStatus().connect([this](toolkit::AnimationStatus status) {
    if (status != toolkit::AnimationStatus::completed || _finished) return;
    _finished = true;
    if (_onFinished) _onFinished();
  });
  // Applied once before the delay, so that the waiting child already has the look of the
  // controller's first value.
  _apply();
  if (_delay <= async::Duration::zero()) _start();
  else _delayTimer.start(_delay, [this] { _start(); });
}

FadeMoveIn::~FadeMoveIn() {
  // The callbacks of both the timer and the controller use this object, so they are stopped before
  // it goes.
  _delayTimer.cancel();
  _controller.stop();
}

void FadeMoveIn::_start() {
  if (_started || _finished) return;
  _started = true;
  _controller.forward();
}

double FadeMoveIn::value() const { return toolkit::curves::easeOutCubic().transform(_controller.value()); }

void FadeMoveIn::_apply() {
  set_opacity(value());
  gtk_widget_queue_allocate(GTK_WIDGET(gobj()));
}

// Only the child is moved, after the box has taken its normal place: with y 100, height 40 and a
// shift of 10 the child is at 110 and the clip is 50 high, so its lower edge is still drawn.
void FadeMoveIn::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Box::on_size_allocate(allocation);
  const int shift = int(std::lround(offset()));
  auto children = get_children();
  if (children.empty() || shift == 0) return;
  Gtk::Allocation moved = allocation;
  moved.set_y(allocation.get_y() + shift);
  children.front()->size_allocate(moved);
  Gtk::Allocation clip = allocation;
  clip.set_height(allocation.get_height() + shift);
  set_clip(clip);
}

std::vector<async::Duration> staggeredDelays(async::Duration initialDelay, std::size_t count) {
  std::vector<async::Duration> delays;
  auto delay = initialDelay + std::chrono::milliseconds(200);
  // An initial delay of 0 and three children give 200, 250 and 300 ms.
  for (std::size_t k = 0; k < count; ++k, delay += std::chrono::milliseconds(50)) delays.push_back(delay);
  return delays;
}

StaggeredFadeIn::StaggeredFadeIn(async::Duration initialDelay, std::vector<Gtk::Widget*> children, bool animate,
                                 std::function<void(bool)> onFinished, async::Clock& clock)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      _initialDelay(initialDelay),
      _children(std::move(children)),
      _animate(animate),
      _animating(animate),
      _onFinished(std::move(onFinished)),
      _clock(clock) {
  _column.set_valign(Gtk::ALIGN_CENTER);
  _column.set_vexpand(true);
  pack_start(_column, true, true);
  // The children stay ours across rebuilds, whichever wrapper holds them.
  for (auto* child : _children) child->reference();
  _build();
}

StaggeredFadeIn::~StaggeredFadeIn() {
  for (auto* child : _children) child->unreference();
}

void StaggeredFadeIn::setAnimate(bool animate) {
  // Only a change from off to on replays entrances that have ended; a repeated true after that
  // just repacks the children.
  const bool restart = animate && !_animate;
  _animate = animate;
  if (restart) _animating = true;
  _build();
}

void StaggeredFadeIn::_detachAll() {
  // The children leave their wrappers first, so destroying an entrance does not take its child
  // along; our own reference keeps each alive between parents.
  for (auto* child : _children)
    if (auto* parent = child->get_parent()) static_cast<Gtk::Container*>(parent)->remove(*child);
  for (auto* entrance : _entrances) _column.remove(*entrance);  // managed: destroyed here
  _entrances.clear();
}

void StaggeredFadeIn::_build() {
  _detachAll();
  if (_animating && _animate) {
    const auto delays = staggeredDelays(_initialDelay, _children.size());
    for (std::size_t k = 0; k < _children.size(); ++k) {
      const bool last = k + 1 == _children.size();
      auto* entrance = Gtk::manage(new FadeMoveIn(_children[k], delays[k], kDuration, kRise,
                                                  last ? std::function<void()>([this] { _lastEntered(); }) : nullptr,
                                                  _clock));
      _entrances.push_back(entrance);
      _column.pack_start(*entrance, false, false);
    }
  } else {
    for (auto* child : _children) _column.pack_start(*child, false, false);
  }
  _column.show_all();
}

void StaggeredFadeIn::_lastEntered() {
  if (_onFinished) _onFinished(_animate);
  // Cleared before the idle _build runs, which then takes the plain branch.
  _animating = false;
  // Leave the entrance's own signal before it is taken down.
  Glib::signal_idle().connect_once(sigc::mem_fun(*this, &StaggeredFadeIn::_build));
}

}  // namespace ui
