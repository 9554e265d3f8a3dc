// The developer page that tests the Austrian border: a map of Austria with the border drawn; a
// tap marks the point green inside Austria and red outside, and shows how long the test took.
#pragma once

#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/async/clock.h"
#include "platform/async/main_context.h"
#include "widgets/mydrivingschool/L17/map_screen.h"

namespace mydrivingschool {

// Austria's border as one closed ring, coarse (a few kilometres off at places): enough to tell
// towns apart, not fields at the border.
const std::vector<map::LatLng>& austriaBorder();
// Even-odd rule over the ring; points on an edge count either way.
bool insidePolygon(map::LatLng point, const std::vector<map::LatLng>& ring);

class BorderCheckMapWidget : public Gtk::Overlay {
 public:
  explicit BorderCheckMapWidget(MapTiles tiles, async::Clock& clock = async::defaultClock());

  map::MapView& mapView() { return *_map; }
  bool loaded() const { return _border.has_value(); }
  // What the last tap found: inside or not; none before the first tap.
  std::optional<bool> lastResult() const { return _lastResult; }

  // The test at a view position, as a tap there does.
  void checkAt(double x, double y);

 private:
  async::Clock& _clock;
  std::unique_ptr<map::MapView> _map;
  Gtk::Label _loading;
  Gtk::Label _duration;
  std::optional<std::vector<map::LatLng>> _border;
  std::optional<bool> _lastResult;
  async::Liveness _liveness;
};

}  // namespace mydrivingschool
