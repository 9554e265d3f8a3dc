/*
 * Draws a controller's artboard in a GTK drawing area and moves it on from the frame clock.
 * Mapping starts the tick callback; unmapping or destruction stops it. Each tick passes the
 * elapsed seconds to the controller and queues a redraw, until advance reports that nothing more
 * follows.
 */
#include "platform/vector_animation/animation_view.h"

#include <algorithm>

namespace vector_animation {

Fit containFit(double contentWidth, double contentHeight, double boxWidth, double boxHeight) {
  // The default scale of 0 tells on_draw to paint nothing.
  if (contentWidth <= 0 || contentHeight <= 0 || boxWidth <= 0 || boxHeight <= 0) return {};
  Fit fit;
  // Content of 100 x 50 in a box of 200 x 200 gets min(2, 4) = 2, hence dx = 0 and dy = 50.
  fit.scale = std::min(boxWidth / contentWidth, boxHeight / contentHeight);
  fit.dx = (boxWidth - contentWidth * fit.scale) / 2;
  fit.dy = (boxHeight - contentHeight * fit.scale) / 2;
  return fit;
}

AnimationView::AnimationView(std::shared_ptr<Controller> controller) : _controller(std::move(controller)) {
  set_hexpand(true);
  set_vexpand(true);
}

AnimationView::~AnimationView() { _stopTicking(); }

bool AnimationView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (_controller->disposed()) return true;
  const Fit fit = containFit(_controller->width(), _controller->height(), get_allocated_width(), get_allocated_height());
  if (fit.scale <= 0) return true;
  cr->save();
  cr->translate(fit.dx, fit.dy);
  cr->scale(fit.scale, fit.scale);
  _controller->draw(cr);
  cr->restore();
  return true;
}

void AnimationView::on_map() {
  Gtk::DrawingArea::on_map();
  if (_tickId == 0) {
    // Makes the first tick advance by 0 instead of by the time spent unmapped.
    _lastFrame = 0;
    _tickId = gtk_widget_add_tick_callback(GTK_WIDGET(gobj()), &AnimationView::_tick, this, nullptr);
  }
}

void AnimationView::on_unmap() {
  _stopTicking();
  Gtk::DrawingArea::on_unmap();
}

void AnimationView::_stopTicking() {
  if (_tickId != 0) gtk_widget_remove_tick_callback(GTK_WIDGET(gobj()), _tickId);
  _tickId = 0;
}

gboolean AnimationView::_tick(GtkWidget*, GdkFrameClock* clock, gpointer data) {
  auto* self = static_cast<AnimationView*>(data);
  const gint64 now = gdk_frame_clock_get_frame_time(clock);
  const double seconds = self->_lastFrame == 0 ? 0.0 : (now - self->_lastFrame) / 1e6;
  self->_lastFrame = now;
  const bool more = self->_controller->advance(seconds);
  self->queue_draw();
  if (!more) {
    // The callback ends with this return, so the id is cleared to keep _stopTicking from removing
    // it again.
    self->_tickId = 0;
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace vector_animation
