// Every student's points over the steps of a leaderboard as lines (the own one on top, in the
// theme's primary colour), with the legend below. The rules are static, so they are tested
// without a display.
#pragma once

#include <gtkmm/box.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/models/live_voting.h"
#include "platform/chart/line_chart.h"
#include "platform/toolkit/color.h"

namespace live_voting {

class LiveVotingPointsChart : public Gtk::Box {
 public:
  static constexpr int kHeight = 220;
  // The other students' line colours, by their place in the board's series.
  static const std::vector<toolkit::Color>& palette();

  struct Axis {
    double interval;
    double top;
  };
  // A quarter of the value rounded up to 1, 2, 2.5, 5 or 10 times its magnitude; 50 for 0 or less.
  static double niceInterval(std::int64_t value);
  // The grid interval of max(highest, 100) and the highest value rounded up to it (at least one
  // interval).
  static Axis axisOf(const models::Leaderboard& board);
  // Indices into the board's series: the own series after all others.
  static std::vector<std::size_t> lineOrder(const models::Leaderboard& board);
  // The palette colour of another student's series (its place in the list modulo 9, the last
  // colour for one not in the list); none for the own series, which takes the primary colour.
  static std::optional<std::size_t> paletteIndex(const models::Leaderboard& board, const std::string& studentId);
  static bool isOwn(const models::Leaderboard& board, const std::string& studentId);
  static bool ownDots(std::size_t steps) { return steps <= 12; }
  static std::size_t bottomLabelEvery(std::size_t steps);
  // (0, 0), then (i + 1, points[i]) for every i below the points and the steps.
  static std::vector<chart::ChartPoint> linePoints(const models::LeaderboardSeries& series, std::size_t steps);
  // The chart's data in the given primary and grid colours.
  static chart::LineChartData chartData(const models::Leaderboard& board, toolkit::Color primary, toolkit::Color grid,
                                        toolkit::Color labels);

  explicit LiveVotingPointsChart(const models::Leaderboard& board);

  chart::LineChart& chart() { return *_chart; }

 protected:
  void on_style_updated() override;

 private:
  void _update();
  models::Leaderboard _board;
  chart::LineChart* _chart;
};

}  // namespace live_voting
