// A child shown at a zoom of its own: pinch, Ctrl + wheel, a double click (1× ↔ 2×) or the
// keys +, - and 0 zoom around a point that stays where it is; a drag pans while zoomed in. The
// pan never shows anything beyond the child's edges, and at 1× the child simply fills the view,
// so the view passes drags on (to a pager or a drag-to-dismiss) only then.
#pragma once

#include <gtkmm/eventbox.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/gesturezoom.h>
#include <sigc++/sigc++.h>

namespace toolkit {

// The pure rules: scale limits and a pan that keeps the zoomed child covering the view.
struct ZoomState {
  static constexpr double kMinScale = 1.0;
  static constexpr double kMaxScale = 4.0;

  double scale = 1.0;
  // Where the view's top-left corner lies in the zoomed child, in view pixels.
  double offsetX = 0, offsetY = 0;

  // Zooms to `scale` (clamped) keeping the view point (fx, fy) over the same spot of the child.
  void zoomTo(double newScale, double fx, double fy, double width, double height);
  void panBy(double dx, double dy, double width, double height);
  void clamp(double width, double height);
  bool zoomed() const { return scale > kMinScale + 1e-9; }
};

class ZoomableView : public Gtk::EventBox {
 public:
  // `child` is managed.
  explicit ZoomableView(Gtk::Widget* child);

  const ZoomState& state() const { return _state; }
  bool isZoomed() const { return _state.zoomed(); }
  // Zooms around the view point (fx, fy); the centre when not given.
  void setScale(double scale);
  void setScale(double scale, double fx, double fy);
  void panBy(double dx, double dy);
  void reset() { setScale(ZoomState::kMinScale); }

  sigc::signal<void()>& signalChanged() { return _changed; }

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_scroll_event(GdkEventScroll* event) override;
  bool on_key_press_event(GdkEventKey* event) override;

 private:
  void _apply();

  Gtk::Widget* _child;
  ZoomState _state;
  Glib::RefPtr<Gtk::GestureZoom> _pinch;
  Glib::RefPtr<Gtk::GestureMultiPress> _presses;
  Glib::RefPtr<Gtk::GestureDrag> _drag;
  double _pinchStartScale = 1.0;
  double _dragX = 0, _dragY = 0;
  sigc::signal<void()> _changed;
};

}  // namespace toolkit
