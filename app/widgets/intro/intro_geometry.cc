/*
 * Turns a time in milliseconds into eased progress, and progress into the growing circle of the
 * flood. floodAt() only computes that circle; paintFlood() and clipCircle() put circles on a cairo
 * context by the even-odd rule. The first restores the context, while the second leaves its clip
 * in force, so its caller has to save and restore around it.
 */
#include "widgets/intro/intro_geometry.h"

#include <cmath>

namespace intro {

namespace curves {
// Like the other curves here, built at the first call and then shared; the reference stays valid
// until the program exits.
const toolkit::Curve& easeIn() {
  static const toolkit::Cubic curve(0.42, 0.0, 1.0, 1.0);
  return curve;
}
const toolkit::Curve& easeOut() {
  static const toolkit::Cubic curve(0.0, 0.0, 0.58, 1.0);
  return curve;
}
const toolkit::Curve& easeInCubic() {
  static const toolkit::Cubic curve(0.55, 0.055, 0.675, 0.19);
  return curve;
}
const toolkit::Curve& easeInOutCubic() {
  static const toolkit::Cubic curve(0.645, 0.045, 0.355, 1.0);
  return curve;
}
const toolkit::Curve& easeInOutSine() {
  static const toolkit::Cubic curve(0.445, 0.05, 0.55, 0.95);
  return curve;
}
const toolkit::Curve& easeInOutQuad() {
  static const toolkit::Cubic curve(0.455, 0.03, 0.515, 0.955);
  return curve;
}
const toolkit::Curve& easeOutQuad() {
  static const toolkit::Cubic curve(0.25, 0.46, 0.45, 0.94);
  return curve;
}
}  // namespace curves

// For t = 980 between 700 and 1260 the curve gets 280 / 560 = 0.5. start and end must differ, as
// their difference is the divisor.
double introInterval(const toolkit::Curve& curve, double t, double start, double end) {
  return curve.transform(clamp01((t - start) / (end - start)));
}

toolkit::Color _toWhite(toolkit::Color color, double amount) { return toolkit::lerpColor(color, kNearWhite, amount); }

Rect _scaled(const Rect& rect, Offset offset, double factor) {
  return {rect.left * factor + offset.x, rect.top * factor + offset.y, rect.right * factor + offset.x,
          rect.bottom * factor + offset.y};
}

void setSource(const Cairo::RefPtr<Cairo::Context>& cr, toolkit::Color color) {
  cr->set_source_rgba(color.red() / 255.0, color.green() / 255.0, color.blue() / 255.0, color.opacity());
}

Flood floodAt(double t, Size screen) {
  Flood flood;
  const Offset o{screen.width / 2, screen.height / 2};
  flood.c = introInterval(curves::easeInCubic(), t, 220, 760);
  // Half the diagonal plus 8 takes the full circle past the screen's corners: 508 on an 800 by 600
  // screen.
  flood.radius = (std::sqrt(screen.width * screen.width + screen.height * screen.height) / 2 + 8) * flood.c;
  flood.circle = Rect::fromCenter(o, 2 * flood.radius, 2 * flood.radius);
  flood.launchBox = Rect::fromCenter(o, kLaunchBox, kLaunchBox);
  const Offset corner = flood.launchBox.topLeft() - o;
  // The box's corners lie about 90.5 from the centre, so on that screen it is covered from c of
  // about 0.18.
  flood.covered = flood.c > 0 && flood.radius >= std::hypot(corner.x, corner.y);
  return flood;
}

void paintFlood(const Cairo::RefPtr<Cairo::Context>& cr, Size canvas, toolkit::Color color, Offset center, double radius) {
  cr->save();
  cr->begin_new_path();
  cr->rectangle(0, 0, canvas.width, canvas.height);
  if (radius > 0) {
    // Keeps cairo from joining the rectangle to the arc with a line. The circle then lies inside
    // two shapes, which even-odd leaves unpainted.
    cr->begin_new_sub_path();
    cr->arc(center.x, center.y, radius, 0, 2 * M_PI);
  }
  cr->set_fill_rule(Cairo::FILL_RULE_EVEN_ODD);
  setSource(cr, color);
  cr->fill();
  cr->restore();
}

void clipCircle(const Cairo::RefPtr<Cairo::Context>& cr, Size canvas, const Rect& rect, bool inverted) {
  cr->begin_new_path();
  // Handled first because the scale below would be 0, which cairo rejects.
  if (rect.width() <= 0 || rect.height() <= 0) {
    if (inverted) return;  // nothing to cut out: the whole canvas stays
    cr->rectangle(0, 0, 0, 0);
    cr->clip();
    return;
  }
  if (inverted) cr->rectangle(0, 0, canvas.width, canvas.height);
  cr->begin_new_sub_path();
  cr->save();
  cr->translate(rect.center().x, rect.center().y);
  cr->scale(rect.width() / 2, rect.height() / 2);
  cr->arc(0, 0, 1, 0, 2 * M_PI);
  // The path is not part of the saved state, so the oval survives while the scaling is undone.
  cr->restore();
  cr->set_fill_rule(Cairo::FILL_RULE_EVEN_ODD);
  cr->clip();
}

}  // namespace intro
