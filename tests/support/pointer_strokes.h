// Pointer strokes as a person would draw them: a press of button 1, motion through the points
// with the button held, a release at the last point; sent to a widget that has its own window
// (a drawing area), in its own coordinates.
#pragma once

#include <gtkmm/widget.h>

#include <utility>
#include <vector>

namespace ui_test {

void drawStroke(Gtk::Widget& widget, const std::vector<std::pair<double, double>>& points);

}  // namespace ui_test
