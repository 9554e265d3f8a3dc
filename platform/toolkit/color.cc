/*
 * Writes colours as CSS text and blends two of them channel by channel.
 */
#include "platform/toolkit/color.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace toolkit {

std::string Color::toCss() const {
  char alphaText[16];
  std::snprintf(alphaText, sizeof alphaText, "%.3f", opacity());
  std::string a = alphaText;
  while (a.back() == '0') a.pop_back();
  // An opaque colour's "1.000" is down to "1." here and ends as "1".
  if (a.back() == '.') a.pop_back();
  return "rgba(" + std::to_string(red()) + "," + std::to_string(green()) + "," + std::to_string(blue()) + "," + a + ")";
}

Color lerpColor(Color a, Color b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  // Rounds to the nearest step: 0 to 255 at t = 0.5 is 127.5 and gives 128. Alpha blends like the
  // others, without weighting the colours.
  auto channel = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
  return Color::fromArgb(channel(a.alpha(), b.alpha()), channel(a.red(), b.red()), channel(a.green(), b.green()),
                         channel(a.blue(), b.blue()));
}

}  // namespace toolkit
