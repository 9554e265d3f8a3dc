/*
 * Turns a short base-83 text into RGBA pixels by summing a few cosine waves per pixel. The header
 * digits give the number of waves and their scale, and the rest gives one colour per wave. Sums
 * are formed in linear light and converted to sRGB at the end.
 */
#include "ui/widgets/blur_hash.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace ui {

namespace {

// A character's position is its digit value, so the order must not change.
constexpr std::string_view kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz#$%*+,-.:;=?@[]^_{|}~";

// Most significant digit first: "10" gives 1 * 83 + 0 = 83. At most four digits are passed in,
// which an int holds easily.
int decode83(std::string_view text) {
  int value = 0;
  for (char c : text) {
    const auto digit = kDigits.find(c);
    if (digit == std::string_view::npos) throw BlurHashError(std::string("not a BlurHash character: ") + c);
    value = value * 83 + int(digit);
  }
  return value;
}

double srgbToLinear(int value) {
  const double v = value / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

std::uint8_t linearToSrgb(double value) {
  const double v = std::clamp(value, 0.0, 1.0);
  const double encoded = v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
  return std::uint8_t(std::clamp(int(encoded * 255 + 0.5), 0, 255));
}

// Keeps the sign that an even power would lose: -0.5 squared gives -0.25.
double signedPow(double value, double exponent) { return std::copysign(std::pow(std::abs(value), exponent), value); }

}  // namespace

std::vector<std::uint8_t> decodeBlurHash(std::string_view hash, int width, int height, double punch) {
  if (width <= 0 || height <= 0) throw BlurHashError("BlurHash picture size must be positive");
  if (hash.size() < 6) throw BlurHashError("BlurHash too short");
  // For example "L" is 21, so there are 21 / 9 + 1 = 3 rows and 21 % 9 + 1 = 4 columns of
  // components, and the text must have 4 + 2 * 12 = 28 characters.
  const int sizeFlag = decode83(hash.substr(0, 1));
  const int componentsY = sizeFlag / 9 + 1;
  const int componentsX = sizeFlag % 9 + 1;
  if (hash.size() != std::size_t(4 + 2 * componentsX * componentsY))
    throw BlurHashError("BlurHash length does not match its components");
  const double maximum = (decode83(hash.substr(1, 1)) + 1) / 166.0 * punch;

  struct Rgb {
    double r, g, b;
  };
  std::vector<Rgb> colours(std::size_t(componentsX * componentsY));
  // The first component has a cosine of 1 everywhere, so it is the base colour, packed as 8 bits
  // per channel.
  const int dc = decode83(hash.substr(2, 4));
  colours[0] = {srgbToLinear(dc >> 16), srgbToLinear((dc >> 8) & 255), srgbToLinear(dc & 255)};
  for (std::size_t i = 1; i < colours.size(); ++i) {
    const int ac = decode83(hash.substr(4 + i * 2, 2));
    // Each channel is a base-19 digit with 9 as zero: 3429 splits into 9, 9, 9 and adds nothing,
    // while smaller digits darken where the wave is positive.
    auto component = [maximum](int quantised) { return signedPow((quantised - 9) / 9.0, 2.0) * maximum; };
    colours[i] = {component(ac / (19 * 19)), component((ac / 19) % 19), component(ac % 19)};
  }

  std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * 4);
  // The cosines depend on x or y alone: compute each once.
  std::vector<double> cosX(std::size_t(width * componentsX)), cosY(std::size_t(height * componentsY));
  for (int x = 0; x < width; ++x)
    for (int i = 0; i < componentsX; ++i)
      cosX[std::size_t(x * componentsX + i)] = std::cos(std::numbers::pi * x * i / width);
  for (int y = 0; y < height; ++y)
    for (int j = 0; j < componentsY; ++j)
      cosY[std::size_t(y * componentsY + j)] = std::cos(std::numbers::pi * y * j / height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      Rgb sum{0, 0, 0};
      for (int j = 0; j < componentsY; ++j) {
        for (int i = 0; i < componentsX; ++i) {
          const double basis = cosX[std::size_t(x * componentsX + i)] * cosY[std::size_t(y * componentsY + j)];
          const Rgb& c = colours[std::size_t(j * componentsX + i)];
          sum.r += c.r * basis;
          sum.g += c.g * basis;
          sum.b += c.b * basis;
        }
      }
      auto* pixel = &pixels[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
      pixel[0] = linearToSrgb(sum.r);
      pixel[1] = linearToSrgb(sum.g);
      pixel[2] = linearToSrgb(sum.b);
      pixel[3] = 255;
    }
  }
  return pixels;
}

}  // namespace ui
