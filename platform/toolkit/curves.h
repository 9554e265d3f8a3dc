// Easing curves: maps from animation progress t in [0, 1] to an eased value, 0 at 0 and 1 at 1.
#pragma once

#include <memory>

namespace toolkit {

class Curve {
 public:
  virtual ~Curve() = default;
  // t is clamped to [0, 1]; the ends map exactly to 0 and 1.
  double transform(double t) const;

 protected:
  virtual double _transformInternal(double t) const = 0;
};

// A cubic Bézier from (0, 0) to (1, 1) with control points (a, b) and (c, d), like CSS
// cubic-bezier(a, b, c, d).
class Cubic final : public Curve {
 public:
  constexpr Cubic(double a, double b, double c, double d) : _a(a), _b(b), _c(c), _d(d) {}

 protected:
  double _transformInternal(double t) const override;

 private:
  double _a, _b, _c, _d;
};

// The curve mirrored through the centre: 1 − curve(1 − t). Used when an animation runs in
// reverse and should retrace the forward motion.
class FlippedCurve final : public Curve {
 public:
  explicit FlippedCurve(const Curve& curve) : _curve(curve) {}

 protected:
  double _transformInternal(double t) const override { return 1.0 - _curve.transform(1.0 - t); }

 private:
  const Curve& _curve;
};

// The curve applied to the part of t between begin and end: 0 before begin, 1 after end.
class Interval final : public Curve {
 public:
  Interval(double begin, double end, const Curve& curve);

 protected:
  double _transformInternal(double t) const override;

 private:
  double _begin, _end;
  const Curve& _curve;
};

namespace curves {
const Curve& linear();
// (0.42, 0, 0.58, 1): page fades.
const Curve& easeInOut();
// (0.4, 0, 0.2, 1): the container transform and other movements.
const Curve& fastOutSlowIn();
// (0.215, 0.61, 0.355, 1): fade-and-rise entrances.
const Curve& easeOutCubic();
// (0.175, 0.885, 0.32, 1.275): ends with a small overshoot above 1.
const Curve& easeOutBack();
// An oscillation that settles on 1, period 0.4.
const Curve& elasticOut();
}  // namespace curves

}  // namespace toolkit
