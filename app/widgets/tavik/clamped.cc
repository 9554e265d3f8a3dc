/*
 * Wraps a widget in a managed libhandy clamp; with the tightening threshold equal to the maximum,
 * content fills the width up to that limit.
 */
#include "widgets/tavik/clamped.h"

#include <gtk/gtk.h>
#include <handy.h>

namespace tavik {

Gtk::Widget* makeClamped(Gtk::Widget& content, int maximum) {
  auto* clamp = hdy_clamp_new();
  hdy_clamp_set_maximum_size(HDY_CLAMP(clamp), maximum);
  hdy_clamp_set_tightening_threshold(HDY_CLAMP(clamp), maximum);
  gtk_container_add(GTK_CONTAINER(clamp), GTK_WIDGET(content.gobj()));
  return Gtk::manage(Glib::wrap(clamp));
}

}  // namespace tavik
