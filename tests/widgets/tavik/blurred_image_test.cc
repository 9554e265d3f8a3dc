// The blurred background: the box passes that make the Gaussian, the blur itself on pictures
// with a known answer, the colour rule, and the layer drawn in a real window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "flavors/flavor.h"
#include "platform/toolkit/snapshot.h"
#include "ui/widgets/kit_theme.h"
#include "ui_harness.h"
#include "widgets/tavik/blurred_image.h"

namespace tavik {
namespace {

TEST(GaussianBlur, threeOddBoxesAddUpToTheGaussiansVariance) {
  for (double sigma : {1.0, 2.5, 10.0, 20.0}) {
    const auto boxes = boxesForGaussian(sigma);
    ASSERT_EQ(boxes.size(), 3u);
    double variance = 0;
    for (int w : boxes) {
      EXPECT_EQ(w % 2, 1) << "odd widths keep the picture in place";
      variance += (w * w - 1) / 12.0;
    }
    EXPECT_NEAR(std::sqrt(variance), sigma, 0.1 * sigma + 0.3) << sigma;
  }
}

Cairo::RefPtr<Cairo::ImageSurface> picture(int width, int height, std::uint32_t fill) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
  auto* data = surface->get_data();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) *reinterpret_cast<std::uint32_t*>(data + y * surface->get_stride() + x * 4) = fill;
  surface->mark_dirty();
  return surface;
}

std::uint32_t pixel(const Cairo::RefPtr<Cairo::ImageSurface>& s, int x, int y) {
  return *reinterpret_cast<const std::uint32_t*>(s->get_data() + y * s->get_stride() + x * 4);
}

TEST(GaussianBlur, aFlatPictureStaysFlatAndAPointSpreadsBySigma) {
  auto flat = picture(64, 40, 0xFF3366CC);
  gaussianBlur(flat, 10);
  for (auto [x, y] : {std::pair{0, 0}, std::pair{63, 39}, std::pair{32, 20}}) EXPECT_EQ(pixel(flat, x, y), 0xFF3366CCu);

  // A narrow bright band in the dark: its spread along a row has the Gaussian's deviation, and
  // the light is kept (up to rounding).
  const int size = 161, centre = 80;
  auto wide = picture(size, 8, 0x00000000);
  for (int y = 0; y < 8; ++y)
    for (int x = centre - 2; x <= centre + 2; ++x)
      *reinterpret_cast<std::uint32_t*>(wide->get_data() + y * wide->get_stride() + x * 4) = 0xFFFFFFFF;
  wide->mark_dirty();
  gaussianBlur(wide, 10);
  double mass = 0, spread = 0;
  for (int x = 0; x < size; ++x) {
    const double v = pixel(wide, x, 4) & 0xFF;
    mass += v;
    spread += v * (x - centre) * (x - centre);
  }
  EXPECT_NEAR(mass, 5 * 255, 5 * 255 * 0.05) << "the light is kept";
  // Five bright columns add their own width (variance 2) to the blur's.
  EXPECT_NEAR(std::sqrt(spread / mass - 2.0), 10.0, 1.0);
  EXPECT_EQ(pixel(wide, centre - 30, 4) & 0xFF, pixel(wide, centre + 30, 4) & 0xFF) << "symmetric";
}

// The box passes as written down: every byte the rounded mean of its channel's 2r + 1 neighbours
// along the line, indexes beyond the edges clamped to them.
void referenceBlur(std::vector<std::uint8_t>& data, int width, int height, double sigma) {
  for (int box : boxesForGaussian(sigma)) {
    const int r = (box - 1) / 2;
    for (bool rows : {true, false}) {
      const auto before = data;
      const auto at = [&](int x, int y, int c) {
        return int(before[(std::clamp(y, 0, height - 1) * width + std::clamp(x, 0, width - 1)) * 4 + c]);
      };
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          for (int c = 0; c < 4; ++c) {
            int sum = 0;
            for (int i = -r; i <= r; ++i) sum += rows ? at(x + i, y, c) : at(x, y + i, c);
            data[(y * width + x) * 4 + c] = static_cast<std::uint8_t>((sum + box / 2) / box);
          }
    }
  }
}

