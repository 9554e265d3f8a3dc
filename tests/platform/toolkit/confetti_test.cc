// The confetti's particle system without a display, its controller on a manual clock, and the
// layer in a window: it shows while strips fly and hides once the last one fell out.
#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <algorithm>
#include <chrono>

#include "platform/async/clock.h"
#include "platform/randomness/random_source.h"
#include "platform/toolkit/confetti.h"
#include "ui_harness.h"

using namespace std::chrono_literals;

namespace toolkit {
namespace {

ConfettiEmitterSettings upAndRight() {
  ConfettiEmitterSettings settings;
  settings.blastDirection = -3.14159 / 2.6;
  return settings;
}

TEST(ConfettiEmitter, aPlayBlastsStripsUpThatFallAndLeaveTheWindow) {
  randomness::SeededRandomSource random(7);
  ConfettiEmitter emitter(upAndRight(), random);
  emitter.setOrigin(0, 600);
  emitter.setEmitting(true);
  emitter.step(1 / 60.0, 800, 600);
  // The first frame of a play always emits: a celebration is never empty.
  ASSERT_EQ(emitter.particles().size(), 22u);
  for (const auto& p : emitter.particles()) {
    EXPECT_GE(p.width, 20);
    EXPECT_LE(p.width, 30);
    EXPECT_GE(p.height, 10);
    EXPECT_LE(p.height, 15);
    EXPECT_LT(p.vy, 0) << "blasted up";
    EXPECT_GT(p.vx, 0) << "and to the right";
  }
  emitter.setEmitting(false);
  double highest = 600;
  int frames = 0;
  while (emitter.active() && frames < 60 * 20) {
    emitter.step(1 / 60.0, 800, 600);
    for (const auto& p : emitter.particles()) highest = std::min(highest, p.y);
    ++frames;
  }
  EXPECT_FALSE(emitter.active()) << "strips still flying after 20 s";
  // They rise well into the window, then gravity takes them out at the bottom within seconds.
  EXPECT_LT(highest, 400);
  EXPECT_LT(frames, 60 * 6);
  EXPECT_EQ(emitter.emissions(), 1u);
}

TEST(ConfettiEmitter, slowFramesEmitNothingAndAPauseMovesAShortStepOnly) {
  randomness::SeededRandomSource random(3);
  auto settings = upAndRight();
  settings.emissionFrequency = 1.0;  // every frame would emit
  ConfettiEmitter emitter(settings, random);
  emitter.setOrigin(0, 600);
  emitter.setEmitting(true);
  emitter.step(1 / 60.0, 800, 600);
  emitter.step(1 / 60.0, 800, 600);
  EXPECT_EQ(emitter.emissions(), 2u);
  const double before = emitter.particles().front().y;
  emitter.step(0.5, 800, 600);  // a low frame rate: no emission
  EXPECT_EQ(emitter.emissions(), 2u);
  // Half a second paused counts as ConfettiEmitter::kMaxStepSeconds of flight.
  EXPECT_GT(emitter.particles().front().y, before - 35 * 3 - 1);
  const auto bounds = emitter.bounds();
  for (const auto& p : emitter.particles()) {
    EXPECT_LE(bounds.x0, p.x);
    EXPECT_GE(bounds.x1, p.x);
    EXPECT_LE(bounds.y0, p.y);
    EXPECT_GE(bounds.y1, p.y);
  }
}

TEST(ConfettiController, playsForItsDurationThenStopsByItself) {
  async::ManualClock clock;
  ConfettiController controller(1s, clock);
  EXPECT_EQ(controller.state(), ConfettiController::State::stopped);
  controller.play();
  EXPECT_EQ(controller.state(), ConfettiController::State::playing);
  clock.advance(600ms);
  controller.play();  // starts the second anew
  clock.advance(600ms);
  EXPECT_EQ(controller.state(), ConfettiController::State::playing);
  clock.advance(500ms);
  EXPECT_EQ(controller.state(), ConfettiController::State::stopped);
  EXPECT_EQ(controller.plays(), 2u);
}

TEST(ConfettiLayer, showsOverItsContentWhileStripsFlyAndHidesAfterwards) {
  ui_test::UiHarness h(640, 400);
  randomness::SeededRandomSource random(11);
  ConfettiController left(200ms), right(200ms);
  Gtk::Overlay overlay;
  Gtk::Label content("Seite");
  overlay.add(content);
  ConfettiLayer layer(random);
  overlay.add_overlay(layer);
  overlay.set_overlay_pass_through(layer, true);
  ConfettiEmitterSettings toTheLeft;
  toTheLeft.blastDirection = -3.14159 / 1.6;
  layer.addEmitter(left, upAndRight(), ConfettiCorner::bottomLeft);
  layer.addEmitter(right, toTheLeft, ConfettiCorner::bottomRight);
  h.show(overlay);
  h.waitForFrame(2);
  EXPECT_FALSE(layer.get_visible());
  left.play();
  right.play();
  ASSERT_TRUE(h.waitUntil([&] { return !layer.emitters()[1]->particles().empty(); }));
  EXPECT_TRUE(layer.running());
  EXPECT_TRUE(layer.get_visible());
  // The right emitter stands in the bottom-right corner and blasts to the left.
  for (const auto& p : layer.emitters()[1]->particles()) EXPECT_GT(p.x, 320);
  h.waitForFrame(10);
  h.screenshot("flying");
  ASSERT_TRUE(h.waitUntil([&] { return !layer.running(); }, 15000));
  EXPECT_FALSE(layer.get_visible());
  for (const auto& emitter : layer.emitters()) EXPECT_TRUE(emitter->particles().empty());
}

}  // namespace
}  // namespace toolkit
