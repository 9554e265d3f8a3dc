// A tonal filled button that stacks into vertical groups: its corners round by its place in
// the group, so upper, middle and lower buttons read as one block.
#pragma once

#include <gtkmm/button.h>

#include <functional>
#include <string>
#include <string_view>

namespace ui {

enum class SimpleTonalButtonType { upper, middle, lower, single };

struct TonalCornerRadii {
  int top;
  int bottom;
  bool operator==(const TonalCornerRadii&) const = default;
};

TonalCornerRadii tonalCornerRadii(SimpleTonalButtonType type);
// The style class that carries the type's corners.
std::string_view tonalTypeClass(SimpleTonalButtonType type);

class SimpleTonalButton : public Gtk::Button {
 public:
  // Without `onPressed` the button is disabled.
  SimpleTonalButton(const std::string& label, std::function<void()> onPressed,
                    SimpleTonalButtonType type = SimpleTonalButtonType::single, int height = 56);

  SimpleTonalButtonType type() const { return _type; }

 private:
  SimpleTonalButtonType _type;
};

}  // namespace ui
