/*
 * Tests the track map in its small form and full screen, with tiles from a local server in one
 * flat colour, so that a pixel's colour tells track from background. A track fetched from the test
 * server is painted into an image and checked point by point through the map's own projection; a
 * tap then opens the large map, which is dragged and zoomed with hand-made GDK events. Tiles have
 * to be loaded before pixels are read. Two short tests cover a map without lines and the style of
 * the lines.
 */
#include "widgets/mydrivingschool/L17/map_screen.h"

#include <gtest/gtest.h>

#include "l17_fixture.h"

namespace mydrivingschool {
namespace {

using l17_test::L17;

// The stride is in bytes, so the row is found before the cast to 32-bit pixels. Cairo leaves the
// upper byte of an RGB24 pixel undefined, hence the mask. x and y must lie within the image.
std::uint32_t pixelAt(const Cairo::RefPtr<Cairo::ImageSurface>& surface, int x, int y) {
  surface->flush();
  const auto* row = reinterpret_cast<const std::uint32_t*>(surface->get_data() + y * surface->get_stride());
  return row[x] & 0xFFFFFF;
}

// The seeded lesson with a recorded track.
constexpr std::int64_t kTrackedLesson = 7001;

TEST_F(L17, theTrackMapDrawsTheServersTrackOverTilesAndOpensFullScreen) {
  auto points = profile_test::run(provider.getV2StudentEducationTrack(kTrackedLesson));
  // Also makes sure that the middle element read further down exists.
  ASSERT_GT(points.size(), 2u);
  TrackPolyline line;
  for (const auto& p : points) line.push_back({p->latitude, p->longitude});

  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  auto* screen = Gtk::make_managed<MapScreen>(tiles(), std::vector<TrackPolyline>{line}, true, true);
  // Packed without expanding, the map keeps its own height in the 520 pixel window, which the
  // check against kHeight relies on.
  box->pack_start(*screen, false, false);
  showPage(box);
  EXPECT_EQ(screen->get_allocated_height(), MapScreen::kHeight);
  ASSERT_TRUE(waitForTiles(screen->mapView()));
  for (const auto& path : tilePaths) EXPECT_EQ(path.rfind("/tiles/", 0), 0u) << path;
  ui.waitForFrame(2);
  ui.screenshot("track_map");

  // Every point of the track lies in view, drawn in the track colour over the tiles.
  const int width = screen->mapView().get_allocated_width();
  const int height = MapScreen::kHeight;
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, width, height);
  screen->mapView().paint(Cairo::Context::create(surface), width, height);
  const map::Camera camera = screen->mapView().camera();
  for (const auto& point : line) {
    // Uses the same camera and size as the painting above; with other values the points would not
    // match the drawn pixels.
    const auto at = map::toView(point, camera.center, camera.zoom, width, height);
    ASSERT_GE(at.x, 0);
    ASSERT_LT(at.x, width);
    ASSERT_GE(at.y, 0);
    ASSERT_LT(at.y, height);
  }
  const auto middle = map::toView(line[line.size() / 2], camera.center, camera.zoom, width, height);
  // The line is six pixels wide, so cutting the position down to whole pixels still hits it.
  EXPECT_EQ(pixelAt(surface, static_cast<int>(middle.x), static_cast<int>(middle.y)), 0x4285F4u);
  // The corner shows the flat tile colour of the fixture, which proves that tiles were painted and
  // not just an empty ground.
  EXPECT_EQ(pixelAt(surface, 1, 1), 0xE8E8E0u);

  // A tap opens the page "Karte" with the same track, which a drag moves and scrolling zooms.
  ui.clickAt(screen->mapView(), width / 2, height / 2);
  ASSERT_TRUE(ui.waitUntil([&] { return navigator.depth() == 2 && !navigator.isTransitioning(); }));
  auto* page = topPage<FullScreenMapPage>();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(waitForTiles(page->mapView()));
  EXPECT_TRUE(ui.tryFind("Karte") != nullptr);
  EXPECT_GT(page->mapView().get_allocated_height(), MapScreen::kHeight);
  ui.waitForFrame(2);
  ui.screenshot("full_screen");

  const map::Camera before = page->mapView().camera();
  GdkWindow* window = page->mapView().get_window()->gobj();
  // Takes ownership of the event. GTK expects a device on pointer events, and the handlers have
  // run by the time gtk_main_do_event returns, so the camera can be checked straight away.
  auto send = [&](GdkEvent* event) {
    gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_main_do_event(event);
    gdk_event_free(event);
  };
  GdkEvent* press = gdk_event_new(GDK_BUTTON_PRESS);
  // gdk_event_free drops a reference to the window, so each event is given one of its own.
  press->button.window = GDK_WINDOW(g_object_ref(window));
  press->button.x = 100;
  press->button.y = 100;
  press->button.button = 1;
  send(press);
  GdkEvent* motion = gdk_event_new(GDK_MOTION_NOTIFY);
  motion->motion.window = GDK_WINDOW(g_object_ref(window));
  // 60 pixels right of the press at the same height: the longitude must fall while the latitude
  // stays.
  motion->motion.x = 160;
  motion->motion.y = 100;
  motion->motion.state = GDK_BUTTON1_MASK;
  send(motion);
  GdkEvent* release = gdk_event_new(GDK_BUTTON_RELEASE);
  release->button.window = GDK_WINDOW(g_object_ref(window));
  release->button.button = 1;
  send(release);
  // Dragged to the right: the map shows what lies further west.
  EXPECT_LT(page->mapView().camera().center.longitude, before.center.longitude);
  EXPECT_NEAR(page->mapView().camera().center.latitude, before.center.latitude, 1e-9);
  GdkEvent* scroll = gdk_event_new(GDK_SCROLL);
  scroll->scroll.window = GDK_WINDOW(g_object_ref(window));
  scroll->scroll.direction = GDK_SCROLL_DOWN;
  send(scroll);
  EXPECT_DOUBLE_EQ(page->mapView().camera().zoom, before.zoom - 0.5);
}

TEST_F(L17, theTrackMapWithoutPolylinesShowsAustriaAndStaysPutOnTap) {
  auto* screen = Gtk::make_managed<MapScreen>(tiles(), std::vector<TrackPolyline>{}, true, false);
  showPage(screen);
  EXPECT_NEAR(screen->mapView().camera().center.latitude, 47.5, 1e-9);
  EXPECT_NEAR(screen->mapView().camera().zoom, 6.5, 1e-9);
  ui.clickAt(screen->mapView(), 20, 20);
  // Nothing can be awaited when nothing should happen, so two frames give a wrongly opened page
  // time to appear.
  ui.waitForFrame(2);
  EXPECT_EQ(navigator.depth(), 1u);
}

TEST(TrackPolylines, everyLineIsSixWideInTheTrackColour) {
  // The second track is empty and still yields a line, so the results keep the positions of the
  // input.
  const auto lines = trackPolylines({{{47, 15}, {47.1, 15.1}}, {}});
  ASSERT_EQ(lines.size(), 2u);
  for (const auto& line : lines) {
    EXPECT_EQ(line.color, 0xFF4285F4u);
    EXPECT_EQ(line.width, 6);
  }
  EXPECT_EQ(lines[0].points.size(), 2u);
}

}  // namespace
}  // namespace mydrivingschool
