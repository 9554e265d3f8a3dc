// The close action of desktop pages and dialogs: an icon button with 8 of space on its right
// that pops the page it stands on, unless given another action.
#pragma once

#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/color.h"

namespace ui {

struct DesktopCloseActionOptions {
  // Default: pop the current route without a result.
  std::function<void()> onPressed;
  // Default: the theme's primary colour.
  std::optional<toolkit::Color> color;
  // An icon name; default the back arrow.
  std::optional<std::string> icon;
};

class DesktopCloseAction : public Gtk::Button {
 public:
  static constexpr const char* kBackIcon = "go-previous-symbolic";
  static constexpr const char* kCloseIcon = "window-close-symbolic";

  explicit DesktopCloseAction(DesktopCloseActionOptions options = {});
  const std::string& iconName() const { return _icon; }

 private:
  std::function<void()> _onPressed;
  std::string _icon;
  Glib::RefPtr<Gtk::CssProvider> _color;
};

}  // namespace ui
