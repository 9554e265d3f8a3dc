// Decodes a BlurHash text into a small picture: the placeholder a network image shows while its
// picture loads.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace ui {

class BlurHashError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// width × height pixels, 4 bytes each (R, G, B, A = 255), rows top to bottom. `punch` scales
// the contrast of the detail components. Throws BlurHashError for a text that is not a
// BlurHash (bad character, length not matching its component count) and for a zero size.
std::vector<std::uint8_t> decodeBlurHash(std::string_view hash, int width, int height, double punch = 1.0);

}  // namespace ui
