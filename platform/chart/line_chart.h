// A cartesian line chart of our own: lines over an x and a y range, horizontal grid lines, labels
// on the left and the bottom axis, a tooltip for the touched x position, and a linear animation
// from the data shown to new data. The rules (grid values, label positions, the touched spots,
// the blend of two data sets) are free functions, so they are tested without a display.
#pragma once

#include <gtkmm/drawingarea.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/clock.h"
#include "platform/toolkit/color.h"

namespace toolkit {
class AnimationController;
}

namespace chart {

struct ChartPoint {
  double x = 0;
  double y = 0;
  bool operator==(const ChartPoint&) const = default;
};

struct LineSeries {
  std::vector<ChartPoint> points;
  toolkit::Color color;
  double width = 2;
  double opacity = 1;
  bool dots = false;
  // The text of this line in the tooltip at value y.
  std::function<std::string(double y)> tooltipText;
};

struct LineChartData {
  double minX = 0, maxX = 1, minY = 0, maxY = 1;
  // Horizontal grid lines and left labels at every multiple of the interval.
  double gridInterval = 1;
  toolkit::Color gridColor{0xFFCAC4D0};
  double gridWidth = 1;
  int leftReserved = 40;
  std::function<std::string(double y)> leftLabel;
  // Bottom labels at every multiple of the interval and at both ends; a label is drawn where
  // bottomLabel gives one.
  double bottomLabelInterval = 1;
  int bottomReserved = 28;
  std::function<std::optional<std::string>(double x)> bottomLabel;
  int bottomLabelMaxWidth = 72;
  int tooltipMaxWidth = 120;
  toolkit::Color labelColor{0xFF49454F};
  toolkit::Color tooltipBackground{0xFF322F35};
  std::vector<LineSeries> lines;
};

// The values from min to max (inclusive) at multiples of `interval`; none for an interval ≤ 0.
std::vector<double> gridValues(double min, double max, double interval);
// The bottom label positions: multiples of `interval` inside [min, max], and both ends.
std::vector<double> bottomLabelPositions(double min, double max, double interval);

// For a touch at data position x: per line, the point nearest in x (lines without points left out).
struct TouchedSpot {
  std::size_t line;
  ChartPoint point;
};
std::vector<TouchedSpot> touchedSpots(const LineChartData& data, double x);

// `to` with every number that has a counterpart in `from` moved back towards it by (1 - t):
// ranges, the grid interval and the points of lines of equal index and length.
LineChartData blend(const LineChartData& from, const LineChartData& to, double t);

// The rectangle (x, y, width, height) that a box of the given size takes when placed centred on
// `anchorX` above `anchorY`, moved to stay inside a chart of `width` × `height`.
struct Box {
  double x, y, width, height;
};
Box keptInside(double anchorX, double anchorY, double boxWidth, double boxHeight, double width, double height);

class LineChart : public Gtk::DrawingArea {
 public:
  static constexpr int kAnimationMs = 150;

  explicit LineChart(int height, async::Clock& clock = async::defaultClock());
  ~LineChart() override;

  // Shows `data`, animated linearly from what is shown now (at once for the first data).
  void setData(LineChartData data);
  // The data the animation ends at.
  const LineChartData& data() const { return _target; }
  // The data drawn in the current frame.
  const LineChartData& shown() const { return _shown; }
  bool animating() const;

  // The touched data position, or none; set by pointer motion and cleared when it leaves.
  void touch(std::optional<double> x);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_motion_notify_event(GdkEventMotion* event) override;
  bool on_leave_notify_event(GdkEventCrossing* event) override;

 private:
  double _toPixelX(double x) const;
  double _toPixelY(double y) const;
  double _toDataX(double px) const;

  LineChartData _from, _target, _shown;
  bool _hasData = false;
  std::unique_ptr<toolkit::AnimationController> _animation;
  std::optional<double> _touchedX;
};

}  // namespace chart
