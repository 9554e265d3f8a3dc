// Entrances and the kit's page routes in a real window, time driven by a manual clock: the
// fade-and-rise entrance, the staggered column, the fading route and the route that shows at
// once but leaves animated.
#include <gtest/gtest.h>
#include <gtkmm/label.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/async/clock.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/curves.h"
#include "platform/toolkit/navigator.h"
#include "ui/widgets/fade_move_in.h"
#include "ui/widgets/kit_theme.h"
#include "ui/widgets/page_routes.h"
#include "ui_harness.h"

using namespace std::chrono_literals;

namespace ui {
namespace {

// Plays entrance animations and page transitions step by step on a clock the tests move by hand,
// so opacity, offset and position can be checked at exact moments. The widgets and the navigator
// take that clock when they are built, and the fixture's advance() surrounds each step with frames
// so that the layout catches up. Callbacks count completions, which shows that an animation ends
// once or, if its widget is removed early, not at all. The delay rule of the staggered column is
// checked first, without a window.
Gtk::Label* label(const std::string& text) {
  auto* l = Gtk::manage(new Gtk::Label(text));
  toolkit::setAccessible(*l, text, ATK_ROLE_LABEL);
  return l;
}

TEST(StaggeredDelays, firstAfterInitialPlus200ThenEvery50) {
  struct Case {
    int initial;
    std::size_t count;
    std::vector<int> expected;
  };
  // With an initial delay of 400 the first child starts at 400 + 200 = 600, the next ones at 650
  // and 700. A count of zero gives an empty list, not a lone first delay.
  for (const Case& c :
       {Case{400, 3, {600, 650, 700}}, Case{0, 1, {200}}, Case{0, 0, {}}, Case{50, 4, {250, 300, 350, 400}}}) {
    std::vector<int> got;
    for (auto d : staggeredDelays(std::chrono::milliseconds(c.initial), c.count))
      got.push_back(int(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()));
    EXPECT_EQ(got, c.expected) << "initial " << c.initial << ", " << c.count << " children";
  }
}

class Entrances : public ::testing::Test {
 protected:
  ui_test::UiHarness ui{480, 480};
  KitTheme theme;
  async::ManualClock clock;
  void SetUp() override { theme.apply(toolkit::ColorScheme{}); }
  // The frame before the step lets pending layout and animation starts happen at the old time. The
  // two after it let the new time reach opacity and allocation, which the tests read next.
  void advance(async::Duration by) {
    ui.waitForFrame();
    clock.advance(by);
    ui.waitForFrame(2);
  }
};

TEST_F(Entrances, fadeMoveInWaitsThenRisesIntoPlaceWhileItFadesIn) {
  Gtk::Box page(Gtk::ORIENTATION_VERTICAL, 0);
  int finished = 0;
  auto* text = label("Willkommen");
  // Waits 100 ms, then takes 200 ms to rise 30 pixels. The steps below are counted from these
  // numbers: start at 100, half way at 200, end at 300.
  FadeMoveIn entrance(
      text, 100ms, 200ms, 30, [&finished] { ++finished; }, clock);
  page.pack_start(entrance, false, false);
  ui.show(page);
  EXPECT_FALSE(entrance.started());
  EXPECT_EQ(entrance.get_opacity(), 0.0);
  EXPECT_EQ(entrance.offset(), 30.0);
  EXPECT_EQ(text->get_allocation().get_y(), entrance.get_allocation().get_y() + 30) << "drawn below its place";

  // 99 ms is one short of the delay and the next step lands on it exactly, so this pins the start
  // to the millisecond.
  advance(99ms);
  EXPECT_FALSE(entrance.started());
  advance(1ms);
  EXPECT_TRUE(entrance.started());
  advance(100ms);  // half the duration
  // The expected value comes from the curve itself, so the check holds for opacity and offset
  // alike: at opacity h, (1 - h) * 30 pixels are left to rise.
  const double half = toolkit::curves::easeOutCubic().transform(0.5);
  EXPECT_NEAR(entrance.get_opacity(), half, 1e-3);
  // Allocations are whole pixels while the offset is a fraction, hence the tolerance of one pixel.
  EXPECT_NEAR(text->get_allocation().get_y() - entrance.get_allocation().get_y(), (1 - half) * 30, 1.0);
  EXPECT_EQ(entrance.get_allocated_height(), text->get_allocated_height()) << "its place in the layout stays";
  ui.screenshot("rising");
  advance(100ms);
  EXPECT_EQ(entrance.get_opacity(), 1.0);
  EXPECT_EQ(text->get_allocation().get_y(), entrance.get_allocation().get_y());
  EXPECT_EQ(finished, 1);
  advance(500ms);
  EXPECT_EQ(finished, 1) << "runs once";
}

TEST_F(Entrances, fadeMoveInRemovedBeforeItsDelayNeverStarts) {
  Gtk::Box page(Gtk::ORIENTATION_VERTICAL, 0);
  int finished = 0;
  auto* entrance = Gtk::manage(new FadeMoveIn(
      label("Später"), 300ms, 200ms, 30, [&finished] { ++finished; }, clock));
  page.pack_start(*entrance, false, false);
  ui.show(page);
  advance(100ms);
  page.remove(*entrance);  // destroyed
  advance(1s);
  EXPECT_EQ(finished, 0);
  // The waiting timer must be gone from the clock as well. A timer that merely did nothing when it
  // fired would still pass the line above if it were pending.
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(Entrances, staggeredColumnEntersChildByChildThenStandsUnwrapped) {
  std::vector<bool> finished;
  // The initial delay of 400 ms gives starts at 600, 650 and 700 ms. The handler records the flag
  // it is passed, so the vector shows both how often it ran and with what value.
  StaggeredFadeIn column(
      400ms, {label("Eins"), label("Zwei"), label("Drei")}, true, [&finished](bool animate) { finished.push_back(animate); },
      clock);
  ui.show(column);
  ASSERT_EQ(column.entrances().size(), 3u);
  EXPECT_EQ(column.entrances()[0]->delay(), 600ms);
  EXPECT_EQ(column.entrances()[2]->delay(), 700ms);
  advance(600ms);
  EXPECT_TRUE(column.entrances()[0]->started());
  EXPECT_FALSE(column.entrances()[1]->started());
  advance(50ms);
  EXPECT_TRUE(column.entrances()[1]->started());
  EXPECT_FALSE(column.entrances()[2]->started());
  advance(350ms);
  ui.screenshot("entering");
  advance(400ms);  // 1,400: the last is 100 ms short of its end
  EXPECT_TRUE(finished.empty());
  // The last child starts at 700 and ends at 1,500, so an entrance lasts 800 ms. The handler waits
  // for that last one, not for the first to finish at 1,400.
  advance(100ms);
  EXPECT_EQ(finished, std::vector<bool>{true});
  // Unwrapping may come after the finished handler, so it is waited for. The entrance pointers
  // read earlier must not be used past this point.
  ASSERT_TRUE(ui.waitUntil([&] { return column.entrances().empty(); }));
  EXPECT_FALSE(column.animating());
  for (auto* child : column.items()) {
    EXPECT_EQ(child->get_opacity(), 1.0);
    // The cast gives null when the parent is some other widget, so it tells whether the child
    // still sits in its entrance.
    EXPECT_EQ(dynamic_cast<FadeMoveIn*>(child->get_parent()), nullptr) << "unwrapped";
  }
  EXPECT_TRUE(ui.tryFind("Drei"));
  advance(2s);
  EXPECT_EQ(finished.size(), 1u) << "called once";
}

TEST_F(Entrances, staggeredColumnWithoutAnimationShowsAtOnceUntilAnimateIsSwitchedOn) {
  std::vector<bool> finished;
  StaggeredFadeIn column(
      0ms, {label("A"), label("B")}, false, [&finished](bool a) { finished.push_back(a); }, clock);
  ui.show(column);
  EXPECT_TRUE(column.entrances().empty());
  EXPECT_TRUE(ui.tryFind("A") && ui.tryFind("B"));
  advance(2s);
  EXPECT_TRUE(finished.empty());

  // The manual clock already stands at 2 s, yet the delays start over from this switch: 0 + 200
  // for the first child, 250 for the second.
  column.setAnimate(true);
  ui.waitForFrame();
  ASSERT_EQ(column.entrances().size(), 2u);
  EXPECT_EQ(column.entrances()[0]->delay(), 200ms) << "counted anew";
  advance(250ms);
  // The second child starts at 250 and needs 800 ms, so both are done exactly here, 1,050 ms after
  // the switch.
  advance(800ms);
  EXPECT_EQ(finished, std::vector<bool>{true});
  column.setAnimate(true);  // set again, not switched on: no new entrance
  ui.waitUntil([&] { return column.entrances().empty(); });
  EXPECT_TRUE(column.entrances().empty());
}

TEST_F(Entrances, noForwardRouteShowsAtOnceAndLeavesWithThePageTransition) {
  toolkit::Navigator navigator(clock);
  // A page underneath is needed, since the test later pops the upper one and expects a depth of 1.
  navigator.push(std::make_unique<toolkit::FadeRoute>([] { return label("Start"); }));
  ui.show(navigator);
  bool popped = false;
  auto route = std::make_unique<NoForwardAnimationMaterialPageRoute>([] { return label("Vollbild"); });
  // The navigator owns the route after the move, so this pointer is read only while the route is
  // still on the stack, before the pop.
  auto* raw = route.get();
  navigator.push(std::move(route), [&popped](std::any) { popped = true; });
  EXPECT_TRUE(raw->durationAsked());
  EXPECT_FALSE(navigator.isTransitioning()) << "shown without animation";
  EXPECT_EQ(navigator.topPage()->get_opacity(), 1.0);
  // The push took the zero duration and appeared at once. From then on the route reports the
  // standard duration, which is what makes the pop below animate.
  EXPECT_EQ(raw->transitionDuration(), kStandardPageDuration) << "zero only once";

  ASSERT_TRUE(navigator.pop());
  // Half of the transition: the page is still on top and partly transparent, and the pop handler
  // has not run. The second 150 ms complete it.
  advance(150ms);
  EXPECT_TRUE(navigator.isTransitioning());
  EXPECT_GT(navigator.topPage()->get_opacity(), 0.0);
  EXPECT_LT(navigator.topPage()->get_opacity(), 1.0);
  EXPECT_FALSE(popped);
  advance(150ms);
  ASSERT_TRUE(ui.waitUntil([&] { return popped; }));
  EXPECT_EQ(navigator.depth(), 1u);
}

TEST_F(Entrances, fadePageRouteFadesThroughItsCurveOverTheStandardDuration) {
  toolkit::Navigator navigator(clock);
  navigator.push(std::make_unique<toolkit::FadeRoute>([] { return label("Start"); }));
  ui.show(navigator);
  navigator.push(std::make_unique<FadePageRoute>([] { return label("Bild"); }));
  advance(75ms);
  // 75 ms of 300 is a quarter of the way, so the opacity is the curve's value at 0.25. The later
  // 225 ms make up the rest.
  EXPECT_NEAR(navigator.topPage()->get_opacity(), toolkit::curves::easeInOut().transform(0.25), 1e-3);
  ui.screenshot("fading");
  advance(225ms);
  EXPECT_EQ(navigator.topPage()->get_opacity(), 1.0);
  EXPECT_FALSE(navigator.isTransitioning());
}

}  // namespace
}  // namespace ui
