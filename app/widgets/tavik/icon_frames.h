// Two small frames for an icon: `CustomIconWidget`, a 30 × 30 circle in the theme's card colour
// with the icon (16, primary colour) centred; `IconContainer`, an icon control with 8 around it
// on a rectangle with corners of radius 8 in the card colour.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>

#include <string>

namespace tavik {

class CustomIconWidget : public Gtk::Box {
 public:
  static constexpr int kDiameter = 30;
  static constexpr int kIconSize = 16;

  // `icon`: a name `iconImage` knows (a Material name or an icon-theme name).
  explicit CustomIconWidget(const std::string& icon);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
};

class IconContainer : public Gtk::Box {
 public:
  static constexpr int kPadding = 8;
  static constexpr int kRadius = 8;

  // `control` (managed) is the icon or icon button that stands in the frame.
  explicit IconContainer(Gtk::Widget& control);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
};

}  // namespace tavik
