// A freehand drawing: strokes from pointer input, undo, redo, clear, and the picture as PNG.
// No toolkit here; `DrawingCanvas` (drawing_canvas.h) is the widget that feeds it.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace drawing {

struct Point {
  double x = 0;
  double y = 0;
};

struct Stroke {
  std::vector<Point> points;
  std::uint32_t color = 0xFF000000;  // ARGB
  double width = 5;
};

class Drawing {
 public:
  // The pen of the strokes begun from now on.
  void setPen(std::uint32_t color, double width);

  // A stroke runs from `begin` through every `extend` to `end`; a stroke of one point is a dot.
  // Beginning a stroke forgets what could be redone. `extend` and `end` without a stroke in
  // progress do nothing.
  void begin(Point point);
  void extend(Point point);
  void end();
  bool drawing() const { return _current.has_value(); }

  // Undo takes back the last finished stroke or the last clear; redo puts it back.
  bool canUndo() const { return !_undo.empty(); }
  bool canRedo() const { return !_redo.empty(); }
  void undo();
  void redo();
  // Removes every stroke (undoable); does nothing on an empty drawing.
  void clear();

  // No ink: neither a finished stroke nor one in progress.
  bool empty() const { return _strokes.empty() && !_current; }
  // The finished strokes, then the one in progress.
  std::vector<Stroke> strokes() const;

  // Draws the strokes at `scale` (view pixels per drawing unit) with round caps and joins.
  void paint(cairo_t* cr, double scale = 1) const;
  // The drawing as a PNG of `width` × `height` pixels with a transparent background, the
  // strokes scaled by `scale`. Throws std::runtime_error when cairo cannot make it.
  std::string toPng(int width, int height, double scale = 1) const;

 private:
  std::vector<Stroke> _strokes;
  std::optional<Stroke> _current;
  std::vector<std::vector<Stroke>> _undo;  // the stroke lists before each change
  std::vector<std::vector<Stroke>> _redo;
  std::uint32_t _color = 0xFF000000;
  double _width = 5;
};

}  // namespace drawing
