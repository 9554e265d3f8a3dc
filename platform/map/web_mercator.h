// Web Mercator (EPSG:3857) arithmetic of the slippy map: world pixels at a fractional zoom, the
// 256-pixel raster tiles that cover a view, and the camera that fits a set of points.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace map {

inline constexpr double kTileSize = 256.0;
// Beyond this latitude the projection runs to infinity; the square world ends here.
inline constexpr double kMaxLatitude = 85.05112878;

struct LatLng {
  double latitude = 0;
  double longitude = 0;
};

struct WorldPoint {
  double x = 0;
  double y = 0;
};

struct TileId {
  int z = 0;
  int x = 0;
  int y = 0;
  friend bool operator==(const TileId&, const TileId&) = default;
  friend auto operator<=>(const TileId&, const TileId&) = default;
};

// A tile and where it lands in a view: top-left corner and edge length in view pixels.
struct PlacedTile {
  TileId id;
  double x = 0;
  double y = 0;
  double size = kTileSize;
};

// Position in world pixels at `zoom` (the world is 256 · 2^zoom wide).
WorldPoint project(LatLng position, double zoom);
LatLng unproject(WorldPoint point, double zoom);

// Where `position` lands in a view of `width` × `height` centred on `center`.
WorldPoint toView(LatLng position, LatLng center, double zoom, double width, double height);

// The tiles that cover the view: at a fractional zoom the next whole zoom's tiles (up to
// `maxNativeZoom`) are drawn scaled down, e.g. zoom 16.8 draws zoom-17 tiles at 2^−0.2. Columns
// wrap around the date line; rows outside the world are left out.
std::vector<PlacedTile> visibleTiles(LatLng center, double zoom, double width, double height, int maxNativeZoom = 19);

// The tile address from a template with "{z}", "{x}" and "{y}": each is replaced, wherever and
// however often it stands, by the tile's zoom, column and row in decimal.
std::string tileUrl(std::string_view urlTemplate, TileId tile);

// A tile server setting that cannot address tiles; the message says what is wrong with it.
class TileTemplateInvalid : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};
// Throws TileTemplateInvalid unless the template is an http or https address with a host that
// holds each of "{z}", "{x}" and "{y}" and no other "{…}" part (such as a server letter "{s}",
// which nothing here would fill in). The message quotes the template.
void checkTileTemplate(std::string_view urlTemplate);

struct Camera {
  LatLng center;
  double zoom = 0;
};

// The camera that shows every point inside the view with `padding` on every side, at most at
// `maxZoom`. One point (or none) is centred at `maxZoom`.
Camera fitCamera(const std::vector<LatLng>& points, double width, double height, double padding, double maxZoom);

}  // namespace map
