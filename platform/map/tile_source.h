// Where a map's raster tiles come from: the tile server setting, the client that fetches them
// (with its cache rules and its own idea of which headers a tile host may see) and the decoder
// that turns their bytes into pictures.
#pragma once

#include <gdkmm/pixbuf.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/async/task.h"

namespace http {
class HttpClient;
}

namespace map {

// Decodes one tile's bytes off the main thread. Nothing for bytes that are no picture, or a
// picture too large for a tile (refused from its header, before its pixels are decoded).
using TileDecoder = std::function<async::Task<Glib::RefPtr<Gdk::Pixbuf>>(std::string bytes)>;

struct TileSource {
  std::shared_ptr<http::HttpClient> client;
  // E.g. "https://tiles.example/{z}/{x}/{y}.png"; empty: no tiles, the map draws its background
  // with the lines and pins over it.
  std::string urlTemplate;
  TileDecoder decode;
};

}  // namespace map
