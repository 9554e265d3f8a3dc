// A card in the card colour holding an expandable tile: the title in the small headline style,
// no border line, the content as its only child.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/expander.h>

#include <string>

#include "ui/widgets/simple_card.h"

namespace ui {

class SimpleCollapsedCard : public Gtk::Box {
 public:
  // `content` is managed.
  SimpleCollapsedCard(const std::string& title, Gtk::Widget* content, bool initiallyExpanded = true,
                      EdgeInsets contentInset = {});

  bool isExpanded() const { return _expander.get_expanded(); }
  Gtk::Expander& expander() { return _expander; }

 private:
  Gtk::Expander _expander;
};

}  // namespace ui
