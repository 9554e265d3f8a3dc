// The app's snack bar: a short confirmation at the bottom of the window; a new one first
// dismisses the one showing.
#pragma once

#include <gtkmm/widget.h>

#include <string>

namespace tavik {

// Floating, 384 wide, 16 of inner spacing and corners of radius 8.
inline constexpr int kTavikSnackBarWidth = 384;

// Hides the snack bar the window of `context` shows now, then shows `text` there.
void showTavikSnackbar(Gtk::Widget& context, const std::string& text);

}  // namespace tavik
