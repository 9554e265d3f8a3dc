// A label in one colour with Pango attributes, the text escaped: the pieces of text the
// school's pages draw in their own colours.
#pragma once

#include <gtkmm/label.h>

#include <string>

#include "platform/toolkit/color.h"

namespace tavik {

// A managed, left-aligned label of `text` in `color`; `attributes` are further span attributes
// such as " weight=\"bold\"".
Gtk::Label* markupLabel(const std::string& text, toolkit::Color color, const std::string& attributes = {});

}  // namespace tavik
