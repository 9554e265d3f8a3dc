// Colours as 32-bit ARGB values (alpha in the top byte), as the program's designs give them.
#pragma once

#include <cstdint>
#include <string>

namespace toolkit {

struct Color {
  std::uint32_t argb = 0;

  constexpr Color() = default;
  constexpr explicit Color(std::uint32_t value) : argb(value) {}
  static constexpr Color fromArgb(int a, int r, int g, int b) {
    return Color((std::uint32_t(a & 0xFF) << 24) | (std::uint32_t(r & 0xFF) << 16) | (std::uint32_t(g & 0xFF) << 8) |
                 std::uint32_t(b & 0xFF));
  }
  constexpr int alpha() const { return int((argb >> 24) & 0xFF); }
  constexpr int red() const { return int((argb >> 16) & 0xFF); }
  constexpr int green() const { return int((argb >> 8) & 0xFF); }
  constexpr int blue() const { return int(argb & 0xFF); }
  constexpr double opacity() const { return alpha() / 255.0; }
  constexpr Color withAlpha(int a) const { return fromArgb(a, red(), green(), blue()); }
  constexpr bool operator==(const Color&) const = default;

  // "rgba(r,g,b,a)" for GTK CSS; alpha with up to three decimals.
  std::string toCss() const;
};

// Interpolates each channel; t outside [0, 1] is clamped.
Color lerpColor(Color a, Color b, double t);

}  // namespace toolkit
