// The logbook's track map: a 200-high map of polylines over raster tiles that a tap can open as
// the full-screen, interactive page "Karte". The lesson pages reuse it.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/overlay.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/map/map_view.h"

namespace mydrivingschool {

// Where the tiles come from: the owner passes the tile server setting with its client (and so its
// cache) and the decoder.
using MapTiles = map::TileSource;

using TrackPolyline = std::vector<map::LatLng>;

// Each polyline in the track map's line style: 6 wide, colour 0xFF4285F4.
std::vector<map::Polyline> trackPolylines(const std::vector<TrackPolyline>& polylines);

class MapScreen : public Gtk::Overlay {
 public:
  static constexpr int kHeight = 200;
  static constexpr std::uint32_t kLineColor = 0xFF4285F4;
  static constexpr double kLineWidth = 6;

  // `fitToPolylines`: the camera shows every point (else it stands over Austria);
  // `openFullScreenOnTap`: a tap pushes the page "Karte" on the nearest navigator.
  MapScreen(MapTiles tiles, std::vector<TrackPolyline> polylines, bool fitToPolylines, bool openFullScreenOnTap);

  map::MapView& mapView() { return *_map; }

 private:
  void _openFullScreen();

  MapTiles _tiles;
  std::vector<TrackPolyline> _polylines;
  bool _fit;
  bool _openFullScreenOnTap;
  std::unique_ptr<map::MapView> _map;
};

// The full-screen page "Karte": the same polylines, dragged to move and scrolled to zoom.
class FullScreenMapPage : public Gtk::Box {
 public:
  FullScreenMapPage(MapTiles tiles, std::vector<TrackPolyline> polylines, bool fitToPolylines);
  map::MapView& mapView() { return *_map; }

 private:
  std::unique_ptr<map::MapView> _map;
  map::Camera _dragCamera;
  double _dragX = 0, _dragY = 0;
  bool _dragging = false;
};

// Shared by both: the polylines drawn and the camera placed (fitted, or over Austria).
void showTrack(map::MapView& view, const std::vector<TrackPolyline>& polylines, bool fitToPolylines);

}  // namespace mydrivingschool
