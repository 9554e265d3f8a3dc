// A tap area that describes itself to assistive technology in one node: a button when it has
// a tap action, with its label and selected state.
#pragma once

#include <optional>
#include <string>

#include "ui/widgets/simple_ink_well.h"

namespace ui {

class SemanticInkWell : public SimpleInkWell {
 public:
  SemanticInkWell(Gtk::Widget* content, InkWell inkWell = {}, const std::string& semanticLabel = {},
                  std::optional<bool> selected = std::nullopt, async::Clock& clock = async::defaultClock());
  std::optional<bool> selected() const { return _selected; }

 private:
  std::optional<bool> _selected;
};

}  // namespace ui
