/*
 * Zooms and pans one child by giving it an allocation larger than the view, shifted by the pan
 * offset. Pinch, double press, drag, wheel and keys all end in setScale or panBy, which let
 * ZoomState work out the new values. When these differ from the old ones, _apply queues an
 * allocation and emits the change signal. on_size_allocate then fits the offsets to the current
 * size and places the child.
 */
#include "platform/toolkit/zoomable_view.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <cmath>

namespace toolkit {

void ZoomState::zoomTo(double newScale, double fx, double fy, double width, double height) {
  newScale = std::clamp(newScale, kMinScale, kMaxScale);
  // The child point under the focus, in unzoomed child pixels, stays under the focus.
  const double cx = (offsetX + fx) / scale, cy = (offsetY + fy) / scale;
  // The focus point above needs the old scale, so it is overwritten only now. In a view 200 wide,
  // going from 1 to 2 around fx = 50 gives cx = 50 and offsetX = 50 * 2 - 50 = 50.
  scale = newScale;
  offsetX = cx * scale - fx;
  offsetY = cy * scale - fy;
  // The edges win over the focus: back at scale 1 both offsets become 0, wherever the focus was.
  clamp(width, height);
}

void ZoomState::panBy(double dx, double dy, double width, double height) {
  // A drag to the right moves the child right, so the view's corner moves left within it.
  offsetX -= dx;
  offsetY -= dy;
  clamp(width, height);
}

void ZoomState::clamp(double width, double height) {
  // A view 200 wide at scale 3 can pan from 0 to 400. The inner max keeps the upper bound from
  // falling below 0, for which std::clamp is undefined.
  offsetX = std::clamp(offsetX, 0.0, std::max(0.0, width * scale - width));
  offsetY = std::clamp(offsetY, 0.0, std::max(0.0, height * scale - height));
}

ZoomableView::ZoomableView(Gtk::Widget* child) : _child(child) {
  // A window of its own clips the enlarged child to the view.
  set_visible_window(true);
  set_can_focus(true);
  add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK | Gdk::KEY_PRESS_MASK | Gdk::BUTTON_PRESS_MASK);
  get_style_context()->add_class("tk-zoomable");
  if (_child) add(*_child);

  _pinch = Gtk::GestureZoom::create(*this);
  // The gesture reports its scale relative to its start, so the starting zoom is kept; multiplying
  // the current one would compound at every update.
  _pinch->signal_begin().connect([this](GdkEventSequence*) { _pinchStartScale = _state.scale; });
  _pinch->signal_scale_changed().connect([this](double delta) {
    double x = get_allocated_width() / 2.0, y = get_allocated_height() / 2.0;
    _pinch->get_bounding_box_center(x, y);
    setScale(_pinchStartScale * delta, x, y);
  });

  _presses = Gtk::GestureMultiPress::create(*this);
  _presses->signal_pressed().connect([this](int presses, double x, double y) {
    if (presses != 2) return;
    setScale(isZoomed() ? ZoomState::kMinScale : 2.0, x, y);
  });

  _drag = Gtk::GestureDrag::create(*this);
  _drag->signal_drag_begin().connect([this](double, double) {
    _dragX = _dragY = 0;
    // At 1× the drag belongs to whoever holds the view (a pager, a drag-to-dismiss).
    if (!isZoomed()) _drag->set_state(Gtk::EVENT_SEQUENCE_DENIED);
  });
  // Offsets count from the start of the drag while panBy wants steps: updates of 10 and then 25
  // pan by 10 and 15.
  _drag->signal_drag_update().connect([this](double dx, double dy) {
    if (!isZoomed()) return;
    _drag->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
    panBy(dx - _dragX, dy - _dragY);
    _dragX = dx;
    _dragY = dy;
  });
}

void ZoomableView::setScale(double scale) { setScale(scale, get_allocated_width() / 2.0, get_allocated_height() / 2.0); }

void ZoomableView::setScale(double scale, double fx, double fy) {
  const ZoomState before = _state;
  _state.zoomTo(scale, fx, fy, get_allocated_width(), get_allocated_height());
  // Zooming in further at the upper limit ends here, without a signal.
  if (before.scale == _state.scale && before.offsetX == _state.offsetX && before.offsetY == _state.offsetY) return;
  _apply();
}

void ZoomableView::panBy(double dx, double dy) {
  const ZoomState before = _state;
  _state.panBy(dx, dy, get_allocated_width(), get_allocated_height());
  if (before.offsetX == _state.offsetX && before.offsetY == _state.offsetY) return;
  _apply();
}

void ZoomableView::_apply() {
  queue_allocate();
  _changed.emit();
}

void ZoomableView::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::EventBox::on_size_allocate(allocation);
  // The view may have shrunk since the offsets were set: at scale 2, going from 200 to 100 wide
  // lowers the largest offset from 200 to 100.
  _state.clamp(allocation.get_width(), allocation.get_height());
  if (!_child || !_child->get_visible()) return;
  // Relative to the view's own window.
  Gtk::Allocation zoomed(int(std::lround(-_state.offsetX)), int(std::lround(-_state.offsetY)),
                         std::max(1, int(std::lround(allocation.get_width() * _state.scale))),
                         std::max(1, int(std::lround(allocation.get_height() * _state.scale))));
  _child->size_allocate(zoomed);
}

bool ZoomableView::on_scroll_event(GdkEventScroll* event) {
  if (!(event->state & GDK_CONTROL_MASK)) return Gtk::EventBox::on_scroll_event(event);
  double steps = 0;
  if (event->direction == GDK_SCROLL_UP) steps = 1;
  else if (event->direction == GDK_SCROLL_DOWN) steps = -1;
  else if (event->direction == GDK_SCROLL_SMOOTH) steps = -event->delta_y;
  // A smooth scroll that is purely horizontal has no vertical delta and is left unhandled.
  if (steps == 0) return false;
  // Smooth steps may be fractions; as powers, two half steps zoom as far as one whole step, and a
  // step down undoes a step up.
  setScale(_state.scale * std::pow(1.25, steps), event->x, event->y);
  return true;
}

bool ZoomableView::on_key_press_event(GdkEventKey* event) {
  switch (event->keyval) {
    case GDK_KEY_plus:
    case GDK_KEY_KP_Add:
    case GDK_KEY_equal: setScale(_state.scale * 1.25); return true;
    case GDK_KEY_minus:
    case GDK_KEY_KP_Subtract: setScale(_state.scale / 1.25); return true;
    case GDK_KEY_0:
    case GDK_KEY_KP_0: reset(); return true;
    default: return Gtk::EventBox::on_key_press_event(event);
  }
}

}  // namespace toolkit
