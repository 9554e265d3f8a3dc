/*
 * Draws a line chart as a Gtk widget and blends it from one data set to the next. `setData` keeps
 * a start and a target, and each animation tick mixes them into `_shown`, which the drawing, the
 * pixel conversions and the touch lookup read, so they agree in mid-animation. Pointer motion is
 * turned into a data x, and `on_draw` looks up the nearest point of each line for the tooltip. The
 * free functions hold the arithmetic and need no widget.
 */
#include "platform/chart/line_chart.h"

#include <pangomm/layout.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/toolkit/animation_controller.h"
#include "platform/toolkit/curves.h"

namespace chart {

namespace {

// A tolerance for positions that are whole multiples up to rounding.
constexpr double kEpsilon = 1e-9;

// `opacity` multiplies the colour's own opacity, so a translucent colour stays translucent when a
// line or the tooltip fades it further.
void setColor(const Cairo::RefPtr<Cairo::Context>& cr, toolkit::Color color, double opacity = 1) {
  cr->set_source_rgba(color.red() / 255.0, color.green() / 255.0, color.blue() / 255.0, color.opacity() * opacity);
}

// Starts from the widget's themed font and replaces its size and, if asked, its weight. A
// `maxWidth` of zero or less leaves the text unbounded; otherwise it ends in an ellipsis.
Glib::RefPtr<Pango::Layout> textLayout(Gtk::Widget& widget, const std::string& text, double points, bool bold,
                                       int maxWidth) {
  auto layout = widget.create_pango_layout(text);
  Pango::FontDescription font = widget.get_style_context()->get_font(Gtk::STATE_FLAG_NORMAL);
  font.set_size(static_cast<int>(points * PANGO_SCALE));
  if (bold) font.set_weight(Pango::WEIGHT_BOLD);
  layout->set_font_description(font);
  if (maxWidth > 0) {
    layout->set_width(maxWidth * PANGO_SCALE);
    layout->set_ellipsize(Pango::ELLIPSIZE_END);
  }
  return layout;
}

}  // namespace

// Multiples of `interval` within the range, not steps counted from `min`: 3 to 10 by 4 gives 4 and
// 8.
std::vector<double> gridValues(double min, double max, double interval) {
  std::vector<double> values;
  // Written as a negation so that a NaN interval is refused too; a zero interval would never let
  // the loop end.
  if (!(interval > 0) || max < min) return values;
  // Each value is computed from the whole number k, so rounding errors do not add up. The
  // tolerance keeps a multiple that lies on either end.
  for (double k = std::ceil(min / interval - kEpsilon); k * interval <= max + kEpsilon * interval; k += 1)
    values.push_back(k * interval);
  return values;
}

// The grid values plus both ends: 3 to 10 by 4 gives 3, 4, 8, 10. An end already present is not
// repeated, and without a usable interval the ends alone remain.
std::vector<double> bottomLabelPositions(double min, double max, double interval) {
  std::vector<double> positions = gridValues(min, max, interval);
  auto has = [&](double x) {
    return std::any_of(positions.begin(), positions.end(), [x](double p) { return std::abs(p - x) < kEpsilon; });
  };
  if (!has(min)) positions.insert(positions.begin(), min);
  if (!has(max)) positions.push_back(max);
  return positions;
}

// Lines without points are skipped, so a spot's position in the result can differ from its line
// index, which it therefore carries. Of two equally near points the earlier wins.
std::vector<TouchedSpot> touchedSpots(const LineChartData& data, double x) {
  std::vector<TouchedSpot> spots;
  for (std::size_t i = 0; i < data.lines.size(); ++i) {
    const auto& points = data.lines[i].points;
    if (points.empty()) continue;
    const auto nearest = std::min_element(points.begin(), points.end(), [x](const ChartPoint& a, const ChartPoint& b) {
      return std::abs(a.x - x) < std::abs(b.x - x);
    });
    spots.push_back({i, *nearest});
  }
  return spots;
}

// Only the ranges and points are mixed, 10 to 20 at 0.25 giving 12.5; colours, labels and sizes
// are the target's from the first frame.
LineChartData blend(const LineChartData& from, const LineChartData& to, double t) {
  if (t >= 1) return to;
  const auto mix = [t](double a, double b) { return a + (b - a) * t; };
  LineChartData out = to;
  out.minX = mix(from.minX, to.minX);
  out.maxX = mix(from.maxX, to.maxX);
  out.minY = mix(from.minY, to.minY);
  out.maxY = mix(from.maxY, to.maxY);
  for (std::size_t i = 0; i < out.lines.size() && i < from.lines.size(); ++i) {
    auto& points = out.lines[i].points;
    const auto& old = from.lines[i].points;
    // Points are paired by index, so a line whose point count changed takes its new points at
    // once.
    if (old.size() != points.size()) continue;
    for (std::size_t p = 0; p < points.size(); ++p) points[p] = {mix(old[p].x, points[p].x), mix(old[p].y, points[p].y)};
  }
  return out;
}

// Centred above the anchor with a gap of 8, then pushed inside: a 60 by 30 box at anchor (10, 20)
// would start at (-20, -18) and lands at (0, 0). A box larger than the area starts at 0.
Box keptInside(double anchorX, double anchorY, double boxWidth, double boxHeight, double width, double height) {
  Box box{anchorX - boxWidth / 2, anchorY - boxHeight - 8, boxWidth, boxHeight};
  box.x = std::clamp(box.x, 0.0, std::max(0.0, width - boxWidth));
  box.y = std::clamp(box.y, 0.0, std::max(0.0, height - boxHeight));
  return box;
}

LineChart::LineChart(int height, async::Clock& clock)
    : _animation(std::make_unique<toolkit::AnimationController>(std::chrono::milliseconds(kAnimationMs),
                                                                std::make_unique<toolkit::FrameTicker>(*this), clock)) {
  set_size_request(-1, height);
  add_events(Gdk::POINTER_MOTION_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::BUTTON_PRESS_MASK);
  // Each tick blends from the fixed start and target, not from the last frame, so the progress
  // does not compound.
  _animation->signalValue().connect([this] {
    _shown = blend(_from, _target, _animation->value());
    queue_draw();
  });
}

LineChart::~LineChart() = default;

void LineChart::setData(LineChartData data) {
  // Starting from what is on screen lets new data interrupt a running animation without a jump.
  // The first data has nothing to blend from and appears at once.
  _from = _hasData ? _shown : data;
  _target = std::move(data);
  _shown = _hasData ? blend(_from, _target, 0) : _target;
  const bool animate = _hasData;
  _hasData = true;
  if (animate) {
    _animation->setValue(0);
    _animation->forward();
  }
  queue_draw();
}

bool LineChart::animating() const { return _animation->isAnimating(); }

// `x` is in data units, so the tooltip stays with its point when the widget is resized; nullopt
// hides it.
void LineChart::touch(std::optional<double> x) {
  _touchedX = x;
  queue_draw();
}

// The plot runs from the left reserve to 8 pixels before the right edge. With 40 reserved and a
// width of 248, x 5 of 0 to 10 lands at 140. An empty range maps to the left edge.
double LineChart::_toPixelX(double x) const {
  const double left = _shown.leftReserved;
  const double width = std::max(1, get_allocated_width() - _shown.leftReserved - 8);
  const double span = _shown.maxX - _shown.minX;
  return left + (span > 0 ? (x - _shown.minX) / span : 0) * width;
}

// Pixels grow downwards, so the fraction is subtracted from the plot's bottom, where `minY` lies.
double LineChart::_toPixelY(double y) const {
  const double top = 8;
  const double height = std::max(1, get_allocated_height() - _shown.bottomReserved - 8);
  const double span = _shown.maxY - _shown.minY;
  return top + height - (span > 0 ? (y - _shown.minY) / span : 0) * height;
}

// The inverse of `_toPixelX`, without clamping: a pointer over the left labels gives an x below
// `minX`, for which the nearest point is still found.
double LineChart::_toDataX(double px) const {
  const double width = std::max(1, get_allocated_width() - _shown.leftReserved - 8);
  return _shown.minX + (px - _shown.leftReserved) / width * (_shown.maxX - _shown.minX);
}

bool LineChart::on_motion_notify_event(GdkEventMotion* event) {
  if (_hasData) touch(_toDataX(event->x));
  return true;
}

bool LineChart::on_leave_notify_event(GdkEventCrossing*) {
  touch(std::nullopt);
  return true;
}

bool LineChart::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (!_hasData) return true;
  const LineChartData& d = _shown;
  const double width = get_allocated_width();
  const double height = get_allocated_height();

