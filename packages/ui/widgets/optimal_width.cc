/*
 * Wraps a widget in a libhandy clamp sized from the platform's optimal screen width and hands back
 * the clamp as a managed gtkmm widget.
 */
#include "ui/widgets/optimal_width.h"

#include <gtkmm/widget.h>
#include <handy.h>

#include "ui/platform/platform.h"

namespace ui {

Gtk::Widget* optimalWidthClamp(Gtk::Widget& content) {
  auto* clamp = hdy_clamp_new();
  const int maximum = static_cast<int>(optimalMaxScreenWidth());
  hdy_clamp_set_maximum_size(HDY_CLAMP(clamp), maximum);
  // With the threshold equal to the maximum, the child follows the window's width right up to the
  // limit instead of easing towards it.
  hdy_clamp_set_tightening_threshold(HDY_CLAMP(clamp), maximum);
  gtk_container_add(GTK_CONTAINER(clamp), GTK_WIDGET(content.gobj()));
  return Gtk::manage(Glib::wrap(clamp));
}

}  // namespace ui
