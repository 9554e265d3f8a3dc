/*
 * Evaluates easing curves. Curve::transform settles the ends itself, so subclasses are asked only
 * for values between them and need not hit 0 and 1 exactly. The shared curves are built on first
 * use and live until the program exits, which suits Interval: it keeps only a reference, so its
 * inner curve must outlive it.
 */
#include "platform/toolkit/curves.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace toolkit {

double Curve::transform(double t) const {
  if (t <= 0.0) return 0.0;
  if (t >= 1.0) return 1.0;
  return _transformInternal(t);
}

namespace {
// One coordinate of a Bézier whose ends are 0 and 1; the term for the start point is zero and left
// out.
double evaluateCubic(double a, double b, double m) {
  return 3 * a * (1 - m) * (1 - m) * m + 3 * b * (1 - m) * m * m + m * m * m;
}
}  // namespace

double Cubic::_transformInternal(double t) const {
  // Find the curve parameter whose x is t by bisection (x is monotonic for control points in
  // [0, 1]), then read y there.
  constexpr double kErrorBound = 1e-7;
  double start = 0.0;
  double end = 1.0;
  for (int i = 0; i < 100; ++i) {
    // Halves the range until x is close enough. For (0.42, 0, 0.58, 1) and t = 0.5 the first
    // midpoint, 0.5, already fits and gives y = 0.5.
    const double midpoint = (start + end) / 2;
    const double estimate = evaluateCubic(_a, _c, midpoint);
    if (std::abs(t - estimate) < kErrorBound) return evaluateCubic(_b, _d, midpoint);
    if (estimate < t) start = midpoint;
    else end = midpoint;
  }
  return evaluateCubic(_b, _d, (start + end) / 2);
}

Interval::Interval(double begin, double end, const Curve& curve) : _begin(begin), _end(end), _curve(curve) {
  // Written as a negated condition so that NaN is rejected too.
  if (!(begin >= 0.0 && begin <= end && end <= 1.0)) throw std::invalid_argument("interval outside [0, 1]");
}

double Interval::_transformInternal(double t) const {
  // An interval without length is a jump from 0 to 1 and would divide by zero below.
  if (_end == _begin) return t < _begin ? 0.0 : 1.0;
  return _curve.transform(std::clamp((t - _begin) / (_end - _begin), 0.0, 1.0));
}

namespace {
class Linear final : public Curve {
 protected:
  double _transformInternal(double t) const override { return t; }
};

class ElasticOut final : public Curve {
 protected:
  double _transformInternal(double t) const override {
    constexpr double period = 0.4;
    // A quarter period of shift starts the sine at -1, so the value begins at 0. At t = 1 the
    // formula would give about 1.001; transform() returns 1 there instead.
    const double s = period / 4.0;
    return std::pow(2.0, -10 * t) * std::sin((t - s) * (std::numbers::pi * 2.0) / period) + 1.0;
  }
};
}  // namespace

namespace curves {
const Curve& linear() {
  static const Linear curve;
  return curve;
}
const Curve& easeInOut() {
  static const Cubic curve(0.42, 0.0, 0.58, 1.0);
  return curve;
}
const Curve& fastOutSlowIn() {
  static const Cubic curve(0.4, 0.0, 0.2, 1.0);
  return curve;
}
const Curve& easeOutCubic() {
  static const Cubic curve(0.215, 0.61, 0.355, 1.0);
  return curve;
}
const Curve& easeOutBack() {
  static const Cubic curve(0.175, 0.885, 0.32, 1.275);
  return curve;
}
const Curve& elasticOut() {
  static const ElasticOut curve;
  return curve;
}
}  // namespace curves

}  // namespace toolkit
