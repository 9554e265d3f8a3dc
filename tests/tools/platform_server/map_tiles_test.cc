// The server's map tiles: pictures drawn from z/x/y alone that join at their edges and show land,
// streets and water, served as files that never change, and which requests carried a token.

#include "map_tiles.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>

#include "server_process.h"

namespace {

using namespace platform_server;
using server_test::kLukasToken;
using server_test::ServerProcess;

struct Read {
  std::string png;
  std::size_t at = 0;
};

cairo_status_t readPng(void* closure, unsigned char* data, unsigned int length) {
  auto* read = static_cast<Read*>(closure);
  if (read->at + length > read->png.size()) return CAIRO_STATUS_READ_ERROR;
  std::copy_n(read->png.data() + read->at, length, data);
  read->at += length;
  return CAIRO_STATUS_SUCCESS;
}

// The tile's pixels as 0xRRGGBB, row after row; empty when the bytes are no 256 × 256 PNG.
std::vector<std::uint32_t> pixels(const std::string& png) {
  Read read{png};
  cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(readPng, &read);
  std::vector<std::uint32_t> out;
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS && cairo_image_surface_get_width(surface) == 256 &&
      cairo_image_surface_get_height(surface) == 256) {
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) out.push_back(reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] & 0xFFFFFF);
  }
  cairo_surface_destroy(surface);
  return out;
}

TEST(PlatformServerMapTiles, tilesAreDrawnFromTheirNumbersAloneAndJoinAtTheirEdges) {
  // Around Graz at the map preview's zoom.
  const int z = 17;
  const long long x = 71156, y = 46096;
  const std::string tile = makeMapTile(z, x, y);
  EXPECT_EQ(makeMapTile(z, x, y), tile) << "the same numbers draw the same tile";
  EXPECT_NE(makeMapTile(z, x + 1, y), tile);
  const auto here = pixels(tile);
  ASSERT_EQ(here.size(), 256u * 256u);

  // Land, streets and water are there to be seen within a few tiles.
  std::set<std::uint32_t> colours;
  for (long long dx = 0; dx < 4; ++dx)
    for (long long dy = 0; dy < 4; ++dy)
      for (std::uint32_t p : pixels(makeMapTile(z, x + dx, y + dy))) colours.insert(p);
  for (std::uint32_t expected : {0xF2EFE9u, 0xFFFFFFu, 0xF9D29Cu, 0xAAD3DFu})
    EXPECT_TRUE(colours.count(expected)) << std::hex << expected;

  // Streets and rivers run on across the edge: the last column of a tile matches the first of its
  // right neighbour nearly everywhere, and the last row the first of the one below.
  const auto right = pixels(makeMapTile(z, x + 1, y));
  const auto below = pixels(makeMapTile(z, x, y + 1));
  int sameAcross = 0, sameDown = 0;
  for (int i = 0; i < 256; ++i) {
    sameAcross += here[i * 256 + 255] == right[i * 256];
    sameDown += here[255 * 256 + i] == below[i];
  }
  EXPECT_GT(sameAcross, 200);
  EXPECT_GT(sameDown, 200);

  for (auto [tz, tx, ty] :
       {std::tuple{-1, 0LL, 0LL}, std::tuple{23, 0LL, 0LL}, std::tuple{2, 4LL, 0LL}, std::tuple{2, 0LL, -1LL}})
    EXPECT_THROW(makeMapTile(tz, tx, ty), std::invalid_argument) << tz << "/" << tx << "/" << ty;
  EXPECT_FALSE(pixels(makeMapTile(0, 0, 0)).empty());
}

TEST(PlatformServerMapTiles, servedAsLastingFilesAndTokensOnThemAreCounted) {
  ServerProcess server;
  const server_test::Response tile = server.get("tiles/17/71156/46096.png");
  ASSERT_EQ(tile.status, 200u) << tile.body;
  EXPECT_EQ(tile.header("content-type"), "image/png");
  EXPECT_EQ(tile.header("cache-control"), "max-age=604800");
  EXPECT_FALSE(tile.header("etag").empty());
  EXPECT_EQ(tile.body, makeMapTile(17, 71156, 46096));
  for (const char* path :
       {"tiles/17/71156/46096", "tiles/17/71156/x.png", "tiles/2/4/0.png", "tiles/2/0/9999999999.png", "tiles/30/0/0.png"})
    EXPECT_EQ(server.get(path).status, 404u) << path;

  // The control path counts the requests that carried an Authorization header, per route.
  server.get("tiles/3/1/2.png", std::string(kLukasToken));
  server.get("v2/student", std::string(kLukasToken));
  const auto counters = server.counters();
  EXPECT_EQ(counters.at("requests").at("getMapTile").as_int64(), 7);
  EXPECT_EQ(counters.at("authorizedRequests").at("getMapTile").as_int64(), 1);
  EXPECT_EQ(counters.at("authorizedRequests").at("getV2Student").as_int64(), 1);
}

}  // namespace
