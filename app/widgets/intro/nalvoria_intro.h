// The Nalvoria flavour's intro: a road sign flies from the launch image into the header, a figure
// runs in beside it and the letters of the two-word word mark pop up around it. Not played on
// this platform.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>

#include <vector>

#include "platform/toolkit/animation_controller.h"
#include "widgets/intro/whitelabel_intro.h"

namespace intro {

class NalvoriaIntro {
 public:
  static constexpr double kDuration = 2700;
  static constexpr double kLogoScale = 0.75;  // pixels per logo unit
  static constexpr Size kKeyBox{300, 102};

  static bool enabled();
  static double _t(const toolkit::AnimationController& controller) { return controller.value() * kDuration; }
  static double _interval(double t, double start, double end, const toolkit::Curve& curve = toolkit::curves::linear()) {
    return introInterval(curve, t, start, end);
  }

  // The sign's landing bounce (logo units, downward).
  static double bounce(double t);

  struct Figure {
    bool shown = false;
    double progress = 0;  // i
    double hop = 0, lean = 0, wobble = 0, headBob = 0, squash = 1;
  };
  static Figure figure(double t);

  struct Letter {
    bool shown = false;
    double pop = 0, alpha = 0, shift = 0, scale = 0;
  };
  // Letter i of n of a word growing in `direction` (−1 leftward, +1 rightward) from `start`.
  static Letter letter(double t, std::size_t i, std::size_t n, int direction, double start);

  struct Sign {
    Offset position;
    double rotation = 0, scale = 0;
    toolkit::Color colour;
  };
  static Sign sign(double t, Offset headerOrigin, Size screen);
};

// The logo's painter over the whole screen: the figure and the letters (screen layer) or the
// flying sign (sign layer).
enum class LogoLayer { screen, sign };
const char* nameOf(LogoLayer layer);

void paintNalvoriaLogo(const Canvas& cr, double t, Offset headerOrigin, Size screen, LogoLayer layer);

class NalvoriaIntroHeader : public Gtk::Box {
 public:
  NalvoriaIntroHeader(toolkit::AnimationController& controller, IntroKey& key);
  bool showsBanner() const { return _banner; }

 private:
  void _update();
  toolkit::AnimationController& _controller;
  bool _banner = false;
};

class NalvoriaIntroOverlay : public Gtk::DrawingArea {
 public:
  NalvoriaIntroOverlay(toolkit::AnimationController& controller, IntroKey& key, toolkit::Color launchBackground, bool dark);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_realize() override;

 private:
  toolkit::AnimationController& _controller;
  IntroKey& _key;
  toolkit::Color _background;
  Image _launchPicture;
};

}  // namespace intro
