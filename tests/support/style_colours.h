// The colours a widget's style gives it now: its text colour and its background.
#pragma once

#include <gtkmm/widget.h>

#include "contrast.h"

namespace ui_test {

inline Rgb textColour(Gtk::Widget& widget) {
  auto style = widget.get_style_context();
  const Gdk::RGBA colour = style->get_color(style->get_state());
  return {colour.get_red(), colour.get_green(), colour.get_blue()};
}

inline Rgb backgroundColour(Gtk::Widget& widget) {
  GtkStyleContext* style = gtk_widget_get_style_context(widget.gobj());
  GdkRGBA* fill = nullptr;
  gtk_style_context_get(style, gtk_style_context_get_state(style), "background-color", &fill, nullptr);
  Rgb out{fill->red, fill->green, fill->blue};
  gdk_rgba_free(fill);
  return out;
}

}  // namespace ui_test
