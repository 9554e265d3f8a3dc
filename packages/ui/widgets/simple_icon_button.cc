/*
 * Wraps one glyph in a fixed-look round button and connects the press action, or makes the button
 * insensitive when there is none.
 */
#include "ui/widgets/simple_icon_button.h"

#include <gtkmm/label.h>

#include "platform/toolkit/accessibility.h"

namespace ui {

SimpleIconButton::SimpleIconButton(const std::string& glyph, std::function<void()> onPressed,
                                   const std::string& accessibleName) {
  auto* label = Gtk::manage(new Gtk::Label(glyph));
  label->get_style_context()->add_class("simple-icon-glyph");
  add(*label);
  // A circle: the 24-high glyph with 16 on every side.
  set_size_request(56, 56);
  get_style_context()->add_class("simple-icon-button");
  set_relief(Gtk::RELIEF_NONE);
  // The size request is just a minimum; centring on both axes keeps a larger parent from
  // stretching the circle.
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  set_margin_start(4);
  set_margin_end(4);
  toolkit::setAccessible(*this, accessibleName, ATK_ROLE_PUSH_BUTTON);
  if (onPressed) signal_clicked().connect(std::move(onPressed));
  else set_sensitive(false);
}

}  // namespace ui
