// Geometry, curves and timing shared by the intros: points, sizes and rects in logical pixels
// (or a logo's own units), the interval rule, the timing of a scene and one frame of it.
#pragma once

#include <cairomm/context.h>

#include <algorithm>
#include <chrono>

#include "platform/toolkit/color.h"
#include "platform/toolkit/curves.h"

namespace intro {

struct Offset {
  double x = 0;
  double y = 0;
  constexpr Offset operator+(Offset o) const { return {x + o.x, y + o.y}; }
  constexpr Offset operator-(Offset o) const { return {x - o.x, y - o.y}; }
  constexpr Offset operator*(double f) const { return {x * f, y * f}; }
  constexpr Offset operator/(double f) const { return {x / f, y / f}; }
  constexpr bool operator==(const Offset&) const = default;
};

struct Size {
  double width = 0;
  double height = 0;
  constexpr Size operator*(double f) const { return {width * f, height * f}; }
  constexpr bool operator==(const Size&) const = default;
};

// (left, top, right, bottom).
struct Rect {
  double left = 0, top = 0, right = 0, bottom = 0;
  constexpr double width() const { return right - left; }
  constexpr double height() const { return bottom - top; }
  constexpr Size size() const { return {width(), height()}; }
  constexpr Offset topLeft() const { return {left, top}; }
  constexpr Offset center() const { return {(left + right) / 2, (top + bottom) / 2}; }
  constexpr Rect shift(Offset o) const { return {left + o.x, top + o.y, right + o.x, bottom + o.y}; }
  constexpr Rect inflate(double d) const { return {left - d, top - d, right + d, bottom + d}; }
  constexpr Rect join(const Rect& o) const {
    return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right), std::max(bottom, o.bottom)};
  }
  static constexpr Rect fromCenter(Offset c, double w, double h) {
    return {c.x - w / 2, c.y - h / 2, c.x + w / 2, c.y + h / 2};
  }
  constexpr bool operator==(const Rect&) const = default;
};

// The quadratic Bézier from a through control c to b at p.
constexpr Offset bezier(Offset a, Offset c, Offset b, double p) {
  return a * ((1 - p) * (1 - p)) + c * (2 * (1 - p) * p) + b * (p * p);
}

constexpr double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// The curves of the intros beside the toolkit's standard ones.
namespace curves {
const toolkit::Curve& easeIn();
const toolkit::Curve& easeOut();
const toolkit::Curve& easeInCubic();
const toolkit::Curve& easeInOutCubic();
const toolkit::Curve& easeInOutSine();
const toolkit::Curve& easeInOutQuad();
const toolkit::Curve& easeOutQuad();
}  // namespace curves

// The curve applied to clamp((t − start) / (end − start), 0, 1).
double introInterval(const toolkit::Curve& curve, double t, double start, double end);

// The foreground of every brand element on the dark sign-in background.
inline constexpr toolkit::Color kNearWhite(0xFFFFFBFF);
// The colour moved toward the near-white by `amount`.
toolkit::Color _toWhite(toolkit::Color color, double amount);
// Each edge multiplied by `factor`, then shifted by `offset`.
Rect _scaled(const Rect& rect, Offset offset, double factor);

void setSource(const Cairo::RefPtr<Cairo::Context>& cr, toolkit::Color color);

// The timing of a scene, in milliseconds; a coin scene lasts 430 ms longer.
struct SceneTiming {
  explicit constexpr SceneTiming(bool coin) : extra(coin ? 430 : 0), coin(coin) {}
  std::chrono::milliseconds duration() const { return std::chrono::milliseconds(2900 + extra); }
  std::chrono::milliseconds cardDelay() const { return std::chrono::milliseconds(2150 + extra); }
  constexpr double subtitleStart() const { return 2050 + extra; }
  constexpr double subtitleEnd() const { return subtitleStart() + 400; }
  constexpr double driveStart() const { return coin ? 1630 : 1260; }
  constexpr double driveEnd() const { return driveStart() + 790; }
  int extra;
  bool coin;
};

// The launch image's size on the launch screen, and the units of its own space.
inline constexpr double kLaunchBox = 128;
inline constexpr double kLaunchUnits = 384;

// One frame of a scene, made anew for every drawing of the overlay.
struct IntroFrame {
  double t = 0;         // milliseconds since the scene started
  Offset headerOrigin;  // top-left corner of the header's logo box on the screen
  Size screenSize;
  Size logoSize;
  bool dark = false;  // the launch screen is dark

  // The header shows the logo 300 wide.
  double headerScale() const { return 300 / logoSize.width; }
  Offset center() const { return {screenSize.width / 2, screenSize.height / 2}; }
  double at(double start, double end, const toolkit::Curve& curve = toolkit::curves::linear()) const {
    return introInterval(curve, t, start, end);
  }
  // A point of the launch image's 384-unit space on the screen.
  Offset launch(Offset point) const {
    return center() + point / kLaunchUnits * kLaunchBox - Offset{kLaunchBox / 2, kLaunchBox / 2};
  }
  // Maps logo units onto the header.
  void toHeader(const Cairo::RefPtr<Cairo::Context>& cr) const {
    cr->translate(headerOrigin.x, headerOrigin.y);
    cr->scale(headerScale(), headerScale());
  }
  bool operator==(const IntroFrame&) const = default;
};

// The flood that swallows the launch screen: progress c over 220 to 760 ms, the circle's
// radius, its square F around the screen centre, the launch box, and whether the circle has
// passed the launch box's corners.
struct Flood {
  double c = 0;
  double radius = 0;
  Rect circle;
  Rect launchBox;
  bool covered = false;
};
Flood floodAt(double t, Size screen);

// The flood painter: the canvas in `color` except, for a radius above 0, the circle around
// `center`.
void paintFlood(const Cairo::RefPtr<Cairo::Context>& cr, Size canvas, toolkit::Color color, Offset center, double radius);
// The circle clipper: clips to the oval inscribed in `rect`, or inverted to the canvas minus
// it. A rect without width clips everything away, inverted nothing.
void clipCircle(const Cairo::RefPtr<Cairo::Context>& cr, Size canvas, const Rect& rect, bool inverted);

}  // namespace intro
