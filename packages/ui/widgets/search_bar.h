// The rounded search field: the kit's text field with a search icon, the card colour as fill,
// fully rounded corners and no inner spacing of its own.
#pragma once

#include <gtkmm/entrybuffer.h>

#include <functional>
#include <memory>
#include <string>

#include "ui/widgets/simple_text_field.h"

namespace ui {

// The search field's options on the kit's text field.
SimpleTextFieldOptions searchBarOptions(const std::string& hintText, std::function<void(const std::string&)> onChanged);

class SearchBar : public SimpleTextField {
 public:
  // With a `buffer` the text is shared with its owner; without one the bar keeps its own.
  SearchBar(const std::string& hintText, std::function<void(const std::string&)> onChanged,
            Glib::RefPtr<Gtk::EntryBuffer> buffer = {});
};

}  // namespace ui
