// Pictures of widgets: the picture a hero flight or a container transform moves while the real
// widgets are hidden, and the screenshots of UI tests. Drawn at the widget's scale factor, so
// they stay sharp on HiDPI screens.
#pragma once

#include <cairomm/surface.h>
#include <gtkmm/widget.h>

#include <string>

namespace toolkit {

// The widget as drawn now (its allocation's size in logical pixels, times its scale factor in
// device pixels). Null when the widget has no size yet.
Cairo::RefPtr<Cairo::ImageSurface> snapshot(Gtk::Widget& widget);
// Writes the picture as PNG. Throws std::runtime_error when the file cannot be written.
void savePng(const Cairo::RefPtr<Cairo::ImageSurface>& picture, const std::string& path);

}  // namespace toolkit
