/*
 * Turns a leaderboard into line-chart data and shows the chart above a colour legend. The static
 * rules work on the board alone: axisOf derives the grid from the highest points, lineOrder fixes
 * the order of the lines, paletteIndex picks colours, and chartData gathers these into one value.
 * The widget keeps its own board, builds the legend once in the constructor and lets _update hand
 * data to the chart. Theme colours enter that data as plain values, so it is computed again after
 * a style change. Lines and legend both ask paletteIndex, which keeps their colours equal.
 */
#include "screens/live_voting/live_voting_points_chart.h"

#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <cmath>

#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "provider/live_voting/live_voting_api.h"

namespace live_voting {

namespace {

// Returns the fallback when the theme does not define the name. Channels run from 0 to 1, and
// adding 0.5 before the cut to int rounds to the nearest value: 0.5 becomes 128, 1.0 stays 255.
toolkit::Color themeColor(Gtk::Widget& widget, const char* name, toolkit::Color fallback) {
  Gdk::RGBA rgba;
  if (!widget.get_style_context()->lookup_color(name, rgba)) return fallback;
  return toolkit::Color::fromArgb(int(rgba.get_alpha() * 255 + 0.5), int(rgba.get_red() * 255 + 0.5),
                                  int(rgba.get_green() * 255 + 0.5), int(rgba.get_blue() * 255 + 0.5));
}

// Empty for a student without an entry, so such a series is still drawn, with a blank name.
std::string nameOf(const models::Leaderboard& board, const std::string& studentId) {
  const auto entry = provider::entryOf(board, studentId);
  return entry ? entry->name : std::string();
}

}  // namespace

const std::vector<toolkit::Color>& LiveVotingPointsChart::palette() {
  static const std::vector<toolkit::Color> colors = {toolkit::Color(0xFF2E7DD7), toolkit::Color(0xFF3AAA6D),
                                                     toolkit::Color(0xFF8E5CC8), toolkit::Color(0xFF1FA3A3),
                                                     toolkit::Color(0xFF8A6D3B), toolkit::Color(0xFF6C7A89),
                                                     toolkit::Color(0xFF9E9D24), toolkit::Color(0xFF3949AB),
                                                     toolkit::Color(0xFFD81B8C)};
  return colors;
}

// For 300 the quarter is 75 and its magnitude 10; 10, 20, 25 and 50 are too small, so the interval
// is 100. For 100 the quarter is 25, which 2.5 times 10 meets exactly.
double LiveVotingPointsChart::niceInterval(std::int64_t value) {
  if (value <= 0) return 50;
  const double quarter = value / 4.0;
  const double magnitude = std::pow(10.0, std::floor(std::log10(quarter)));
  for (double step : {1.0, 2.0, 2.5, 5.0, 10.0})
    if (step * magnitude >= quarter) return step * magnitude;
  // Reached when rounding in the logarithm leaves the quarter slightly above ten magnitudes.
  return 10 * magnitude;
}

// Starting at 0 ignores negative points. A highest value of 130 gives an interval of 50 and a top
// of 150. Without points the interval is that of 100, which is 25, and the top of 0 is raised to
// 25 so that the axis keeps a height.
LiveVotingPointsChart::Axis LiveVotingPointsChart::axisOf(const models::Leaderboard& board) {
  std::int64_t highest = 0;
  for (const auto& series : board.series)
    for (std::int64_t p : series->points) highest = std::max(highest, p);
  const double interval = niceInterval(std::max<std::int64_t>(highest, 100));
  const double top = std::ceil(highest / interval) * interval;
  return {interval, top > 0 ? top : interval};
}

bool LiveVotingPointsChart::isOwn(const models::Leaderboard& board, const std::string& studentId) {
  const auto entry = provider::entryOf(board, studentId);
  return entry && entry->me;
}

// Two passes keep the board's order within each group: with the own series first of three, the
// result is 1, 2, 0.
std::vector<std::size_t> LiveVotingPointsChart::lineOrder(const models::Leaderboard& board) {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < board.series.size(); ++i)
    if (!isOwn(board, board.series[i]->studentId)) order.push_back(i);
  for (std::size_t i = 0; i < board.series.size(); ++i)
    if (isOwn(board, board.series[i]->studentId)) order.push_back(i);
  return order;
}

// The index counts places in the board, not in the drawing order, and the own series uses up its
// place: with the own one at 0, the next student gets colour 1. Index 9 wraps around to colour 0.
std::optional<std::size_t> LiveVotingPointsChart::paletteIndex(const models::Leaderboard& board,
                                                               const std::string& studentId) {
  if (isOwn(board, studentId)) return std::nullopt;
  for (std::size_t i = 0; i < board.series.size(); ++i)
    if (board.series[i]->studentId == studentId) return i % palette().size();
  return palette().size() - 1;
}

// A fifth of the steps, rounded up and at least 1: 5 steps give 1, 12 give 3 and 0 gives 1.
std::size_t LiveVotingPointsChart::bottomLabelEvery(std::size_t steps) { return std::max<std::size_t>((steps + 4) / 5, 1); }

