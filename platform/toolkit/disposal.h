// gtkmm 3 keeps a managed widget alive after its container removes it: the widget, its children,
// their timers and connections stay until deleted. A managed widget that leaves for good is
// handed here and deleted on the next idle turn, never inside a signal emission of a widget it
// holds (a button that closes its own dialog).
#pragma once

#include <gtkmm/widget.h>

namespace toolkit {

// `widget` must be managed and already out of its container; nothing may use it afterwards.
void deleteRemovedLater(Gtk::Widget* widget);

}  // namespace toolkit
