// Paths and paints the program's own drawing shares.
#pragma once

#include <cairomm/context.h>

#include "platform/toolkit/color.h"

namespace toolkit {

// A new closed sub-path: the rectangle with its corners rounded by `radius`, which shrinks to fit
// half the shorter side.
void roundedRectangle(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double width, double height,
                      double radius);

// Paints with `color`, its opacity included.
void setSourceColor(const Cairo::RefPtr<Cairo::Context>& cr, Color color);

}  // namespace toolkit