std::vector<chart::ChartPoint> LiveVotingPointsChart::linePoints(const models::LeaderboardSeries& series,
                                                                 std::size_t steps) {
  std::vector<chart::ChartPoint> points = {{0, 0}};
  for (std::size_t i = 0; i < series.points.size() && i < steps; ++i)
    points.push_back({static_cast<double>(i + 1), static_cast<double>(series.points[i])});
  return points;
}

chart::LineChartData LiveVotingPointsChart::chartData(const models::Leaderboard& board, toolkit::Color primary,
                                                      toolkit::Color grid, toolkit::Color labels) {
  const Axis axis = axisOf(board);
  const std::size_t steps = board.steps.size();
  chart::LineChartData data;
  data.minX = 0;
  data.maxX = static_cast<double>(steps);
  data.minY = 0;
  data.maxY = axis.top;
  data.gridInterval = axis.interval;
  data.gridColor = grid;
  data.labelColor = labels;
  data.leftReserved = 40;
  data.leftLabel = [](double y) { return std::to_string(static_cast<std::int64_t>(std::llround(y))); };
  data.bottomReserved = 28;
  data.bottomLabelInterval = static_cast<double>(bottomLabelEvery(steps));
  // The board is captured by value because the function is stored in the returned data and may be
  // called after the reference has gone. Position 0 is the common start and has no step, so x = 1
  // names step 0; positions between whole numbers get no label.
  data.bottomLabel = [board, steps](double x) -> std::optional<std::string> {
    const double whole = std::round(x);
    if (std::abs(x - whole) > 1e-9 || whole < 1 || whole > static_cast<double>(steps)) return std::nullopt;
    return provider::stepLabel(board, static_cast<std::size_t>(whole) - 1);
  };
  data.bottomLabelMaxWidth = 72;
  data.tooltipMaxWidth = 120;
  for (std::size_t index : lineOrder(board)) {
    const auto& series = *board.series[index];
    chart::LineSeries line;
    line.points = linePoints(series, steps);
    const bool own = isOwn(board, series.studentId);
    const auto paletteAt = paletteIndex(board, series.studentId);
    // paletteIndex is empty for the own series alone, and that case takes the primary colour
    // before the dereference.
    line.color = own ? primary : palette()[*paletteAt];
    line.width = own ? 4 : 2;
    line.opacity = own ? 1 : 0.7;
    line.dots = own && ownDots(steps);
    const std::string name = nameOf(board, series.studentId);
    line.tooltipText = [name](double y) { return name + ": " + std::to_string(static_cast<std::int64_t>(std::llround(y))); };
    data.lines.push_back(std::move(line));
  }
  return data;
}

LiveVotingPointsChart::LiveVotingPointsChart(const models::Leaderboard& board)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), _board(board), _chart(Gtk::manage(new chart::LineChart(kHeight))) {
  get_style_context()->add_class("lv-points-chart");
  toolkit::setAccessibleName(*_chart, intl::intl("Punkteverlauf"));
  pack_start(*_chart, false, false);
  auto* legend = Gtk::manage(new Gtk::FlowBox());
  legend->set_selection_mode(Gtk::SELECTION_NONE);
  legend->set_column_spacing(16);
  legend->set_row_spacing(4);
  legend->set_homogeneous(false);
  legend->set_max_children_per_line(30);
  // The legend follows the board's order, so the own student is not moved to the end as in
  // lineOrder.
  for (const auto& series : _board.series) {
    const bool own = isOwn(_board, series->studentId);
    auto* item = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    auto* bar = Gtk::manage(new Gtk::DrawingArea());
    bar->set_size_request(12, own ? 5 : 3);
    bar->set_valign(Gtk::ALIGN_CENTER);
    const auto paletteAt = paletteIndex(_board, series->studentId);
    // The primary colour is looked up on each draw, so the legend follows a theme change without
    // being rebuilt.
    bar->signal_draw().connect([bar, paletteAt](const Cairo::RefPtr<Cairo::Context>& cr) {
      const toolkit::Color c = paletteAt ? palette()[*paletteAt]
                                         : themeColor(*bar, "tk_primary", toolkit::Color(0xFF6750A4));
      cr->set_source_rgba(c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, 1);
      cr->paint();
      return true;
    });
    auto* name = Gtk::manage(new Gtk::Label(nameOf(_board, series->studentId)));
    name->get_style_context()->add_class(own ? "lv-legend-own" : "lv-legend");
    item->pack_start(*bar, false, false);
    item->pack_start(*name, false, false);
    legend->add(*item);
  }
  pack_start(*legend, false, false);
  _update();
}

// The chart holds colours already resolved from the old style, so its data has to be computed
// again.
void LiveVotingPointsChart::on_style_updated() {
  Gtk::Box::on_style_updated();
  _update();
}

void LiveVotingPointsChart::_update() {
  _chart->setData(chartData(_board, themeColor(*this, "tk_primary", toolkit::Color(0xFF6750A4)),
                            themeColor(*this, "tk_outline_variant", toolkit::Color(0xFFCAC4D0)),
                            themeColor(*this, "tk_on_surface_variant", toolkit::Color(0xFF49454F))));
}

}  // namespace live_voting
