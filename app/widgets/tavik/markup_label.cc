/*
 * Builds the label from a single Pango span. Only `text` is escaped; `attributes` goes in as
 * given, so it must be valid markup and start with a space.
 */
#include "widgets/tavik/markup_label.h"

#include <glibmm/markup.h>

#include <cstdio>

namespace tavik {

Gtk::Label* markupLabel(const std::string& text, toolkit::Color color, const std::string& attributes) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "#%02X%02X%02X", color.red(), color.green(), color.blue());
  auto* label = Gtk::manage(new Gtk::Label());
  // Alpha is written as a whole percentage, rounded down: 128 gives 50%.
  label->set_markup("<span foreground=\"" + std::string(hex) + "\"" +
                    (color.alpha() < 255 ? " alpha=\"" + std::to_string(color.alpha() * 100 / 255) + "%\"" : "") +
                    attributes + ">" + Glib::Markup::escape_text(text) + "</span>");
  label->set_xalign(0);
  return label;
}

}  // namespace tavik
