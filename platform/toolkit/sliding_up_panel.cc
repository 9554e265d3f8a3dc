/*
 * Lays a panel surface over the bottom of a body widget and moves it by drags and by a tween. Both
 * go through _setPosition, which stores the position, queues an allocation and emits the slide
 * signal. on_size_allocate turns the position into pixels and records the surface's top, which
 * _dragUpdate reads back to correct the gesture's offsets. On release _dragFinish measures a
 * velocity, settlePosition picks the target and animateTo goes there.
 */
#include "platform/toolkit/sliding_up_panel.h"

#include <algorithm>
#include <cmath>

#include "platform/toolkit/curves.h"
#include "platform/toolkit/tween.h"

namespace toolkit {

namespace {
// A vertical movement of this many pixels, more up or down than sideways, makes a press a drag.
constexpr double kDragSlop = 8;
// The release velocity is taken over the last movements within this time.
constexpr auto kVelocityWindow = std::chrono::milliseconds(100);
}  // namespace

SlidingUpPanel::SlidingUpPanel(async::Clock& clock)
    : _clock(clock), _animation(kDuration, std::make_unique<FrameTicker>(*this), clock) {
  set_has_window(false);
  set_redraw_on_allocate(false);
  _surface.set_visible_window(true);
  _surface.get_style_context()->add_class("tk-sliding-panel");
  _surface.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK |
                      Gdk::BUTTON1_MOTION_MASK);
  add(_surface);
  _drag = Gtk::GestureDrag::create(_surface);
  // In the capture phase the gesture sees a press before the widgets inside the panel do; until
  // _dragUpdate claims the sequence, they still get it as well.
  _drag->set_propagation_phase(Gtk::PHASE_CAPTURE);
  _drag->signal_drag_begin().connect([this](double x, double y) { _dragBegin(x, y); });
  _drag->signal_drag_update().connect([this](double x, double y) { _dragUpdate(x, y); });
  _drag->signal_drag_end().connect([this](double, double) { _dragFinish(false); });
  _drag->signal_cancel().connect([this](GdkEventSequence*) { _dragFinish(true); });
  // The controller's value is only progress: it is eased and then mapped onto the stretch from
  // _from to _to that animateTo has set.
  _animation.signalValue().connect(
      [this] { _setPosition(lerp(_from, _to, curves::fastOutSlowIn().transform(_animation.value()))); });
}

SlidingUpPanel::~SlidingUpPanel() {
  _animation.stop();
  // The drag belongs to the surface, which goes with this object.
  _drag.reset();
}

void SlidingUpPanel::setBody(Gtk::Widget& body) {
  if (_body == &body) return;
  // The old body has to go first: on_add ignores a new one while _body is set.
  if (_body) remove(*_body);
  add(body);
}

void SlidingUpPanel::setPanel(Gtk::Widget& content) {
  if (_surface.get_child()) _surface.remove();
  _surface.add(content);
}

void SlidingUpPanel::setHeights(double minHeight, double maxHeight) {
  minHeight = std::max(0.0, minHeight);
  // A maximum below the minimum is raised to it: 200 and 150 become 200 and 200. The position is
  // kept, so the height in pixels may change without a slide signal.
  maxHeight = std::max(minHeight, maxHeight);
  if (minHeight == _min && maxHeight == _max) return;
  _min = minHeight;
  _max = maxHeight;
  queue_allocate();
}

double SlidingUpPanel::panelHeight() const { return _min + (_max - _min) * _position; }

void SlidingUpPanel::animateTo(double position) {
  position = std::clamp(position, 0.0, 1.0);
  if (!_animated || !get_mapped()) {
    jumpTo(position);
    return;
  }
  // A running animation is stopped where it is and the new one starts from there, so a change of
  // target halfway does not make the panel jump.
  _animation.stop();
  _from = _position;
  _to = position;
  if (_from == _to) return;
  _animation.setValue(0.0);
  _animation.forward();
}

void SlidingUpPanel::jumpTo(double position) {
  _animation.stop();
  _setPosition(position);
}

