/*
 * Compares the size-related part of the label's style with the copy kept from the last restyle,
 * and passes the restyle to Gtk::Label only when the two differ or no copy is held.
 */
#include "platform/toolkit/recolour_label.h"

#include <gtkmm/stylecontext.h>

namespace toolkit {

namespace {

bool sameBorder(const Gtk::Border& a, const Gtk::Border& b) {
  return a.get_left() == b.get_left() && a.get_right() == b.get_right() && a.get_top() == b.get_top() &&
         a.get_bottom() == b.get_bottom();
}

}  // namespace

bool RecolourLabel::SizeLooks::operator==(const SizeLooks& other) const {
  return font == other.font && sameBorder(padding, other.padding) && sameBorder(border, other.border) &&
         sameBorder(margin, other.margin) && minWidth == other.minWidth && minHeight == other.minHeight &&
         opacity == other.opacity;
}

RecolourLabel::SizeLooks RecolourLabel::_sizeLooks() {
  auto style = get_style_context();
  const auto state = style->get_state();
  SizeLooks looks;
  looks.font = style->get_font(state).to_string();
  looks.padding = style->get_padding(state);
  looks.border = style->get_border(state);
  looks.margin = style->get_margin(state);
  GtkStyleContext* context = style->gobj();
  // Values are written through the pointers by property type: the minimum sizes are ints, opacity
  // is a double, and a null must end the list.
  gtk_style_context_get(context, GtkStateFlags(state), "min-width", &looks.minWidth, "min-height", &looks.minHeight,
                        "opacity", &looks.opacity, nullptr);
  return looks;
}

void RecolourLabel::on_style_updated() {
  // Out of a window its style is not final: the first restyle in one is taken in full.
  const bool anchored = get_toplevel() && get_toplevel()->get_is_toplevel();
  if (!anchored || get_use_markup()) {
    // With no copy kept, the next plain-text restyle in a window has nothing to match and is taken
    // in full.
    _looks.reset();
    Gtk::Label::on_style_updated();
    return;
  }
  SizeLooks looks = _sizeLooks();
  if (_looks && *_looks == looks) {
    // The colour is read as it draws.
    queue_draw();
    return;
  }
  // Stored before the base call, so the copy already describes the style that is about to be
  // measured.
  _looks = std::move(looks);
  Gtk::Label::on_style_updated();
}

}  // namespace toolkit
