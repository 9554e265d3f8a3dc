/*
 * Paints a map from cached tile pictures and fetches the ones it lacks. Each paint asks
 * visibleTiles for the tiles under the camera; a missing one goes through _request to the
 * coroutine _fetch, which stores the picture or notes the failure and queues another paint. A tile
 * id stands in at most one of _tiles, _pending and _failed, so it is asked for once. The camera is
 * set by a jump, an animated move or a fit, and a jump or move drops the remembered fit.
 */
#include "platform/map/map_view.h"

#include <gdkmm/general.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <exception>

#include "platform/http/http_client.h"

namespace map {
namespace {

// A tile is a few kilobytes; a body far larger is not a tile and is not read to its end.
constexpr std::size_t kMaxTileBytes = std::size_t(4) << 20;

// The top byte is alpha: 0xFF2196F3 gives alpha 1, red 33/255, green 150/255 and blue 243/255.
void setColor(const Cairo::RefPtr<Cairo::Context>& cr, std::uint32_t argb) {
  cr->set_source_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                      ((argb >> 24) & 0xFF) / 255.0);
}

// A location pin: a circle with a point below, its tip on the position.
void drawPin(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double size, std::uint32_t color) {
  const double r = size * 0.3;
  const double cy = y - size * 0.55;
  cr->begin_new_path();
  // Cairo's angles run clockwise on screen, so the arc goes from lower left over the top to lower
  // right and leaves the bottom open for the point.
  cr->arc(x, cy, r, M_PI * 0.8, M_PI * 2.2);
  cr->line_to(x, y - size * 0.1);
  cr->close_path();
  setColor(cr, color);
  cr->fill();
  cr->arc(x, cy, r * 0.4, 0, 2 * M_PI);
  cr->set_source_rgb(1, 1, 1);
  cr->fill();
}

}  // namespace

MapView::MapView(TileSource tiles, int maxNativeZoom, async::Clock& clock)
    : _source(std::move(tiles)),
      _cancellation(std::make_shared<http::Cancellation>()),
      _maxNativeZoom(maxNativeZoom),
      _move(async::Duration::zero(), std::make_unique<toolkit::ClockTicker>(clock), clock) {
  assert(_source.urlTemplate.empty() || (_source.client && _source.decode));
  _move.signalValue().connect([this] { _moveStep(); });
}

// Cancelling ends the requests early; a _fetch still suspended checks its guard on resuming and
// then touches no member.
MapView::~MapView() {
  _move.stop();
  _cancellation->cancel();
}

void MapView::setCamera(LatLng center, double zoom) {
  _move.stop();
  _camera = {center, zoom};
  // Without dropping the fit, the next size allocation would move the camera back to it.
  _fit.reset();
  queue_draw();
}

void MapView::animateCamera(LatLng center, double zoom, async::Duration duration, const toolkit::Curve& curve) {
  _move.stop();
  _fit.reset();
  // Start, target and curve are in place before the controller's value changes, because _moveStep
  // reads them on its signal. The curve is kept by address and must outlive the move.
  _moveFrom = _camera;
  _moveTo = {center, zoom};
  _moveCurve = &curve;
  _move.setDuration(duration);
  _move.setValue(0.0);
  _move.forward();
}

void MapView::_moveStep() {
  const double t = _moveCurve ? _moveCurve->transform(_move.value()) : _move.value();
  // The shorter way round across the date line.
  double dLng = _moveTo.center.longitude - _moveFrom.center.longitude;
  // From 170 to -170 the difference of -340 becomes 20; at t = 0.75 the longitude is 185, brought
  // back to -175.
  if (dLng > 180) dLng -= 360;
  if (dLng < -180) dLng += 360;
  double lng = _moveFrom.center.longitude + dLng * t;
  if (lng > 180) lng -= 360;
  if (lng < -180) lng += 360;
  _camera = {{_moveFrom.center.latitude + (_moveTo.center.latitude - _moveFrom.center.latitude) * t, lng},
             _moveFrom.zoom + (_moveTo.zoom - _moveFrom.zoom) * t};
  // Ends exactly on the target, whatever rounding or the curve's last value gave.
  if (_move.value() >= 1.0) _camera = _moveTo;
  queue_draw();
}

void MapView::setCornerRadius(double radius) {
  _cornerRadius = radius;
  queue_draw();
}

void MapView::fitCamera(std::vector<LatLng> points, double padding, double maxZoom) {
  _fit.emplace(std::move(points), std::make_pair(padding, maxZoom));
  // GTK reports a width of 1 before the first allocation; the fit then waits for on_size_allocate.
  if (get_allocated_width() > 1) _applyFit(get_allocated_width(), get_allocated_height());
  queue_draw();
}

void MapView::_applyFit(double width, double height) {
  if (!_fit) return;
  _camera = map::fitCamera(_fit->first, width, height, _fit->second.first, _fit->second.second);
}

