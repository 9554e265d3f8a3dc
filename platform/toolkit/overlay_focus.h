// Tab through an overlay in the order its children stand on the screen. GTK sorts a
// container's children for Tab by their allocations, but an overlay allocates each floating
// child in a window of its own, at 0,0: a button floating over the bottom corner of a list is
// then reached before the list's first row.
#pragma once

#include <gtkmm/overlay.h>

#include <optional>

namespace toolkit {

// From then on Tab and Shift+Tab go through the overlay's children in rows, top to bottom, and
// within a row in the reading direction; a floating child beside the main child comes after it.
// The arrow keys stay GTK's.
void tabInPlaceOrder(Gtk::Overlay& overlay);

// The same move for an overlay with a focus handler of its own: whether the focus moved, or
// nothing when the direction is not a Tab one (GTK's own handling applies).
std::optional<bool> focusInPlaceOrder(Gtk::Overlay& overlay, Gtk::DirectionType direction);

}  // namespace toolkit
