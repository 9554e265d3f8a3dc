/*
 * Shows a map with Austria's border and tests a tapped point against it. The constructor builds
 * the map and posts the loading of the border, which fills _border, draws the line and hides the
 * loading text. A tap goes through checkAt, which turns the view position into a coordinate, times
 * the polygon test, then sets the marker and the text. Taps before the border is there do nothing.
 */
#include "widgets/mydrivingschool/L17/border_check_map.h"

#include <chrono>
#include <string>

#include "platform/toolkit/accessibility.h"

namespace mydrivingschool {

namespace {

constexpr map::LatLng kCenter{47.5, 13.3};
constexpr double kZoom = 6.5;
constexpr std::uint32_t kBorderColor = 0xFF4285F4;
constexpr std::uint32_t kInside = 0xFF4CAF50;
constexpr std::uint32_t kOutside = 0xFFF44336;

}  // namespace

// Points are latitude, then longitude. The last is not a repeat of the first: insidePolygon closes
// the ring itself, and a drawn line needs the first point added. The list is built once and handed
// out by reference.
const std::vector<map::LatLng>& austriaBorder() {
  // Our own tracing, clockwise from Lake Constance.
  // clang-format off
  static const std::vector<map::LatLng> ring = {
      {47.58, 9.60},  {47.55, 10.00}, {47.55, 10.45}, {47.40, 11.10}, {47.58, 11.60}, {47.67, 12.20},
      {47.60, 12.80}, {47.50, 13.05}, {47.70, 13.05}, {47.85, 12.95}, {48.15, 13.00}, {48.30, 13.40},
      {48.57, 13.45}, {48.57, 13.73}, {48.77, 13.82}, {48.60, 14.50}, {48.80, 14.70}, {49.00, 15.00},
      {48.75, 15.50}, {48.80, 16.00}, {48.73, 16.50}, {48.78, 16.90}, {48.60, 16.95}, {48.13, 17.07},
      {48.00, 17.15}, {47.73, 17.10}, {47.70, 16.70}, {47.40, 16.45}, {47.00, 16.40}, {46.86, 16.11},
      {46.72, 16.00}, {46.65, 15.65}, {46.60, 15.00}, {46.43, 14.60}, {46.43, 14.10}, {46.52, 13.72},
      {46.55, 13.40}, {46.64, 12.80}, {46.77, 12.30}, {46.97, 12.10}, {47.00, 11.50}, {46.77, 11.00},
      {46.84, 10.67}, {46.99, 10.48}, {46.85, 10.20}, {46.90, 9.90},  {47.06, 9.61},  {47.27, 9.53},
  };
  // clang-format on
  return ring;
}

// Counts the edges that a line from the point towards greater longitude crosses; an odd count
// means inside. In the square (0,0), (0,10), (10,10), (10,0) the point (5,5) passes only the edge
// at longitude 10, so it is inside; (5,12) passes none.
bool insidePolygon(map::LatLng point, const std::vector<map::LatLng>& ring) {
  bool inside = false;
  // j trails i and starts at the last point, so the first pass tests the closing edge. For an
  // empty ring the loop does not run and the result is false.
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const auto& a = ring[i];
    const auto& b = ring[j];
    // Holds only when the edge's ends lie on different sides of the point's latitude. Edges of
    // constant latitude therefore drop out, and the division below cannot be by zero.
    if ((a.latitude > point.latitude) != (b.latitude > point.latitude) &&
        point.longitude <
            (b.longitude - a.longitude) * (point.latitude - a.latitude) / (b.latitude - a.latitude) + a.longitude)
      inside = !inside;
  }
  return inside;
}

BorderCheckMapWidget::BorderCheckMapWidget(MapTiles tiles, async::Clock& clock)
    : _clock(clock), _map(std::make_unique<map::MapView>(std::move(tiles))), _loading("Loading Border Data...") {
  _map->setCamera(kCenter, kZoom);
  add(*_map);
  _loading.set_halign(Gtk::ALIGN_CENTER);
  _loading.set_valign(Gtk::ALIGN_CENTER);
  add_overlay(_loading);
  _duration.set_halign(Gtk::ALIGN_START);
  _duration.set_valign(Gtk::ALIGN_END);
  _duration.set_margin_start(8);
  _duration.set_margin_bottom(8);
  add_overlay(_duration);
  // Shown and hidden by the page alone, also when an owner shows everything.
  _loading.set_no_show_all(true);
  // Needed because show_all() below now skips this label.
  _loading.show();
  toolkit::setAccessibleName(*_map, "Österreich Grenze");
  _map->add_events(Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON_PRESS_MASK);
  _map->signal_button_release_event().connect([this](GdkEventButton* event) {
    // Other buttons are passed on to further handlers.
    if (event->button != 1) return false;
    checkAt(event->x, event->y);
    return true;
  });
  show_all();
  // The border arrives on a later turn, as a file read would; the page shows its loading text
  // until then.
  async::post(_liveness.guard(), [this] {
    // From here loaded() is true and taps are tested. The kept ring stays open; only the copy for
    // the line repeats its first point, or the last edge would be missing.
    _border = austriaBorder();
    auto ring = *_border;
    ring.push_back(ring.front());
    _map->setPolylines({map::Polyline{ring, kBorderColor, 2}});
    _loading.hide();
  });
}

void BorderCheckMapWidget::checkAt(double x, double y) {
  if (!_border) return;
  const map::Camera camera = _map->camera();
  map::WorldPoint world = map::project(camera.center, camera.zoom);
  // Shifts the projected centre by the tap's distance from the middle of the view: in a view of
  // 800 × 600, a tap at (500, 200) adds 100 to x and takes 100 from y. Projection and its reverse
  // must use the same zoom.
  world.x += x - _map->get_allocated_width() / 2.0;
  world.y += y - _map->get_allocated_height() / 2.0;
  const map::LatLng point = map::unproject(world, camera.zoom);
  const auto started = _clock.now();
  const bool inside = insidePolygon(point, *_border);
  // Only the polygon test lies between the two clock readings. The cast drops fractions, so 900 ns
  // shows as 0 µs.
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(_clock.now() - started);
  _lastResult = inside;
  _map->setMarkers({map::Marker{point, 20, inside ? kInside : kOutside}});
  _duration.set_text(std::to_string(took.count()) + " µs");
}

}  // namespace mydrivingschool
