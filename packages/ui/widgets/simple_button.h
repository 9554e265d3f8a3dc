// The kit's large filled button: at least 450 wide and 60 high, bold 21-point content, flat.
// Without a press action it is disabled and shows its disabled background.
#pragma once

#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/color.h"

namespace ui {

struct SimpleButtonOptions {
  // Default: the scheme's primary colour.
  std::optional<toolkit::Color> backgroundColor;
  std::optional<toolkit::Color> disabledBackgroundColor;
  std::optional<toolkit::Color> textColor;
  int minimumWidth = 450;
};

class SimpleButton : public Gtk::Button {
 public:
  // `content` is managed; its accessible name is the button's unless `accessibleName` is given.
  SimpleButton(Gtk::Widget* content, std::function<void()> onPressed, SimpleButtonOptions options = {},
               const std::string& accessibleName = {});
  // A button whose content is the text.
  SimpleButton(const std::string& text, std::function<void()> onPressed, SimpleButtonOptions options = {});

 private:
  Glib::RefPtr<Gtk::CssProvider> _colors;
};

}  // namespace ui
