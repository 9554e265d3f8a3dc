// A card in the card colour (or one given) with rounded corners and no outer margin: an
// optional headline row (with an action view at its top right), then the children in a column
// within the content inset, the whole held in size constraints.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/color.h"

namespace ui {

struct EdgeInsets {
  int left = 0, top = 0, right = 0, bottom = 0;
  static constexpr EdgeInsets all(int v) { return {v, v, v, v}; }
  bool operator==(const EdgeInsets&) const = default;
};

struct SizeConstraints {
  int minWidth = 0, minHeight = 0;
  // -1: unbounded.
  int maxWidth = -1, maxHeight = -1;
};

struct SimpleCardOptions {
  // A view (managed) laid over the headline at its top right; ignored without a headline.
  Gtk::Widget* headlineAction = nullptr;
  // Default: the theme's card colour.
  std::optional<toolkit::Color> color;
  EdgeInsets contentInset{16, 0, 16, 16};
  SizeConstraints constraints;
  int cornerRadius = 8;
};

class SimpleCard : public Gtk::Box {
 public:
  // `children` are managed.
  SimpleCard(std::optional<std::string> headline, std::vector<Gtk::Widget*> children, SimpleCardOptions options = {});

  Gtk::Box& column() { return _column; }

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;

 private:
  SizeConstraints _constraints;
  Gtk::Box _column{Gtk::ORIENTATION_VERTICAL, 0};
  Glib::RefPtr<Gtk::CssProvider> _style;
};

}  // namespace ui
