/*
 * Checks the decoder of blur hashes against hashes that the test encodes itself, so every expected
 * colour follows from numbers visible here. `base83` writes the digits, `hashOf` joins them into a
 * whole hash, and the tests decode it to RGBA bytes and compare pixels. Malformed hashes and an
 * empty size must throw.
 */
#include "ui/widgets/blur_hash.h"

#include <gtest/gtest.h>

#include <string>

namespace ui {
namespace {

const std::string kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz#$%*+,-.:;=?@[]^_{|}~";

std::string base83(int value, int length) {
  std::string text(std::size_t(length), '0');
  // Fills from the last digit to the first, padding with zeros: 100 in two digits gives 100 % 83 =
  // 17, "H", then 1, so "1H".
  for (int i = length - 1; i >= 0; --i, value /= 83) text[std::size_t(i)] = kDigits[std::size_t(value % 83)];
  return text;
}

// A hash of componentsX × componentsY with the given average colour and detail values
// (each 0..18 per channel, 9 meaning none).
std::string hashOf(int componentsX, int componentsY, int rgb, const std::vector<int>& details, int maximum = 82) {
  // For 2 × 1 components the size digit is 0 * 9 + 1 = 1. One detail value must then follow the
  // six leading characters.
  std::string hash = base83((componentsY - 1) * 9 + (componentsX - 1), 1) + base83(maximum, 1) + base83(rgb, 4);
  for (int detail : details) hash += base83(detail, 2);
  return hash;
}

TEST(BlurHash, averageColourAloneFillsThePicture) {
  for (int rgb : {0xFF0000, 0x336699, 0x000000, 0xFFFFFF}) {
    const auto pixels = decodeBlurHash(hashOf(1, 1, rgb, {}), 4, 3);
    ASSERT_EQ(pixels.size(), 4u * 3u * 4u);
    for (std::size_t p = 0; p < pixels.size(); p += 4) {
      EXPECT_EQ(pixels[p], (rgb >> 16) & 255);
      EXPECT_EQ(pixels[p + 1], (rgb >> 8) & 255);
      EXPECT_EQ(pixels[p + 2], rgb & 255);
      EXPECT_EQ(pixels[p + 3], 255);
    }
  }
}

TEST(BlurHash, horizontalDetailMakesOneSideBrighterAndPunchStrengthensIt) {
  // Red, green and blue detail all at their most positive (18): the left edge is brighter.
  const int brightLeft = 18 * 19 * 19 + 18 * 19 + 18;
  const auto hash = hashOf(2, 1, 0x808080, {brightLeft});
  const auto pixels = decodeBlurHash(hash, 8, 1);
  EXPECT_GT(pixels[0], pixels[7 * 4]);
  for (int x = 1; x < 8; ++x) EXPECT_LE(pixels[std::size_t(x) * 4], pixels[std::size_t(x - 1) * 4]) << "x=" << x;
  const auto punched = decodeBlurHash(hash, 8, 1, 2.0);
  EXPECT_GT(punched[0] - punched[7 * 4], pixels[0] - pixels[7 * 4]);
  const auto flat = decodeBlurHash(hashOf(2, 1, 0x808080, {9 * 19 * 19 + 9 * 19 + 9}), 8, 1);
  EXPECT_EQ(flat[0], flat[7 * 4]) << "detail 9 is none";
}

TEST(BlurHash, malformedTextOrSizeIsRefused) {
  // The third row announces two components but carries no detail, so it has six characters where
  // eight are needed.
  const std::vector<std::pair<std::string, const char*>> cases = {
      {"", "empty"},
      {"00AAA", "too short"},
      {hashOf(2, 1, 0, {}), "missing a detail component"},
      {hashOf(1, 1, 0, {}) + "00", "extra characters"},
      {"0\"AAAA", "a character outside the alphabet"},
  };
  for (const auto& [hash, why] : cases) EXPECT_THROW(decodeBlurHash(hash, 4, 4), BlurHashError) << why;
  EXPECT_THROW(decodeBlurHash(hashOf(1, 1, 0, {}), 0, 4), BlurHashError);
}

}  // namespace
}  // namespace ui