void MapView::setMarkers(std::vector<Marker> markers) {
  _markers = std::move(markers);
  queue_draw();
}

void MapView::setPolylines(std::vector<Polyline> polylines) {
  _polylines = std::move(polylines);
  queue_draw();
}

void MapView::setBackground(std::uint32_t argb) {
  _background = argb;
  queue_draw();
}

void MapView::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::DrawingArea::on_size_allocate(allocation);
  _applyFit(allocation.get_width(), allocation.get_height());
}

bool MapView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  paint(cr, get_allocated_width(), get_allocated_height());
  return true;
}

void MapView::paint(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height) {
  cr->save();
  if (_cornerRadius > 0) {
    // Half the shorter side is the most a corner can take: radius 30 in a 100 × 40 view becomes
    // 20.
    const double r = std::min(_cornerRadius, std::min(width, height) / 2);
    cr->begin_new_sub_path();
    cr->arc(width - r, r, r, -M_PI / 2, 0);
    cr->arc(width - r, height - r, r, 0, M_PI / 2);
    cr->arc(r, height - r, r, M_PI / 2, M_PI);
    cr->arc(r, r, r, M_PI, 3 * M_PI / 2);
    cr->close_path();
  } else {
    cr->rectangle(0, 0, width, height);
  }
  cr->clip();
  setColor(cr, _background);
  cr->paint();
  for (const PlacedTile& placed : visibleTiles(_camera.center, _camera.zoom, width, height, _maxNativeZoom)) {
    auto found = _tiles.find(placed.id);
    if (found == _tiles.end()) {
      _request(placed.id);
      continue;
    }
    // Tiles are clipped to whole pixels, so that neighbours meet without hairline seams.
    const double x0 = std::round(placed.x), y0 = std::round(placed.y);
    // Neighbours round the same edge: a tile at 10.4 of size 222.9 ends at 233, where the next, at
    // 233.3, begins.
    const double x1 = std::round(placed.x + placed.size), y1 = std::round(placed.y + placed.size);
    cr->save();
    cr->rectangle(x0, y0, x1 - x0, y1 - y0);
    cr->clip();
    cr->translate(placed.x, placed.y);
    cr->scale(placed.size / found->second->get_width(), placed.size / found->second->get_height());
    Gdk::Cairo::set_source_pixbuf(cr, found->second, 0, 0);
    // Padding repeats the border pixels; otherwise scaling would blend the tile's edge with
    // transparency and show seams.
    cairo_pattern_set_extend(cairo_get_source(cr->cobj()), CAIRO_EXTEND_PAD);
    cr->paint();
    cr->restore();
  }
  for (const Polyline& line : _polylines) {
    if (line.points.size() < 2) continue;
    cr->begin_new_path();
    for (const LatLng& point : line.points) {
      const WorldPoint p = toView(point, _camera.center, _camera.zoom, width, height);
      cr->line_to(p.x, p.y);
    }
    setColor(cr, line.color);
    cr->set_line_width(line.width);
    cr->set_line_join(Cairo::LINE_JOIN_ROUND);
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    cr->stroke();
  }
  for (const Marker& marker : _markers) {
    const WorldPoint p = toView(marker.position, _camera.center, _camera.zoom, width, height);
    drawPin(cr, p.x, p.y + marker.size / 2.0, marker.size, marker.color);
  }
  cr->restore();
}

void MapView::_request(TileId tile) {
  // Without a tile server the map is its background with the lines and pins drawn over it.
  if (_source.urlTemplate.empty()) return;
  if (_pending.count(tile) || _failed.count(tile)) return;
  // Marked before the task starts, so that paints during the fetch do not ask again and _fetch has
  // an entry to erase.
  _pending.insert(tile);
  async::spawn(_fetch(tile));
}

async::Task<void> MapView::_fetch(TileId tile) {
  const async::LivenessGuard alive = _liveness.guard();
  // Kept by the task: the view may go while the request or the decoding runs.
  const TileSource source = _source;
  auto request = std::make_shared<http::Request>();
  request->url = tileUrl(source.urlTemplate, tile);
  request->maxBodyBytes = kMaxTileBytes;
  request->cancellation = _cancellation;
  Glib::RefPtr<Gdk::Pixbuf> picture;
  try {
    http::Response response = co_await source.client->send(request);
    if (alive && response.status == 200) picture = co_await source.decode(std::move(response.body));
  } catch (const std::exception&) {
    // Unreachable server, failed or cancelled request: the background shows in its place.
  }
  // The view may have gone during either wait, and from here on its members are used.
  if (!alive) co_return;
  _pending.erase(tile);
  if (picture) {
    _tiles[tile] = picture;
  } else {
    // Any other status, an exception or undecodable bytes end here, and _request will not try the
    // tile again.
    _failed.insert(tile);
  }
  queue_draw();
  _tileSettled.emit();
}

}  // namespace map
