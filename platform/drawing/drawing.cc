/*
 * Keeps a drawing as a list of finished strokes plus at most one in progress, and renders it with
 * cairo. Input passes through begin, extend and end, and end moves the stroke into the list. Undo
 * and redo hold whole copies of that list, so a clear is taken back the same way as a stroke.
 */
#include "platform/drawing/drawing.h"

#include <stdexcept>
#include <utility>

namespace drawing {

void Drawing::setPen(std::uint32_t color, double width) {
  _color = color;
  _width = width;
}

void Drawing::begin(Point point) {
  // A stroke still open is finished first, so it is kept and gets its own undo step.
  if (_current) end();
  _current = Stroke{{point}, _color, _width};
}

void Drawing::extend(Point point) {
  if (!_current) return;
  const Point& last = _current->points.back();
  // A repeat of the last point is dropped, so a press and release in one place stays a one-point
  // dot.
  if (last.x == point.x && last.y == point.y) return;
  _current->points.push_back(point);
}

void Drawing::end() {
  if (!_current) return;
  _undo.push_back(_strokes);
  _redo.clear();
  _strokes.push_back(std::move(*_current));
  _current.reset();
}

void Drawing::undo() {
  if (_current || _undo.empty()) return;
  // With strokes [A, B] and _undo [[], [A]], this puts [A, B] on _redo, makes [A] current and
  // leaves _undo as [[]].
  _redo.push_back(std::exchange(_strokes, std::move(_undo.back())));
  _undo.pop_back();
}

void Drawing::redo() {
  if (_current || _redo.empty()) return;
  _undo.push_back(std::exchange(_strokes, std::move(_redo.back())));
  _redo.pop_back();
}

void Drawing::clear() {
  _current.reset();
  // A stroke in progress is dropped without an undo step of its own.
  if (_strokes.empty()) return;
  _undo.push_back(std::exchange(_strokes, {}));
  _redo.clear();
}

std::vector<Stroke> Drawing::strokes() const {
  std::vector<Stroke> all = _strokes;
  if (_current) all.push_back(*_current);
  return all;
}

void Drawing::paint(cairo_t* cr, double scale) const {
  cairo_save(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  for (const Stroke& stroke : strokes()) {
    cairo_set_source_rgba(cr, ((stroke.color >> 16) & 0xFF) / 255.0, ((stroke.color >> 8) & 0xFF) / 255.0,
                          (stroke.color & 0xFF) / 255.0, ((stroke.color >> 24) & 0xFF) / 255.0);
    cairo_set_line_width(cr, stroke.width * scale);
    // front() relies on begin, which stores the first point together with the stroke.
    cairo_move_to(cr, stroke.points.front().x * scale, stroke.points.front().y * scale);
    // A lone point still leaves a round dot: a zero-length segment with round caps.
    if (stroke.points.size() == 1) cairo_line_to(cr, stroke.points.front().x * scale, stroke.points.front().y * scale);
    for (std::size_t i = 1; i < stroke.points.size(); ++i)
      cairo_line_to(cr, stroke.points[i].x * scale, stroke.points[i].y * scale);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

std::string Drawing::toPng(int width, int height, double scale) const {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    throw std::runtime_error("cannot make a drawing surface");
  }
  cairo_t* cr = cairo_create(surface);
  paint(cr, scale);
  cairo_destroy(cr);
  std::string png;
  const cairo_status_t status = cairo_surface_write_to_png_stream(
      surface,
      [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
      },
      &png);
  // Freed before the status check, so the throw below does not leak the surface.
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cannot write the drawing as PNG");
  return png;
}

}  // namespace drawing
