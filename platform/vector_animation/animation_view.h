// The view of a running controller: the artboard fitted into the view's box with its aspect
// ratio kept and centred, moved on once per frame of the widget's frame clock.
#pragma once

#include <gtkmm/drawingarea.h>

#include <memory>

#include "platform/vector_animation/runtime.h"

namespace vector_animation {

// Scale and offset that fit a content box into a view box, aspect ratio kept, centred.
struct Fit {
  double scale = 0;
  double dx = 0;
  double dy = 0;
};
Fit containFit(double contentWidth, double contentHeight, double boxWidth, double boxHeight);

class AnimationView : public Gtk::DrawingArea {
 public:
  // Shares the controller with its owner, who disposes it; a disposed controller draws nothing.
  explicit AnimationView(std::shared_ptr<Controller> controller);
  ~AnimationView() override;

  Controller& controller() { return *_controller; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_map() override;
  void on_unmap() override;

 private:
  static gboolean _tick(GtkWidget* widget, GdkFrameClock* clock, gpointer self);
  void _stopTicking();
  std::shared_ptr<Controller> _controller;
  guint _tickId = 0;
  gint64 _lastFrame = 0;
};

}  // namespace vector_animation
