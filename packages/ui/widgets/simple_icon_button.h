// A circular button with one glyph of the brand-icon font: transparent, a white 1-wide ring
// inside its edge, the glyph white and 24 high, 16 of inner space and 4 of space left and right.
#pragma once

#include <gtkmm/button.h>

#include <functional>
#include <string>

namespace ui {

class SimpleIconButton : public Gtk::Button {
 public:
  // `glyph` is the icon's character(s) in the brand-icon font; `accessibleName` names the
  // button for assistive technology and tests.
  SimpleIconButton(const std::string& glyph, std::function<void()> onPressed, const std::string& accessibleName);
};

}  // namespace ui
