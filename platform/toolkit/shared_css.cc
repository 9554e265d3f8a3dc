#include "platform/toolkit/shared_css.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include <map>

namespace toolkit {

void addSharedCss(Gtk::Widget& widget, const std::string& css, guint priority) {
  static std::map<std::string, Glib::RefPtr<Gtk::CssProvider>> sheets;
  auto found = sheets.find(css);
  if (found == sheets.end()) {
    // Rules made from changing colours are many over a session: the oldest are let go, their
    // widgets keep their own reference.
    if (sheets.size() > 512) sheets.clear();
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(css);
    found = sheets.emplace(css, provider).first;
  }
  widget.get_style_context()->add_provider(found->second, priority);
}

}  // namespace toolkit
