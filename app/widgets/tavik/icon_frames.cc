/*
 * Paints a card-coloured shape behind a child widget, a circle for one class and a rounded
 * rectangle for the other. Both fill the shape first and then let Gtk::Box draw the child over it.
 */
#include "widgets/tavik/icon_frames.h"

#include <cmath>

#include "frame/theme.h"
#include "platform/toolkit/cairo_shapes.h"
#include "widgets/tavik/material_icons.h"

namespace tavik {

CustomIconWidget::CustomIconWidget(const std::string& icon) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  set_app_paintable(true);
  set_size_request(kDiameter, kDiameter);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  // The icon's colour is passed once, here, while on_draw reads the card colour anew at each draw.
  auto* image = iconImage(icon, kIconSize, frame::themeInForce().primaryColor);
  image->set_halign(Gtk::ALIGN_CENTER);
  image->set_valign(Gtk::ALIGN_CENTER);
  pack_start(*image, true, true);
  show_all_children();
}

bool CustomIconWidget::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
  toolkit::setSourceColor(cr, frame::themeInForce().cardColor);
  // The shorter side sets the radius, so a 40 × 30 allocation still gives a circle, of radius 15.
  cr->arc(w / 2, h / 2, std::min(w, h) / 2, 0, 2 * M_PI);
  cr->fill();
  return Gtk::Box::on_draw(cr);
}

IconContainer::IconContainer(Gtk::Widget& control) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  set_app_paintable(true);
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_CENTER);
  // The margins make the frame larger than its control: one of 24 × 24 asks for 40 × 40.
  control.set_margin_start(kPadding);
  control.set_margin_end(kPadding);
  control.set_margin_top(kPadding);
  control.set_margin_bottom(kPadding);
  pack_start(control, true, true);
  show_all_children();
}

bool IconContainer::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  toolkit::setSourceColor(cr, frame::themeInForce().cardColor);
  toolkit::roundedRectangle(cr, 0, 0, get_allocated_width(), get_allocated_height(), kRadius);
  cr->fill();
  return Gtk::Box::on_draw(cr);
}

}  // namespace tavik