// Picks the stop for a release. With snapping and a snap point of 0.5, a release at 0.3 with
// velocity -800 goes up to 0.5, one at 0.6 with 900 goes down to 0.5, and a slow one at 0.3 goes
// to 0.5, which is 0.2 away against 0.3 for the bottom. Flings work without snapping too, between
// 0 and 1 only.
double SlidingUpPanel::settlePosition(double position, double velocity) const {
  std::vector<double> stops = {0.0, 1.0};
  if (_snapping && _snapPoint && *_snapPoint > 0.0 && *_snapPoint < 1.0) stops.push_back(*_snapPoint);
  std::sort(stops.begin(), stops.end());
  // Keeps a panel that rests on a stop, give or take rounding, from being sent to that same stop
  // by a fling.
  constexpr double eps = 1e-6;
  if (velocity <= -kFlingVelocity) {
    for (double stop : stops)
      if (stop > position + eps) return stop;
    return 1.0;
  }
  if (velocity >= kFlingVelocity) {
    for (auto it = stops.rbegin(); it != stops.rend(); ++it)
      if (*it < position - eps) return *it;
    return 0.0;
  }
  // Without snapping a slow release leaves the panel where it is.
  if (!_snapping) return position;
  double best = stops.front();
  // The comparison is strict and the stops ascend, so a tie goes to the lower one: 0.25 between 0
  // and 0.5 settles at 0.
  for (double stop : stops)
    if (std::abs(stop - position) < std::abs(best - position)) best = stop;
  return best;
}

void SlidingUpPanel::_setPosition(double position) {
  position = std::clamp(position, 0.0, 1.0);
  // An unchanged position ends here, so listeners hear of real changes only and no allocation is
  // queued for nothing.
  if (position == _position) return;
  _position = position;
  // The surface moves; nothing's size request changes.
  queue_allocate();
  _slide.emit(_position);
}

// ---------------------------------------------------------------- dragging

void SlidingUpPanel::_dragBegin(double, double) {
  _dragging = false;
  _lastDragY = 0;
  _beginTop = _surfaceTop;
  _track.clear();
}

void SlidingUpPanel::_dragUpdate(double dx, double surfaceDy) {
  // Adds the surface's own movement to get the pointer's. If the pointer is 30 pixels up and the
  // surface has already followed by 20, the gesture reports -10 and the top has moved by -20,
  // which gives -30.
  const double dy = surfaceDy + (_surfaceTop - _beginTop);
  if (!_dragging) {
    // A movement of 9 down and 10 sideways is not a drag; 9 down and 9 sideways is.
    if (std::abs(dy) < kDragSlop || std::abs(dy) < std::abs(dx)) return;
    _dragging = true;
    _animation.stop();
    // The press is the panel's now: a control under it gets no click.
    _drag->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
    // Counting from the press, the first step includes the distance covered before the drag was
    // recognised, so the panel catches up with the pointer.
    _lastDragY = 0;
    _dragStart.emit();
  }
  const double delta = dy - _lastDragY;
  _lastDragY = dy;
  const auto now = _clock.now();
  // At least two samples stay whatever their age, so that _dragFinish has a pair to take a
  // velocity from.
  _track.emplace_back(now, dy);
  while (_track.size() > 2 && now - _track.front().first > kVelocityWindow) _track.erase(_track.begin());
  const double range = _max - _min;
  if (delta < 0) {
    // Up: the panel grows to its maximum, then its content scrolls on.
    const double grow = -delta;
    // With heights 100 and 500 at position 0.9 the panel is 460 high and has room for 40: an
    // upward step of 60 opens it fully and scrolls the content by the other 20.
    const double room = std::max(0.0, _max - panelHeight());
    const double used = std::min(grow, room);
    if (range > 0 && used > 0) _setPosition(_position + used / range);
    const double rest = grow - used;
    if (rest > 0 && _scroll) {
      const double top = std::max(0.0, _scroll->get_upper() - _scroll->get_page_size());
      _scroll->set_value(std::min(top, _scroll->get_value() + rest));
    }
  } else if (delta > 0) {
    // Down: the content scrolls back to its start, then the panel shrinks.
    double back = delta;
    // With the content scrolled by 15, a downward step of 40 uses 15 to scroll it back and 25 to
    // shrink the panel.
    if (_scroll && _scroll->get_value() > 0) {
      const double take = std::min(back, _scroll->get_value());
      _scroll->set_value(_scroll->get_value() - take);
      back -= take;
    }
    if (back > 0 && range > 0) _setPosition(_position - back / range);
  }
}

