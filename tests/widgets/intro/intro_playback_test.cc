// The intro scenes played frame by frame in a real window on a dark sign-in stage, with a
// controller on a manual clock; screenshots of a few frames of each kind of scene.
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/overlay.h>

#include <cairomm/surface.h>

#include <chrono>
#include <memory>
#include <string>

#include "intl/intl_config.h"
#include "intl/intl_localizations.h"
#include "platform/async/clock.h"
#include "platform/toolkit/animation_controller.h"
#include "ui_harness.h"
#include "widgets/intro/client_scenes.h"
#include "widgets/intro/whitelabel_intro.h"

using namespace std::chrono_literals;

namespace intro {
namespace {

// The alpha is full, so premultiplication leaves the colour as it is and it can be compared
// directly with a raw ARGB32 pixel.
constexpr toolkit::Color kLaunchBackground(0xFFB71C1C);

// The sign-in background with the intro's header and overlay.
struct Stage {
  // The controller takes its length from the scene and ticks every 10 ms of the manual clock, so
  // the animation stands still until a test advances that clock. Header and overlay receive the
  // same controller, key and scene, which keeps them on one timeline.
  Stage(std::shared_ptr<FlyAndDriveScene> scene, async::ManualClock& clock)
      : controller(scene->duration(), std::make_unique<toolkit::ClockTicker>(clock, 10ms), clock) {
    auto style = Gtk::CssProvider::create();
    style->load_from_data("box.stage { background-color: #102A43; }");
    auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    page->get_style_context()->add_class("stage");
    page->get_style_context()->add_provider(style, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    header = Gtk::manage(new WhitelabelIntroHeader(controller, key, scene));
    header->set_margin_top(60);
    page->pack_start(*header, false, false);
    root.add(*page);
    overlay = Gtk::manage(new WhitelabelIntroOverlay(controller, key, scene, kLaunchBackground, false));
    root.add_overlay(*overlay);
    // Pointer input goes through the overlay to the page beneath it.
    root.set_overlay_pass_through(*overlay, true);
  }
  // The overlay drawn alone into a picture: the colour at (x, y).
  std::uint32_t overlayPixel(int x, int y) {
    // The new surface is transparent and only the overlay is drawn on it, so an alpha of 0 means
    // that the overlay paints nothing there, whatever the page shows. The stride counts bytes
    // while x counts 32-bit pixels, hence the cast before indexing.
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, overlay->get_allocated_width(),
                                               overlay->get_allocated_height());
    auto cr = Cairo::Context::create(surface);
    gtk_widget_draw(GTK_WIDGET(overlay->gobj()), cr->cobj());
    surface->flush();
    return reinterpret_cast<const std::uint32_t*>(surface->get_data() + y * surface->get_stride())[x];
  }
  // Members are destroyed in reverse order: the root and its managed widgets go first, while the
  // controller and key they were built with still exist.
  toolkit::AnimationController controller;
  IntroKey key;
  Gtk::Overlay root;
  WhitelabelIntroHeader* header;
  WhitelabelIntroOverlay* overlay;
};

class IntroPlayback : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ui_test::openDisplay();
    // The flag is static, so the texts are set up once per program even if the suite's setup runs
    // again.
    static bool intlReady = false;
    if (!intlReady) intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
    intlReady = true;
  }
  // Moves the manual clock to `t` milliseconds after the start and lets a frame paint.
  void playTo(ui_test::UiHarness& ui, Stage& stage, double t) {
    // Counting in microseconds keeps fractions of a millisecond; 450 becomes 450000. A test must
    // set start before its first call here.
    const auto target = start + std::chrono::microseconds(std::int64_t(t * 1000));
    // The clock only moves forward. A target that has already been reached, such as 0 right after
    // the start, leaves it alone.
    if (target > clock.now()) clock.advance(target - clock.now());
    // Asks for a repaint even if the clock did not move, so that there is a frame to wait for.
    stage.overlay->queue_draw();
    ui.waitForFrame(1);
  }
  async::ManualClock clock;
  async::MonotonicTime start{};
};

TEST_F(IntroPlayback, aPlainSceneSwallowsTheLaunchScreenFliesItsMarkAndEndsOnTheBanner) {
  ui_test::UiHarness ui(800, 600);
  auto scene = std::make_shared<WenlowIntro>();
  Stage stage(scene, clock);
  ui.show(stage.root);
  // Taken right before forward(), so that the times given to playTo count from the start of the
  // animation.
  start = clock.now();
  stage.controller.forward();
  playTo(ui, stage, 0);
  // Stops the test here if there is no frame, because the later check reads through this optional.
  ASSERT_TRUE(stage.overlay->frame().has_value()) << "the header box is laid out";
  EXPECT_EQ(stage.overlayPixel(5, 5), kLaunchBackground.argb) << "the launch screen covers everything";
  ui.screenshot("0000-launch");
  for (double t : {450.0, 620.0, 1000.0, 1400.0, 2100.0}) {
    playTo(ui, stage, t);
    char name[16];
    std::snprintf(name, sizeof name, "%04d", int(t));
    ui.screenshot(name);
  }
  EXPECT_EQ(stage.overlayPixel(5, 5) >> 24, 0u) << "the flood is gone after 760 ms";
  // The tolerance of 20 equals two ticks of the stage's 10 ms ticker.
  EXPECT_NEAR(stage.overlay->frame()->t, 2100, 20);
  EXPECT_FALSE(stage.header->showsBanner());
  // 2950 lies just past the 2900 ms of a plain scene, so the controller has completed and the
  // header changes to its banner.
  playTo(ui, stage, 2950);
  EXPECT_EQ(stage.controller.status(), toolkit::AnimationStatus::completed);
  EXPECT_TRUE(stage.header->showsBanner()) << "the static banner at the end";
  ui.screenshot("2950-banner");
}

TEST_F(IntroPlayback, aCoinTurnsFromItsLaunchFaceToItsHeaderFace) {
  ui_test::UiHarness ui(800, 600);
  auto scene = std::make_shared<VintalIntro>();
  Stage stage(scene, clock);
  ui.show(stage.root);
  start = clock.now();
  stage.controller.forward();
  for (double t : {300.0, 1100.0, 1450.0, 1600.0, 2000.0, 2600.0}) {
    playTo(ui, stage, t);
    char name[16];
    std::snprintf(name, sizeof name, "%04d", int(t));
    ui.screenshot(name);
  }
  EXPECT_EQ(stage.controller.duration(), 3330ms);
}

TEST_F(IntroPlayback, missingPicturesAreSkippedFrameByFrame) {
  ui_test::UiHarness ui(800, 600);
  auto scene = std::make_shared<QuorelIntro>();
  // The load must run to its end before the launch picture is asked for; otherwise its absence
  // would prove nothing.
  async::runUntilDone(scene->load());
  EXPECT_FALSE(scene->launchImage(false)) << "no launch pictures ship here";
  Stage stage(scene, clock);
  ui.show(stage.root);
  start = clock.now();
  stage.controller.forward();
  for (double t : {400.0, 1500.0, 2200.0}) playTo(ui, stage, t);
  // The point is in the middle of the 800 pixel window, below the header's top margin of 60. At
  // 2200 ms the flood has ended too, so a clear pixel means that neither flood nor logo was
  // painted.
  EXPECT_EQ(stage.overlayPixel(400, 120) >> 24, 0u) << "nothing of the logo is drawn";
  ui.screenshot("2200-nothing-to-draw");
}

}  // namespace
}  // namespace intro
