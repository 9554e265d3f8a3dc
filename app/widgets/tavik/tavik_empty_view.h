// The empty state of lists and searches: an icon in a faint circle of the primary colour and a
// short grey text under it. Icons with an empty-state animation play it, tinted like the icon,
// and show our own still of it until it plays.
#pragma once

#include <gtkmm/box.h>

#include <optional>
#include <string>

#include "platform/toolkit/color.h"

namespace tavik {

class StillPicture;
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
  // The asset key of our own still of `artboard`.
  static std::string stillFor(const std::string& artboard);
  // The animation's player; null for an icon without one.
  TavikRive* player() const { return _player; }
  // The still while it shows; null once the animation plays, or for an icon without one.
  StillPicture* still() const { return _still; }

 private:
  TavikRive* _player = nullptr;
  StillPicture* _still = nullptr;
};

}  // namespace tavik
