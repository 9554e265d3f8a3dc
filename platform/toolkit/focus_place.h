// Keeps the keyboard where it was when a container's children are built anew: a control that
// rebuilds its own box on a key press would otherwise take the focus down with it, and the next
// Tab would start again at the window's first control.
#pragma once

#include <gtkmm/container.h>

#include <vector>

namespace toolkit {

// The control that has the keyboard in the window `widget` stands in; none outside a window.
Gtk::Widget* windowFocus(Gtk::Widget& widget);

// Taken before the children go: where the window's focus stands inside `box`, as the positions
// of its ancestors among their siblings. restore() after the rebuild gives the widget at the same
// place the focus (or the first control below the deepest place that still exists, or else the
// box's first control); nothing when the focus was not inside the box.
class FocusPlace {
 public:
  explicit FocusPlace(Gtk::Container& box);
  void restore();

 private:
  Gtk::Container& _box;
  bool _inside = false;
  std::vector<int> _path;
};

}  // namespace toolkit
