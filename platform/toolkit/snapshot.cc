/*
 * Draws a widget into an in-memory cairo image and writes such images to PNG files.
 */
#include "platform/toolkit/snapshot.h"

#include <cairomm/context.h>

#include <stdexcept>

namespace toolkit {

Cairo::RefPtr<Cairo::ImageSurface> snapshot(Gtk::Widget& widget) {
  const int width = widget.get_allocated_width();
  const int height = widget.get_allocated_height();
  // A widget not yet laid out has an allocation of 1 by 1 at most.
  if (width <= 1 && height <= 1) return {};
  const int scale = widget.get_scale_factor();
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width * scale, height * scale);
  // At scale 2 a 100 by 40 widget gets 200 by 80 pixels, while drawing still uses logical units.
  cairo_surface_set_device_scale(surface->cobj(), scale, scale);
  auto context = Cairo::Context::create(surface);
  gtk_widget_draw(widget.gobj(), context->cobj());
  surface->flush();
  return surface;
}

void savePng(const Cairo::RefPtr<Cairo::ImageSurface>& picture, const std::string& path) {
  if (!picture) throw std::runtime_error("no picture to save: " + path);
  if (cairo_surface_write_to_png(picture->cobj(), path.c_str()) != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error("cannot write " + path);
}

}  // namespace toolkit
