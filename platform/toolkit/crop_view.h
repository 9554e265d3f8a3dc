// Choosing the part of a picture to keep: the picture fitted into the view, a crop frame with
// four corner handles over it (outside the frame dimmed). A drag inside moves the frame, a drag
// at a corner resizes it; with the keyboard the arrows move it and Shift + arrows resize it.
// The frame never leaves the picture and never gets smaller than kMinSide picture pixels.
#pragma once

#include <gdkmm/pixbuf.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/gesturedrag.h>

#include "platform/toolkit/tween.h"

namespace toolkit {

// The frame's rules, in picture pixels.
struct CropFrame {
  static constexpr double kMinSide = 16;
  enum class Handle { none, move, topLeft, topRight, bottomLeft, bottomRight };

  double imageWidth = 0, imageHeight = 0;
  Rect frame;

  // The whole picture.
  static CropFrame whole(double width, double height);
  // Moves the frame or one corner by (dx, dy), kept inside the picture and at least kMinSide.
  void drag(Handle handle, double dx, double dy);
  // The frame in whole pixels, inside the picture.
  Rect pixels() const;
};

// Where the fitted picture lies in a view of the given size: scale and offset of picture pixels.
struct FitTransform {
  double scale = 1, x = 0, y = 0;
  static FitTransform of(double imageWidth, double imageHeight, double viewWidth, double viewHeight);
  double toViewX(double px) const { return x + px * scale; }
  double toViewY(double py) const { return y + py * scale; }
};

class CropView : public Gtk::DrawingArea {
 public:
  explicit CropView(Glib::RefPtr<Gdk::Pixbuf> picture);

  const CropFrame& frame() const { return _frame; }
  // The handle under a view point (the corners first, 16 px around them).
  CropFrame::Handle handleAt(double x, double y) const;
  // A drag from the view point by (dx, dy) view pixels.
  void dragFrom(double x, double y, double dx, double dy);
  // The picture inside the frame.
  Glib::RefPtr<Gdk::Pixbuf> cropped() const;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_key_press_event(GdkEventKey* event) override;

 private:
  FitTransform _fit() const;

  Glib::RefPtr<Gdk::Pixbuf> _picture;
  CropFrame _frame;
  Glib::RefPtr<Gtk::GestureDrag> _drag;
  CropFrame::Handle _dragging = CropFrame::Handle::none;
  double _lastX = 0, _lastY = 0;
};

}  // namespace toolkit