  // Grid lines and the left labels.
  for (double y : gridValues(d.minY, d.maxY, d.gridInterval)) {
    // The half pixel centres a one-pixel line on a pixel row instead of blurring it over two.
    const double py = std::round(_toPixelY(y)) + 0.5;
    setColor(cr, d.gridColor);
    cr->set_line_width(d.gridWidth);
    cr->move_to(d.leftReserved, py);
    cr->line_to(width - 8, py);
    cr->stroke();
    if (!d.leftLabel) continue;
    // The 6 pixels taken off keep a gap between the labels and the grid; the width is also what
    // the right alignment works against.
    auto layout = textLayout(*this, d.leftLabel(y), 9, false, d.leftReserved - 6);
    layout->set_alignment(Pango::ALIGN_RIGHT);
    int w, h;
    layout->get_pixel_size(w, h);
    setColor(cr, d.labelColor);
    cr->move_to(0, py - h / 2.0);
    layout->show_in_cairo_context(cr);
  }

  // Bottom labels, kept inside the chart's edges.
  if (d.bottomLabel) {
    for (double x : bottomLabelPositions(d.minX, d.maxX, d.bottomLabelInterval)) {
      const auto text = d.bottomLabel(x);
      if (!text) continue;
      auto layout = textLayout(*this, *text, 10, false, d.bottomLabelMaxWidth);
      int w, h;
      layout->get_pixel_size(w, h);
      const double px = std::clamp(_toPixelX(x) - w / 2.0, 0.0, std::max(0.0, width - w));
      setColor(cr, d.labelColor);
      cr->move_to(px, height - d.bottomReserved + 6);
      layout->show_in_cairo_context(cr);
    }
  }

