// A card with an icon over a one-line label that toggles on a tap: a 2-wide primary border and
// primary icon and bold label while selected.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/auto_shrink_label.h"
#include "platform/toolkit/theme.h"

namespace ui {

// The icon and label colour of an unselected card: black at alpha 221 in a light scheme, white
// at alpha 179 in a dark one.
toolkit::Color selectableIconCardForeground(toolkit::Brightness brightness);

struct SelectableIconCardOptions {
  // An icon name of the icon theme and its size (40 when none is given).
  std::string icon;
  std::optional<int> iconSize;
  std::string label;
  bool selected = false;
  // Gets the opposite of `selected`; without it the card does not react.
  std::function<void(bool)> onChanged;
  int cornerRadius = 8;
  // The card colour when none is given.
  std::optional<toolkit::Color> color;
};

class SelectableIconCard : public Gtk::Button {
 public:
  // `scheme` is the current theme's.
  SelectableIconCard(SelectableIconCardOptions options, const toolkit::ColorScheme& scheme);

  bool selected() const { return _options.selected; }
  toolkit::Color foreground() const { return _foreground; }
  toolkit::AutoShrinkLabel& label() { return _label; }

 private:
  SelectableIconCardOptions _options;
  toolkit::Color _foreground;
  Gtk::Box _column{Gtk::ORIENTATION_VERTICAL, 4};
  Gtk::Image _icon;
  toolkit::AutoShrinkLabel _label;
  Glib::RefPtr<Gtk::CssProvider> _style;
};

}  // namespace ui
