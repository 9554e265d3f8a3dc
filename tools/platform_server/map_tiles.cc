// Tiles for the program's maps, so that a marker stands among streets without a tile service.
#include "map_tiles.h"

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "endpoints.h"
#include "endpoints_support.h"

namespace platform_server {

namespace {

constexpr double kTile = 256;
constexpr std::int64_t kGrid = 128;           // world pixels between streets, at every zoom
constexpr std::int64_t kRiverSpacing = 1536;  // world pixels between rivers, measured along y

std::uint64_t mix(std::uint64_t v) {
  v += 0x9E3779B97F4A7C15ull;
  v = (v ^ (v >> 30)) * 0xBF58476D1CE4E5B9ull;
  v = (v ^ (v >> 27)) * 0x94D049BB133111EBull;
  return v ^ (v >> 31);
}

std::uint64_t hashOf(int z, std::int64_t a, std::int64_t b = 0, std::uint64_t salt = 0) {
  return mix(mix(mix(static_cast<std::uint64_t>(z) ^ salt) ^ static_cast<std::uint64_t>(a)) ^ static_cast<std::uint64_t>(b));
}

void setRgb(cairo_t* cr, std::uint32_t rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

// Where street i of a direction runs, in world pixels: near its grid line, shifted a little.
std::int64_t streetAt(int z, std::int64_t i, std::uint64_t salt) {
  return i * kGrid + static_cast<std::int64_t>(hashOf(z, i, 0, salt) % 33) - 16;
}

cairo_status_t appendPng(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

Reply tile(Exchange& ex) {
  // The last segment is "<row>.png".
  std::string row = ex.param("y");
  if (row.size() < 5 || row.compare(row.size() - 4, 4, ".png") != 0) throw HttpError(404, "no such tile");
  row.resize(row.size() - 4);
  auto number = [](const std::string& text) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
      throw HttpError(404, "no such tile");
    return std::stoll(text);
  };
  std::string png;
  try {
    png = makeMapTile(static_cast<int>(number(ex.param("z"))), number(ex.param("x")), number(row));
  } catch (const std::invalid_argument&) {
    throw HttpError(404, "no such tile");
  }
  Reply reply = Reply::bytes("image/png", std::move(png));
  // A tile never changes: clients keep it a week before they ask again.
  reply.cacheControl = "max-age=604800";
  return reply;
}

}  // namespace

std::string makeMapTile(int z, long long x, long long y) {
  if (z < 0 || z > 22 || x < 0 || y < 0 || x >= (1ll << z) || y >= (1ll << z))
    throw std::invalid_argument("tile outside the world");
  const std::int64_t left = x * 256, top = y * 256;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 256, 256);
  cairo_t* cr = cairo_create(surface);
  cairo_translate(cr, -static_cast<double>(left % kGrid), -static_cast<double>(top % kGrid));
  // From here on, coordinates are world pixels relative to the grid cell at the tile's corner.
  const std::int64_t originX = left - left % kGrid, originY = top - top % kGrid;
  auto at = [](std::int64_t world, std::int64_t origin) { return static_cast<double>(world - origin); };

  setRgb(cr, 0xF2EFE9);  // land
  cairo_paint(cr);

  // Blocks between the grid lines: a few parks and lakes, houses in the rest.
  const std::int64_t firstI = originX / kGrid - 1, lastI = (left + 256) / kGrid + 1;
  const std::int64_t firstJ = originY / kGrid - 1, lastJ = (top + 256) / kGrid + 1;
  for (std::int64_t i = firstI; i <= lastI; ++i) {
    for (std::int64_t j = firstJ; j <= lastJ; ++j) {
      const std::uint64_t h = hashOf(z, i, j, 1);
      const double bx = at(i * kGrid, originX), by = at(j * kGrid, originY);
      if (h % 11 == 0) {
        setRgb(cr, 0xAAD3DF);  // lake
        cairo_arc(cr, bx + kGrid / 2.0, by + kGrid / 2.0, kGrid * 0.38, 0, 2 * M_PI);
        cairo_fill(cr);
      } else if (h % 7 == 0) {
        setRgb(cr, 0xC8E6B4);  // park
        cairo_rectangle(cr, bx, by, kGrid, kGrid);
        cairo_fill(cr);
      } else {
        setRgb(cr, 0xDDD6CE);  // houses
        for (int k = 0; k < 4; ++k) {
          const std::uint64_t hk = hashOf(z, i * 4 + k, j, 2);
          const double hx = bx + 28 + (k % 2) * 44 + static_cast<double>(hk % 9);
          const double hy = by + 28 + (k / 2) * 44 + static_cast<double>((hk >> 8) % 9);
          cairo_rectangle(cr, hx, hy, 22 + static_cast<double>((hk >> 16) % 10), 18 + static_cast<double>((hk >> 24) % 10));
        }
        cairo_fill(cr);
      }
    }
  }

  // Rivers run from the lower left to the upper right, winding.
  const double tileLeft = at(left, originX);
  const std::int64_t firstRiver = (top + (left * 3) / 5 - 200) / kRiverSpacing;
  const std::int64_t lastRiver = (top + 256 + ((left + 256) * 3) / 5 + 200) / kRiverSpacing + 1;
  setRgb(cr, 0xAAD3DF);
  cairo_set_line_width(cr, 30);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (std::int64_t k = firstRiver; k <= lastRiver; ++k) {
    cairo_new_path(cr);
    for (double px = tileLeft - 40; px <= tileLeft + 296; px += 8) {
      const double worldX = static_cast<double>(originX) + px;
      const double worldY = static_cast<double>(k * kRiverSpacing) - worldX * 0.6 + 40 * std::sin(worldX / 110.0);
      cairo_line_to(cr, px, worldY - static_cast<double>(originY));
    }
    cairo_stroke(cr);
  }

  // Streets: a casing, then the road; every fourth one a main road.
  for (int pass = 0; pass < 2; ++pass) {
    for (int direction = 0; direction < 2; ++direction) {
      const std::int64_t first = direction == 0 ? firstI : firstJ, last = direction == 0 ? lastI : lastJ;
      for (std::int64_t i = first; i <= last; ++i) {
        const bool main = ((i % 4) + 4) % 4 == 0;
        const double width = (main ? 9 : 5) + (pass == 0 ? 2 : 0);
        setRgb(cr, pass == 0 ? (main ? 0xD9A65B : 0xCFC8BF) : (main ? 0xF9D29C : 0xFFFFFF));
        cairo_set_line_width(cr, width);
        const double p = direction == 0 ? at(streetAt(z, i, 3), originX) : at(streetAt(z, i, 4), originY);
        if (direction == 0) {
          cairo_move_to(cr, p, -kGrid);
          cairo_line_to(cr, p, 256 + 2 * kGrid);
        } else {
          cairo_move_to(cr, -kGrid, p);
          cairo_line_to(cr, 256 + 2 * kGrid, p);
        }
        cairo_stroke(cr);
      }
    }
  }

  cairo_destroy(cr);
  std::string png;
  cairo_surface_write_to_png_stream(surface, appendPng, &png);
  cairo_surface_destroy(surface);
  return png;
}

void addMapTileRoutes(RouteTable& t) { t.add({"getMapTile", "GET", "tiles/{z}/{x}/{y}", Access::Open, "bytes", tile}); }

}  // namespace platform_server
