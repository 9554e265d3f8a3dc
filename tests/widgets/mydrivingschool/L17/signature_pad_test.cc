/*
 * Drives the signature controller, the point scaling and the finished view against a fake pad,
 * with time moved by hand. The fake records each command as a string, while its public fields play
 * the pad's state: a test changes a field, advances the clock, and the controller's next poll
 * picks the change up. Results come back through the image and cancel callbacks or through the
 * controller's own getters. The callbacks point into the fake and the test's locals, so those are
 * declared before the controller or view and outlive it.
 */
#include "widgets/mydrivingschool/L17/signature_pad.h"

#include <gtest/gtest.h>

#include "platform/async/clock.h"
#include "profile_fixture.h"
#include "ui_harness.h"

namespace mydrivingschool {
namespace {

using namespace std::chrono_literals;

// A coroutine of its own, not a lambda's: its arguments live in its frame.
async::Task<void> recordCall(std::vector<std::string>* calls, std::string name) {
  calls->push_back(std::move(name));
  co_return;
}

// A pad that answers at once and records the calls, in order.
struct RecordingPad {
  std::vector<std::string> calls;
  bool connected = false;
  std::vector<websockets::PadPoint> points;
  std::optional<std::vector<std::uint8_t>> image;

  // The callbacks capture this and read the fields when called, so a change made between two polls
  // is seen at the next one. The struct must therefore stay in place while a controller holds
  // them.
  PadAccess access() {
    PadAccess pad;
    // The inner lambda copies the name, because the outer parameter is gone once record returns.
    const auto record = [this](std::string name) { return [this, name] { return recordCall(&calls, name); }; };
    // The flag is set before the coroutine is made, so the pad counts as connected as soon as
    // connect is called.
    pad.connect = [this] {
      connected = true;
      return recordCall(&calls, "connect");
    };
    pad.openPad = record("openPad");
    pad.cancelSignature = record("cancelSignature");
    pad.confirmSignature = record("confirmSignature");
    pad.startSignature = [this](std::string caption) { return recordCall(&calls, "startSignature " + caption); };
    pad.isConnected = [this] { return connected; };
    pad.paintedPoints = [this] { return points; };
    pad.signatureImage = [this] { return image; };
    pad.dialogWidth = [] { return std::optional<double>(800); };
    pad.dialogHeight = [] { return std::optional<double>(300); };
    pad.xResolution = [] { return std::optional<double>(2000); };
    return pad;
  }
};

// Time runs in 100 ms steps: the signature starts at 100, points arrive at 200, the image at 300
// and the cancel at 400.
TEST(SignaturePadController, opensThePadStartsAfter100MsPollsAndHandsTheImageOnThenCancels) {
  async::ManualClock clock;
  RecordingPad pad;
  std::vector<std::vector<std::uint8_t>> images;
  int cancels = 0;
  {
    SignaturePadController controller(
        pad.access(), "Unterschrift von Anna Huber", [&](std::vector<std::uint8_t> image) { images.push_back(image); },
        [&] { ++cancels; }, clock);
    controller.start();
    controller.start();  // only the first build starts it
    EXPECT_EQ(pad.calls, (std::vector<std::string>{"connect", "openPad"}));
    // 99 ms and then 1 ms pin the boundary: nothing may be sent before the full 100 ms.
    clock.advance(99ms);
    EXPECT_EQ(pad.calls.size(), 2u);
    clock.advance(1ms);
    ASSERT_EQ(pad.calls.size(), 3u);
    EXPECT_EQ(pad.calls[2], "startSignature Unterschrift von Anna Huber");
    EXPECT_EQ(controller.area(), (std::pair<double, double>{800, 300}));

    // Points are copied at every poll while the pad is connected.
    pad.points = {{100, 20}, {140, 60}};
    clock.advance(100ms);
    EXPECT_EQ(controller.points().size(), 2u);

    controller.confirm();
    EXPECT_EQ(pad.calls.back(), "confirmSignature");
    // Disconnection and image are both set before the clock moves, so a single poll finds them
    // together. That poll hands over the image only; the cancel follows one poll later.
    pad.connected = false;
    pad.image = std::vector<std::uint8_t>{1, 2, 3};
    pad.points.push_back({1, 1});  // after the connection ended: not copied any more
    clock.advance(100ms);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0], (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(controller.points().size(), 2u);
    EXPECT_EQ(cancels, 0);
    clock.advance(100ms);
    EXPECT_EQ(cancels, 1);
    // Ten more intervals add neither a second image nor a second cancel.
    clock.advance(1000ms);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(images.size(), 1u);
  }
  // Going away cancels the signature on the pad.
  EXPECT_EQ(pad.calls.back(), "cancelSignature");
}

TEST(SignaturePadController, aPadThatDisconnectsWithoutAnImageOnlyReportsTheCancel) {
  async::ManualClock clock;
  RecordingPad pad;
  int images = 0, cancels = 0;
  SignaturePadController controller(
      pad.access(), "x", [&](std::vector<std::uint8_t>) { ++images; }, [&] { ++cancels; }, clock);
  controller.start();
  pad.connected = false;
  clock.advance(300ms);
  EXPECT_EQ(images, 0);
  EXPECT_EQ(cancels, 1);
}

TEST(SignaturePadController, pointsAreScaledByTheDrawingWidthOverThePadsResolution) {
  // Both axes use the one factor 400 / 2000 = 0.2, so (1000, 500) becomes (200, 100) and the
  // drawing keeps its proportions.
  const auto scaled = scalePadPoints({{1000, 500}, {2000, 0}}, 400, 2000);
  ASSERT_EQ(scaled.size(), 2u);
  EXPECT_DOUBLE_EQ(scaled[0].x, 200);
  EXPECT_DOUBLE_EQ(scaled[0].y, 100);
  EXPECT_DOUBLE_EQ(scaled[1].x, 400);
  // Without a resolution, or with zero, there is nothing to divide by and the result is an empty
  // list.
  EXPECT_TRUE(scalePadPoints({{1, 1}}, 400, std::nullopt).empty());
  EXPECT_TRUE(scalePadPoints({{1, 1}}, 400, 0.0).empty());
}

TEST(SignaturePad, drawsThePadsPointsAndItsButtonsReachThePad) {
  profile_test::initTexts();
  ui_test::UiHarness ui(820, 420);
  async::ManualClock clock;
  RecordingPad pad;
  SignaturePad view(
      "Anna", "Huber", [](std::vector<std::uint8_t>) {}, [] {}, pad.access(), clock);
  ui.show(view);
  ASSERT_EQ(pad.calls.size(), 2u);  // connected and opened on the first build
  clock.advance(100ms);
  ASSERT_EQ(pad.calls.size(), 3u);
  EXPECT_EQ(pad.calls[2], "startSignature Unterschrift von Anna Huber");
  pad.points = {{200, 200}, {600, 400}, {1000, 100}, {1400, 500}};
  clock.advance(100ms);
  ui.waitForFrame(2);
  ui.screenshot("pad_points");
  ui.click("Bestätigen");
  EXPECT_EQ(pad.calls.back(), "confirmSignature");
  ui.click("Abbrechen");
  EXPECT_EQ(pad.calls.back(), "cancelSignature");
}

}  // namespace
}  // namespace mydrivingschool
