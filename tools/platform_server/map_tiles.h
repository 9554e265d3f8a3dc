#pragma once

#include <string>

namespace platform_server {

// A 256 × 256 PNG map tile of zoom z, column x and row y, drawn anew from the three numbers
// alone: land, parks, lakes, a river and a grid of streets with main roads. The streets follow
// one grid in world pixels of the zoom, so neighbouring tiles meet seamlessly; nothing resembles
// a real place. Throws std::invalid_argument for a tile outside the world (z above 22, x or y
// outside 0 … 2^z − 1).
std::string makeMapTile(int z, long long x, long long y);

}  // namespace platform_server
