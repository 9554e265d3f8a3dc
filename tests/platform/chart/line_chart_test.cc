// The chart's rules without a display: grid and label positions, touched spots, the blend of an
// animation step and the tooltip kept inside the chart.
#include "platform/chart/line_chart.h"

#include <gtest/gtest.h>

namespace chart {
namespace {

// Multiples are counted from zero, not from the lower end: 10 to 60 at 25 gives 25 and 50, and
// neither end. A zero interval or a range turned round gives an empty list.
TEST(LineChartRules, gridValuesAreTheMultiplesInsideTheRange) {
  const struct {
    double min, max, interval;
    std::vector<double> values;
  } cases[] = {
      {0, 75, 25, {0, 25, 50, 75}},
      {0, 600, 200, {0, 200, 400, 600}},
      {0, 25, 25, {0, 25}},
      {10, 60, 25, {25, 50}},
      {0, 1, 0, {}},
      {5, 1, 1, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(gridValues(c.min, c.max, c.interval), c.values) << c.max << "/" << c.interval;
}

// The upper end gets its own label when it is no multiple, so 13 at 3 ends in 12, 13. When it is
// one, as 12 is, it appears once.
TEST(LineChartRules, bottomLabelsSitAtMultiplesAndAtBothEnds) {
  const struct {
    double min, max, interval;
    std::vector<double> positions;
  } cases[] = {
      {0, 12, 3, {0, 3, 6, 9, 12}},
      {0, 13, 3, {0, 3, 6, 9, 12, 13}},
      {0, 2, 1, {0, 1, 2}},
      {0, 7, 2, {0, 2, 4, 6, 7}},
  };
  for (const auto& c : cases) EXPECT_EQ(bottomLabelPositions(c.min, c.max, c.interval), c.positions) << c.max;
}

// At x 1.8 the first line's points lie 1.8, 0.8 and 0.2 away, so the last wins. The empty second
// line gives no spot, and the next spot still carries its line's own index, 2.
TEST(LineChartRules, aTouchPicksTheNearestPointOfEveryLineWithPoints) {
  LineChartData data;
  data.lines.resize(3);
  data.lines[0].points = {{0, 0}, {1, 100}, {2, 200}};
  data.lines[2].points = {{0, 0}, {1, 50}};
  const auto spots = touchedSpots(data, 1.8);
  ASSERT_EQ(spots.size(), 2u);
  EXPECT_EQ(spots[0].line, 0u);
  EXPECT_EQ(spots[0].point, (ChartPoint{2, 200}));
  EXPECT_EQ(spots[1].line, 2u);
  EXPECT_EQ(spots[1].point, (ChartPoint{1, 50}));
}

TEST(LineChartRules, anAnimationStepBlendsRangesAndMatchingLinesOnly) {
  LineChartData from, to;
  from.maxY = 100;
  to.maxY = 300;
  from.lines.resize(2);
  to.lines.resize(2);
  from.lines[0].points = {{0, 0}, {1, 100}};
  to.lines[0].points = {{0, 0}, {1, 300}};
  from.lines[1].points = {{0, 0}};
  to.lines[1].points = {{0, 0}, {1, 40}};
  const LineChartData half = blend(from, to, 0.5);
  // Halfway from 100 to 300 is 200, for the range here and for the point's y below.
  EXPECT_DOUBLE_EQ(half.maxY, 200);
  EXPECT_EQ(half.lines[0].points[1], (ChartPoint{1, 200}));
  // Another number of points cannot be blended: the new line shows as it is.
  EXPECT_EQ(half.lines[1].points, to.lines[1].points);
  EXPECT_EQ(blend(from, to, 1).lines[0].points, to.lines[0].points);
}

// The box is 100 by 40 in a chart of 400 by 220. With room it is centred on the anchor and ends 8
// above it: x 200 - 50 = 150, y 100 - 40 - 8 = 52. An anchor at 395 would give x 345, which is
// held at 400 - 100 = 300.
TEST(LineChartRules, theTooltipStaysInsideTheChart) {
  const struct {
    double anchorX, anchorY;
    Box box;
  } cases[] = {
      {200, 100, {150, 52, 100, 40}},
      {10, 100, {0, 52, 100, 40}},
      {395, 100, {300, 52, 100, 40}},
      {200, 20, {150, 0, 100, 40}},
  };
  for (const auto& c : cases) {
    const Box box = keptInside(c.anchorX, c.anchorY, 100, 40, 400, 220);
    EXPECT_DOUBLE_EQ(box.x, c.box.x) << c.anchorX;
    EXPECT_DOUBLE_EQ(box.y, c.box.y) << c.anchorY;
  }
}

}  // namespace
}  // namespace chart