void SlidingUpPanel::_dragFinish(bool cancelled) {
  // A press that never became a drag ends here, so each drag end signal follows a drag start. A
  // second call for the same drag, from the end and cancel signals, also does nothing.
  if (!_dragging) return;
  _dragging = false;
  double velocity = 0;
  // A cancelled drag keeps velocity 0 and so settles like a slow release.
  if (!cancelled && _track.size() >= 2) {
    const auto& [t0, y0] = _track.front();
    const auto& [t1, y1] = _track.back();
    const double seconds = std::chrono::duration<double>(t1 - t0).count();
    // 80 pixels up in 0.1 seconds give -800, which settlePosition takes for a fling. Samples with
    // the same time leave 0 and avoid a division by zero.
    if (seconds > 0) velocity = (y1 - y0) / seconds;
  }
  _track.clear();
  const double target = settlePosition(_position, velocity);
  if (target != _position) animateTo(target);
  _dragEnd.emit();
}

// ---------------------------------------------------------------- container

GType SlidingUpPanel::child_type_vfunc() const { return Gtk::Widget::get_type(); }

void SlidingUpPanel::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
  // The body first, so the panel is drawn over it.
  Gtk::Widget* body = _body;
  if (body) callback(body->gobj(), data);
  if (_surface.get_parent() == this) callback(static_cast<Gtk::Widget&>(_surface).gobj(), data);
}

void SlidingUpPanel::on_add(Gtk::Widget* child) {
  if (!child) return;
  if (child != &_surface) {
    if (_body) return;
    _body = child;
  }
  child->set_parent(*this);
}

void SlidingUpPanel::on_remove(Gtk::Widget* child) {
  if (!child) return;
  if (child == _body) _body = nullptr;
  else if (child != &_surface) return;
  // Read before unparent, which drops the parent's reference and may destroy the child.
  const bool visible = child->get_visible();
  child->unparent();
  if (visible) queue_resize();
}

Gtk::SizeRequestMode SlidingUpPanel::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

// The body decides the size; the panel lies over it.
void SlidingUpPanel::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = natural = 0;
  if (_body && _body->get_visible()) _body->get_preferred_width(minimum, natural);
}

void SlidingUpPanel::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = natural = 0;
  if (_body && _body->get_visible()) _body->get_preferred_height(minimum, natural);
}

void SlidingUpPanel::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  minimum = natural = 0;
  if (_body && _body->get_visible()) _body->get_preferred_height_for_width(width, minimum, natural);
}

void SlidingUpPanel::get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const {
  minimum = natural = 0;
  if (_body && _body->get_visible()) _body->get_preferred_width_for_height(height, minimum, natural);
}

void SlidingUpPanel::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  // Runs before panelHeight is read below, so heights and positions set by the callback already
  // count in this allocation.
  if (onLayout) onLayout(allocation.get_width(), allocation.get_height());
  int min = 0, nat = 0;
  if (_body && _body->get_visible()) {
    // The results are not used: GTK 3 expects a widget to be measured before it is given a size,
    // and warns otherwise.
    _body->get_preferred_width(min, nat);
    _body->get_preferred_height_for_width(allocation.get_width(), min, nat);
    Gtk::Allocation whole = allocation;
    _body->size_allocate(whole);
  }
  if (_surface.get_visible()) {
    // In an area 600 high a panel of 350 starts 250 below the top. A panel taller than the area is
    // cut to the area's height.
    const int height = std::clamp(static_cast<int>(std::lround(panelHeight())), 0, allocation.get_height());
    _surface.get_preferred_width(min, nat);
    _surface.get_preferred_height_for_width(allocation.get_width(), min, nat);
    Gtk::Allocation place(allocation.get_x(), allocation.get_y() + allocation.get_height() - height, allocation.get_width(),
                          height);
    _surface.size_allocate(place);
    _surfaceTop = allocation.get_height() - height;
  }
}

void SlidingUpPanel::on_map() {
  Gtk::Container::on_map();
  // Over the body's own windows (a scrolled picture has some), so that the panel takes the input.
  if (auto window = _surface.get_window()) window->raise();
}

}  // namespace toolkit
