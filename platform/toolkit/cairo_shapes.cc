/*
 * Builds rounded-rectangle paths and sets colours on a cairomm context; filling or stroking is
 * left to the caller.
 */
#include "platform/toolkit/cairo_shapes.h"

#include <algorithm>
#include <cmath>

namespace toolkit {

void roundedRectangle(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double width, double height,
                      double radius) {
  roundedRectangle(cr, x, y, width, height, CornerRadii{radius, radius, radius, radius});
}

void roundedRectangle(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double width, double height,
                      const CornerRadii& radii) {
  // Half of each side is the limit, so neighbouring arcs cannot overlap: radius 30 in a 100 by 40
  // box becomes 20. A negative radius or size gives 0, a square corner.
  auto fit = [&](double radius) { return std::max(0.0, std::min({radius, width / 2, height / 2})); };
  const double tl = fit(radii.topLeft), tr = fit(radii.topRight), br = fit(radii.bottomRight), bl = fit(radii.bottomLeft);
  // Without this, a line would run from the current point to the first arc.
  cr->begin_new_sub_path();
  // The arcs run clockwise on screen, and cairo joins each to the one before with a straight line,
  // which draws the sides.
  cr->arc(x + width - tr, y + tr, tr, -M_PI / 2, 0);
  cr->arc(x + width - br, y + height - br, br, 0, M_PI / 2);
  cr->arc(x + bl, y + height - bl, bl, M_PI / 2, M_PI);
  cr->arc(x + tl, y + tl, tl, M_PI, 3 * M_PI / 2);
  cr->close_path();
}

void setSourceColor(const Cairo::RefPtr<Cairo::Context>& cr, Color color) {
  cr->set_source_rgba(color.red() / 255.0, color.green() / 255.0, color.blue() / 255.0, color.opacity());
}

}  // namespace toolkit
