// The icon-and-text line of the lesson pages.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <optional>
#include <string>

#include "platform/toolkit/color.h"
#include "widgets/tavik/markup_label.h"

namespace homepage::drivingschool_tab {

using tavik::markupLabel;

// An icon (a design icon name) and a wrapping text, both in `color` when one is given, else the
// icon in the theme's icon colour and the text in the on-surface colour.
class AppointmentIconRow : public Gtk::Box {
 public:
  AppointmentIconRow(const std::string& icon, const std::string& text, std::optional<toolkit::Color> color = std::nullopt);
};

}  // namespace homepage::drivingschool_tab
