/*
 * Checks which addresses the video view accepts, then plays through libmpv in a real window.
 * Playback is asynchronous: play() throws at once for a refused address, while loading, the end
 * and failures arrive as signals. The tests therefore connect their handlers before calling play()
 * and run the main loop until a handler has changed a local variable. The picture is checked by
 * drawing the widget into a memory surface and reading its middle pixel.
 */
#include "platform/video/video_view.h"

#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <stdexcept>
#include <string>

#include "ui_harness.h"
#include "video_file.h"

namespace video {
namespace {

TEST(VideoView, takesOnlyHttpHttpsAndFileAddresses) {
  struct Case {
    const char* address;
    bool playable;
  };
  for (const Case& c : {Case{"https://cdn.example/clip.mp4?token=1", true},
                        {"http://127.0.0.1:8080/a.mp4", true},
                        // clang-format off
                        {"HTTPS://cdn.example/CLIP.MP4", true}, {"file:///tmp/clip.mp4", true},
                        {"/tmp/clip.mp4", false}, {"clip.mp4", false}, {"rtmp://cdn.example/live", false},
                        {"ytdl://some-video", false}, {"av://lavfi:testsrc", false}, {"ftp://host/clip.mp4", false},
                        // clang-format on
                        {"javascript:alert(1)", false},
                        {"https://", false},
                        {"", false},
                        {"memory://data", false}}) {
    EXPECT_EQ(isPlayableAddress(c.address), c.playable) << c.address;
  }
}

TEST(VideoView, playsAGeneratedFileToItsEndAndRefusesOtherAddresses) {
  ui_test::UiHarness ui(320, 240);
  VideoView view;
  view.set_size_request(320, 240);
  ui.show(view);
  ASSERT_TRUE(view.available()) << "libmpv did not start";

  for (const char* address : {"av://lavfi:testsrc", "/etc/passwd", "rtmp://127.0.0.1/live"})
    EXPECT_THROW(view.play(address), std::invalid_argument) << address;

  // 3 s of red at 10 frames per second.
  const std::string path = video_test::writeY4m(64, 48, 30, 81, 90, 240);
  // A loaded file reports a duration of 0 or more, so −1 stands for "not started yet".
  double duration = -1;
  bool ended = false;
  std::string failure;
  view.signalStarted().connect([&](double seconds) { duration = seconds; });
  view.signalEnded().connect([&] { ended = true; });
  view.signalFailed().connect([&](std::string reason) { failure = reason; });
  // GLib allocates the URI and the caller frees it. The conversion is needed because play()
  // refuses a plain path.
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  view.play(uri);
  g_free(uri);

  // The wait ends on either outcome, so a failure shows its reason in the next check instead of
  // running into the time limit.
  ASSERT_TRUE(ui.waitUntil([&] { return duration >= 0 || !failure.empty(); }, 15000)) << "the file never loaded";
  ASSERT_EQ(failure, "");
  // 30 frames at 10 per second make 3.0 s.
  EXPECT_NEAR(duration, 3.0, 0.2);
  ASSERT_TRUE(ui.waitUntil([&] { return view.framesDrawn() > 3; }, 15000)) << "no frames drawn";

  // The frame fills the view (same aspect ratio): its middle is red.
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, 320, 240);
  auto cr = Cairo::Context::create(surface);
  gtk_widget_draw(GTK_WIDGET(view.gobj()), cr->cobj());
  // Cairo may hold back drawing, so the surface is flushed before its memory is read directly.
  surface->flush();
  // The stride is in bytes, so the row offset is added before the cast to 32-bit pixels. Row 120
  // and column 160 are the middle of 320 × 240.
  const auto* row = reinterpret_cast<const std::uint32_t*>(surface->get_data() + 120 * surface->get_stride());
  const std::uint32_t middle = row[160];
  // An RGB24 pixel is a native 32-bit number with red in bits 16–23, green in 8–15 and blue in
  // 0–7. The bounds leave room for rounding in the colour conversion.
  EXPECT_GT((middle >> 16) & 0xFF, 200u) << std::hex << middle;
  EXPECT_LT((middle >> 8) & 0xFF, 60u) << std::hex << middle;
  EXPECT_LT(middle & 0xFF, 60u) << std::hex << middle;
  ui.screenshot("playing");

  ASSERT_TRUE(ui.waitUntil([&] { return ended; }, 15000)) << "never reached the end";
  EXPECT_GT(view.position(), 2.5);
  g_remove(path.c_str());
}

TEST(VideoView, aFileThatIsNoVideoFails) {
  ui_test::UiHarness ui(160, 120);
  VideoView view;
  ui.show(view);
  ASSERT_TRUE(view.available());
  std::string failure;
  view.signalFailed().connect([&](std::string reason) { failure = reason; });
  // The address has an accepted scheme, so play() does not throw; that the file is missing only
  // shows on loading and comes through the failure signal.
  view.play("file:///nonexistent/tavik/clip.y4m");
  EXPECT_TRUE(ui.waitUntil([&] { return !failure.empty(); }, 15000));
  EXPECT_EQ(view.framesDrawn(), 0u);
}

}  // namespace
}  // namespace video
