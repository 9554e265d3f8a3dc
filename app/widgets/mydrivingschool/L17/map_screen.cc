/*
 * Draws recorded tracks as polylines on a tile map, both as a small fixed-height widget and as a
 * full page that can be dragged and zoomed. Both constructors go through showTrack, which sets the
 * lines and then chooses the camera. With opening enabled, a click on the small map copies its
 * tiles, lines and fit flag into a route, so the page builds a MapView of its own. There the
 * press, motion and release handlers share the drag state, while scrolling changes the zoom and
 * keeps the centre.
 */
#include "widgets/mydrivingschool/L17/map_screen.h"

#include <gtkmm/label.h>

#include <algorithm>

#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/navigator.h"
#include "ui/widgets/page_routes.h"
#include "widgets/tavik/simple_app_bar.h"

namespace mydrivingschool {

namespace {

constexpr map::LatLng kAustria{47.5, 13.3};
constexpr double kAustriaZoom = 6.5;
constexpr double kFitPadding = 24;
constexpr double kFitMaxZoom = 17;

}  // namespace

std::vector<map::Polyline> trackPolylines(const std::vector<TrackPolyline>& polylines) {
  std::vector<map::Polyline> lines;
  for (const auto& points : polylines) lines.push_back(map::Polyline{points, MapScreen::kLineColor, MapScreen::kLineWidth});
  return lines;
}

void showTrack(map::MapView& view, const std::vector<TrackPolyline>& polylines, bool fitToPolylines) {
  view.setPolylines(trackPolylines(polylines));
  std::vector<map::LatLng> all;
  // The lines are flattened because the camera is chosen over the points of all of them; the first
  // point of the first non-empty line becomes `all.front()`.
  for (const auto& line : polylines) all.insert(all.end(), line.begin(), line.end());
  // Without fitting, a track with points starts at its first point at zoom 15; Austria at 6.5 is
  // used when there is no point at all. The emptiness test must come before `front()`, which is
  // undefined on an empty vector.
  if (fitToPolylines && !all.empty()) view.fitCamera(all, kFitPadding, kFitMaxZoom);
  else view.setCamera(all.empty() ? kAustria : all.front(), all.empty() ? kAustriaZoom : 15);
}

MapScreen::MapScreen(MapTiles tiles, std::vector<TrackPolyline> polylines, bool fitToPolylines, bool openFullScreenOnTap)
    : _tiles(std::move(tiles)),
      _polylines(std::move(polylines)),
      _fit(fitToPolylines),
      _openFullScreenOnTap(openFullScreenOnTap),
      _map(std::make_unique<map::MapView>(_tiles)) {
  set_size_request(-1, kHeight);
  showTrack(*_map, _polylines, _fit);
  add(*_map);
  if (_openFullScreenOnTap) {
    _map->add_events(Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON_PRESS_MASK);
    _map->signal_button_release_event().connect([this](GdkEventButton* event) {
      // Returning false for other buttons leaves the event to further handlers.
      if (event->button != 1) return false;
      _openFullScreen();
      return true;
    });
  }
  toolkit::setAccessibleName(*_map, intl::intl("Karte"));
  show_all();
}

void MapScreen::_openFullScreen() {
  auto* navigator = toolkit::Navigator::of(*this);
  if (!navigator) return;
  // The route's builder gets copies instead of `this`, so it doesn't depend on this widget still
  // existing when it runs.
  auto tiles = _tiles;
  auto polylines = _polylines;
  const bool fit = _fit;
  navigator->push(std::make_unique<ui::FadePageRoute>(
      [tiles, polylines, fit] { return Gtk::make_managed<FullScreenMapPage>(tiles, polylines, fit); }));
}

FullScreenMapPage::FullScreenMapPage(MapTiles tiles, std::vector<TrackPolyline> polylines, bool fitToPolylines)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _map(std::make_unique<map::MapView>(std::move(tiles))) {
  auto* title = Gtk::make_managed<Gtk::Label>(intl::intl("Karte"));
  tavik::SimpleAppBarOptions bar;
  bar.title = title;
  pack_start(*Gtk::make_managed<tavik::SimpleAppBar>(bar), false, false);
  showTrack(*_map, polylines, fitToPolylines);
  toolkit::setAccessibleName(*_map, intl::intl("Karte") + " (Vollbild)");
  _map->add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON1_MOTION_MASK | Gdk::SCROLL_MASK |
                   Gdk::SMOOTH_SCROLL_MASK);
  _map->signal_button_press_event().connect([this](GdkEventButton* event) {
    if (event->button != 1) return false;
    _dragging = true;
    // The camera and pointer position of the press stay fixed for the whole drag, so rounding in
    // single motion events can't add up.
    _dragCamera = _map->camera();
    _dragX = event->x;
    _dragY = event->y;
    return true;
  });
  _map->signal_motion_notify_event().connect([this](GdkEventMotion* event) {
    if (!_dragging) return false;
    // The map follows the pointer: the centre moves against the drag, in world pixels.
    map::WorldPoint center = map::project(_dragCamera.center, _dragCamera.zoom);
    // Pressed at x = 100 and now at 130, the centre lies 30 world pixels left of where it began,
    // which moves the map 30 to the right.
    center.x -= event->x - _dragX;
    center.y -= event->y - _dragY;
    _map->setCamera(map::unproject(center, _dragCamera.zoom), _dragCamera.zoom);
    return true;
  });
  _map->signal_button_release_event().connect([this](GdkEventButton*) {
    _dragging = false;
    return true;
  });
  _map->signal_scroll_event().connect([this](GdkEventScroll* event) {
    double step = 0;
    if (event->direction == GDK_SCROLL_UP) step = 0.5;
    if (event->direction == GDK_SCROLL_DOWN) step = -0.5;
    // GDK counts downward scrolling as positive, hence the minus: a delta of 1 gives -0.5, the
    // same as one wheel step down.
    if (event->direction == GDK_SCROLL_SMOOTH) step = -event->delta_y * 0.5;
    const map::Camera camera = _map->camera();
    // The zoom stays within 2 and 19: one step up from 18.8 would give 19.3 and ends at 19.
    _map->setCamera(camera.center, std::clamp(camera.zoom + step, 2.0, 19.0));
    return true;
  });
  pack_start(*_map, true, true);
  show_all();
}

}  // namespace mydrivingschool
