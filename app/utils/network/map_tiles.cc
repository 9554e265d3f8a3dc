/*
 * Bundles the tile client, the address template and a decoder into one map::TileSource; the
 * decoder captures nothing, so it may outlive this call.
 */
#include "utils/network/map_tiles.h"

#include "ui/image/image_codec.h"
#include "utils/env/environment.h"
#include "utils/network/dio.h"

namespace network {

map::TileSource mapTileSource() {
  map::TileSource source;
  source.client = tileDio();
  source.urlTemplate = env::mapTileServer();
  source.decode = [](std::string bytes) -> async::Task<Glib::RefPtr<Gdk::Pixbuf>> {
    ui::Bytes data(bytes.begin(), bytes.end());
    co_return co_await ui::decodeImageFromData(std::move(data), 0, kMaxTilePixels);
  };
  return source;
}

}  // namespace network
