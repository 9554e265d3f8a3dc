/*
 * Builds a horizontally expanding push button whose look comes from two style classes, a shared
 * one and one for its place in a group.
 */
#include "ui/widgets/simple_tonal_button.h"

#include <gtkmm/label.h>

#include "platform/toolkit/accessibility.h"

namespace ui {

// Edges that meet a neighbour get 4 and outer ends 12: upper {12, 4} above lower {4, 12} meet with
// 4 on both sides. The constructor does not apply these numbers; it only adds the class from
// tonalTypeClass().
TonalCornerRadii tonalCornerRadii(SimpleTonalButtonType type) {
  switch (type) {
    case SimpleTonalButtonType::upper: return {12, 4};
    case SimpleTonalButtonType::middle: return {4, 4};
    case SimpleTonalButtonType::lower: return {4, 12};
    case SimpleTonalButtonType::single: return {12, 12};
  }
  return {12, 12};
}

std::string_view tonalTypeClass(SimpleTonalButtonType type) {
  switch (type) {
    case SimpleTonalButtonType::upper: return "upper";
    case SimpleTonalButtonType::middle: return "middle";
    case SimpleTonalButtonType::lower: return "lower";
    case SimpleTonalButtonType::single: return "single";
  }
  return "single";
}

SimpleTonalButton::SimpleTonalButton(const std::string& label, std::function<void()> onPressed, SimpleTonalButtonType type,
                                     int height)
    : _type(type) {
  auto* text = Gtk::manage(new Gtk::Label(label));
  text->set_single_line_mode(true);
  add(*text);
  get_style_context()->add_class("simple-tonal-button");
  get_style_context()->add_class(std::string(tonalTypeClass(type)));
  set_size_request(-1, height);
  set_hexpand(true);
  toolkit::setAccessible(*this, label, ATK_ROLE_PUSH_BUTTON);
  // An empty function cannot be called, so the button is made insensitive instead of connecting
  // it.
  if (onPressed) signal_clicked().connect(std::move(onPressed));
  else set_sensitive(false);
}

}  // namespace ui
