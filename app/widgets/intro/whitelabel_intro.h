// The white-label intro: which scene the build's flavour plays, and the two controls that the
// sign-in background shows while it plays, the header that reserves the logo's place and the
// overlay that swallows the launch screen and draws the flying logo. On this platform no intro
// plays (enabled() is false) and the sign-in background shows the static banner.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>

#include <memory>
#include <optional>

#include "flavors/flavor.h"
#include "flavors/whitelabel.h"
#include "platform/toolkit/animation_controller.h"
#include "widgets/intro/fly_and_drive_scene.h"

namespace intro {

class WhitelabelIntro {
 public:
  // Only the mobile platforms play intros.
  static bool enabled();
  // The build flavour's scene, chosen on the first call and kept for the run (also when none).
  static std::shared_ptr<FlyAndDriveScene> scene();
  // The image mode of the flavour's header picture: the logo's, or the banner's without a logo.
  static flavors::WhitelabelImageMode _headerMode();
  static flavors::WhitelabelImageMode _headerMode(flavors::WhitelabelImageMode logo, flavors::WhitelabelImageMode banner);
  // The scene of `flavor`, or null when it has none or its header mode is not `headerMode`.
  static std::shared_ptr<FlyAndDriveScene> sceneFor(flavors::Flavor flavor, flavors::WhitelabelImageMode headerMode);
  // Starts the scene's loading of its pictures (not awaited).
  static void load();
  static void resetForTesting();
};

// The header's box that will hold the logo, shared by the header and the overlay: its top-left
// corner is the header origin of the frames.
class IntroKey {
 public:
  void attach(Gtk::Widget* box) { _box = box; }
  // The box's top-left corner in `relativeTo`'s coordinates, once it is laid out.
  std::optional<Offset> origin(Gtk::Widget& relativeTo) const;

 private:
  Gtk::Widget* _box = nullptr;
};

class WhitelabelIntroHeader : public Gtk::Box {
 public:
  static constexpr double kSubtitleRise = 10;
  WhitelabelIntroHeader(toolkit::AnimationController& controller, IntroKey& key, std::shared_ptr<FlyAndDriveScene> scene);

  // The subtitle's opacity at t (its rise is (1 − v) × 10).
  static double subtitleProgress(const WhitelabelIntroScene& scene, double t);
  bool showsBanner() const { return _banner; }

 private:
  void _update();
  toolkit::AnimationController& _controller;
  std::shared_ptr<FlyAndDriveScene> _scene;
  Gtk::Widget* _keyBox = nullptr;
  std::vector<Gtk::Widget*> _subtitle;
  bool _banner = false;
};

// Takes no pointer input; redrawn on every tick of the controller.
class WhitelabelIntroOverlay : public Gtk::DrawingArea {
 public:
  WhitelabelIntroOverlay(toolkit::AnimationController& controller, IntroKey& key, std::shared_ptr<FlyAndDriveScene> scene,
                         toolkit::Color launchBackground, bool dark);

  // The frame of this drawing, or nothing while the key's box is not laid out.
  std::optional<IntroFrame> frame();

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_realize() override;

 private:
  double _t() const;
  toolkit::AnimationController& _controller;
  IntroKey& _key;
  std::shared_ptr<FlyAndDriveScene> _scene;
  toolkit::Color _background;
  bool _dark;
  Image _launchPicture;
};

// The launch picture fitted into the launch box, cut by the inverted circle of the flood.
void paintLaunchPicture(const Canvas& cr, Size canvas, const Image& picture, const Flood& flood);

}  // namespace intro
