/*
 * Shows that a video screen starts playing a local file by itself, and that it refuses addresses
 * of other kinds or a missing video. Each test opens the harness first, then readies the texts,
 * and only then builds its screen. The playing test writes a small clip, waits for real frames and
 * deletes the clip at the end.
 */
#include "widgets/home/video_screen.h"

#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include "intl/intl_config.h"
#include "intl/intl_localizations.h"
#include "ui_harness.h"
#include "video_file.h"

namespace home {
namespace {

// The screen's close button names itself in the chosen language.
void readyTexts() {
  // The exchange returns the old value, so both tests may call this and the texts are still set up
  // once.
  static bool ready = false;
  if (!std::exchange(ready, true)) intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
}

std::shared_ptr<models::V2Video> videoAt(const std::string& url) {
  // As the Markdown view opens it: id "0", full HD, no duration or size.
  auto video = std::make_shared<models::V2Video>();
  video->id = "0";
  video->url = url;
  video->width = 1920;
  video->height = 1080;
  return video;
}

TEST(VideoScreen, playsTheVideoUnderItsTitle) {
  ui_test::UiHarness ui(480, 360);
  readyTexts();
  const std::string path = video_test::writeY4m(64, 36, 20, 145, 54, 34);  // green
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  VideoScreen screen("Vorrang an der Kreuzung", videoAt(uri));
  g_free(uri);
  ui.show(screen);
  ASSERT_TRUE(screen.player().available());
  EXPECT_TRUE(screen.playing());
  // More than two frames show that playback moves on and does not stop at its first picture.
  ASSERT_TRUE(ui.waitUntil([&] { return screen.player().framesDrawn() > 2; }, 15000));
  EXPECT_NE(ui.tryFind("Vorrang an der Kreuzung"), nullptr);
  ui.waitForFrame(2);
  ui.screenshot("playing");
  g_remove(path.c_str());
}

TEST(VideoScreen, anAddressThatIsNotHttpOrAFileIsNotPlayed) {
  ui_test::UiHarness ui(320, 240);
  readyTexts();
  for (const char* url : {"rtmp://127.0.0.1/live", "/tmp/clip.mp4", "ytdl://clip", "av://lavfi:testsrc", ""}) {
    VideoScreen screen("Video", videoAt(url));
    EXPECT_FALSE(screen.playing()) << url;
  }
  VideoScreen none("Video", nullptr);
  EXPECT_FALSE(none.playing());
}

}  // namespace
}  // namespace home
