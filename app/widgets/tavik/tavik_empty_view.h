// The empty state of lists and searches: an icon in a faint circle of the primary colour and a
// short grey text under it. Icons with an empty-state animation play it, tinted like the icon.
#pragma once

#include <gtkmm/box.h>

#include <optional>
#include <string>

#include "platform/toolkit/color.h"

namespace tavik {

class TavikRive;

class TavikEmptyView : public Gtk::Box {
 public:
  static constexpr const char* kAsset = "assets/animations/empty_states.riv";
  static constexpr int kAnimationBox = 53;
  static constexpr int kCircle = 88;
  static constexpr int kIconSize = 40;
  static constexpr int kTextWidth = 256;

  // `icon` is a design icon name (or an icon-theme name); `primary` the theme's primary colour.
  TavikEmptyView(const std::string& icon, const std::string& text, toolkit::Color primary);

  // The artboard of an icon that animates, or nothing.
  static std::optional<std::string> artboardFor(const std::string& icon);
  // The animation's player; null for an icon without one.
  TavikRive* player() const { return _player; }

 private:
  TavikRive* _player = nullptr;
};

}  // namespace tavik
