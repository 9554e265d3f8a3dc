// The home page's take-over from the launch picture: the page grows from 97 % to full size while
// a layer of the launch screen above it fades out, starting two frames after the page is first
// shown. Used only when the first launch played an intro, so never on this platform.
#pragma once

#include <gtkmm/overlay.h>

#include <memory>

#include "platform/async/clock.h"
#include "platform/toolkit/animation_controller.h"
#include "widgets/intro/intro_geometry.h"

namespace intro {

class LogoRevealTransition : public Gtk::Overlay {
 public:
  static constexpr std::chrono::milliseconds kDuration{300};

  // `child` is the page (managed).
  LogoRevealTransition(Gtk::Widget* child, toolkit::Color launchBackground, bool dark,
                       async::Clock& clock = async::defaultClock());

  // At curved value v: the page's scale, the launch layer's opacity and its picture's scale.
  static double pageScale(double v) { return 0.97 + 0.03 * v; }
  static double layerOpacity(double v) { return 1 - v; }
  static double pictureScale(double v) { return 1 - 0.06 * v; }

  double value() const;
  bool started() const { return _controller && _controller->status() != toolkit::AnimationStatus::dismissed; }
  bool showsLaunchLayer() const { return value() < 1; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  toolkit::AnimationController& _controllerOnFirstUse();
  async::Clock& _clock;
  std::unique_ptr<toolkit::AnimationController> _controller;
  class RevealLayer* _layer = nullptr;
  Gtk::Widget* _page;
};

}  // namespace intro
