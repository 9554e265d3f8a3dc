// The empty state of lists and searches: an icon in a faint circle of the primary colour and a
// short grey text under it. (The icon stands still for now; its animation comes with the
// animation player.)
#pragma once

#include <gtkmm/box.h>

#include <string>

#include "platform/toolkit/color.h"

namespace tavik {

class TavikEmptyView : public Gtk::Box {
 public:
  static constexpr int kCircle = 88;
  static constexpr int kIconSize = 40;
  static constexpr int kTextWidth = 256;

  // `icon` is an icon name of the icon theme; `primary` the theme's primary colour.
  TavikEmptyView(const std::string& icon, const std::string& text, toolkit::Color primary);
};

}  // namespace tavik
