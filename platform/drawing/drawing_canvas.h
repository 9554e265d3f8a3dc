// The widget of a freehand drawing: the pointer draws strokes (button 1 pressed, moved, released)
// in the widget's own pixels; the owner offers undo, redo and clear and takes the PNG.
#pragma once

#include <gtkmm/drawingarea.h>

#include <string>

#include "platform/drawing/drawing.h"

namespace drawing {

class DrawingCanvas : public Gtk::DrawingArea {
 public:
  DrawingCanvas();

  const Drawing& drawing() const { return _drawing; }
  void setPen(std::uint32_t color, double width) { _drawing.setPen(color, width); }
  void undo();
  void redo();
  void clear();
  // The drawing at the widget's current size, transparent where there is no ink.
  std::string toPng() const;

  // After every finished stroke, undo, redo and clear.
  sigc::signal<void()>& signalChanged() { return _changed; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_motion_notify_event(GdkEventMotion* event) override;
  bool on_button_release_event(GdkEventButton* event) override;

 private:
  void _changedNow();

  Drawing _drawing;
  sigc::signal<void()> _changed;
};

}  // namespace drawing