  // Lines in order, the last on top.
  cr->save();
  // The 6 extra pixels at the left and bottom leave room for strokes and dots lying on the plot's
  // edge.
  cr->rectangle(d.leftReserved - 6, 0, width - d.leftReserved + 6, height - d.bottomReserved + 6);
  cr->clip();
  for (const auto& line : d.lines) {
    if (line.points.empty()) continue;
    setColor(cr, line.color, line.opacity);
    cr->set_line_width(line.width);
    cr->set_line_join(Cairo::LINE_JOIN_ROUND);
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    cr->move_to(_toPixelX(line.points.front().x), _toPixelY(line.points.front().y));
    // The first point is visited again, which with the round cap makes a line of a single point
    // show as a dot.
    for (const auto& p : line.points) cr->line_to(_toPixelX(p.x), _toPixelY(p.y));
    cr->stroke();
    if (!line.dots) continue;
    for (const auto& p : line.points) {
      cr->arc(_toPixelX(p.x), _toPixelY(p.y), line.width, 0, 2 * M_PI);
      cr->fill();
    }
  }
  // Lifts the clip, so the tooltip may cover the whole widget.
  cr->restore();

  // The tooltip: one line per touched line, in its colour.
  if (_touchedX) {
    const auto spots = touchedSpots(d, *_touchedX);
    std::vector<Glib::RefPtr<Pango::Layout>> layouts;
    // The height starts with 4 pixels of padding above and below the text.
    double boxWidth = 0, boxHeight = 8;
    for (const auto& spot : spots) {
      const auto& line = d.lines[spot.line];
      auto layout = textLayout(*this, line.tooltipText ? line.tooltipText(spot.point.y) : std::string(), 12, true,
                               d.tooltipMaxWidth - 16);
      layout->set_alignment(Pango::ALIGN_CENTER);
      int w, h;
      layout->get_pixel_size(w, h);
      boxWidth = std::max<double>(boxWidth, w + 16);
      boxHeight += h;
      layouts.push_back(layout);
    }
    if (!spots.empty()) {
      const double anchorX = _toPixelX(spots.front().point.x);
      double anchorY = height;
      // The smallest pixel y is the highest touched point, so the box is placed above all of them
      // where there is room.
      for (const auto& spot : spots) anchorY = std::min(anchorY, _toPixelY(spot.point.y));
      const Box box = keptInside(anchorX, anchorY, std::min<double>(boxWidth, d.tooltipMaxWidth), boxHeight, width, height);
      setColor(cr, d.tooltipBackground, 0.92);
      cr->rectangle(box.x, box.y, box.width, box.height);
      cr->fill();
      double y = box.y + 4;
      for (std::size_t i = 0; i < spots.size(); ++i) {
        // Centred across the box's inner width.
        layouts[i]->set_width(static_cast<int>((box.width - 16) * PANGO_SCALE));
        int w, h;
        layouts[i]->get_pixel_size(w, h);
        setColor(cr, d.lines[spots[i].line].color);
        cr->move_to(box.x + 8, y);
        layouts[i]->show_in_cairo_context(cr);
        y += h;
      }
    }
  }
  return true;
}

}  // namespace chart
