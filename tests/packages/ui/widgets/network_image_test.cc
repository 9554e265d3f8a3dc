// The alternation clock and the network picture with its BlurHash placeholder, fade-in, error
// view and alternating addresses, on a manual clock and a picture source of the test.
#include <gtest/gtest.h>
#include <gtkmm/box.h>

#include <chrono>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/async/clock.h"
#include "platform/async/timer.h"
#include "platform/toolkit/snapshot.h"
#include "ui/widgets/alternation_clock.h"
#include "ui/widgets/kit_theme.h"
#include "ui/widgets/simple_network_image.h"
#include "ui_harness.h"

using namespace std::chrono_literals;

namespace ui {
namespace {

// Tests the half-second alternation and the network picture on a clock that moves only when a test
// advances it, so each phase can be checked at an exact moment. The fixture's picture source logs
// every requested address and answers 100 ms later, or throws for an unknown one. A step advances
// the clock, lets the main loop deliver what became due and waits for a frame, after which phase,
// opacity, size or pixels are read. Images that alternate share one AlternationClock.
constexpr const char* kHash = "LEHV6nWB2yk8pyo0adR*.7kCMdnj";

TEST(AlternationClock, waitsForTheNextHalfSecondOfTheWallClock) {
  struct Case {
    std::int64_t wall, wait;
  };
  // A time already on a half second waits 0; 1001 waits 499 until 1500. Times before zero also
  // look forward, so -1 waits 1.
  for (auto c : std::vector<Case>{{1000, 0}, {1001, 499}, {1499, 1}, {1500, 0}, {1250, 250}, {-1, 1}})
    EXPECT_EQ(millisToNextHalfSecond(c.wall), c.wait) << c.wall;
}

TEST(AlternationClock, emitsTrueOnTheHalfSecondThenFlipsEvery500Ms) {
  // The wall clock starts 200 ms past a half second, so the first value is due after 300 ms; the
  // monotonic start plays no part in that.
  async::ManualClock clock(async::MonotonicTime(1'000'000), async::ManualClock::kDefaultWall + 200'000);
  AlternationClock alternation(clock);
  ui_test::UiHarness ui;  // the stream delivers on the main loop
  EXPECT_FALSE(alternation.isStarted()) << "nothing runs before the first read";
  std::vector<bool> seen;
  auto subscription = alternation.stream().listen([&](const bool& v) { seen.push_back(v); });
  EXPECT_TRUE(alternation.current()) << "true before its first value";
  clock.advance(299ms);
  ui.drain();
  EXPECT_TRUE(seen.empty());
  clock.advance(1ms);
  ui.drain();
  EXPECT_EQ(seen, std::vector<bool>{true});
  // 1500 ms hold three flips: false, true, false.
  clock.advance(1500ms);
  ui.drain();
  EXPECT_EQ(seen, (std::vector<bool>{true, false, true, false}));
}

TEST(AlternatingAddress, alternativeOnlyOnFalseAndOnlyWhenGiven) {
  // Only alt has a value; none is an empty optional.
  const std::optional<std::string> alt = "b.png", none;
  EXPECT_EQ(alternatingAddress(true, "a.png", alt), "a.png");
  EXPECT_EQ(alternatingAddress(false, "a.png", alt), "b.png");
  EXPECT_EQ(alternatingAddress(false, "a.png", none), "a.png");
}

// The colour is RGBA with alpha in the lowest byte. At 60 × 40 the picture has the proportions
// 3:2.
Glib::RefPtr<Gdk::Pixbuf> solid(std::uint32_t rgba) {
  auto pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, true, 8, 60, 40);
  pixbuf->fill(rgba);
  return pixbuf;
}

class NetworkImage : public ::testing::Test {
 protected:
  // Declared before the source, whose coroutine uses the clock, the pictures and the request list
  // through this.
  async::ManualClock clock;
  ui_test::UiHarness ui{480, 360};
  KitTheme theme;
  std::map<std::string, Glib::RefPtr<Gdk::Pixbuf>> pictures{{"a.png", solid(0x2E7D32FF)}, {"b.png", solid(0x1565C0FF)}};
  std::vector<std::string> requests;
  // Answers after 100 ms of the manual clock, as a slow server would.
  PictureSource source = [this](std::string address) -> async::Task<Glib::RefPtr<Gdk::Pixbuf>> {
    // Logged before the wait, so loads that fail later are counted too.
    requests.push_back(address);
    co_await async::sleepFor(100ms, clock);
    auto found = pictures.find(address);
    // The exception ends the task and puts the image into its failed phase.
    if (found == pictures.end()) throw std::runtime_error("404 " + address);
    co_return found->second;
  };
  void SetUp() override { theme.apply(toolkit::ColorScheme{}); }
  // The order matters: advancing makes timers due, draining delivers their results, and the frame
  // paints them.
  void step(async::Duration by) {
    clock.advance(by);
    ui.drain();
    ui.waitForFrame();
  }
};

TEST_F(NetworkImage, placeholderHoldsTheAspectRatioThenThePictureFadesIn) {
  SimpleNetworkImageOptions options;
  options.blurHash = kHash;
  options.aspectRatio = 1.5;
  options.imageProviderFactory = source;
  SimpleNetworkImage image("a.png", options, clock);
  // Only the width is fixed; the height follows from the ratio, 300 / 1.5 = 200.
  image.set_size_request(300, -1);
  Gtk::Box holder(Gtk::ORIENTATION_VERTICAL);
  // Without start alignment the box could stretch the image, and the allocated size would not be
  // its own.
  image.set_halign(Gtk::ALIGN_START);
  image.set_valign(Gtk::ALIGN_START);
  holder.pack_start(image, false, false);
  ui.show(holder);
  EXPECT_TRUE(image.hasPlaceholder());
  EXPECT_EQ(image.phase(), SimpleNetworkImage::Phase::loading);
  EXPECT_EQ(image.get_allocated_width(), 300);
  EXPECT_EQ(image.get_allocated_height(), 200) << "3:2 before the picture arrives";
  ui.screenshot("placeholder");

  // Exactly the delay of the picture source, so the fade begins here.
  step(100ms);
  EXPECT_EQ(image.phase(), SimpleNetworkImage::Phase::fading);
  // Half of the default fade, which takes 400 ms in all.
  step(200ms);
  EXPECT_NEAR(image.pictureOpacity(), 0.5, 0.01);
  ui.screenshot("half-faded");
  step(200ms);
  ui.waitForFrame();
  EXPECT_EQ(image.phase(), SimpleNetworkImage::Phase::shown);
  EXPECT_EQ(image.pictureOpacity(), 1.0);
  ui.screenshot("shown");
}

TEST_F(NetworkImage, aFailedLoadShowsTheErrorOverThePlaceholderOnlyWithABlurHash) {
  SimpleNetworkImageOptions options;
  options.blurHash = kHash;
  options.width = 200;
  options.height = 150;
  options.imageProviderFactory = source;
  // This address is not among the pictures, so the source throws.
  SimpleNetworkImage withHash("fehlt.png", options, clock);
  // Affects only the second image; the first was built with the hash and keeps its placeholder.
  options.blurHash.reset();
  SimpleNetworkImage without("fehlt.png", options, clock);
  Gtk::Box row(Gtk::ORIENTATION_HORIZONTAL, 8);
  row.pack_start(withHash, false, false);
  row.pack_start(without, false, false);
  ui.show(row);
  step(100ms);
  EXPECT_EQ(withHash.phase(), SimpleNetworkImage::Phase::failed);
  EXPECT_TRUE(withHash.hasPlaceholder());
  EXPECT_FALSE(without.hasPlaceholder()) << "no placeholder and no error view without a blur hash";
  ui.screenshot("error-light");
  toolkit::ColorScheme dark;
  dark.brightness = toolkit::Brightness::dark;
  dark.surface = toolkit::Color(0xFF141218);
  dark.onSurface = toolkit::Color(0xFFE6E0E9);
  // The error view is already on screen, so the second screenshot shows it after a change of
  // theme.
  theme.apply(dark);
  ui.screenshot("error-dark");
}

// A corner radius rounds the placeholder while the picture loads and the picture once shown; the
// error outline is drawn within the same rounded shape.
TEST_F(NetworkImage, aCornerRadiusRoundsThePlaceholderAndThePicture) {
  SimpleNetworkImageOptions options;
  options.blurHash = kHash;
  options.width = 120;
  options.height = 80;
  options.cornerRadius = 16;
  // Without a fade the picture is opaque as soon as it has loaded, which the second pass below
  // relies on.
  options.fadeDuration = 0ms;
  options.imageProviderFactory = source;
  SimpleNetworkImage image("a.png", options, clock);
  Gtk::Box holder(Gtk::ORIENTATION_VERTICAL);
  image.set_halign(Gtk::ALIGN_START);
  image.set_valign(Gtk::ALIGN_START);
  holder.pack_start(image, false, false);
  ui.show(holder);
  auto alphaAt = [&](int x, int y) {
    auto shot = toolkit::snapshot(image);
    const int s = image.get_scale_factor();
    // The shift leaves the alpha byte; the scale converts widget coordinates to device pixels.
    return *reinterpret_cast<const std::uint32_t*>(shot->get_data() + y * s * shot->get_stride() + x * s * 4) >> 24;
  };
  // The first pass sees the placeholder; the step at its end loads the picture for the second.
  for (const char* phase : {"placeholder", "picture"}) {
    SCOPED_TRACE(phase);
    // One pixel in from each corner of the 120 × 80 image, well outside an arc of radius 16.
    for (auto [x, y] : {std::pair{1, 1}, std::pair{118, 1}, std::pair{1, 78}, std::pair{118, 78}})
      EXPECT_EQ(alphaAt(x, y), 0u) << "corner " << x << "," << y;
    EXPECT_EQ(alphaAt(60, 1), 255u) << "an edge's middle is painted";
    // This point is the centre of the corner's arc.
    EXPECT_EQ(alphaAt(16, 16), 255u) << "inside the rounding";
    step(100ms);
    ui.waitForFrame();
  }
  EXPECT_EQ(image.phase(), SimpleNetworkImage::Phase::shown);
  ui.screenshot("rounded");
}

// A logo asked only for its height takes the width of its proportions once it arrives (a school's
// logo in an app bar): before, it stayed as wide as nothing, and so unseen.
TEST_F(NetworkImage, aPictureAskedOnlyForItsHeightTakesItsProportionalWidthOnceItArrives) {
  SimpleNetworkImageOptions options;
  // No width is given, so it comes from the picture: 20 × 60 / 40 = 30.
  options.height = 20;
  options.fit = ImageFit::fitHeight;
  options.imageProviderFactory = source;
  SimpleNetworkImage image("a.png", options, clock);
  Gtk::Box holder(Gtk::ORIENTATION_HORIZONTAL);
  image.set_valign(Gtk::ALIGN_CENTER);
  holder.pack_start(image, false, false);
  ui.show(holder);
  EXPECT_EQ(image.get_allocated_width(), 1) << "nothing to show yet";
  step(100ms);
  // Longer than the default fade, so the image has reached its final phase.
  step(500ms);
  ui.waitForFrame(2);
  EXPECT_EQ(image.phase(), SimpleNetworkImage::Phase::shown);
  EXPECT_EQ(image.get_allocated_height(), 20);
  EXPECT_EQ(image.get_allocated_width(), 30) << "the 60 × 40 picture at a height of 20";
}

TEST_F(NetworkImage, alternatesInStepWithTheSharedClockAndLoadsEachPictureOnce) {
  // Declared before the images that hold its address, so it is destroyed after them.
  AlternationClock alternation(clock);
  SimpleNetworkImageOptions options;
  options.alternativeAddress = "b.png";
  options.fadeDuration = 0ms;
  options.width = 120;
  options.height = 80;
  options.imageProviderFactory = source;
  SimpleNetworkImage first("a.png", options, clock, &alternation);
  SimpleNetworkImage second("a.png", options, clock, &alternation);
  // The two images above already have their alternative; only the third goes without.
  options.alternativeAddress.reset();
  SimpleNetworkImage single("a.png", options, clock, &alternation);
  Gtk::Box row(Gtk::ORIENTATION_HORIZONTAL, 8);
  for (auto* image : {&first, &second, &single}) row.pack_start(*image, false, false);
  ui.show(row);
  std::vector<std::string> seen;
  for (int i = 0; i < 4; ++i) {
    // One flip interval per step, so each pass of the loop sees the next value.
    step(500ms);
    EXPECT_EQ(first.currentAddress(), second.currentAddress()) << "in step";
    EXPECT_EQ(single.currentAddress(), "a.png") << "without an alternative it never changes";
    seen.push_back(first.currentAddress());
  }
  // Checks that the addresses alternate, without fixing which one comes first.
  EXPECT_NE(seen[0], seen[1]);
  EXPECT_EQ(seen[0], seen[2]);
  ui.screenshot("alternating");
  // Two images with an alternative make two loads, although each shows b.png in two of the four
  // steps.
  const auto loadsOfB = std::count(requests.begin(), requests.end(), "b.png");
  EXPECT_EQ(loadsOfB, 2) << "one load per picture for each image, not one per flip";
}

}  // namespace
}  // namespace ui
