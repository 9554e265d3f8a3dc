// A light-bulb button that explains its screen: it opens a dialog titled "Hinweis" with the
// hint as its message.
#pragma once

#include <gtkmm/button.h>

#include <string>

namespace tavik {

class HintIconButton : public Gtk::Button {
 public:
  explicit HintIconButton(std::string hint);

 private:
  std::string _hint;
};

}  // namespace tavik
