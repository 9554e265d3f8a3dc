// The product and Nalvoria intros and the home page's logo reveal: their geometry and timing as
// tables, and each played in a real window.
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <glibmm/fileutils.h>
#include <glib/gstdio.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "intl/intl_config.h"
#include "intl/intl_localizations.h"
#include "platform/async/clock.h"
#include "platform/toolkit/animation_controller.h"
#include "platform/vector_animation/fake_runtime.h"
#include "ui_harness.h"
#include "utils/assets/asset_bundle.h"
#include "widgets/intro/logo_reveal_transition.h"
#include "widgets/intro/nalvoria_intro.h"
#include "widgets/intro/tavik_intro.h"
#include "widgets/tavik/tavik_rive.h"

using namespace std::chrono_literals;

namespace intro {
namespace {

// The pure geometry checks use this size; its centre, 400 by 300, is the point from which their
// expected positions are worked out.
constexpr Size kScreen{800, 600};

// The mark's box and turn are asked for by time, screen and header key position, so the table
// needs no window or clock. It rests at 128 a side on the screen's centre, shrinks to 0.92 of that
// (117.76) at 340 ms, is back at 700 ms and has landed by 1260 ms. The row at 2000 ms pins that it
// stays landed.
TEST(TavikIntro, theMarkPulsesThenFliesIntoTheHeaderTurningOnce) {
  EXPECT_FALSE(TavikIntro::enabled());
  const Offset key{250, 100};
  struct Case {
    double t;
    std::optional<Offset> key;
    double side;
    Offset centre;
    double rotation;
  };
  const Offset o{400, 300};
  const Case cases[] = {
      {0, key, 128, o, 0},
      {340, key, 128 * 0.92, o, 0},
      {700, key, 128, o, 0},
      {1260, key, TavikIntro::kMarkSize, key + TavikIntro::kMarkCentre, 2 * M_PI},
      {2000, key, TavikIntro::kMarkSize, key + TavikIntro::kMarkCentre, 2 * M_PI},
      // Without a laid-out key box it flies to the centre at full launch size.
      {1260, std::nullopt, 128, o, 2 * M_PI},
  };
  for (const auto& c : cases) {
    const auto m = TavikIntro::mark(c.t, kScreen, c.key);
    EXPECT_NEAR(m.box.width(), c.side, 1e-9) << c.t;
    EXPECT_NEAR(m.box.height(), c.side, 1e-9) << c.t;
    EXPECT_NEAR(m.box.center().x, c.centre.x, 1e-9) << c.t;
    EXPECT_NEAR(m.box.center().y, c.centre.y, 1e-9) << c.t;
    EXPECT_NEAR(m.rotation, c.rotation, 1e-9) << c.t;
  }
  // The table's rows alone would also fit a pulse that merely shrinks and returns; this sample
  // lies between two of them and needs a box larger than at rest.
  EXPECT_GT(TavikIntro::mark(450, kScreen, key).box.width(), 128) << "the pulse overshoots";
  // Compared exactly, not within a tolerance: the progress has to be clamped to 0 and 1 outside
  // its 400 ms, not merely come near them.
  EXPECT_EQ(TavikIntro::sloganProgress(2049), 0) << "the slogan is invisible before 2050 ms";
  EXPECT_EQ(TavikIntro::sloganProgress(2450), 1) << "and fully there from 2450 ms";
}

TEST(NalvoriaIntro, theSignDipsFliesLandsAndSwingsWhileTheLettersPopUp) {
  EXPECT_FALSE(NalvoriaIntro::enabled());
  const Offset h{250, 100};
  const auto before = NalvoriaIntro::sign(0, h, kScreen);
  // 192.5 / 3 is about 64.17, so the sign starts at x 400.17, a fraction of a pixel right of the
  // screen's centre.
  EXPECT_NEAR(before.position.x, 400 + 192.5 / 3 - 64, 1e-9) << "starts on the launch image";
  double deepest = 0;
  // The dip is searched in steps of 1 ms rather than sampled at one assumed time, hence the
  // tolerance of 0.01 on its depth. y grows downward, so the largest difference is the lowest
  // point.
  for (double t = 430; t <= 600; t += 1)
    deepest = std::max(deepest, NalvoriaIntro::sign(t, h, kScreen).position.y - before.position.y);
  EXPECT_NEAR(deepest, 6, 0.01) << "dips by up to 6 pixels";
  EXPECT_NEAR(NalvoriaIntro::sign(600, h, kScreen).position.y, before.position.y, 1e-9) << "leaves at 600 ms";
  // At 1180 ms the sign is on its place in the header, whose drawing is scaled by 0.75: 250 +
  // 125.25 = 375.25 across and 100 + 26.27 = 126.27 down.
  const auto landed = NalvoriaIntro::sign(1180, h, kScreen);
  EXPECT_NEAR(landed.position.x, 250 + 167 * 0.75, 1e-9);
  EXPECT_NEAR(landed.position.y, 100 + 35.03 * 0.75, 1e-9);
  EXPECT_NEAR(landed.rotation, 2 * M_PI, 1e-9) << "one full turn";
  EXPECT_EQ(landed.colour, toolkit::Color(0xFF007ECC));

  double largest = 0, at = 0;
  // Finds the peak of the swing and its time; the strict comparison keeps the earliest of equal
  // values. The peak is about 2.2 before scaling, which the factor 0.75 turns into 1.65 pixels.
  for (double t = 1180; t <= 1650; t += 1) {
    const double b = NalvoriaIntro::bounce(t);
    if (b > largest) largest = b, at = t;
  }
  EXPECT_NEAR(largest * 0.75, 1.65, 0.01);
  EXPECT_NEAR(at, 1248, 3);
  EXPECT_LT(std::abs(NalvoriaIntro::bounce(1650)) * 0.75, 0.03) << "settled at 1650 ms";
  // The swing is frozen at its value of 1650 ms, which may be a small remainder rather than zero,
  // so the two times are compared with each other and not with 0.
  EXPECT_EQ(NalvoriaIntro::bounce(2600), NalvoriaIntro::bounce(1650)) << "and still from then on";
  EXPECT_EQ(NalvoriaIntro::bounce(1179), 0);

  struct Case {
    std::size_t i, n;
    int direction;
    double start, firstShown;
  };
  // The first word from its last letter leftward, the second from its first rightward.
  const Case letters[] = {{4, 5, -1, 1170, 1170}, {3, 5, -1, 1170, 1215}, {0, 5, -1, 1170, 1350},
                          {0, 6, +1, 1210, 1210}, {1, 6, +1, 1210, 1255}, {5, 6, +1, 1210, 1435}};
  for (const auto& c : letters) {
    // The start time itself still counts as hidden; the letter shows from just after it, and then
    // at less than 0.6 of its size.
    EXPECT_FALSE(NalvoriaIntro::letter(c.firstShown, c.i, c.n, c.direction, c.start).shown) << c.i;
    const auto shown = NalvoriaIntro::letter(c.firstShown + 1, c.i, c.n, c.direction, c.start);
    EXPECT_TRUE(shown.shown) << c.i;
    EXPECT_LT(shown.scale, 0.6);
    const auto done = NalvoriaIntro::letter(c.firstShown + 380, c.i, c.n, c.direction, c.start);
    EXPECT_DOUBLE_EQ(done.pop, 1) << "in place 380 ms after its start";
    EXPECT_DOUBLE_EQ(done.shift, 0);
    EXPECT_DOUBLE_EQ(done.scale, 1);
    EXPECT_DOUBLE_EQ(done.alpha, 1);
  }
  EXPECT_FALSE(NalvoriaIntro::figure(639).shown);
  const auto running = NalvoriaIntro::figure(800);
  EXPECT_TRUE(running.shown);
  EXPECT_LT(running.lean, 0);
  // The figure comes to rest at the moment the sign lands. The zeros are exact, so no trace of the
  // running motion may be left over at 1180 ms.
  const auto arrived = NalvoriaIntro::figure(1180);
  EXPECT_EQ(arrived.hop, 0);
  EXPECT_EQ(arrived.lean, 0);
  EXPECT_EQ(arrived.headBob, 0);
  // 1248 ms is where the search above finds the peak of the sign's bounce.
  EXPECT_LT(NalvoriaIntro::figure(1248).squash, 1) << "squashed by the sign's bounce";
  EXPECT_STREQ(nameOf(LogoLayer::screen), "_Layer.screen");
}

// Only the end points are pinned, for a progress from 0 to 1; the curve between them is left free.
TEST(LogoRevealTransition, growsThePageFrom97PercentAsTheLaunchLayerFades) {
  EXPECT_DOUBLE_EQ(LogoRevealTransition::pageScale(0), 0.97);
  EXPECT_DOUBLE_EQ(LogoRevealTransition::pageScale(1), 1);
  EXPECT_DOUBLE_EQ(LogoRevealTransition::layerOpacity(0), 1);
  EXPECT_DOUBLE_EQ(LogoRevealTransition::layerOpacity(1), 0);
  EXPECT_DOUBLE_EQ(LogoRevealTransition::pictureScale(1), 0.94);
}

class ProductIntros : public ::testing::Test {
 protected:
  // gtest calls this again for every round of a repeated run in the same process, so the static
  // flag keeps the localizations from being initialised twice.
  static void SetUpTestSuite() {
    ui_test::openDisplay();
    static bool intlReady = false;
    if (!intlReady) intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
    intlReady = true;
  }
  // The installed runtime and the animation files outlive a single test, so both are reset here;
  // otherwise the fake of the word mark test would still be in place for the next one.
  void TearDown() override {
    tavik::TavikRiveFiles::resetForTesting();
    vector_animation::installRuntime(nullptr);
  }
  // Times are milliseconds since `start`, not steps: after 300, a call with 900 advances the clock
  // by 600 ms. A time already passed leaves the clock alone. The redraw is requested because
  // waiting for a frame needs one to be due, even if nothing moved.
  void playTo(ui_test::UiHarness& ui, Gtk::Widget& overlay, double t) {
    const auto target = start + std::chrono::microseconds(std::int64_t(t * 1000));
    if (target > clock.now()) clock.advance(target - clock.now());
    overlay.queue_draw();
    ui.waitForFrame(1);
  }
  static Gtk::Box* stage(const char* colour) {
    auto style = Gtk::CssProvider::create();
    style->load_from_data(std::string("box.stage { background-color: ") + colour + "; }");
    auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    page->get_style_context()->add_class("stage");
    // A provider added to one widget's style context styles that widget only, so the colour does
    // not spread to the header inside the page.
    page->get_style_context()->add_provider(style, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    return page;
  }
  // As a fixture member the clock outlives the controllers and widgets that the test bodies create
  // on it.
  async::ManualClock clock;
  // Meaningful only once a test has set it, right before controller.forward(), so that playTo's
  // times match the controller's own.
  async::MonotonicTime start{};
};

TEST_F(ProductIntros, withoutAWordMarkTheWhiteMarkStaysInTheHeaderUntilTheEnd) {
  ui_test::UiHarness ui(800, 600);
  toolkit::AnimationController controller(2900ms, std::make_unique<toolkit::ClockTicker>(clock, 10ms), clock);
  IntroKey key;
  // Header and overlay share this one flag, which tells both whether the word mark has taken over
  // from the flying mark.
  auto started = std::make_shared<WordMarkStarted>();
  Gtk::Overlay root;
  auto* page = stage("#0B2545");
  auto* header = Gtk::manage(new TavikIntroHeader(controller, key, started));
  header->set_margin_top(60);
  page->pack_start(*header, false, false);
  root.add(*page);
  auto* overlay = Gtk::manage(new TavikIntroOverlay(controller, key, started, toolkit::Color(0xFF0B2545), false));
  root.add_overlay(*overlay);
  root.set_overlay_pass_through(*overlay, true);
  ui.show(root);
  start = clock.now();
  controller.forward();
  // 1500 and 2500 ms lie well after the landing at 1260 ms, so a word mark would have had time to
  // appear before the checks below.
  for (double t : {300.0, 900.0, 1500.0, 2500.0}) {
    playTo(ui, *overlay, t);
    ui.screenshot(std::to_string(int(t)));
  }
  EXPECT_FALSE(header->showsWordMark()) << "this platform decodes no word mark";
  EXPECT_FALSE(started->value());
  // 50 ms past the controller's 2900 ms, so the run is over and the banner has replaced the intro.
  playTo(ui, *overlay, 2950);
  EXPECT_TRUE(header->showsBanner());
}

TEST_F(ProductIntros, theWordMarkTakesOverFromTheFlyingMarkOnItsFirstFrame) {
  auto fake = std::make_shared<vector_animation::FakeRuntime>();
  vector_animation::installRuntime(fake);
  // Static, so the temporary directory and its one animation file are made once per process, also
  // when the test is repeated.
  static const std::string root = [] {
    g_autofree char* made = g_dir_make_tmp("tavik-wordmark-XXXXXX", nullptr);
    std::string dir = made;
    g_mkdir_with_parents((dir + "/assets/animations").c_str(), 0700);
    Glib::file_set_contents(dir + "/assets/animations/wordmark.riv",
                            vector_animation::FakeRuntime::fileText({{"wordmark_lines", 319, 83}}, {{"write", {}}}));
    return dir;
  }();
  // The animation files keep a pointer to this bundle. Static storage keeps it valid even if an
  // ASSERT leaves the test before the pointer is taken back at the end.
  static assets::AssetBundle bundle(root);
  tavik::TavikRiveFiles::useBundleForTesting(&bundle);
  ui_test::UiHarness ui(800, 600);
  toolkit::AnimationController controller(2900ms, std::make_unique<toolkit::ClockTicker>(clock, 10ms), clock);
  IntroKey key;
  auto started = std::make_shared<WordMarkStarted>();
  Gtk::Overlay stack;
  auto* page = stage("#0B2545");
  auto* header = Gtk::manage(new TavikIntroHeader(controller, key, started));
  header->set_margin_top(60);
  page->pack_start(*header, false, false);
  stack.add(*page);
  auto* overlay = Gtk::manage(new TavikIntroOverlay(controller, key, started, toolkit::Color(0xFF0B2545), false));
  stack.add_overlay(*overlay);
  ui.show(stack);
  start = clock.now();
  controller.forward();
  playTo(ui, *overlay, 1259);
  // Two more frames at 1259 ms give a start that comes too early the chance to show itself.
  ui.waitForFrame(2);
  EXPECT_FALSE(header->showsWordMark()) << "the word mark waits for 1260 ms";
  playTo(ui, *overlay, 1300);
  // The start is awaited rather than expected at once, since it comes with a frame of the word
  // mark and not with the clock's advance.
  ASSERT_TRUE(ui.waitUntil([&] { return started->value(); }));
  EXPECT_TRUE(header->showsWordMark());
  EXPECT_EQ(fake->controllersOf("wordmark_lines").at(0)->stateMachine, "write");
  ui.screenshot("word-mark");
  tavik::TavikRiveFiles::useBundleForTesting(nullptr);
}

TEST_F(ProductIntros, theNalvoriaSignFliesInAndTheLettersPopUpAroundIt) {
  ui_test::UiHarness ui(800, 600);
  toolkit::AnimationController controller(2700ms, std::make_unique<toolkit::ClockTicker>(clock, 10ms), clock);
  IntroKey key;
  Gtk::Overlay root;
  auto* page = stage("#F4F4F4");
  auto* header = Gtk::manage(new NalvoriaIntroHeader(controller, key));
  header->set_margin_top(60);
  page->pack_start(*header, false, false);
  root.add(*page);
  auto* overlay = Gtk::manage(new NalvoriaIntroOverlay(controller, key, toolkit::Color(0xFF007FCD), false));
  root.add_overlay(*overlay);
  root.set_overlay_pass_through(*overlay, true);
  ui.show(root);
  start = clock.now();
  controller.forward();
  // One picture for each phase: the dip, the flight, the bounce near its peak, the letters popping
  // up, and the finished picture, as the last letter is in place at 1435 + 380 = 1815 ms.
  for (double t : {500.0, 900.0, 1250.0, 1400.0, 2000.0}) {
    playTo(ui, *overlay, t);
    ui.screenshot(std::to_string(int(t)));
  }
  playTo(ui, *overlay, 2750);
  EXPECT_TRUE(header->showsBanner());
}

TEST_F(ProductIntros, theHomePageIsRevealedTwoFramesAfterItIsShown) {
  ui_test::UiHarness ui(480, 360);
  auto* page = Gtk::manage(new Gtk::Label("Startseite"));
  // Whether the reveal had started, frame by frame of the widget's own (a loaded machine may paint
  // several frames before the harness looks).
  std::vector<bool> startedInFrame;
  LogoRevealTransition reveal(page, toolkit::Color(0xFF0B2545), false, clock);
  // Records one entry per frame and removes itself after the fourth by returning false. The vector
  // is declared before the widget and so outlives the callback that refers to it.
  reveal.add_tick_callback([&](const Glib::RefPtr<Gdk::FrameClock>&) {
    startedInFrame.push_back(reveal.started());
    return startedInFrame.size() < 4;
  });
  ui.show(reveal);
  EXPECT_TRUE(reveal.showsLaunchLayer());
  ui.screenshot("first-frame");
  ASSERT_TRUE(ui.waitUntil([&] { return startedInFrame.size() >= 4; }));
  // Entry 2, the frame in which the reveal starts, is left unchecked: the answer there depends on
  // whether this callback runs before or after the start.
  EXPECT_FALSE(startedInFrame[0] || startedInFrame[1])
      << "the first two frames show the page at 97 % under the launch layer";
  EXPECT_TRUE(startedInFrame[3]) << "the third frame starts the reveal";
  // The reveal runs on the manual clock, so it stands at its beginning until now; 150 ms must
  // leave it part of the way, and 350 ms in all must finish it.
  clock.advance(150ms);
  ui.waitForFrame(2);
  EXPECT_GT(reveal.value(), 0);
  EXPECT_LT(reveal.value(), 1);
  clock.advance(200ms);
  ASSERT_TRUE(ui.waitUntil([&] { return !reveal.showsLaunchLayer(); }));
  ui.waitForFrame(1);
  ui.screenshot("revealed");
}

}  // namespace
}  // namespace intro
