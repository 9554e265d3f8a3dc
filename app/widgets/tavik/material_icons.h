// Icons are named as in the designs (the standard icon set's names: "directions_car", "quiz");
// on this desktop they are drawn from the GTK icon theme. A name that is not one of those
// design names is taken as an icon-theme name as it stands.
#pragma once

#include <gtkmm/image.h>

#include <string>

#include "platform/toolkit/color.h"

namespace tavik {

std::string iconThemeName(const std::string& icon);

// The icon at `size` logical pixels in `color`.
Gtk::Image* iconImage(const std::string& icon, int size, toolkit::Color color);
// The icon at `size` logical pixels in the text colour of where it stands.
Gtk::Image* iconImage(const std::string& icon, int size);
// A button's leading picture: a running 18-px spinner while its action is busy, else the icon.
Gtk::Widget* busyOrIcon(bool busy, const std::string& icon, int size);

}  // namespace tavik
