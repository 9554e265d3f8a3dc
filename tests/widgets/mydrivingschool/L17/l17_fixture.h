// The logbook controls' tests: the provider signed in as the seeded student over the platform
// server, a navigator in a real window, and a tile server answering every tile in one colour.
#pragma once

#include <gdkmm/pixbufloader.h>

#include <memory>
#include <string>

#include "local_http_server.h"
#include "platform/http/http_client.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/navigator.h"
#include "profile_fixture.h"
#include "ui/widgets/page_routes.h"
#include "utils/network/map_tiles.h"
#include "widgets/mydrivingschool/L17/map_screen.h"

namespace l17_test {

inline std::string solidTile(std::uint32_t rgb) {
  auto pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 256, 256);
  pixbuf->fill(rgb << 8 | 0xFF);
  gchar* buffer = nullptr;
  gsize size = 0;
  pixbuf->save_to_buffer(buffer, size, "png");
  std::string out(buffer, size);
  g_free(buffer);
  return out;
}

inline Glib::RefPtr<Gdk::Pixbuf> decodePng(const std::string& png) {
  auto loader = Gdk::PixbufLoader::create("png");
  loader->write(reinterpret_cast<const guint8*>(png.data()), png.size());
  loader->close();
  return loader->get_pixbuf();
}

// Pixels whose alpha is not zero.
inline int inkedPixels(const Glib::RefPtr<Gdk::Pixbuf>& pixbuf) {
  if (!pixbuf->get_has_alpha()) return 0;
  int count = 0;
  for (int y = 0; y < pixbuf->get_height(); ++y)
    for (int x = 0; x < pixbuf->get_width(); ++x)
      count += pixbuf->get_pixels()[y * pixbuf->get_rowstride() + x * pixbuf->get_n_channels() + 3] > 0;
  return count;
}

class L17 : public profile_test::SignedIn {
 protected:
  L17()
      : tileServer([this](SoupServerMessage* message, const testing_http::SeenRequest& seen) {
          tilePaths.push_back(seen.path);
          testing_http::reply(message, 200, tile, "image/png");
        }) {}

  // The program's tile source (its capped decoder) towards the test's tile server.
  mydrivingschool::MapTiles tiles() {
    mydrivingschool::MapTiles source = network::mapTileSource();
    source.client = std::make_shared<http::HttpClient>(std::make_shared<http::Transport>());
    source.urlTemplate = tileServer.url("tiles/{z}/{x}/{y}.png");
    return source;
  }

  // Shows `page` as the first route of a navigator in the window.
  void showPage(Gtk::Widget* page) {
    ui.show(navigator);
    navigator.push(std::make_unique<ui::FadePageRoute>([page] { return page; }));
    ASSERT_TRUE(ui.waitUntil([&] { return !navigator.isTransitioning() && page->get_mapped(); }));
    ui.waitForFrame(2);
  }

  // The page of type T within the navigator's top route.
  template <class T>
  T* topPage() {
    auto* top = navigator.topPage();
    if (auto* page = dynamic_cast<T*>(top)) return page;
    if (!top) return nullptr;
    for (auto* widget : toolkit::descendants(*top))
      if (auto* page = dynamic_cast<T*>(widget)) return page;
    return nullptr;
  }

  bool waitForTiles(map::MapView& view) {
    return ui.waitUntil([&] { return view.loadedTileCount() > 0 && view.pendingTileCount() == 0; }, 20000);
  }

  std::string tile = solidTile(0xE8E8E0);
  std::vector<std::string> tilePaths;
  testing_http::LocalHttpServer tileServer;
  ui_test::UiHarness ui{640, 520};
  toolkit::Navigator navigator;
};

}  // namespace l17_test
