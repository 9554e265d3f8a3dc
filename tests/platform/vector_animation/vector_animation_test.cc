// The runtime interface's pieces without a display: the shared result that many loads await,
// the fit of an artboard into a box, the null runtime and the fake one tests drive.
#include <gtest/gtest.h>

#include <cairomm/surface.h>

#include <string>
#include <vector>

#include "platform/async/main_context.h"
#include "platform/async/task.h"
#include "platform/vector_animation/animation_view.h"
#include "platform/vector_animation/fake_runtime.h"
#include "platform/vector_animation/null_runtime.h"
#include "platform/vector_animation/shared_future.h"

namespace vector_animation {
namespace {

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// The future is taken by value, so the coroutine holds its own handle to the shared result; `seen`
// must outlive the task. If the future failed, co_await throws before push_back and the exception
// ends up in the task.
async::Task<void> awaitInto(SharedFuture<int> future, std::vector<int>* seen) { seen->push_back(co_await future); }

TEST(SharedFuture, everyAwaiterResumesOnALaterTurnEvenWhenTheResultIsThere) {
  SharedFuture<int> future;
  std::vector<int> seen;
  auto first = awaitInto(future, &seen);
  // Runs the coroutine as far as its co_await, so it is already waiting when the result comes.
  first.start();
  future.complete(7);
  EXPECT_TRUE(seen.empty()) << "completion does not resume within the call";
  async::runPending();
  EXPECT_EQ(seen, std::vector<int>{7});

  auto late = awaitInto(future, &seen);
  late.start();
  EXPECT_EQ(seen.size(), 1u) << "a finished result still arrives on a later turn";
  async::runPending();
  EXPECT_EQ(seen, (std::vector<int>{7, 7}));
  // A second completion is ignored, so awaiters that come early and late see the same value.
  future.complete(9);
  EXPECT_EQ(future.value(), 7) << "the first completion counts";
}

TEST(SharedFuture, aDestroyedWaiterIsNotResumedAndAFailureReachesEveryAwaiter) {
  SharedFuture<int> future;
  std::vector<int> seen;
  {
    // Leaving the block destroys the task while it is suspended. The future has to forget that
    // waiter, or the failure below would resume a coroutine frame that no longer exists.
    auto gone = awaitInto(future, &seen);
    gone.start();
  }
  auto kept = awaitInto(future, &seen);
  kept.start();
  future.fail(std::make_exception_ptr(RuntimeError("broken")));
  async::runPending();
  EXPECT_TRUE(seen.empty());
  // result() is only meaningful once the task has finished, so the test stops here if the failure
  // did not reach it.
  ASSERT_TRUE(kept.done());
  EXPECT_THROW(kept.result(), RuntimeError);
  EXPECT_TRUE(future.failed());
}

// The scale is the smaller of box / content in the two directions, and the space left over is
// halved. For 29 × 21 in 58 × 100 the ratios are 2 and about 4.76, so the scale is 2, the height
// 42 and dy (100 − 42) / 2 = 29. A zero side gives all zeros instead of a division by zero or a
// centring offset.
TEST(ContainFit, keepsTheAspectRatioAndCentres) {
  struct Case {
    double cw, ch, bw, bh;
    Fit want;
  };
  // clang-format off
  const Case cases[] = {
      {100, 50, 200, 200, {2, 0, 50}},   // wide content in a square: bands above and below
      {50, 100, 200, 200, {2, 50, 0}},   // tall content: bands left and right
      {24, 24, 24, 24, {1, 0, 0}},       // exact
      {29, 21, 58, 100, {2, 0, 29}},     // the booking picture's proportions
      {0, 10, 100, 100, {0, 0, 0}},      // an empty artboard draws nothing
      {10, 10, 0, 100, {0, 0, 0}},       // so does an empty box
  };
  // clang-format on
  for (const auto& c : cases) {
    const Fit fit = containFit(c.cw, c.ch, c.bw, c.bh);
    EXPECT_DOUBLE_EQ(fit.scale, c.want.scale) << c.cw << "x" << c.ch << " in " << c.bw << "x" << c.bh;
    EXPECT_DOUBLE_EQ(fit.dx, c.want.dx) << c.cw << "x" << c.ch << " in " << c.bw << "x" << c.bh;
    EXPECT_DOUBLE_EQ(fit.dy, c.want.dy) << c.cw << "x" << c.ch << " in " << c.bw << "x" << c.bh;
  }
}

TEST(NullRuntime, initialisesAndDecodesNothingSoControlsKeepTheirPlaceholders) {
  NullRuntime runtime;
  EXPECT_FALSE(runtime.decodes());
  EXPECT_NO_THROW(async::runUntilDone(runtime.initialize()));
  // This is text the fake runtime would decode, so the null result comes from the runtime and not
  // from bad input. Null means "nothing to show" and is not reported as an exception.
  const auto text = FakeRuntime::fileText({{"car", 24, 24}}, {{"icon", {"select"}}});
  EXPECT_EQ(async::runUntilDone(runtime.decode("assets/animations/tab_icons.riv", bytesOf(text))), nullptr);
}

TEST(NullRuntime, isInstalledUntilAnotherRuntimeIsAndComesBackForNull) {
  EXPECT_FALSE(runtime().decodes());
  auto fake = std::make_shared<FakeRuntime>();
  installRuntime(fake);
  EXPECT_EQ(&runtime(), fake.get());
  // The installed runtime is shared by the whole process; putting the null one back keeps the fake
  // from reaching later tests.
  installRuntime(nullptr);
  EXPECT_FALSE(runtime().decodes());
}

TEST(FakeRuntime, decodesItsTextFormAndPlaysArtboardsWithTriggersByName) {
  FakeRuntime runtime;
  // Artboards and state machines are listed separately, and a controller may pair any of them:
  // school with icon and car with idle below.
  const auto text = FakeRuntime::fileText({{"car", 24, 24}, {"school", 48, 24}}, {{"icon", {"select"}}, {"idle", {}}});
  auto file = async::runUntilDone(runtime.decode("tab_icons.riv", bytesOf(text)));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(runtime.decodeCount("tab_icons.riv"), 1);

  auto controller = file->makeController("school", "icon");
  EXPECT_EQ(controller->width(), 48);
  EXPECT_EQ(controller->height(), 24);
  ASSERT_NE(controller->findTrigger("select"), nullptr);
  EXPECT_EQ(controller->findTrigger("flare"), nullptr);
  controller->findTrigger("select")->fire();
  controller->findTrigger("select")->fire();
  EXPECT_TRUE(controller->advance(0.25));
  auto idle = file->makeController("car", "idle");
  EXPECT_EQ(idle->findTrigger("select"), nullptr) << "triggers belong to their state machine";

  ASSERT_EQ(runtime.controllers().size(), 2u);
  // The runtime keeps a record for each controller it made. The reference stays usable after
  // dispose(), which is how the last checks can still read it.
  const auto& record = *runtime.controllersOf("school").at(0);
  EXPECT_EQ(record.fired.at("select"), 2);
  EXPECT_DOUBLE_EQ(record.playedSeconds, 0.25);

  // An image surface lives in memory, so drawing needs no display.
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 48, 24);
  auto cr = Cairo::Context::create(surface);
  controller->draw(cr);
  EXPECT_EQ(record.draws, 1);
  controller->dispose();
  EXPECT_TRUE(record.disposed);
  // After disposal advance() reports that there is nothing more to play, and draw() leaves the
  // count at 1.
  EXPECT_FALSE(controller->advance(0.1));
  controller->draw(cr);
  EXPECT_EQ(record.draws, 1) << "a disposed controller draws nothing";
}

TEST(FakeRuntime, missingNamesFailAndOtherBytesDoNotDecode) {
  FakeRuntime runtime;
  auto file = async::runUntilDone(runtime.decode("a.riv", bytesOf(FakeRuntime::fileText({{"car", 1, 1}}, {{"icon", {}}}))));
  ASSERT_NE(file, nullptr);
  // Either name being unknown is an error, the artboard here and the state machine next. A failed
  // call leaves no record behind.
  EXPECT_THROW(file->makeController("bus", "icon"), RuntimeError);
  EXPECT_THROW(file->makeController("car", "write"), RuntimeError);
  EXPECT_TRUE(runtime.controllers().empty());
  // Bytes that do not parse give null, not an exception. The last two have the right first line
  // but an artboard without size and an unknown kind of line.
  for (const std::string bytes : {"", "RIVE\x07\x00", "fake-animation\nartboard car 0 0\n", "fake-animation\nlayer x\n"})
    EXPECT_EQ(async::runUntilDone(runtime.decode("b.riv", bytesOf(bytes))), nullptr) << bytes;
  runtime.failInitialization(true);
  EXPECT_THROW(async::runUntilDone(runtime.initialize()), RuntimeError);
  // A failed attempt counts as an initialization too.
  EXPECT_EQ(runtime.initializations(), 1);
}

}  // namespace
}  // namespace vector_animation
