// Curves, tweens, the animation controller on a manual clock and the shrink rule: no display.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "platform/async/clock.h"
#include "platform/toolkit/animation_controller.h"
#include "platform/toolkit/auto_shrink_label.h"
#include "platform/toolkit/color.h"
#include "platform/toolkit/curves.h"
#include "platform/toolkit/tween.h"

using namespace std::chrono_literals;

namespace toolkit {
namespace {

// Checks motion arithmetic with plain numbers: curves turn a share of time into a share of
// progress, tweens and sequences turn that into values, and a controller produces it as time
// passes. Curve and tween tests call transform directly on objects built in place. Controller
// tests share a fixture whose clock moves only by advance, so a value half way is exact and no
// test sleeps. The shrink rule gets a line-counting function in place of a label. CubicCase holds
// its curve by reference, so the curve must outlive the table.
struct CubicCase {
  const char* name;
  const Curve& curve;
  double a, b, c, d;
};

TEST(Curves, standardCubicsPassThroughTheirOwnBezierPoints) {
  const std::vector<CubicCase> cases = {
      {"easeInOut", curves::easeInOut(), 0.42, 0.0, 0.58, 1.0},
      {"fastOutSlowIn", curves::fastOutSlowIn(), 0.4, 0.0, 0.2, 1.0},
      {"easeOutCubic", curves::easeOutCubic(), 0.215, 0.61, 0.355, 1.0},
      {"easeOutBack", curves::easeOutBack(), 0.175, 0.885, 0.32, 1.275},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The ends are compared exactly, and times outside 0 to 1 hold the end value, also for
    // easeOutBack, which goes past 1 in between.
    EXPECT_EQ(c.curve.transform(0.0), 0.0);
    EXPECT_EQ(c.curve.transform(1.0), 1.0);
    EXPECT_EQ(c.curve.transform(-0.5), 0.0);
    EXPECT_EQ(c.curve.transform(1.5), 1.0);
    // A point of the Bézier at parameter m must be where the curve maps its x.
    for (double m = 0.05; m < 1.0; m += 0.05) {
      // One coordinate of a cubic from 0 to 1, so the (1 - m)³ term falls away. With a and c it
      // gives x, with b and d it gives y: for easeInOut at m = 0.5, x = 0.1575 + 0.2175 + 0.125 =
      // 0.5.
      auto bezier = [m](double p1, double p2) {
        return 3 * p1 * (1 - m) * (1 - m) * m + 3 * p2 * (1 - m) * m * m + m * m * m;
      };
      EXPECT_NEAR(c.curve.transform(bezier(c.a, c.c)), bezier(c.b, c.d), 1e-5) << "m=" << m;
    }
  }
  EXPECT_NEAR(curves::easeInOut().transform(0.5), 0.5, 1e-6);
  EXPECT_GT(curves::easeOutBack().transform(0.8), 1.0) << "the back curve overshoots before settling";
}

TEST(Curves, monotonicCurvesNeverStepBack) {
  for (const Curve* curve : {&curves::linear(), &curves::easeInOut(), &curves::fastOutSlowIn(), &curves::easeOutCubic()}) {
    double last = 0.0;
    for (int i = 1; i <= 1000; ++i) {
      const double value = curve->transform(i / 1000.0);
      // The slack of 1e-9 forgives rounding between neighbouring samples, not a real step back.
      EXPECT_GE(value, last - 1e-9);
      last = value;
    }
  }
}

TEST(Curves, elasticOutOvershootsAndSettlesOnOne) {
  const auto& elastic = curves::elasticOut();
  double highest = 0.0;
  for (int i = 1; i < 100; ++i) highest = std::max(highest, elastic.transform(i / 100.0));
  EXPECT_GT(highest, 1.0);
  EXPECT_NEAR(elastic.transform(0.99), 1.0, 0.01);
}

TEST(Curves, flippedCurveRetracesTheForwardMotionBackwards) {
  const FlippedCurve flipped(curves::fastOutSlowIn());
  // Flipping turns the curve about its middle: at 0.1 the result is 1 minus the original at 0.9.
  for (double t : {0.1, 0.25, 0.5, 0.9})
    EXPECT_NEAR(flipped.transform(t), 1.0 - curves::fastOutSlowIn().transform(1.0 - t), 1e-12);
  EXPECT_EQ(flipped.transform(0.0), 0.0);
  EXPECT_EQ(flipped.transform(1.0), 1.0);
}

TEST(Curves, intervalHoldsOutsideItsShareAndCurvesInside) {
  const Interval interval(0.2, 0.4, curves::linear());
  EXPECT_EQ(interval.transform(0.1), 0.0);
  // 0.3 lies (0.3 - 0.2) / (0.4 - 0.2) = 0.5 of the way into the interval.
  EXPECT_NEAR(interval.transform(0.3), 0.5, 1e-12);
  EXPECT_EQ(interval.transform(0.5), 1.0);
  EXPECT_THROW(Interval(0.6, 0.4, curves::linear()), std::invalid_argument);
}

TEST(Tweens, sequenceGivesEachTweenItsWeightedShare) {
  // Holds for the first fifth, then runs from 0 to 1 over the next fifth, then holds.
  const TweenSequence<double> opacity({{constantTween(0.0), 1}, {Tween<double>(0.0, 1.0), 1}, {constantTween(1.0), 3}});
  // The weights add up to 5, so the joins lie at 0.2 and 0.4. Both neighbours give the same value
  // there, so it does not matter which one answers.
  const std::vector<std::pair<double, double>> cases = {{0.0, 0.0}, {0.1, 0.0}, {0.2, 0.0}, {0.3, 0.5},
                                                        {0.4, 1.0}, {0.7, 1.0}, {1.0, 1.0}};
  for (auto [t, expected] : cases) EXPECT_NEAR(opacity.transform(t), expected, 1e-9) << "t=" << t;
  EXPECT_THROW(TweenSequence<double>({}), std::invalid_argument);
  EXPECT_THROW(TweenSequence<double>({{constantTween(0.0), 0}}), std::invalid_argument);
}

TEST(Tweens, flippedSequenceKeepsTheTweensAndReversesTheirWeights) {
  // The colour of a closing container: closed colour held 3/5, then closed → open 1/5, open 1/5.
  const Color closed(0xFFFFFFFF), open(0xFF000000);
  const TweenSequence<Color> colour({{constantTween(closed), 1}, {Tween<Color>(closed, open), 1}, {constantTween(open), 3}});
  const auto flipped = colour.flipped();
  ASSERT_EQ(flipped.items().size(), 3u);
  EXPECT_EQ(flipped.items()[0].weight, 3);
  EXPECT_EQ(flipped.items()[2].weight, 1);
  // The flipped weights are 3, 1, 1, so the change runs from 0.6 to 0.8 and 0.7 is half way: 255
  // becomes 127.5, about 0x80.
  const std::vector<std::pair<double, Color>> cases = {{0.0, closed},  {0.3, closed},
                                                       {0.59, closed}, {0.7, Color(0xFF808080)},
                                                       {0.81, open},   {1.0, open}};
  for (auto [t, expected] : cases) {
    const Color got = flipped.transform(t);
    // Both colours are greys, so red stands for the other channels; the 1 leaves room for
    // rounding.
    EXPECT_NEAR(got.red(), expected.red(), 1) << "t=" << t;
  }
  EXPECT_EQ(colour.transform(0.3), Color(0xFF808080)) << "the original keeps its own timing";
  const auto twice = flipped.flipped();
  for (double t = 0.0; t <= 1.0; t += 0.05) EXPECT_EQ(twice.transform(t), colour.transform(t)) << "t=" << t;
}

TEST(Tweens, rectangleAndColourTweensInterpolateEveryPart) {
  const Tween<Rect> grow({10, 20, 100, 50}, {0, 0, 400, 300});
  EXPECT_EQ(grow.transform(0.5), (Rect{5, 10, 250, 175}));
  EXPECT_EQ(grow.transform(1.0), (Rect{0, 0, 400, 300}));
  const Tween<Color> fade(Color(0xFF000000), Color(0x00FFFFFF));
  // Half of 255 is 127.5, which must round up to 0x80 whether the channel rises or falls.
  EXPECT_EQ(fade.transform(0.5), Color(0x80808080));
  // At 2.0 an unclamped red would run on to 0x30.
  EXPECT_EQ(lerpColor(Color(0xFF102030), Color(0xFF203040), 2.0), Color(0xFF203040)) << "colours clamp";
}

TEST(Colors, cssFormKeepsChannelsAndAlpha) {
  EXPECT_EQ(Color(0xFFFFFBFF).toCss(), "rgba(255,251,255,1)");
  EXPECT_EQ(Color(0x80F44336).toCss(), "rgba(244,67,54,0.502)");
  EXPECT_EQ(Color(0x00000000).toCss(), "rgba(0,0,0,0)");
}

class ControllerTest : public ::testing::Test {
 protected:
  // Declared before the controller, which is built from it and torn down before it.
  async::ManualClock clock;
  AnimationController controller{300ms, std::make_unique<ClockTicker>(clock, 10ms), clock};
  std::vector<AnimationStatus> statuses;
  void SetUp() override {
    controller.signalStatus().connect([this](AnimationStatus s) { statuses.push_back(s); });
  }
};

TEST_F(ControllerTest, runsForwardOverItsDurationOnTheInjectedClock) {
  controller.forward();
  EXPECT_EQ(controller.value(), 0.0);
  clock.advance(150ms);
  EXPECT_NEAR(controller.value(), 0.5, 1e-9);
  clock.advance(150ms);
  EXPECT_EQ(controller.value(), 1.0);
  EXPECT_FALSE(controller.isAnimating());
  EXPECT_EQ(statuses, (std::vector{AnimationStatus::forward, AnimationStatus::completed}));
  EXPECT_EQ(clock.pendingTimers(), 0u) << "a finished controller asks for no more frames";
}

TEST_F(ControllerTest, reversingMidwayTakesOnlyTheTimeBackAndUsesTheReverseDuration) {
  controller.setReverseDuration(600ms);
  controller.forward();
  clock.advance(150ms);
  controller.reverse();
  clock.advance(150ms);
  // Half the way back takes half of 600 ms: 0.5 - 150 / 600 = 0.25 now, and 0 after another 150
  // ms.
  EXPECT_NEAR(controller.value(), 0.25, 1e-9);
  clock.advance(150ms);
  EXPECT_EQ(controller.value(), 0.0);
  EXPECT_EQ(statuses, (std::vector{AnimationStatus::forward, AnimationStatus::reverse, AnimationStatus::dismissed}));
}

TEST_F(ControllerTest, zeroDurationJumpsToTheEndAtOnce) {
  controller.setDuration(0ms);
  controller.forward();
  // Nothing advances the clock here, so the jump has to happen inside forward itself.
  EXPECT_EQ(controller.value(), 1.0);
  EXPECT_EQ(controller.status(), AnimationStatus::completed);
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST(ShrinkRule, choosesTheLargestSizeThatFitsElseTheSmallestWithOverflow) {
  // A text that needs one line per 10 points of size (60 points: 6 lines).
  auto lines = [](double size) { return int(std::ceil(size / 10.0)); };
  struct Case {
    int maxLines;
    double maxSize, minSize, step;
    double size;
    bool overflows;
  };
  const std::vector<Case> cases = {
      {6, 60, 10, 1, 60, false},  // fits at once
      {3, 60, 10, 1, 30, false},  // shrinks to fit
      {2, 60, 25, 1, 25, true},   // floor reached: overflow
      {2, 60, 10, 7, 18, false},  // steps of 7: 60, 53, ..., 18
      {0, 20, 10, 1, 10, false},  // at least one line
  };
  for (const auto& c : cases) {
    // Sizes go down from maxSize by step until the line count fits. With steps of 7, 25 still
    // needs 3 lines and 18 needs 2; with a floor of 25, 3 lines against 2 count as overflow. A
    // maxLines of 0 is taken as 1, so 20 (2 lines) fails and 10 fits.
    auto choice = chooseFontSize(lines, c.maxLines, c.maxSize, c.minSize, c.step);
    EXPECT_EQ(choice.fontSize, c.size) << c.maxLines << " lines from " << c.maxSize;
    EXPECT_EQ(choice.overflows, c.overflows) << c.maxLines << " lines from " << c.maxSize;
  }
}

}  // namespace
}  // namespace toolkit
