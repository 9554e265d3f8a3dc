/*
 * Builds a toggle card as a button whose look is fixed at construction: the selected flag and the
 * colour scheme are turned into one stylesheet, which is attached to the button, the icon and the
 * label. A click does not restyle the card; it only reports the opposite of the stored flag, so
 * showing a new state takes a new card.
 */
#include "ui/widgets/selectable_icon_card.h"

#include "platform/toolkit/accessibility.h"
#include "ui/widgets/kit_theme.h"

namespace ui {

toolkit::Color selectableIconCardForeground(toolkit::Brightness brightness) {
  return brightness == toolkit::Brightness::dark ? toolkit::Color(0xB3FFFFFF) : toolkit::Color(0xDD000000);
}

SelectableIconCard::SelectableIconCard(SelectableIconCardOptions options, const toolkit::ColorScheme& scheme)
    : _options(std::move(options)),
      _foreground(selectableIconCardForeground(scheme.brightness)),
      _label(_options.label, 1, 14, 10) {
  const toolkit::Color tint = _options.selected ? scheme.primary : _foreground;
  const toolkit::Color fill = _options.color.value_or(kitCardColor(scheme));
  get_style_context()->add_class("selectable-icon-card");
  _style = Gtk::CssProvider::create();
  // The border is 2px in both states and merely transparent when unselected, so selecting a card
  // does not change its size. A selected card gets the primary colour for border, icon and label
  // and weight 700; an unselected one gets the plain foreground and weight 400.
  _style->load_from_data(
      "button { background-image: none; box-shadow: none; margin: 0; padding: 8px; background-color: " + fill.toCss() +
      "; border-radius: " + std::to_string(_options.cornerRadius) + "px; border: 2px solid " +
      (_options.selected ? scheme.primary.toCss() : std::string("transparent")) +
      "; }\n"
      "image, .selectable-icon-card-label { color: " +
      tint.toCss() +
      "; }\n"
      ".selectable-icon-card-label { font-weight: " +
      (_options.selected ? "700" : "400") + "; }\n");
  // A provider added to a style context styles that widget alone, not its children, so the icon
  // and the label each need it as well.
  get_style_context()->add_provider(_style, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
  _icon.get_style_context()->add_provider(_style, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
  _label.get_style_context()->add_provider(_style, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
  _label.get_style_context()->add_class("selectable-icon-card-label");

  _icon.set_from_icon_name(_options.icon, Gtk::ICON_SIZE_DIALOG);
  _icon.set_pixel_size(_options.iconSize.value_or(40));
  _label.set_halign(Gtk::ALIGN_CENTER);
  _column.set_valign(Gtk::ALIGN_CENTER);
  _column.pack_start(_icon, false, false);
  _column.pack_start(_label, false, false);
  add(_column);
  toolkit::setAccessible(*this, _options.label, _options.onChanged ? ATK_ROLE_TOGGLE_BUTTON : ATK_ROLE_LABEL);
  if (_options.selected) get_accessible()->notify_state_change(ATK_STATE_CHECKED, true);
  // Without a callback the card also leaves the keyboard focus chain, matching its label role
  // above.
  if (_options.onChanged) signal_clicked().connect([this] { _options.onChanged(!_options.selected); });
  else set_can_focus(false);
}

}  // namespace ui
