// The intro scenes of the six client flavours. Their logos here are stand-in artwork of our own
// (a mark and block letters in the logo's proportions); the constants that place the logo
// follow from it as the scenes define.
#pragma once

#include <vector>

#include "widgets/intro/fly_and_drive_scene.h"

namespace intro {

// The parts of a scene type, parsed once per program run, and its clip right of the mark.
struct SceneArt {
  std::vector<IntroPart> parts;
  IntroPath clip;
  Rect clipBounds;
};

class HalvendrupIntro final : public FlyAndDriveScene {
 public:
  static const WhitelabelLogo& logo();
  Size logoSize() const override { return logo().size; }
  Rect markRect() const override;
  Rect launchMarkRect(bool dark) const override;
  double wordTravel() const override;
  void paintMark(const Canvas& canvas, double whiteness) override;
  void paintWord(const Canvas& canvas, double dx, double whiteness) override;

 private:
  static const SceneArt& _art();
};

class JorviIntro final : public FlyAndDriveScene {
 public:
  static const WhitelabelLogo& logo();
  Size logoSize() const override { return logo().size; }
  Rect markRect() const override;
  Rect launchMarkRect(bool) const override { return {2, 24, 383, 362}; }
  double wordTravel() const override;
  void paintMark(const Canvas& canvas, double whiteness) override;
  void paintWord(const Canvas& canvas, double dx, double whiteness) override;

 private:
  static const SceneArt& _art();
};

class WenlowIntro final : public FlyAndDriveScene {
 public:
  static const WhitelabelLogo& logo();
  Size logoSize() const override { return logo().size; }
  bool wordInLaunch() const override { return true; }
  Rect markRect() const override;
  Rect launchMarkRect(bool dark) const override;
  double wordTravel() const override;
  void paintMark(const Canvas& canvas, double whiteness) override;
  void paintWord(const Canvas& canvas, double dx, double whiteness) override;

 private:
  static const SceneArt& _art();
};

class VintalIntro final : public LaunchImages {
 public:
  static const WhitelabelLogo& logo();
  Size logoSize() const override { return logo().size; }
  bool coin() const override { return true; }
  Rect markRect() const override;
  Rect launchMarkRect(bool) const override { return {38, 0, 348, 383}; }
  double wordTravel() const override;
  void paintHeaderMark(const Canvas& canvas) override;
  void paintLaunchMark(const Canvas& canvas, const IntroFrame& frame, const Rect& rect, double whiteness) override;
  void paintWord(const Canvas& canvas, double dx, double whiteness) override;

 private:
  static const std::vector<IntroPart>& _parts();
};

class SulkaIntro final : public LaunchImages {
 public:
  async::Task<void> load() override;
  flavors::WhitelabelImageMode headerMode() const override { return flavors::WhitelabelImageMode::png; }
  Size logoSize() const override { return {397, 88}; }
  bool coin() const override { return true; }
  Rect markRect() const override { return {0, 0, 63.5, 88}; }
  Rect launchMarkRect(bool) const override { return {0, 16, 383, 375}; }
  double wordTravel() const override { return 333.5; }
  void paintHeaderMark(const Canvas& canvas) override;
  void paintLaunchMark(const Canvas& canvas, const IntroFrame& frame, const Rect& rect, double whiteness) override;
  void paintWord(const Canvas& canvas, double dx, double whiteness) override;

 private:
  Image _logo;
};

// Replaces both layers: the round of the launch image flies to the right end of the logo,
// rolls to its place and turns to its logo face while the word is uncovered behind it.
class QuorelIntro final : public LaunchImages {
 public:
  static constexpr Rect kRound{184, 0, 451, 427};
  static constexpr double kAxis = 317.5;
  static constexpr double kLogoWidth = 1324;

  async::Task<void> load() override;
  flavors::WhitelabelImageMode headerMode() const override { return flavors::WhitelabelImageMode::png; }
  Size logoSize() const override { return {kLogoWidth, 428}; }
  Rect markRect() const override { return kRound; }
  Rect launchMarkRect(bool dark) const override;
  double wordTravel() const override { return 0; }

  // The round's size in logo units for the light or dark launch image.
  Size roundSize(bool dark) const;
  // Where the round is in this frame: centre and size on the screen, turn in radians, and the
  // flip factor (1: launch face, −1: logo face).
  struct Pose {
    Offset centre;
    Size size;
    double rotation = 0;
    double flip = 1;
  };
  Pose pose(const IntroFrame& frame) const;
  // The round's x in logo units while it rolls (from 1150 ms).
  double rollX(const IntroFrame& frame) const;

  void paintTop(const Canvas& canvas, const IntroFrame& frame) override;
  void paintScreen(const Canvas& canvas, const IntroFrame& frame) override;

 private:
  Image _logo;
};

}  // namespace intro
