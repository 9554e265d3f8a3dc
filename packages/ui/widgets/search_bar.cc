/*
 * Sets up the kit's text field for searching: a free function fills in the options, the
 * constructor passes them to the base class, then adds a style class and, if given one, a shared
 * buffer.
 */
#include "ui/widgets/search_bar.h"

namespace ui {

SimpleTextFieldOptions searchBarOptions(const std::string& hintText, std::function<void(const std::string&)> onChanged) {
  SimpleTextFieldOptions options;
  options.hintText = hintText;
  options.prefixIcon = "system-search-symbolic";
  options.onChanged = std::move(onChanged);
  options.contentInset = EdgeInsets{0, 0, 0, 0};
  options.cornerRadius = 100;
  options.autocorrect = true;
  options.suggestions = true;
  return options;
}

SearchBar::SearchBar(const std::string& hintText, std::function<void(const std::string&)> onChanged,
                     Glib::RefPtr<Gtk::EntryBuffer> buffer)
    : SimpleTextField(searchBarOptions(hintText, std::move(onChanged))) {
  get_style_context()->add_class("search-bar");
  // A null buffer leaves the entry with the one it already has.
  if (buffer) entry().set_buffer(buffer);
}

}  // namespace ui
