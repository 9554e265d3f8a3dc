// The entry routine of the application library, run by the engine on the GTK main loop.
#include <gtkmm.h>

#include <string>

#include "engine/app_host.h"

namespace {

std::string quotedList(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    out += '"';
    for (char c : items[i]) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  return out + "]";
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int tavik_app_entry(engine::AppHost* host) {
  // The UI binding: gtkmm wraps the objects GTK already created.
  Gtk::Main::init_gtkmm_internals();
  g_message("entry arguments: %s", quotedList(host->arguments()).c_str());
  g_message("plug-ins: %s", quotedList(host->pluginNames()).c_str());
  return 0;
}
