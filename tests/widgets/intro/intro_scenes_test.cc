// The intros' timing and geometry as plain arithmetic, the base timeline of a scene through a
// scene that records what it is asked to draw, and the path data and clip of the logos.
#include <gtest/gtest.h>

#include <cairomm/surface.h>

#include <cmath>
#include <string>
#include <vector>

#include "widgets/intro/client_scenes.h"
#include "widgets/intro/fly_and_drive_scene.h"
#include "widgets/intro/intro_geometry.h"
#include "widgets/intro/intro_part.h"
#include "widgets/intro/whitelabel_intro.h"

namespace intro {
namespace {

using flavors::Flavor;
using flavors::WhitelabelImageMode;

constexpr Size kScreen{800, 600};

// The header origin (250, 80) fits a header 300 wide centred on the 800 wide screen: (800 − 300) /
// 2 = 250. The default logo is therefore scaled by 300 / 341.67, while a logo 300 wide gets one
// pixel per unit.
IntroFrame frameAt(double t, Size logo = {341.67, 88.369}, bool dark = false) {
  return IntroFrame{t, {250, 80}, kScreen, logo, dark};
}

void expectRect(const Rect& got, const Rect& want, const std::string& what, double tolerance = 1e-6) {
  EXPECT_NEAR(got.left, want.left, tolerance) << what;
  EXPECT_NEAR(got.top, want.top, tolerance) << what;
  EXPECT_NEAR(got.right, want.right, tolerance) << what;
  EXPECT_NEAR(got.bottom, want.bottom, tolerance) << what;
}

TEST(SceneTiming, aCoinSceneRuns430MillisecondsLonger) {
  struct Case {
    bool coin;
    int duration, cardDelay;
    double driveStart, driveEnd, subtitleStart, subtitleEnd;
  };
  // Not everything moves by 430 ms for a coin. Length, card delay and subtitle do, as in 2050 to
  // 2480, but the drive starts and ends only 370 ms later, 1260 to 1630 and 2050 to 2420. The
  // drive itself lasts 790 ms in both cases.
  const Case cases[] = {{false, 2900, 2150, 1260, 2050, 2050, 2450}, {true, 3330, 2580, 1630, 2420, 2480, 2880}};
  for (const auto& c : cases) {
    const SceneTiming timing(c.coin);
    EXPECT_EQ(timing.duration().count(), c.duration) << c.coin;
    EXPECT_EQ(timing.cardDelay().count(), c.cardDelay) << c.coin;
    EXPECT_EQ(timing.driveStart(), c.driveStart) << c.coin;
    EXPECT_EQ(timing.driveEnd(), c.driveEnd) << c.coin;
    EXPECT_EQ(timing.subtitleStart(), c.subtitleStart) << c.coin;
    EXPECT_EQ(timing.subtitleEnd(), c.subtitleEnd) << c.coin;
  }
  EXPECT_EQ(VintalIntro().duration().count(), 3330);
  EXPECT_EQ(SulkaIntro().duration().count(), 3330);
  for (std::shared_ptr<FlyAndDriveScene> plain :
       std::vector<std::shared_ptr<FlyAndDriveScene>>{std::make_shared<HalvendrupIntro>(), std::make_shared<JorviIntro>(),
                                                      std::make_shared<WenlowIntro>(), std::make_shared<QuorelIntro>()})
    EXPECT_EQ(plain->duration().count(), 2900);
}

TEST(IntroFrame, mapsTheLaunchImagesSpaceOntoTheLaunchBoxAndLogoUnitsOntoTheHeader) {
  const IntroFrame f = frameAt(0);
  EXPECT_EQ(f.center(), (Offset{400, 300}));
  // The launch image is 384 units wide and its box 128 pixels, so three units make one pixel. The
  // box is centred on the screen, which puts its corner at 400 − 64 = 336 and 300 − 64 = 236.
  EXPECT_EQ(f.launch({0, 0}), (Offset{336, 236})) << "top-left corner of the 128 × 128 box";
  EXPECT_EQ(f.launch({384, 384}), (Offset{464, 364})) << "its bottom-right corner";
  EXPECT_EQ(f.launch({192, 192}), f.center());
  EXPECT_DOUBLE_EQ(f.headerScale(), 300 / 341.67);
  struct Case {
    double t, start, end, want;
  };
  // Progress between the two times is linear and held at both ends: 150 between 100 and 200 gives
  // 0.5, and 900 still gives 1.
  const Case cases[] = {{0, 100, 200, 0}, {100, 100, 200, 0}, {150, 100, 200, 0.5}, {200, 100, 200, 1}, {900, 100, 200, 1}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(frameAt(c.t).at(c.start, c.end), c.want) << c.t;
  EXPECT_DOUBLE_EQ(FlyAndDriveScene::flightRotation(frameAt(0)), 0);
  // 980 is the middle between 700 and 1260 ms. The turn grows to about −0.18 there and must be
  // back at zero on landing, or the mark would sit tilted in the header.
  EXPECT_NEAR(FlyAndDriveScene::flightRotation(frameAt(980)), -0.18, 0.01) << "widest turn half way";
  EXPECT_NEAR(FlyAndDriveScene::flightRotation(frameAt(1260)), 0, 1e-12);
}

TEST(Flood, growsFrom220To760AndThenCoversTheScreen) {
  // Half of 800 by 600 is 400 by 300, whose diagonal is 500. The full radius of 508 takes the
  // circle's edge 8 pixels past the screen corners.
  const double halfDiagonal = 500;  // 800 × 600
  struct Case {
    double t, radius;
    bool covered;
  };
  const Case cases[] = {{0, 0, false}, {220, 0, false}, {760, halfDiagonal + 8, true}, {2000, halfDiagonal + 8, true}};
  for (const auto& c : cases) {
    const Flood flood = floodAt(c.t, kScreen);
    EXPECT_NEAR(flood.radius, c.radius, 1e-9) << c.t;
    EXPECT_EQ(flood.covered, c.covered) << c.t;
  }
  EXPECT_EQ(floodAt(220, kScreen).c, 0) << "the launch picture is whole";
  EXPECT_EQ(floodAt(760, kScreen).c, 1) << "the flood is no longer drawn";
  // Covered exactly when the circle reaches the launch box's corner (64·√2 from the centre).
  bool seenUncovered = false;
  for (double t = 220; t <= 760; t += 5) {
    const Flood f = floodAt(t, kScreen);
    EXPECT_EQ(f.covered, f.radius >= 64 * std::sqrt(2.0)) << t;
    // Guards the loop against passing for a flood that counts as covered from the start. At 220 ms
    // the radius is 0, so uncovered steps must occur.
    seenUncovered |= !f.covered;
  }
  EXPECT_TRUE(seenUncovered);
  expectRect(floodAt(0, kScreen).launchBox, {336, 236, 464, 364}, "launch box");
}

// Paints into a 40 × 40 surface and reads back one pixel's alpha.
struct Surface {
  // The surface starts transparent, so any alpha read back comes from the test's own painting. The
  // surface is declared before the context because the context is created from it.
  Surface() : surface(Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 40, 40)), cr(Cairo::Context::create(surface)) {}
  int alphaAt(int x, int y) {
    // Cairo may hold back drawing, so it has to be flushed before the bytes are read.
    surface->flush();
    // A pixel takes four bytes, and on a little-endian machine alpha is the last of them.
    return surface->get_data()[y * surface->get_stride() + x * 4 + 3];
  }
  Cairo::RefPtr<Cairo::ImageSurface> surface;
  Cairo::RefPtr<Cairo::Context> cr;
};

TEST(Letters, fadeInWhileTheirRightEdgePassesTheEdge) {
  // The letter spans 10 to 20. Shifted by −5 it spans 5 to 15, so an edge at 10 has half of it on
  // either side. The expected opacity is then the ease-out curve's value at 0.5, not 0.5 itself.
  const Rect letter{10, 0, 20, 10};
  struct Case {
    double dx, edge, want;
  };
  // clang-format off
  const Case cases[] = {
      {0, 5, 1},    // edge left of the letter: fully there
      {0, 10, 1},   // at its left edge
      {0, 20, 0},   // at its right edge: nothing
      {0, 25, 0},
      {-5, 10, curves::easeOut().transform(0.5)},  // shifted half a letter back
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_NEAR(FlyAndDriveScene::letterOpacity(letter, c.dx, c.edge), c.want, 1e-9) << c.edge;

  // The same 10 to 20 box as a real path, so pixel (15, 15) lies well inside it and is not touched
  // by smoothing at the outline.
  const std::vector<IntroPart> letters{IntroPart({"M10 10 H20 V20 H10 Z"})};
  auto white = [](std::size_t) { return kNearWhite; };
  Surface opaque;
  FlyAndDriveScene::paintLetters(opaque.cr, letters, white, 0, 5);
  EXPECT_EQ(opaque.alphaAt(15, 15), 255);
  Surface none;
  FlyAndDriveScene::paintLetters(none.cr, letters, white, 0, 20);
  EXPECT_EQ(none.alphaAt(15, 15), 0);
  Surface half;
  // An edge at 15 cuts the unshifted letter in the middle, which gives the curve's value at 0.5
  // again, now as an alpha out of 255. One step of difference is allowed for rounding.
  FlyAndDriveScene::paintLetters(half.cr, letters, white, 0, 15);
  EXPECT_NEAR(half.alphaAt(15, 15), std::lround(curves::easeOut().transform(0.5) * 255), 1);
}

// Bounds follow the drawn curve, not its control points. In the cubic case the first curve peaks
// at (10 + 0 + 0 + 10) / 8 = 2.5. The S command mirrors the last control point (10, 0) about (10,
// 10) to (10, 20), so the second curve reaches (10 + 60 + 60 + 10) / 8 = 17.5.
TEST(IntroPath, readsPathDataInAbsoluteAndRelativeForm) {
  struct Case {
    const char* data;
    Rect bounds;
  };
  // clang-format off
  const Case cases[] = {
      {"M10 10 H20 V20 H10 Z", {10, 10, 20, 20}},
      {"m10,10 h10 v10 h-10 z", {10, 10, 20, 20}},
      {"M0 0 L4 0 4 3 Z", {0, 0, 4, 3}},                 // implicit line pairs
      {"M0 0 10 0 10 10z", {0, 0, 10, 10}},              // pairs after M are lines
      {"M0 10 Q5 0 10 10 Z", {0, 5, 10, 10}},            // the quadratic's top is half way to its control
      {"M0 10 C0 0 10 0 10 10 S20 20 20 10 Z", {0, 2.5, 20, 17.5}},
      {"M-1.5e1 0 l1.5e1 5 -15 5z", {-15, 0, 0, 10}},
  };
  // clang-format on
  // Cairo measures in 1/256 of a unit.
  for (const auto& c : cases) expectRect(IntroPath::parse(c.data).bounds(), c.bounds, c.data, 0.01);
  // An arc, a missing or incomplete coordinate pair and an unknown command must all throw, so that
  // bad data does not pass as a partly read shape.
  for (const char* bad : {"M0 0 A5 5 0 0 1 10 10", "M0", "X1 2", "M0 0 L1"})
    EXPECT_THROW(IntroPath::parse(bad), PathDataError) << bad;

  // Both squares run in the same direction. A winding rule would fill the inner one as well, so
  // only the even-odd rule makes (5, 5) a hole.
  const IntroPath ring = IntroPath::parse("M0 0 H10 V10 H0 Z M3 3 H7 V7 H3 Z");
  EXPECT_TRUE(ring.contains({1, 1}));
  EXPECT_FALSE(ring.contains({5, 5})) << "even-odd: the counter is a hole";
  EXPECT_FALSE(ring.contains({11, 5}));
}

TEST(RightOf, isEverythingRightOfTheShapesRightContour) {
  // A triangle whose right contour runs from (0, 0) to (20, 20).
  const IntroPath triangle = IntroPath::parse("M0 0 L20 20 L0 20 Z");
  // The clip follows the slope from (0, 0) to (20, 20). At height 5 the contour is at x = 5, so x
  // = 15 is outside the shape and kept; at height 15 the point x = 5 is still inside the shape and
  // cut away.
  const IntroPath clip = FlyAndDriveScene::rightOf(triangle);
  EXPECT_TRUE(clip.contains({15, 5})) << "right of the slope";
  EXPECT_FALSE(clip.contains({5, 15})) << "inside the shape";
  EXPECT_TRUE(clip.contains({3000, 10})) << "far to the right";
  EXPECT_TRUE(clip.contains({10, -150})) << "above the shape, right of its top";
  const Rect b = clip.bounds();
  // The clip reaches 200 units above and below the shape, which is 20 high, and 4000 units beyond
  // its right end at 20.
  EXPECT_NEAR(b.top, -200, 1e-9);
  EXPECT_NEAR(b.bottom, 220, 1e-9);
  EXPECT_NEAR(b.right, 4020, 1e-9);
}

TEST(WhitelabelIntro, picksTheFlavoursSceneOnlyForItsHeaderPicture) {
  EXPECT_FALSE(WhitelabelIntro::enabled()) << "no intro plays on this platform";
  // Given the tavik mode, the second argument is the answer; an svg mode is kept whatever the
  // second one says.
  EXPECT_EQ(WhitelabelIntro::_headerMode(WhitelabelImageMode::tavik, WhitelabelImageMode::png), WhitelabelImageMode::png);
  EXPECT_EQ(WhitelabelIntro::_headerMode(WhitelabelImageMode::svg, WhitelabelImageMode::png), WhitelabelImageMode::svg);
  EXPECT_NE(dynamic_cast<WenlowIntro*>(WhitelabelIntro::sceneFor(Flavor::wenlow, WhitelabelImageMode::svg).get()), nullptr);
  EXPECT_EQ(WhitelabelIntro::sceneFor(Flavor::wenlow, WhitelabelImageMode::png), nullptr);
  struct Case {
    Flavor flavor;
    WhitelabelImageMode mode;
    bool has;
  };
  // Flavour and picture mode must both match: sulka has a scene for png but none for svg, and
  // wenlow above is the other way round.
  const Case cases[] = {{Flavor::halvendrup, WhitelabelImageMode::svg, true},
                        {Flavor::jorvi, WhitelabelImageMode::svg, true},
                        // clang-format off
                        {Flavor::vintal, WhitelabelImageMode::svg, true},     {Flavor::sulka, WhitelabelImageMode::png, true},
                        {Flavor::sulka, WhitelabelImageMode::svg, false},     {Flavor::quorel, WhitelabelImageMode::png, true},
                        {Flavor::tavik, WhitelabelImageMode::svg, false},     {Flavor::nalvoria, WhitelabelImageMode::png, false},
                        // clang-format on
                        {Flavor::startup, WhitelabelImageMode::svg, false}};
  for (const auto& c : cases)
    EXPECT_EQ(WhitelabelIntro::sceneFor(c.flavor, c.mode) != nullptr, c.has) << flavors::nameOf(c.flavor);

  // The choice is made once per run: without pictures the wenlow build has none, and keeps none.
  flavors::F::resetForTesting();
  flavors::F::setAppFlavor(Flavor::wenlow);
  // Any earlier choice has to be forgotten after the flavour is set, so that the next call chooses
  // for wenlow.
  WhitelabelIntro::resetForTesting();
  EXPECT_EQ(WhitelabelIntro::scene(), nullptr);
  EXPECT_EQ(WhitelabelIntro::scene(), nullptr);
  // Flavour and chosen scene are shared by the whole program, so both are put back or later tests
  // would still run as wenlow.
  flavors::F::resetForTesting();
  WhitelabelIntro::resetForTesting();
}

// Records what the base timeline asks a scene to draw.
class RecordingScene : public FlyAndDriveScene {
 public:
  explicit RecordingScene(bool coin, bool wordInLaunch = false) : _coin(coin), _wordInLaunch(wordInLaunch) {}
  // The logo is as wide as the test header, 300, so one logo unit is one pixel and the expected
  // positions can be read off directly.
  Size logoSize() const override { return {300, 100}; }
  Rect markRect() const override { return {0, 0, 100, 100}; }
  // Both launch marks are centred on 192, the middle of the 384 unit launch image; the dark one is
  // 200 wide and the light one 100.
  Rect launchMarkRect(bool dark) const override { return dark ? Rect{92, 92, 292, 292} : Rect{142, 142, 242, 242}; }
  double wordTravel() const override { return 150; }
  bool coin() const override { return _coin; }
  bool wordInLaunch() const override { return _wordInLaunch; }
  // The number is stored as text with six decimals, which is why a test compares with "mark
  // 1.000000".
  void paintMark(const Canvas&, double w) override { calls.push_back("mark " + std::to_string(w)); }
  void paintWord(const Canvas&, double dx, double) override { words.push_back(dx); }
  void paintLaunchMark(const Canvas&, const IntroFrame&, const Rect&, double) override { calls.push_back("launch"); }
  void paintHeaderMark(const Canvas&) override { calls.push_back("header"); }
  // Marks and faces are recorded here and word offsets in the list below. Neither list empties
  // itself, so a test that wants the result of a single frame clears it first.
  std::vector<std::string> calls;
  std::vector<double> words;

 private:
  bool _coin, _wordInLaunch;
};

TEST(FlyAndDriveScene, theMarkFliesFromTheLaunchImageIntoTheHeaderWithAPulse) {
  RecordingScene scene(false);
  const Size logo = scene.logoSize();
  // The light launch mark runs from 142 to 242 in launch units. Divided by three and moved to the
  // box corner at 336, it spans about 383.3 to 416.7 across, some 33.3 pixels centred on the
  // screen.
  const Rect launch{400 - 64 + 142.0 / 3, 300 - 64 + 142.0 / 3, 400 - 64 + 242.0 / 3, 300 - 64 + 242.0 / 3};
  expectRect(scene.markScreenRect(frameAt(0, logo)), launch, "on the launch image");
  expectRect(scene.markScreenRect(frameAt(540, logo)), launch, "before the pulse");
  // The pulse runs from 540 to 700 ms: down to 92 % at 600, about 30.7 pixels, above full size at
  // 650, and back when the flight begins. It scales about the centre, so the mark does not move
  // meanwhile.
  const Rect pulsed = scene.markScreenRect(frameAt(600, logo));
  EXPECT_NEAR(pulsed.width(), launch.width() * 0.92, 1e-9) << "shrunk to 92 %";
  EXPECT_EQ(pulsed.center(), launch.center());
  EXPECT_NEAR(scene.markScreenRect(frameAt(700, logo)).width(), launch.width(), 1e-9) << "back to full size";
  EXPECT_GT(scene.markScreenRect(frameAt(650, logo)).width(), launch.width()) << "with an overshoot";
  // In the header: origin (250, 80), 300 / 300 = 1 pixel per logo unit.
  expectRect(scene.markScreenRect(frameAt(1260, logo)), {250, 80, 350, 180}, "landed in the header");
  expectRect(scene.markScreenRect(frameAt(2000, logo)), {250, 80, 350, 180}, "and stays");
  const Rect half = scene.markScreenRect(frameAt(980, logo));
  // The centres lie at 300 on the launch image and at 80 + 50 = 130 in the header. The straight
  // line passes 215 half way, so the arc has to be above 175.
  EXPECT_LT(half.center().y, (launch.center().y + 130.0) / 2 - 40) << "the path arcs above the straight line";

  struct Case {
    double t, s;
  };
  // The mark gives way on landing and recovers within 240 ms, lowest half way at 1380.
  const Case squash[] = {{1260, 1}, {1380, 0.94}, {1500, 1}};
  for (const auto& c : squash) EXPECT_NEAR(scene.squash(frameAt(c.t, logo)), c.s, 1e-9) << c.t;
  // A coin is squashed less and for a shorter time: it is at 0.95 by 1335 ms and whole again by
  // 1410.
  RecordingScene coin(true);
  EXPECT_NEAR(coin.squash(frameAt(1335, logo)), 0.95, 1e-9);
  EXPECT_NEAR(coin.squash(frameAt(1410, logo)), 1, 1e-9);
  // A coin's header face keeps the launch mark's proportions (here square too).
  const Rect coinHeader = coin._headerMarkRect(frameAt(1260, logo));
  EXPECT_NEAR(coinHeader.width(), coinHeader.height(), 1e-9);
}

TEST(FlyAndDriveScene, theWordIsBesideTheMarkRetractsAndSlidesOutInTheHeader) {
  RecordingScene scene(false, true);
  Surface s;
  // Clearing before painting makes the result the word offsets of this one frame; an empty list
  // means that no word was drawn.
  auto topAt = [&](double t) {
    scene.words.clear();
    scene.paintTop(s.cr, frameAt(t, scene.logoSize()));
    return scene.words;
  };
  auto screenAt = [&](double t) {
    scene.words.clear();
    scene.paintScreen(s.cr, frameAt(t, scene.logoSize()));
    return scene.words;
  };
  EXPECT_EQ(topAt(0), std::vector<double>{0}) << "beside the mark as in the launch image";
  EXPECT_EQ(topAt(540), std::vector<double>{0});
  // The size is asserted first because the next checks read element 0.
  ASSERT_EQ(topAt(620).size(), 1u);
  EXPECT_LT(topAt(620)[0], 0);
  EXPECT_GT(topAt(620)[0], -150);
  // The word draws back from 540 to 700 ms until it is offset by its whole travel of 150. At
  // exactly 700 it is no longer drawn, so the end value has to be read just before.
  EXPECT_NEAR(topAt(699.999)[0], -150, 0.01) << "inside the mark by 700 ms";
  EXPECT_TRUE(topAt(700).empty());
  EXPECT_TRUE(screenAt(1259).empty()) << "the header has no word before the drive";
  // The drive takes the word from −150 to 0 between 1260 and 2050 ms. From then on it is still
  // painted in each frame checked, at offset 0.
  EXPECT_EQ(screenAt(1260), std::vector<double>{-150});
  EXPECT_EQ(screenAt(2050), std::vector<double>{0}) << "at rest in its place";
  EXPECT_EQ(screenAt(2900), std::vector<double>{0});
  EXPECT_EQ(scene.calls.back(), "mark 1.000000") << "drawn fully whitened throughout";
  RecordingScene plain(false, false);
  plain.words.clear();
  plain.paintTop(s.cr, frameAt(100, plain.logoSize()));
  EXPECT_TRUE(plain.words.empty()) << "without the word in the launch image, only the mark flies";
}

TEST(FlyAndDriveScene, aCoinShowsItsLaunchFaceUntilEdgeOnThenItsHeaderFace) {
  RecordingScene coin(true);
  Surface s;
  auto faceAt = [&](double t) {
    coin.calls.clear();
    coin.paintTop(s.cr, frameAt(t, coin.logoSize()));
    // The first recorded call names the face; "none" keeps an empty frame from reading past the
    // list.
    return coin.calls.empty() ? std::string("none") : coin.calls.front();
  };
  for (double t : {0.0, 700.0, 1350.0, 1500.0}) EXPECT_EQ(faceAt(t), "launch") << t;
  for (double t : {1540.0, 1690.0, 3000.0}) EXPECT_EQ(faceAt(t), "header") << t;
  // Edge-on at about 1520 ms.
  double lastLaunch = 0;
  // Searches in 1 ms steps for the last frame that still shows the launch face. Edge-on is
  // expected in the middle of the turn: (1350 + 1690) / 2 = 1520.
  for (double t = 1350; t <= 1690; t += 1)
    if (faceAt(t) == "launch") lastLaunch = t;
  EXPECT_NEAR(lastLaunch, 1520, 2);
  // The list is deliberately not cleared between the frames: 1629 adds nothing, then the first and
  // the last frame of the drive add −150 and 0.
  RecordingScene word(true);
  word.paintScreen(s.cr, frameAt(1629, word.logoSize()));
  EXPECT_TRUE(word.words.empty());
  word.paintScreen(s.cr, frameAt(1630, word.logoSize()));
  word.paintScreen(s.cr, frameAt(2420, word.logoSize()));
  EXPECT_EQ(word.words, (std::vector<double>{-150, 0})) << "the word slides from 1630 to 2420 ms";
}

TEST(ClientScenes, placeTheirLogosAsTheirConstantsSay) {
  WenlowIntro wenlow;
  expectRect(wenlow.markRect(), {0, 0, 88.36, 88.36}, "wenlow mark", 1e-2);
  expectRect(wenlow.launchMarkRect(false), _scaled(wenlow.markRect(), {8, 292.3}, 1.0974), "wenlow launch");
  EXPECT_TRUE(wenlow.wordInLaunch());
  EXPECT_GT(wenlow.wordTravel(), 0);
  // The word may not travel further than the logo is wide.
  EXPECT_LE(wenlow.wordTravel(), wenlow.logoSize().width);
  HalvendrupIntro halvendrup;
  // This logo has its own offset and scale for the dark and the light launch image, so the flag
  // must reach the rectangle or the flight would start at the wrong place.
  expectRect(halvendrup.launchMarkRect(true), _scaled(halvendrup.markRect(), {34, 103.9}, 3.450834879406308), "dark");
  expectRect(halvendrup.launchMarkRect(false), _scaled(halvendrup.markRect(), {0, 86.45}, 4.24860853432282), "light");
  EXPECT_NEAR(halvendrup.markRect().left, 0, 0.01) << "from part 0 to part 2";
  EXPECT_NEAR(halvendrup.markRect().right, 48, 0.01);
  VintalIntro vintal;
  EXPECT_TRUE(vintal.coin());
  // The travel is the distance from the mark's right edge to x = 719.2 in logo units, so it
  // changes with the mark.
  EXPECT_NEAR(vintal.wordTravel(), 719.2 - vintal.markRect().right, 0.01);
  EXPECT_EQ(SulkaIntro().wordTravel(), 333.5);
  EXPECT_EQ(SulkaIntro().headerMode(), WhitelabelImageMode::png);
}

TEST(QuorelIntro, theRoundFliesToTheLogosEndRollsToItsPlaceAndTurns) {
  QuorelIntro quorel;
  const Size logo = quorel.logoSize();
  // The round keeps its 360 to 383 proportions at a height of 427, which makes it about 401.4
  // wide.
  EXPECT_NEAR(quorel.roundSize(false).width, 360.0 * 427 / 383, 1e-9);
  EXPECT_EQ(quorel.roundSize(false).height, 427);
  auto f = [&](double t, bool dark = false) { return IntroFrame{t, {250, 80}, kScreen, logo, dark}; };
  const double s = f(0).headerScale();
  // The round is placed by its centre, so to touch the logo's end at 1324 it stops half its width
  // earlier, at about 1123.3.
  const double rightEnd = 1324 - quorel.roundSize(false).width / 2;
  // Read just before 1150 ms, where the flight gives way to the roll, to check that the two phases
  // meet at the same point.
  const auto atEnd = quorel.pose(f(1149.999));
  EXPECT_NEAR(atEnd.centre.x, 250 + rightEnd * s, 0.01) << "at the right end of the logo by 1150 ms";
  EXPECT_NEAR(atEnd.centre.y, 80 + 213.5 * s, 0.01);
  EXPECT_NEAR(quorel.rollX(f(1150)), rightEnd, 1e-9);
  EXPECT_NEAR(quorel.rollX(f(1850)), QuorelIntro::kAxis, 1e-9) << "on its axis by 1850 ms";
  // The flip starts only after the roll has ended: 1 at 1850 ms, and −1 at 2130 when the other
  // side is in front.
  EXPECT_NEAR(quorel.pose(f(1850)).flip, 1, 1e-9);
  EXPECT_NEAR(quorel.pose(f(2130)).flip, -1, 1e-9) << "its logo face by 2130 ms";
  EXPECT_NEAR(quorel.pose(f(1150)).rotation, -0.9, 1e-9);
  // Distance divided by the radius of 213.5 is the rolled angle in radians, and 2π makes it turns.
  // Rounding to whole turns lets the round arrive upright, whatever the exact distance is.
  const double turns = std::round((rightEnd - QuorelIntro::kAxis) / (427.0 / 2) / (2 * M_PI));
  EXPECT_NEAR(quorel.pose(f(1850)).rotation, -turns * 2 * M_PI, 1e-9) << "whole turns: it rolls without slipping";
  const auto pulse = quorel.pose(f(600));
  const auto start = quorel.pose(f(0));
  // This pulse goes down to 94 %, less deep than the 92 % of the common flight, so the scene has
  // its own value.
  EXPECT_NEAR(pulse.size.width, start.size.width * 0.94, 1e-9);
}

}  // namespace
}  // namespace intro
