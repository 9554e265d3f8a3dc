// The slippy map's projection and tile arithmetic, and the map view drawing tiles that a tile
// server on 127.0.0.1 serves.
#include <gdkmm/pixbuf.h>
#include <gdkmm/pixbufloader.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <gtkmm/main.h>

#include <chrono>
#include <cmath>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "local_http_server.h"
#include "platform/http/http_client.h"
#include "platform/map/map_view.h"
#include "platform/map/web_mercator.h"

namespace map {
namespace {

TEST(WebMercator, projectsAndReadsBackPositions) {
  const WorldPoint origin = project({0, 0}, 0);
  EXPECT_DOUBLE_EQ(origin.x, 128);
  EXPECT_NEAR(origin.y, 128, 1e-9);
  // Vienna's Stephansplatz lies in tile 17/71497/45448.
  const WorldPoint vienna = project({48.2085, 16.3731}, 17);
  EXPECT_EQ(static_cast<int>(vienna.x / 256), 71497);
  EXPECT_EQ(static_cast<int>(vienna.y / 256), 45448);
  const LatLng back = unproject(vienna, 17);
  EXPECT_NEAR(back.latitude, 48.2085, 1e-9);
  EXPECT_NEAR(back.longitude, 16.3731, 1e-9);
  EXPECT_NEAR(project({89.9, 0}, 0).y, 0, 1e-6);  // clamped to the square world
}

TEST(WebMercator, fractionalZoomDrawsTheNextZoomsTilesScaledDown) {
  const auto tiles = visibleTiles({48.2085, 16.3731}, 16.8, 400, 400);
  ASSERT_FALSE(tiles.empty());
  for (const PlacedTile& tile : tiles) {
    EXPECT_EQ(tile.id.z, 17);
    EXPECT_NEAR(tile.size, 256 * std::exp2(-0.2), 1e-9);
  }
  // The tiles cover the view exactly once.
  double covered = 0;
  for (const PlacedTile& t : tiles)
    covered += (std::min(t.x + t.size, 400.0) - std::max(t.x, 0.0)) * (std::min(t.y + t.size, 400.0) - std::max(t.y, 0.0));
  EXPECT_NEAR(covered, 400.0 * 400.0, 1e-3);
  EXPECT_EQ(visibleTiles({0, 0}, 21.3, 10, 10, 19).front().id.z, 19);
  EXPECT_EQ(visibleTiles({0, 0}, 3.0, 10, 10).front().id.z, 3);
}

TEST(WebMercator, tilesWrapAtTheDateLineAndStopAtThePoles) {
  std::set<int> columns;
  for (const PlacedTile& t : visibleTiles({0, 179.9}, 1, 600, 100)) columns.insert(t.id.x);
  EXPECT_EQ(columns, (std::set<int>{0, 1}));
  for (const PlacedTile& t : visibleTiles({85, 0}, 2, 256, 1024)) EXPECT_GE(t.id.y, 0);
}

TEST(WebMercator, tileAddressesFillEveryPartAndBadTemplatesAreRefusedByName) {
  const struct {
    const char* urlTemplate;
    TileId tile;
    const char* url;
  } filled[] = {
      // clang-format off
      {"http://127.0.0.1:1/t/{z}/{x}/{y}.png", {17, 71497, 45448}, "http://127.0.0.1:1/t/17/71497/45448.png"},
      {"https://a.test/{z}/{x}/{y}.png?k={z}", {17, 5, 6}, "https://a.test/17/5/6.png?k=17"},
      {"https://a.test/{y}-{x}-{z}", {0, 0, 0}, "https://a.test/0-0-0"},
      {"https://a.test/tiles?z={z}&x={x}&y={y}", {19, 524287, 1}, "https://a.test/tiles?z=19&x=524287&y=1"},
      // clang-format on
  };
  for (const auto& c : filled) {
    EXPECT_EQ(tileUrl(c.urlTemplate, c.tile), c.url);
    EXPECT_NO_THROW(checkTileTemplate(c.urlTemplate)) << c.urlTemplate;
  }
  const struct {
    const char* urlTemplate;
    const char* message;
  } refused[] = {
      // clang-format off
      {"https://a.test/{z}/{x}.png", "tile address \"https://a.test/{z}/{x}.png\" lacks {y}"},
      {"https://a.test/tiles.png", "tile address \"https://a.test/tiles.png\" lacks {z}"},
      {"https://{s}.a.test/{z}/{x}/{y}.png", "tile address \"https://{s}.a.test/{z}/{x}/{y}.png\" holds {s}, which is none of {z}, {x} and {y}"},
      {"https://a.test/{Z}/{z}/{x}/{y}.png", "tile address \"https://a.test/{Z}/{z}/{x}/{y}.png\" holds {Z}, which is none of {z}, {x} and {y}"},
      {"file:///srv/{z}/{x}/{y}.png", "tile address \"file:///srv/{z}/{x}/{y}.png\" is not an http or https address"},
      {"/tiles/{z}/{x}/{y}.png", "tile address \"/tiles/{z}/{x}/{y}.png\" is not an http or https address"},
      {"https:///{z}/{x}/{y}.png", "tile address \"https:///{z}/{x}/{y}.png\" is not an http or https address"},
      // An access key in the query or the user info stays out of the message.
      {"ftp://key:secret@a.test/{z}/{x}/{y}.png?apikey=42", "tile address \"ftp://***@a.test/{z}/{x}/{y}.png?…\" is not an http or https address"},
      // clang-format on
  };
  for (const auto& c : refused) {
    try {
      checkTileTemplate(c.urlTemplate);
      ADD_FAILURE() << c.urlTemplate;
    } catch (const TileTemplateInvalid& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(WebMercator, cameraFitsAllPointsWithPadding) {
  const std::vector<LatLng> route{{48.20, 16.30}, {48.25, 16.45}, {48.18, 16.40}};
  const Camera camera = fitCamera(route, 800, 600, 40, 18);
  for (const LatLng& point : route) {
    const WorldPoint p = toView(point, camera.center, camera.zoom, 800, 600);
    EXPECT_GE(p.x, 40 - 1e-6);
    EXPECT_LE(p.x, 760 + 1e-6);
    EXPECT_GE(p.y, 40 - 1e-6);
    EXPECT_LE(p.y, 560 + 1e-6);
  }
  const Camera single = fitCamera({{48.2, 16.3}}, 800, 600, 40, 16.8);
  EXPECT_DOUBLE_EQ(single.zoom, 16.8);
  EXPECT_NEAR(single.center.latitude, 48.2, 1e-9);
}

std::string solidPng(std::uint32_t rgb) {
  auto pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 256, 256);
  pixbuf->fill(rgb << 8 | 0xFF);
  gchar* buffer = nullptr;
  gsize size = 0;
  pixbuf->save_to_buffer(buffer, size, "png");
  std::string out(buffer, size);
  g_free(buffer);
  return out;
}

// Tiles from `urlTemplate` through a plain client, decoded on the spot (the program hands in its
// capped decoder, which lives above this layer).
TileSource tilesFrom(std::string urlTemplate, std::shared_ptr<http::HttpClient> client = nullptr) {
  TileSource source;
  source.client = client ? client : std::make_shared<http::HttpClient>(std::make_shared<http::Transport>());
  source.urlTemplate = std::move(urlTemplate);
  source.decode = [](std::string bytes) -> async::Task<Glib::RefPtr<Gdk::Pixbuf>> {
    auto loader = Gdk::PixbufLoader::create();
    loader->write(reinterpret_cast<const guint8*>(bytes.data()), bytes.size());
    loader->close();
    co_return loader->get_pixbuf();
  };
  return source;
}

std::uint32_t pixelAt(const Cairo::RefPtr<Cairo::ImageSurface>& surface, int x, int y) {
  surface->flush();
  const auto* row = reinterpret_cast<const std::uint32_t*>(surface->get_data() + y * surface->get_stride());
  return row[x] & 0xFFFFFF;
}

TEST(MapView, drawsTilesFromTheTileServerWithThePinOnTop) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs the test display";
  Gtk::Main::init_gtkmm_internals();
  const std::string green = solidPng(0x00C000);
  std::vector<std::string> paths;
  testing_http::LocalHttpServer server([&](SoupServerMessage* message, const testing_http::SeenRequest& seen) {
    paths.push_back(seen.path);
    // One tile is missing on the server: the background shows there.
    if (seen.path == "/tiles/17/71497/45448.png") return testing_http::reply(message, 404, "", "text/plain");
    testing_http::reply(message, 200, green, "image/png");
  });
  MapView view(tilesFrom(server.url("tiles/{z}/{x}/{y}.png")));
  view.setCamera({48.2085, 16.3731}, 16.8);
  view.setMarkers({Marker{{48.2085, 16.3731}, 30, 0xFFFF3B30}});

  const int width = 600;
  const int height = 400;
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, width, height);
  auto cr = Cairo::Context::create(surface);
  view.paint(cr, width, height);
  const auto expected = visibleTiles({48.2085, 16.3731}, 16.8, width, height);
  EXPECT_EQ(view.pendingTileCount(), expected.size());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (view.pendingTileCount() > 0 && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
  ASSERT_EQ(view.pendingTileCount(), 0u);
  EXPECT_EQ(view.loadedTileCount(), expected.size() - 1);
  EXPECT_EQ(paths.size(), expected.size());
  for (const std::string& path : paths) EXPECT_EQ(path.rfind("/tiles/17/", 0), 0u) << path;

  view.paint(cr, width, height);
  // The missing tile holds the position; a tile beside it is green, the pin above it is red.
  const WorldPoint pin = toView({48.2085, 16.3731}, {48.2085, 16.3731}, 16.8, width, height);
  EXPECT_EQ(pixelAt(surface, static_cast<int>(pin.x) + 6, static_cast<int>(pin.y)), 0xFF3B30u);
  EXPECT_EQ(pixelAt(surface, 2, 2), 0x00C000u);
  const PlacedTile* missing = nullptr;
  for (const PlacedTile& t : expected)
    if (t.id == TileId{17, 71497, 45448}) missing = &t;
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(pixelAt(surface, static_cast<int>(missing->x + missing->size - 4),
                    static_cast<int>(missing->y + missing->size - 4)),
            0xE0E0E0u);

  // A failed tile is not asked for again at every frame.
  view.paint(cr, width, height);
  EXPECT_EQ(view.pendingTileCount(), 0u);

  const std::string dir = std::string(TAVIK_SCREENSHOT_DIR) + "/MapView.drawsTilesFromTheTileServerWithThePinOnTop";
  g_mkdir_with_parents(dir.c_str(), 0755);
  surface->write_to_png(dir + "/map.png");
}

}  // namespace
}  // namespace map

namespace map {
namespace {

// Counts the requests that ended as cancelled.
class CancelledCount : public http::Interceptor {
 public:
  async::Task<std::optional<http::Response>> onError(std::shared_ptr<http::Request>,
                                                     std::shared_ptr<http::RequestFailure> failure) override {
    if (failure->kind() == http::FailureKind::Cancelled) ++count;
    co_return std::nullopt;
  }
  int count = 0;
};

TEST(MapView, aViewThatGoesCancelsItsTilesInFlight) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs the test display";
  Gtk::Main::init_gtkmm_internals();
  // A tile server that accepts and never answers.
  testing_http::RawPeer silent("", true);
  auto client = std::make_shared<http::HttpClient>(std::make_shared<http::Transport>());
  auto cancelled = std::make_shared<CancelledCount>();
  client->addInterceptor(cancelled);
  std::size_t asked = 0;
  {
    MapView view(tilesFrom(silent.url() + "{z}/{x}/{y}.png", client));
    view.setCamera({48.2085, 16.3731}, 16.8);
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, 300, 200);
    view.paint(Cairo::Context::create(surface), 300, 200);
    asked = view.pendingTileCount();
    ASSERT_GT(asked, 0u);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (silent.connections() == 0 && std::chrono::steady_clock::now() < until) g_main_context_iteration(nullptr, TRUE);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (cancelled->count < static_cast<int>(asked) && std::chrono::steady_clock::now() < deadline)
    g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(cancelled->count, static_cast<int>(asked)) << "each request ends with the view, not at its deadline";
}

TEST(MapView, animatedMoveRunsThroughItsCurveTheShortWayAndAJumpEndsIt) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs the test display";
  Gtk::Main::init_gtkmm_internals();
  async::ManualClock clock;
  MapView view(tilesFrom("http://127.0.0.1:9/{z}/{x}/{y}.png"), 19, clock);
  view.setCamera({48.0, 16.0}, 12);
  view.animateCamera({47.0, 15.0}, 16, std::chrono::milliseconds(400), toolkit::curves::linear());
  EXPECT_TRUE(view.isAnimating());
  clock.advance(std::chrono::milliseconds(200));
  EXPECT_NEAR(view.camera().center.latitude, 47.5, 0.05);
  EXPECT_NEAR(view.camera().center.longitude, 15.5, 0.05);
  EXPECT_NEAR(view.camera().zoom, 14, 0.2);  // within one tick
  clock.advance(std::chrono::milliseconds(250));
  EXPECT_FALSE(view.isAnimating());
  EXPECT_EQ(view.camera().center.latitude, 47.0);
  EXPECT_EQ(view.camera().zoom, 16);

