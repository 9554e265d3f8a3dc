/*
 * Folds repeated requests into one tick callback, or into a wait for the map signal that then adds
 * that callback.
 */
#include "platform/toolkit/frame_coalescer.h"

namespace toolkit {

FrameCoalescer::FrameCoalescer(Gtk::Widget& widget, std::function<void()> action)
    : _widget(widget), _action(std::move(action)) {}

FrameCoalescer::~FrameCoalescer() {
  cancel();
  _mapped.disconnect();
}

void FrameCoalescer::request() {
  if (pending()) return;
  if (_widget.get_mapped()) {
    _tickId = gtk_widget_add_tick_callback(_widget.gobj(), &FrameCoalescer::_tick, this, nullptr);
    return;
  }
  _waitingForMap = true;
  // The connection is kept for later waits; _waitingForMap decides whether a map counts.
  if (!_mapped.connected()) _mapped = _widget.signal_map().connect([this] { _onMap(); });
}

void FrameCoalescer::cancel() {
  _waitingForMap = false;
  if (_tickId != 0 && _widget.gobj()) gtk_widget_remove_tick_callback(_widget.gobj(), _tickId);
  _tickId = 0;
}

void FrameCoalescer::_onMap() {
  if (!_waitingForMap) return;
  _waitingForMap = false;
  // Not inside the map itself: the tick runs before the frame lays out and draws.
  _tickId = gtk_widget_add_tick_callback(_widget.gobj(), &FrameCoalescer::_tick, this, nullptr);
}

gboolean FrameCoalescer::_tick(GtkWidget*, GdkFrameClock*, gpointer data) {
  auto* self = static_cast<FrameCoalescer*>(data);
  // Cleared before the action, so that a request() made inside it schedules a new tick. Nothing
  // touches self after the action.
  self->_tickId = 0;
  self->_action();
  return G_SOURCE_REMOVE;
}

}  // namespace toolkit
