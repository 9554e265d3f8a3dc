// What an avatar shows for a person without a picture: initials and a colour from the name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ui {

// The first letters of the first two words of `name` (words split at single blanks), or the
// first two letters of a one-word name, upper-cased; "?" for a blank name. Letters are whole
// code points, so a name starting with a character outside the BMP keeps it intact.
std::string getInitials(std::string_view name);

// One of six colours (ARGB), chosen by the 30-bit hash of the whole name: system red, blue, green,
// deep orange accent, deep purple, teal.
std::uint32_t nameToColor(std::string_view name);

}  // namespace ui
