/*
 * Converts between latitude and longitude, world pixels and view pixels, and builds and checks
 * tile addresses. Within the clamped latitudes project and unproject are each other's inverse;
 * toView, visibleTiles and fitCamera work in the world pixels they give, where y grows southward.
 * The functions keep no state between calls. tileUrl does not check its template;
 * checkTileTemplate does.
 */
#include "platform/map/web_mercator.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace map {
namespace {

double worldSize(double zoom) { return kTileSize * std::exp2(zoom); }

void replaceAll(std::string& text, std::string_view from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The template as a message may show it: tile services often take an access key in the query
// or as user info, and neither belongs in a log.
std::string shownTemplate(std::string_view urlTemplate) {
  std::string shown(urlTemplate);
  // The query goes first, so that an '@' or '/' inside it cannot mislead the search for user info
  // below.
  if (const auto query = shown.find_first_of("?#"); query != std::string::npos)
    shown.replace(query, std::string::npos, "?…");
  const auto authority = shown.find("//");
  if (authority == std::string::npos) return shown;
  const auto path = shown.find('/', authority + 2);
  // Only an '@' before the path marks user info: after the "//", name:key@host/{z} is shown as
  // ***@host/{z}.
  const auto at = shown.rfind('@', path == std::string::npos ? std::string::npos : path);
  if (at != std::string::npos && at > authority) shown.replace(authority + 2, at - authority - 2, "***");
  return shown;
}

}  // namespace

// Clamping keeps the logarithm finite at the poles. Latitude 0, longitude 0 at zoom 0 lands at
// (128, 128); longitude is not wrapped, so 190 lies beyond the right edge.
WorldPoint project(LatLng position, double zoom) {
  const double size = worldSize(zoom);
  const double latitude = std::clamp(position.latitude, -kMaxLatitude, kMaxLatitude) * std::numbers::pi / 180.0;
  const double x = (position.longitude + 180.0) / 360.0 * size;
  const double y = (1.0 - std::log(std::tan(latitude) + 1.0 / std::cos(latitude)) / std::numbers::pi) / 2.0 * size;
  return {x, y};
}

LatLng unproject(WorldPoint point, double zoom) {
  const double size = worldSize(zoom);
  const double longitude = point.x / size * 360.0 - 180.0;
  const double n = std::numbers::pi * (1.0 - 2.0 * point.y / size);
  const double latitude = std::atan(std::sinh(n)) * 180.0 / std::numbers::pi;
  return {latitude, longitude};
}

WorldPoint toView(LatLng position, LatLng center, double zoom, double width, double height) {
  const WorldPoint p = project(position, zoom);
  const WorldPoint c = project(center, zoom);
  return {p.x - c.x + width / 2.0, p.y - c.y + height / 2.0};
}

std::vector<PlacedTile> visibleTiles(LatLng center, double zoom, double width, double height, int maxNativeZoom) {
  // The small allowance keeps a zoom of 16 plus rounding noise on zoom-16 tiles. Past
  // maxNativeZoom the tiles are scaled up: zoom 20 with a limit of 19 draws them at 512 pixels.
  const int tileZoom = std::clamp(static_cast<int>(std::ceil(zoom - 1e-9)), 0, maxNativeZoom);
  const double scale = std::exp2(zoom - tileZoom);
  const double tileSize = kTileSize * scale;
  const WorldPoint c = project(center, zoom);
  const double left = c.x - width / 2.0;
  const double top = c.y - height / 2.0;
  const int count = 1 << tileZoom;
  std::vector<PlacedTile> tiles;
  const int firstColumn = static_cast<int>(std::floor(left / tileSize));
  // A view that ends exactly on a tile border does not take in the next tile: left 0, width 256
  // and tile size 256 give column 0 alone.
  const int lastColumn = static_cast<int>(std::floor((left + width - 1e-9) / tileSize));
  const int firstRow = std::max(0, static_cast<int>(std::floor(top / tileSize)));
  const int lastRow = std::min(count - 1, static_cast<int>(std::floor((top + height - 1e-9) / tileSize)));
  for (int row = firstRow; row <= lastRow; ++row) {
    for (int column = firstColumn; column <= lastColumn; ++column) {
      // The % operator keeps the sign, hence the second step: column -1 of 4 becomes 3. The
      // position below uses the unwrapped column, so the copy lands beside the world's edge.
      const int wrapped = ((column % count) + count) % count;
      tiles.push_back({{tileZoom, wrapped, row}, column * tileSize - left, row * tileSize - top, tileSize});
    }
  }
  return tiles;
}

std::string tileUrl(std::string_view urlTemplate, TileId tile) {
  std::string url(urlTemplate);
  replaceAll(url, "{z}", std::to_string(tile.z));
  replaceAll(url, "{x}", std::to_string(tile.x));
  replaceAll(url, "{y}", std::to_string(tile.y));
  return url;
}

void checkTileTemplate(std::string_view urlTemplate) {
  const std::string quoted = "\"" + shownTemplate(urlTemplate) + "\"";
  for (const char* part : {"{z}", "{x}", "{y}"})
    if (urlTemplate.find(part) == std::string_view::npos)
      throw TileTemplateInvalid("tile address " + quoted + " lacks " + part);
  std::string filled = tileUrl(urlTemplate, {0, 0, 0});
  if (const auto open = filled.find_first_of("{}"); open != std::string::npos) {
    const auto close = filled.find('}', open);
    const std::string part = filled.substr(open, close == std::string::npos ? 1 : close - open + 1);
    throw TileTemplateInvalid("tile address " + quoted + " holds " + part + ", which is none of {z}, {x} and {y}");
  }
  GUri* uri = g_uri_parse(filled.c_str(), G_URI_FLAGS_NONE, nullptr);
  const char* scheme = uri ? g_uri_get_scheme(uri) : nullptr;
  const char* host = uri ? g_uri_get_host(uri) : nullptr;
  // scheme and host point into uri, so they are judged before it is released; a failed parse
  // leaves both null.
  const bool web = scheme && (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0) && host &&
                   *host;
  if (uri) g_uri_unref(uri);
  if (!web) throw TileTemplateInvalid("tile address " + quoted + " is not an http or https address");
}

Camera fitCamera(const std::vector<LatLng>& points, double width, double height, double padding, double maxZoom) {
  if (points.empty()) return {{}, maxZoom};
  WorldPoint low = project(points.front(), 0);
  WorldPoint high = low;
  for (const LatLng& point : points) {
    const WorldPoint p = project(point, 0);
    low = {std::min(low.x, p.x), std::min(low.y, p.y)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y)};
  }
  // Halved in projected pixels, not in degrees, because y is not linear in latitude and the points
  // would sit off centre.
  const WorldPoint middle{(low.x + high.x) / 2.0, (low.y + high.y) / 2.0};
  const double spanX = high.x - low.x;
  const double spanY = high.y - low.y;
  // Padding wider than the view would make the room negative and the logarithm undefined.
  const double roomX = std::max(1.0, width - 2 * padding);
  const double roomY = std::max(1.0, height - 2 * padding);
  double zoom = maxZoom;
  if (spanX > 0 || spanY > 0) {
    // Solves span · 2^zoom = room: a span of 2 in a room of 512 gives zoom 8. A zero span sets no
    // limit of its own.
    const double zoomX = spanX > 0 ? std::log2(roomX / spanX) : maxZoom;
    const double zoomY = spanY > 0 ? std::log2(roomY / spanY) : maxZoom;
    zoom = std::min({zoomX, zoomY, maxZoom});
  }
  return {unproject(middle, 0), zoom};
}

}  // namespace map
