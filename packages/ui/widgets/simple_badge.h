// A pill-shaped badge with a 1-wide border: an optional icon, then a short text; filled with
// its border colour when asked; with a tap action the whole pill is a tap area.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/color.h"
#include "ui/widgets/simple_card.h"

namespace ui {

struct BadgeColors {
  toolkit::Color foreground;
  toolkit::Color border;
  bool operator==(const BadgeColors&) const = default;
};

// The badge's colours: the given ones first; else the foreground is white when filled or in a
// dark theme and primary otherwise, and the border is halfway between the card colour and
// white in a dark theme and primary otherwise.
BadgeColors badgeColors(bool dark, toolkit::Color primary, toolkit::Color cardColor, bool filled,
                        std::optional<toolkit::Color> foreground, std::optional<toolkit::Color> border);

struct SimpleBadgeOptions {
  // An icon name of the icon theme; none shows the text alone.
  std::optional<std::string> icon;
  std::optional<toolkit::Color> foregroundColor;
  std::optional<toolkit::Color> borderColor;
  bool filled = false;
  std::function<void()> onTap;
  EdgeInsets innerInset;
};

class SimpleBadge : public Gtk::Box {
 public:
  // `dark`, `primary` and `cardColor` are the current theme's.
  SimpleBadge(const std::string& text, SimpleBadgeOptions options, bool dark, toolkit::Color primary,
              toolkit::Color cardColor);

  const BadgeColors& colors() const { return _colors; }
  // The pill (inside the tap area when there is one).
  Gtk::Widget& pill() { return *_pill; }

 private:
  BadgeColors _colors;
  Gtk::Widget* _pill = nullptr;
  Glib::RefPtr<Gtk::CssProvider> _style;
};

}  // namespace ui
