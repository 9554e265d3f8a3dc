// Contrast of two colours as WCAG 2 measures it (1:1 to 21:1): texts need 4.5:1, large texts
// and graphics 3:1.
#pragma once

#include <cmath>
#include <tuple>
#include <utility>

namespace ui_test {

struct Rgb {
  double r = 0, g = 0, b = 0;  // 0..1
  bool operator<(const Rgb& o) const { return std::tie(r, g, b) < std::tie(o.r, o.g, o.b); }
};

inline double relativeLuminance(const Rgb& c) {
  auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

inline double contrast(const Rgb& a, const Rgb& b) {
  double la = relativeLuminance(a), lb = relativeLuminance(b);
  if (la < lb) std::swap(la, lb);
  return (la + 0.05) / (lb + 0.05);
}

// `over` seen through `top` at `alpha`.
inline Rgb blend(const Rgb& top, double alpha, const Rgb& over) {
  return {top.r * alpha + over.r * (1 - alpha), top.g * alpha + over.g * (1 - alpha), top.b * alpha + over.b * (1 - alpha)};
}

}  // namespace ui_test