  // Across the date line: 170 → −170 goes east through 180, not back over Europe.
  view.setCamera({0, 170}, 3);
  view.animateCamera({0, -170}, 3, std::chrono::milliseconds(400), toolkit::curves::linear());
  clock.advance(std::chrono::milliseconds(200));
  EXPECT_NEAR(std::abs(view.camera().center.longitude), 180, 1.0);

  // A jump in the middle of a move ends it where it jumped.
  view.animateCamera({10, 10}, 5, std::chrono::milliseconds(400));
  clock.advance(std::chrono::milliseconds(100));
  view.setCamera({1, 2}, 7);
  EXPECT_FALSE(view.isAnimating());
  clock.advance(std::chrono::milliseconds(500));
  EXPECT_EQ(view.camera().center.latitude, 1);
  EXPECT_EQ(view.camera().zoom, 7);
}

TEST(MapView, roundedCornersLeaveTheCornersUnpainted) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs the test display";
  Gtk::Main::init_gtkmm_internals();
  // Tiles from a closed port fail: the background shows everywhere inside the corners.
  MapView view(tilesFrom("http://127.0.0.1:9/{z}/{x}/{y}.png"));
  view.setCamera({48.0, 16.0}, 10);
  view.setCornerRadius(8);
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 200, 100);
  auto cr = Cairo::Context::create(surface);
  view.paint(cr, 200, 100);
  surface->flush();
  auto argb = [&](int x, int y) {
    return *reinterpret_cast<const std::uint32_t*>(surface->get_data() + y * surface->get_stride() + x * 4);
  };
  for (auto [x, y] : {std::pair{0, 0}, std::pair{199, 0}, std::pair{0, 99}, std::pair{199, 99}})
    EXPECT_EQ(argb(x, y) >> 24, 0u) << x << "," << y;
  EXPECT_EQ(argb(8, 8), 0xFFE0E0E0u);
  EXPECT_EQ(argb(0, 50), 0xFFE0E0E0u) << "the edges between the corners are painted";
  EXPECT_EQ(argb(100, 0), 0xFFE0E0E0u);
}

}  // namespace
}  // namespace map
