// The program's map tiles: the tile server setting of the environment file, fetched through the
// tile client (its cache, no credentials) and decoded by the capped picture decoder on a worker.
#pragma once

#include <cstdint>

#include "platform/map/tile_source.h"

namespace network {

// A tile has 256 pixels a side (512 on a high-density server); a header announcing more than
// 1024 × 1024 pixels is refused before anything is decoded.
inline constexpr std::int64_t kMaxTilePixels = 1024 * 1024;

// What a map of the program draws its tiles from, read when the map is built: without a tile
// server in the environment file the template is empty and the map shows its background.
map::TileSource mapTileSource();

}  // namespace network
