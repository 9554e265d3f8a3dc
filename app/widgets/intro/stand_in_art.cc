/*
 * Writes rectangles, circles and simple letters as SVG path strings, using only absolute M, H, V,
 * C and Z, which IntroPath::parse can read. Numbers are printed with the stream's default six
 * significant digits.
 */
#include "widgets/intro/stand_in_art.h"

#include <algorithm>
#include <sstream>

namespace intro {

namespace {
std::string num(double v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

}  // namespace

std::string rectData(double l, double t, double r, double b) {
  return "M" + num(l) + " " + num(t) + " H" + num(r) + " V" + num(b) + " H" + num(l) + " Z";
}

std::string circleData(double cx, double cy, double r) {
  // Handle length for a quarter circle drawn as a cubic; r = 8 gives about 4.42. The arcs run from
  // the leftmost point over the top, right and bottom back to the left.
  const double k = 0.5523 * r;
  std::ostringstream d;
  d << "M" << cx - r << " " << cy << " C" << cx - r << " " << cy - k << " " << cx - k << " " << cy - r << " " << cx << " "
    << cy - r << " C" << cx + k << " " << cy - r << " " << cx + r << " " << cy - k << " " << cx + r << " " << cy << " C"
    << cx + r << " " << cy + k << " " << cx + k << " " << cy + r << " " << cx << " " << cy + r << " C" << cx - k << " "
    << cy + r << " " << cx - r << " " << cy + k << " " << cx - r << " " << cy << " Z";
  return d.str();
}

std::vector<std::vector<std::string>> blockLetters(int count, double left, double right, double top, double bottom,
                                                   bool layered) {
  std::vector<std::vector<std::string>> letters;
  // Five letters from 10 to 125 get gaps of 4.6 and a width of 19.32, so the last one ends exactly
  // at 125.
  const double gap = (right - left) * 0.04;
  const double width = (right - left - gap * (count - 1)) / count;
  const double stroke = std::min(width, bottom - top) * 0.22;
  for (int i = 0; i < count; ++i) {
    const double l = left + i * (width + gap), r = l + width;
    std::vector<std::string> paths;
    if (i % 2 == 0) {
      // Both rectangles run the same way round, so the inner one is a hole only under the even-odd
      // rule.
      paths.push_back(rectData(l, top, r, bottom) + " " + rectData(l + stroke, top + stroke, r - stroke, bottom - stroke));
    } else {
      paths.push_back("M" + num(l) + " " + num(top) + " H" + num(r) + " V" + num(bottom) + " H" + num(l + width * 0.62) +
                      " V" + num(top + (bottom - top) * 0.45) + " H" + num(l + width * 0.38) + " V" + num(bottom) + " H" +
                      num(l) + " Z");
    }
    if (layered) paths.push_back(rectData(l + stroke, bottom - stroke * 2, r - stroke, bottom - stroke));
    letters.push_back(paths);
  }
  return letters;
}

}  // namespace intro
