// The kit's page routes: a page that fades in through a curve, and a page that shows at once
// when pushed but leaves with the standard page transition.
#pragma once

#include <chrono>
#include <functional>

#include "platform/toolkit/curves.h"
#include "platform/toolkit/navigator.h"

namespace ui {

// The toolkit's standard page-route duration.
inline constexpr async::Duration kStandardPageDuration = std::chrono::milliseconds(300);

// The new page's opacity is the route's animation through `curve` (all callers: ease-in-out).
class FadePageRoute : public toolkit::Route {
 public:
  explicit FadePageRoute(std::function<Gtk::Widget*()> build, const toolkit::Curve& curve = toolkit::curves::easeInOut())
      : _build(std::move(build)), _curve(curve) {}
  Gtk::Widget* buildPage(toolkit::Navigator&) override { return _build(); }
  async::Duration transitionDuration() override { return kStandardPageDuration; }
  void applyTransition(Gtk::Widget& page, double value) override { page.set_opacity(_curve.transform(value)); }

 private:
  std::function<Gtk::Widget*()> _build;
  const toolkit::Curve& _curve;
};

// The standard page route, except that the first time its duration is asked for (when it is
// pushed or put in place of another route) it answers zero: it shows at once, and animates
// normally when popped.
class NoForwardAnimationMaterialPageRoute : public toolkit::Route {
 public:
  explicit NoForwardAnimationMaterialPageRoute(std::function<Gtk::Widget*()> build) : _build(std::move(build)) {}
  Gtk::Widget* buildPage(toolkit::Navigator&) override { return _build(); }
  async::Duration transitionDuration() override {
    if (!_durationAsked) {
      _durationAsked = true;
      return async::Duration::zero();
    }
    return kStandardPageDuration;
  }
  async::Duration reverseTransitionDuration() override { return transitionDuration(); }
  void applyTransition(Gtk::Widget& page, double value) override {
    page.set_opacity(toolkit::curves::fastOutSlowIn().transform(value));
  }
  bool durationAsked() const { return _durationAsked; }

 private:
  std::function<Gtk::Widget*()> _build;
  bool _durationAsked = false;
};

}  // namespace ui
