// Style rules given to many widgets at once (the cells of a calendar, the rows of a list): each
// distinct sheet is parsed once and shared, as parsing one per widget costs more than the widget.
#pragma once

#include <gtkmm/widget.h>

#include <string>

namespace toolkit {

// Adds the sheet `css` to the widget's style at `priority`.
void addSharedCss(Gtk::Widget& widget, const std::string& css, guint priority = GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

}  // namespace toolkit
