/*
 * Builds one line of an icon and a markup label beside it, with both colours settled in the
 * constructor: the given one, or the fallbacks from the theme in force.
 */
#include "screens/homepage/drivingschool_tab/appointment_icon_row.h"

#include "frame/theme.h"
#include "widgets/tavik/material_icons.h"

namespace homepage::drivingschool_tab {

AppointmentIconRow::AppointmentIconRow(const std::string& icon, const std::string& text, std::optional<toolkit::Color> color)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12) {
  const auto theme = frame::themeInForce();
  const toolkit::Color iconColor = color ? *color : theme.iconColor.value_or(theme.scheme.onSurfaceVariant);
  auto* image = tavik::iconImage(icon, 20, iconColor);
  // Holds the icon at the first line when the text wraps to several.
  image->set_valign(Gtk::ALIGN_START);
  pack_start(*image, false, false);
  auto* label = markupLabel(text, color ? *color : theme.scheme.onSurface);
  label->set_line_wrap(true);
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  pack_start(*label, true, true);
  set_margin_top(4);
  set_margin_bottom(4);
}

}  // namespace homepage::drivingschool_tab
