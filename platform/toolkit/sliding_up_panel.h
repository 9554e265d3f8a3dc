// A panel that slides up from the bottom edge over a body: between a minimum and a maximum
// height, at a position from 0 (collapsed, the minimum height) to 1 (open, the maximum), moved by
// vertical drags on the panel (a drag that reaches the open panel's top goes on scrolling the
// panel's content, and back) and animated to positions. With snapping a released drag settles on
// the nearest stop (collapsed, the snap point, open), or on the next one in the direction of a
// fling.
#pragma once

#include <gtkmm/adjustment.h>
#include <gtkmm/container.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/gesturedrag.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/async/clock.h"
#include "platform/toolkit/animation_controller.h"

namespace toolkit {

class SlidingUpPanel : public Gtk::Container {
 public:
  explicit SlidingUpPanel(async::Clock& clock = async::defaultClock());
  ~SlidingUpPanel() override;

  // The body fills the whole area behind the panel; the panel's content lies on the panel's own
  // surface (style class "tk-sliding-panel"). Both are managed by the caller's usual rules.
  void setBody(Gtk::Widget& body);
  void setPanel(Gtk::Widget& content);
  Gtk::EventBox& panelSurface() { return _surface; }
  // The content's scrolling, for drags that go on past the open panel.
  void setScrollAdjustment(Glib::RefPtr<Gtk::Adjustment> adjustment) { _scroll = std::move(adjustment); }

  void setHeights(double minHeight, double maxHeight);
  double minHeight() const { return _min; }
  double maxHeight() const { return _max; }
  void setSnapPoint(std::optional<double> position) { _snapPoint = position; }
  std::optional<double> snapPoint() const { return _snapPoint; }
  void setSnapping(bool snapping) { _snapping = snapping; }
  bool snapping() const { return _snapping; }
  // Off: moves jump to their end.
  void setAnimated(bool animated) { _animated = animated; }

  double position() const { return _position; }
  // min + (max − min) × position.
  double panelHeight() const;
  bool isAnimating() const { return _animation.isAnimating(); }
  bool isDragging() const { return _dragging; }

  void animateTo(double position);
  void open() { animateTo(1.0); }
  void close() { animateTo(0.0); }
  void jumpTo(double position);
  // Where a released drag settles at `position`, moving at `velocity` (pixels per second, up
  // negative).
  double settlePosition(double position, double velocity) const;

  // Every change of position.
  sigc::signal<void(double)>& signalSlide() { return _slide; }
  sigc::signal<void()>& signalDragStart() { return _dragStart; }
  sigc::signal<void()>& signalDragEnd() { return _dragEnd; }
  // Called at the start of every allocation with the area's size, before anything is placed:
  // the place to set heights and positions that depend on it.
  std::function<void(int width, int height)> onLayout;

  static constexpr auto kDuration = std::chrono::milliseconds(300);
  // A release faster than this (pixels per second) is a fling.
  static constexpr double kFlingVelocity = 700;

 protected:
  GType child_type_vfunc() const override;
  void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
  void on_add(Gtk::Widget* child) override;
  void on_remove(Gtk::Widget* child) override;
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void on_map() override;

 private:
  void _setPosition(double position);
  void _dragBegin(double x, double y);
  void _dragUpdate(double x, double y);
  void _dragFinish(bool cancelled);

  async::Clock& _clock;
  Gtk::Widget* _body = nullptr;
  Gtk::EventBox _surface;
  Glib::RefPtr<Gtk::GestureDrag> _drag;
  Glib::RefPtr<Gtk::Adjustment> _scroll;
  AnimationController _animation;
  double _from = 0, _to = 0;
  double _min = 100, _max = 100;
  double _position = 0;
  std::optional<double> _snapPoint;
  bool _snapping = false;
  bool _animated = true;
  bool _dragging = false;
  double _lastDragY = 0;
  // The surface's top inside the panel, now and when the drag began: the surface moves under the
  // pointer while it is dragged, and the gesture's offsets are the surface's own.
  double _surfaceTop = 0, _beginTop = 0;
  std::vector<std::pair<async::MonotonicTime, double>> _track;
  sigc::signal<void(double)> _slide;
  sigc::signal<void()> _dragStart, _dragEnd;
};

}  // namespace toolkit
