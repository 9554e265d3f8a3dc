/*
 * Keeps a crop rectangle in picture pixels and shows it over a picture scaled to fit the widget.
 * Pointer drags arrive in view pixels and are divided by the fit's scale before CropFrame::drag
 * applies its limits; arrow keys pass picture pixels straight to it. Drawing and hit testing both
 * take their coordinates from _fit(), so they agree on the frame's place after a resize. The frame
 * stays fractional while it is edited, and cropped() rounds it to whole pixels when it cuts out
 * the result.
 */
#include "platform/toolkit/crop_view.h"

#include <gdk/gdkkeysyms.h>
#include <gdkmm/general.h>

#include <algorithm>
#include <cmath>

namespace toolkit {

CropFrame CropFrame::whole(double width, double height) {
  CropFrame f;
  f.imageWidth = width;
  f.imageHeight = height;
  f.frame = {0, 0, width, height};
  return f;
}

void CropFrame::drag(Handle handle, double dx, double dy) {
  // A picture smaller than kMinSide lowers the minimum to its own side. Otherwise the clamps below
  // could get a lower bound above the upper one: 10 pixels of width less 16 is below 0.
  const double minW = std::min(kMinSide, imageWidth), minH = std::min(kMinSide, imageHeight);
  double left = frame.x, top = frame.y, right = frame.x + frame.width, bottom = frame.y + frame.height;
  switch (handle) {
    case Handle::none: return;
    case Handle::move:
      // Limits the movement and not the edges, so the size is kept: a frame from 20 to 60 in a
      // width of 100, moved by 70, moves by 40 and ends at 60 to 100.
      dx = std::clamp(dx, -left, imageWidth - right);
      dy = std::clamp(dy, -top, imageHeight - bottom);
      left += dx;
      right += dx;
      top += dy;
      bottom += dy;
      break;
    case Handle::topLeft:
      // The opposite corner stays put, and the edge stops before crossing it: with right at 60 and
      // a minimum of 16, left goes no further than 44.
      left = std::clamp(left + dx, 0.0, right - minW);
      top = std::clamp(top + dy, 0.0, bottom - minH);
      break;
    case Handle::topRight:
      right = std::clamp(right + dx, left + minW, imageWidth);
      top = std::clamp(top + dy, 0.0, bottom - minH);
      break;
    case Handle::bottomLeft:
      left = std::clamp(left + dx, 0.0, right - minW);
      bottom = std::clamp(bottom + dy, top + minH, imageHeight);
      break;
    case Handle::bottomRight:
      right = std::clamp(right + dx, left + minW, imageWidth);
      bottom = std::clamp(bottom + dy, top + minH, imageHeight);
      break;
  }
  frame = {left, top, right - left, bottom - top};
}

Rect CropFrame::pixels() const {
  // Rounds edges, not sizes: x 10.4 with width 20.3 runs from 10 to 31, so 21 pixels wide.
  const double left = std::clamp(std::round(frame.x), 0.0, imageWidth);
  const double top = std::clamp(std::round(frame.y), 0.0, imageHeight);
  // With `left` as the lower bound the width cannot become negative.
  const double right = std::clamp(std::round(frame.x + frame.width), left, imageWidth);
  const double bottom = std::clamp(std::round(frame.y + frame.height), top, imageHeight);
  return {left, top, right - left, bottom - top};
}

FitTransform FitTransform::of(double imageWidth, double imageHeight, double viewWidth, double viewHeight) {
  FitTransform t;
  // An empty picture would divide by zero; it keeps scale 1 and no offset.
  if (imageWidth <= 0 || imageHeight <= 0) return t;
  // The tighter side decides and the other is centred: 400 by 200 in a 200 by 200 view gives scale
  // 0.5 and y = 50. Small pictures are enlarged.
  t.scale = std::min(viewWidth / imageWidth, viewHeight / imageHeight);
  t.x = (viewWidth - imageWidth * t.scale) / 2;
  t.y = (viewHeight - imageHeight * t.scale) / 2;
  return t;
}

// _frame reads _picture, which is declared before it and therefore already set; `picture` itself
// has been moved from. A null picture gives a frame of 0 by 0.
CropView::CropView(Glib::RefPtr<Gdk::Pixbuf> picture)
    : _picture(std::move(picture)),
      _frame(CropFrame::whole(_picture ? _picture->get_width() : 0, _picture ? _picture->get_height() : 0)) {
  set_can_focus(true);
  set_hexpand(true);
  set_vexpand(true);
  set_size_request(240, 240);
  add_events(Gdk::KEY_PRESS_MASK | Gdk::BUTTON_PRESS_MASK);
  _drag = Gtk::GestureDrag::create(*this);
  _drag->signal_drag_begin().connect([this](double x, double y) {
    grab_focus();
    // The handle is chosen once per drag, so a corner stays held even when the pointer leaves its
    // reach.
    _dragging = handleAt(x, y);
    _lastX = _lastY = 0;
  });
  _drag->signal_drag_update().connect([this](double dx, double dy) {
    const double scale = _fit().scale;
    if (_dragging == CropFrame::Handle::none || scale <= 0) return;
    // GTK reports offsets from the start of the drag while CropFrame::drag takes steps, hence the
    // difference: offsets 10 then 25 at scale 0.5 make a second step of 30 picture pixels.
    _frame.drag(_dragging, (dx - _lastX) / scale, (dy - _lastY) / scale);
    // Stored even when the frame hit a limit, so it moves as soon as the pointer turns back.
    _lastX = dx;
    _lastY = dy;
    queue_draw();
  });
  _drag->signal_drag_end().connect([this](double, double) { _dragging = CropFrame::Handle::none; });
}

FitTransform CropView::_fit() const {
  // A margin so the corner handles stay reachable at the picture's edges.
  constexpr double kMargin = 12;
  FitTransform t = FitTransform::of(_frame.imageWidth, _frame.imageHeight, get_allocated_width() - 2 * kMargin,
                                    get_allocated_height() - 2 * kMargin);
  // The fit was centred in the area inside the margins; this shifts it back to widget coordinates.
  t.x += kMargin;
  t.y += kMargin;
  return t;
}

CropFrame::Handle CropView::handleAt(double x, double y) const {
  constexpr double kReach = 16;
  const FitTransform t = _fit();
  const double left = t.toViewX(_frame.frame.x), top = t.toViewY(_frame.frame.y);
  const double right = t.toViewX(_frame.frame.x + _frame.frame.width);
  const double bottom = t.toViewY(_frame.frame.y + _frame.frame.height);
  auto near = [&](double cx, double cy) { return std::abs(x - cx) <= kReach && std::abs(y - cy) <= kReach; };
  // The reach is a square, also outside the frame. Where the corners of a small frame overlap, the
  // first match in this order wins.
  if (near(left, top)) return CropFrame::Handle::topLeft;
  if (near(right, top)) return CropFrame::Handle::topRight;
  if (near(left, bottom)) return CropFrame::Handle::bottomLeft;
  if (near(right, bottom)) return CropFrame::Handle::bottomRight;
  if (x >= left && x <= right && y >= top && y <= bottom) return CropFrame::Handle::move;
  return CropFrame::Handle::none;
}

// Applies a whole drag in one step, without touching the gesture's state.
void CropView::dragFrom(double x, double y, double dx, double dy) {
  const double scale = _fit().scale;
  // A view smaller than its two margins gives a negative scale, which would reverse the drag, and
  // zero could not be divided by.
  if (scale <= 0) return;
  _frame.drag(handleAt(x, y), dx / scale, dy / scale);
  queue_draw();
}

Glib::RefPtr<Gdk::Pixbuf> CropView::cropped() const {
  if (!_picture) return {};
  const Rect p = _frame.pixels();
  if (p.width < 1 || p.height < 1) return {};
  // A sub-pixbuf shares the source's pixels; the copy makes the result independent and does not
  // keep the full picture in memory.
  return Gdk::Pixbuf::create_subpixbuf(_picture, int(p.x), int(p.y), int(p.width), int(p.height))->copy();
}

bool CropView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (!_picture) return true;
  const FitTransform t = _fit();
  // Only the picture is drawn scaled. After the restore, coordinates are view pixels, so lines and
  // handles keep their size at every scale.
  cr->save();
  cr->translate(t.x, t.y);
  cr->scale(t.scale, t.scale);
  Gdk::Cairo::set_source_pixbuf(cr, _picture, 0, 0);
  cr->paint();
  cr->restore();
  const double left = t.toViewX(_frame.frame.x), top = t.toViewY(_frame.frame.y);
  const double width = _frame.frame.width * t.scale, height = _frame.frame.height * t.scale;
  // Dim what is cut away.
  cr->set_fill_rule(Cairo::FILL_RULE_EVEN_ODD);
  // Under the even-odd rule the area inside both rectangles counts twice and stays clear; only the
  // picture around the frame is dimmed.
  cr->rectangle(t.x, t.y, _frame.imageWidth * t.scale, _frame.imageHeight * t.scale);
  cr->rectangle(left, top, width, height);
  cr->set_source_rgba(0, 0, 0, 0.55);
  cr->fill();
  cr->set_fill_rule(Cairo::FILL_RULE_WINDING);
  cr->set_line_width(2);
  cr->set_source_rgb(1, 1, 1);
  cr->rectangle(left, top, width, height);
  cr->stroke();
  for (double cx : {left, left + width})
    for (double cy : {top, top + height}) {
      cr->arc(cx, cy, 6, 0, 2 * M_PI);
      cr->fill();
    }
  if (has_focus()) {
    cr->set_source_rgba(1, 1, 1, 0.6);
    cr->set_line_width(1);
    // The focus outline sits 4 pixels inside the frame; a frame under 8 view pixels gives 0
    // instead of a negative size.
    cr->rectangle(left + 4, top + 4, std::max(0.0, width - 8), std::max(0.0, height - 8));
    cr->stroke();
  }
  return true;
}

bool CropView::on_key_press_event(GdkEventKey* event) {
  double dx = 0, dy = 0;
  switch (event->keyval) {
    case GDK_KEY_Left: dx = -1; break;
    case GDK_KEY_Right: dx = 1; break;
    case GDK_KEY_Up: dy = -1; break;
    case GDK_KEY_Down: dy = 1; break;
    // Other keys keep their usual handling, such as moving the focus with Tab.
    default: return Gtk::DrawingArea::on_key_press_event(event);
  }
  // Ten steps of a hundredth of the picture's longer side.
  const double step = std::max(1.0, std::max(_frame.imageWidth, _frame.imageHeight) / 100) * 10;
  // The step is in picture pixels, so no scale is applied: 200 for a picture of 2000 by 1000, and
  // 10 when the longer side is 100 or less.
  _frame.drag((event->state & GDK_SHIFT_MASK) ? CropFrame::Handle::bottomRight : CropFrame::Handle::move, dx * step,
              dy * step);
  queue_draw();
  return true;
}

}  // namespace toolkit
