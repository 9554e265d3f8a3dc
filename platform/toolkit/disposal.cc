/*
 * Deletes a widget from a one-shot idle callback; null is ignored.
 */
#include "platform/toolkit/disposal.h"

#include <glibmm/main.h>

namespace toolkit {

void deleteRemovedLater(Gtk::Widget* widget) {
  if (!widget) return;
  Glib::signal_idle().connect_once([widget] { delete widget; });
}

}  // namespace toolkit
