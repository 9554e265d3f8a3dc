// The slippy map: raster tiles from a tile server fetched through the app's HTTP client (and so
// its response cache), drawn with cairo at a fractional zoom, with markers and polylines on top.
// Our own widget: the distribution's GTK 3 map widgets link libsoup 2, which cannot share the
// process with libsoup 3.
#pragma once

#include <gdkmm/pixbuf.h>
#include <gtkmm/drawingarea.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/async/main_context.h"
#include "platform/async/task.h"
#include "platform/map/tile_source.h"
#include "platform/map/web_mercator.h"
#include "platform/toolkit/animation_controller.h"
#include "platform/toolkit/curves.h"

namespace http {
class Cancellation;
}

namespace map {

struct Marker {
  LatLng position;
  double size = 30;
  std::uint32_t color = 0xFFFF3B30;  // ARGB
};

struct Polyline {
  std::vector<LatLng> points;
  std::uint32_t color = 0xFF2196F3;
  double width = 4;
};

class MapView : public Gtk::DrawingArea {
 public:
  // A source with a template needs its client and its decoder. Tiles in flight when the view goes
  // are cancelled.
  explicit MapView(TileSource tiles, int maxNativeZoom = 19, async::Clock& clock = async::defaultClock());
  ~MapView() override;

  // Jumps there, ending any animated move.
  void setCamera(LatLng center, double zoom);
  // Moves there over `duration` through `curve` (centre and zoom together), from wherever the
  // camera stands now, also from the middle of another move.
  void animateCamera(LatLng center, double zoom, async::Duration duration,
                     const toolkit::Curve& curve = toolkit::curves::fastOutSlowIn());
  bool isAnimating() const { return _move.isAnimating(); }
  // Rounds the map's corners (the area outside stays unpainted).
  void setCornerRadius(double radius);
  // Centres and zooms so that every point shows with `padding` around it, once the view has a size.
  void fitCamera(std::vector<LatLng> points, double padding, double maxZoom);
  const Camera& camera() const { return _camera; }
  void setMarkers(std::vector<Marker> markers);
  void setPolylines(std::vector<Polyline> polylines);
  void setBackground(std::uint32_t argb);

  // Draws the map as it stands into `cr` at the given size and asks for the tiles it lacks.
  void paint(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height);

  // Emitted on the main loop whenever a tile arrived (or failed for good).
  sigc::signal<void()>& signalTileSettled() { return _tileSettled; }
  std::size_t loadedTileCount() const { return _tiles.size(); }
  std::size_t pendingTileCount() const { return _pending.size(); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  void _request(TileId tile);
  async::Task<void> _fetch(TileId tile);
  void _applyFit(double width, double height);
  void _moveStep();

  TileSource _source;
  std::shared_ptr<http::Cancellation> _cancellation;
  int _maxNativeZoom;
  Camera _camera;
  std::optional<std::pair<std::vector<LatLng>, std::pair<double, double>>> _fit;  // points, padding & max zoom
  std::vector<Marker> _markers;
  std::vector<Polyline> _polylines;
  std::uint32_t _background = 0xFFE0E0E0;
  double _cornerRadius = 0;
  toolkit::AnimationController _move;
  Camera _moveFrom, _moveTo;
  const toolkit::Curve* _moveCurve = nullptr;
  std::map<TileId, Glib::RefPtr<Gdk::Pixbuf>> _tiles;
  std::set<TileId> _pending;
  std::set<TileId> _failed;
  sigc::signal<void()> _tileSettled;
  async::Liveness _liveness;
};

}  // namespace map
