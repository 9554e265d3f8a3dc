/*
 * Translates button 1 press, motion and release into begin, extend and end on the drawing, and
 * repaints after each. The changed signal is emitted when a stroke ends and after undo, redo and
 * clear, but not while a stroke is growing.
 */
#include "platform/drawing/drawing_canvas.h"

#include <algorithm>

namespace drawing {

DrawingCanvas::DrawingCanvas() {
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON1_MOTION_MASK | Gdk::POINTER_MOTION_MASK);
  set_can_focus(true);
}

void DrawingCanvas::undo() {
  _drawing.undo();
  _changedNow();
}

void DrawingCanvas::redo() {
  _drawing.redo();
  _changedNow();
}

void DrawingCanvas::clear() {
  _drawing.clear();
  _changedNow();
}

std::string DrawingCanvas::toPng() const {
  // A widget without a size yet still gives a picture of at least 1 × 1 pixel.
  return _drawing.toPng(std::max(1, get_allocated_width()), std::max(1, get_allocated_height()));
}

bool DrawingCanvas::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  _drawing.paint(cr->cobj());
  return true;
}

bool DrawingCanvas::on_button_press_event(GdkEventButton* event) {
  // GDK reports a double click as an extra event after the normal presses; taking it too would
  // begin another stroke.
  if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return false;
  grab_focus();
  _drawing.begin({event->x, event->y});
  queue_draw();
  return true;
}

bool DrawingCanvas::on_motion_notify_event(GdkEventMotion* event) {
  if (!_drawing.drawing() || !(event->state & GDK_BUTTON1_MASK)) return false;
  _drawing.extend({event->x, event->y});
  queue_draw();
  return true;
}

bool DrawingCanvas::on_button_release_event(GdkEventButton* event) {
  if (event->button != 1 || !_drawing.drawing()) return false;
  _drawing.extend({event->x, event->y});
  _drawing.end();
  _changedNow();
  return true;
}

void DrawingCanvas::_changedNow() {
  queue_draw();
  _changed.emit();
}

}  // namespace drawing
