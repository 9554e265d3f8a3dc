// Paths and paints the program's own drawing shares.
#pragma once

#include <cairomm/context.h>

#include "platform/toolkit/color.h"

namespace toolkit {

// A new closed sub-path: the rectangle with its corners rounded by `radius`, which shrinks to fit
// half the shorter side.
void roundedRectangle(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double width, double height,
                      double radius);

// The radii of a rectangle's four corners.
struct CornerRadii {
  double topLeft = 0, topRight = 0, bottomRight = 0, bottomLeft = 0;
};
// The same with a radius of its own at each corner, each shrunk to fit half the shorter side.
void roundedRectangle(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double width, double height,
                      const CornerRadii& radii);

// Paints with `color`, its opacity included.
void setSourceColor(const Cairo::RefPtr<Cairo::Context>& cr, Color color);

}  // namespace toolkit
