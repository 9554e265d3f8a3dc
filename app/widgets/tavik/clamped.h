// Content at most `maximum` wide, centred in the space it gets (a libhandy clamp that never
// tightens below the maximum).
#pragma once

#include <gtkmm/widget.h>

namespace tavik {

// A managed clamp holding `content`.
Gtk::Widget* makeClamped(Gtk::Widget& content, int maximum);

}  // namespace tavik
