/*
 * Measures the allocated width of a widget's toplevel, or of the widget itself without one.
 */
#include "ui/platform/platform.h"

#include <gtkmm/container.h>
#include <gtkmm/widget.h>

namespace ui {

double windowWidthOf(const Gtk::Widget& widget) {
  const Gtk::Widget* top = widget.get_toplevel();
  return static_cast<double>((top ? top : &widget)->get_allocated_width());
}

}  // namespace ui