TEST(GaussianBlur, matchesTheBoxPassesWrittenDownOnANoisyPicture) {
  // Boxes narrower and wider than the picture, so that both edges and the middle are checked.
  for (double sigma : {1.0, 2.5, 10.0}) {
    const int width = 37, height = 23;
    auto noisy = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
    std::vector<std::uint8_t> expected(static_cast<std::size_t>(width) * height * 4);
    std::uint32_t seed = 12345;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width * 4; ++x) {
        seed = seed * 1103515245u + 12345u;
        noisy->get_data()[y * noisy->get_stride() + x] = expected[y * width * 4 + x] = std::uint8_t(seed >> 24);
      }
    noisy->mark_dirty();
    gaussianBlur(noisy, sigma);
    referenceBlur(expected, width, height, sigma);
    int different = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width * 4; ++x)
        different += noisy->get_data()[y * noisy->get_stride() + x] != expected[y * width * 4 + x];
    EXPECT_EQ(different, 0) << "sigma " << sigma;
  }
}

TEST(BlurredImageColor, nalvoriaTakesTheSurfaceContainerOthersPrimary) {
  const toolkit::Color container(0xFF202020), surface(0xFF101010), primary(0xFFFF5722);
  EXPECT_EQ(blurredImageColor(flavors::Flavor::nalvoria, container, surface, primary), container);
  EXPECT_EQ(blurredImageColor(flavors::Flavor::nalvoria, std::nullopt, surface, primary), surface);
  EXPECT_EQ(blurredImageColor(flavors::Flavor::wenlow, container, surface, primary), primary);
  EXPECT_EQ(blurredImageColor(flavors::Flavor::tavik, std::nullopt, surface, primary), primary);
}

TEST(BlurredImageView, drawsTheColourWithTheBlurredPictureFaintlyOverIt) {
  ui_test::UiHarness ui(480, 320);
  ui::KitTheme kit;
  kit.apply(toolkit::ColorScheme{});
  // Left half white, right half black: far from the seam each side keeps its own colour.
  auto pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 240, 160);
  pixbuf->fill(0x000000FF);
  auto left = Gdk::Pixbuf::create_subpixbuf(pixbuf, 0, 0, 120, 160);
  left->fill(0xFFFFFFFF);
  BlurredImage image(pixbuf, toolkit::Color(0xFFFF5722));
  ui.show(image);
  ui.waitForFrame(2);
  auto shot = toolkit::snapshot(image);
  ASSERT_TRUE(shot);
  const int scale = image.get_scale_factor();
  const auto at = [&](int x, int y) { return pixel(shot, x * scale, y * scale); };
  // 0xFF5722 with 9 % white over it, and with 9 % black.
  const auto near = [](std::uint32_t got, int r, int g, int b) {
    return std::abs(int((got >> 16) & 0xFF) - r) <= 2 && std::abs(int((got >> 8) & 0xFF) - g) <= 2 &&
           std::abs(int(got & 0xFF) - b) <= 2;
  };
  EXPECT_TRUE(near(at(20, 160), 255, 102, 55)) << std::hex << at(20, 160);
  EXPECT_TRUE(near(at(460, 160), 232, 79, 31)) << std::hex << at(460, 160);
  const std::uint32_t seam = at(240, 160);
  EXPECT_TRUE(near(seam, 244, 90, 43)) << "halfway at the seam: " << std::hex << seam;
  ui.screenshot("light");

  ui_test::UiHarness dark(480, 320);
  BlurredImage darkImage(pixbuf, toolkit::Color(0xFF1D1B20));
  dark.show(darkImage);
  dark.screenshot("dark");
  BlurredImage missing("assets/kein_bild.webp", toolkit::Color(0xFFFF5722));
  EXPECT_FALSE(missing.hasPicture());
}

}  // namespace
}  // namespace tavik
