#include "platform/toolkit/cairo_shapes.h"

#include <algorithm>
#include <cmath>

namespace toolkit {

void roundedRectangle(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double width, double height,
                      double radius) {
  radius = std::max(0.0, std::min({radius, width / 2, height / 2}));
  cr->begin_new_sub_path();
  cr->arc(x + width - radius, y + radius, radius, -M_PI / 2, 0);
  cr->arc(x + width - radius, y + height - radius, radius, 0, M_PI / 2);
  cr->arc(x + radius, y + height - radius, radius, M_PI / 2, M_PI);
  cr->arc(x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
  cr->close_path();
}

void setSourceColor(const Cairo::RefPtr<Cairo::Context>& cr, Color color) {
  cr->set_source_rgba(color.red() / 255.0, color.green() / 255.0, color.blue() / 255.0, color.opacity());
}

}  // namespace toolkit
