// Content centred and at most optimalMaxScreenWidth() wide, narrower windows giving it all
// their width.
#pragma once

namespace Gtk {
class Widget;
}

namespace ui {

// A managed clamp holding `content`.
Gtk::Widget* optimalWidthClamp(Gtk::Widget& content);

}  // namespace ui
