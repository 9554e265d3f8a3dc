#include "platform/toolkit/frame_coalescer.h"

namespace toolkit {

FrameCoalescer::FrameCoalescer(Gtk::Widget& widget, std::function<void()> action)
    : _widget(widget), _action(std::move(action)) {}

FrameCoalescer::~FrameCoalescer() { cancel(); }

void FrameCoalescer::request() {
  if (pending()) return;
  if (_widget.get_mapped()) {
    _tickId = gtk_widget_add_tick_callback(_widget.gobj(), &FrameCoalescer::_tick, this, nullptr);
    return;
  }
  _idle.schedule([this] { _action(); });
}

void FrameCoalescer::cancel() {
  _idle.cancel();
  if (_tickId != 0 && _widget.gobj()) gtk_widget_remove_tick_callback(_widget.gobj(), _tickId);
  _tickId = 0;
}

gboolean FrameCoalescer::_tick(GtkWidget*, GdkFrameClock*, gpointer data) {
  auto* self = static_cast<FrameCoalescer*>(data);
  self->_tickId = 0;
  self->_action();
  return G_SOURCE_REMOVE;
}

}  // namespace toolkit
