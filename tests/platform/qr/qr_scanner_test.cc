// QR codes read out of pictures drawn with libqrencode: plain, scaled and placed on a noisy
// background, several in one picture, and pictures without a code or without pixels.
#include "platform/qr/qr_scanner.h"

#include <gtest/gtest.h>
#include <qrencode.h>

#include <algorithm>
#include <random>

namespace {

struct Placement {
  int left = 0, top = 0, moduleSize = 4;
};

// Draws `text` as a QR symbol with a quiet zone of four modules onto `picture`.
void drawCode(qr::GreyPicture& picture, const std::string& text, Placement at) {
  QRcode* code = QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M);
  ASSERT_NE(code, nullptr);
  const int quiet = 4, size = code->width + 2 * quiet;
  for (int my = 0; my < size; ++my)
    for (int mx = 0; mx < size; ++mx) {
      const int x = mx - quiet, y = my - quiet;
      const bool dark = x >= 0 && y >= 0 && x < code->width && y < code->width && (code->data[y * code->width + x] & 1);
      for (int py = 0; py < at.moduleSize; ++py)
        for (int px = 0; px < at.moduleSize; ++px) {
          const int X = at.left + mx * at.moduleSize + px, Y = at.top + my * at.moduleSize + py;
          if (X < picture.width && Y < picture.height) picture.pixels[std::size_t(Y) * picture.width + X] = dark ? 20 : 235;
        }
    }
  QRcode_free(code);
}

qr::GreyPicture blank(int width, int height, std::uint8_t value = 200) {
  return {width, height, std::vector<std::uint8_t>(std::size_t(width) * height, value)};
}

TEST(QrScanner, readsTheTextsOfTheCodesAPictureShows) {
  const std::string payload = "TAVIK_w7PC8JKc0d4=_ID";
  auto plain = blank(200, 200);
  drawCode(plain, payload, {});
  EXPECT_EQ(qr::decodeQrTexts(plain), std::vector<std::string>{payload});

  // Larger modules, off centre, on a noisy grey background as a photo of a phone would be.
  auto photo = blank(800, 600);
  std::mt19937 noise(7);
  for (auto& p : photo.pixels) p = static_cast<std::uint8_t>(90 + noise() % 60);
  drawCode(photo, payload, {430, 140, 9});
  EXPECT_EQ(qr::decodeQrTexts(photo), std::vector<std::string>{payload});

  // Two cards side by side: both are read.
  auto two = blank(500, 220);
  drawCode(two, "first", {10, 10, 5});
  drawCode(two, "second", {260, 10, 5});
  auto texts = qr::decodeQrTexts(two);
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"first", "second"}));
}

TEST(QrScanner, aPictureWithoutACodeOrWithoutPixelsGivesNothing) {
  EXPECT_TRUE(qr::decodeQrTexts(blank(320, 240)).empty());
  EXPECT_TRUE(qr::decodeQrTexts({}).empty());
  EXPECT_TRUE(qr::decodeQrTexts({10, 10, std::vector<std::uint8_t>(50)}).empty());  // fewer bytes than pixels
}

TEST(QrScanner, colourPicturesBecomeGreyByTheirBrightness) {
  // A row of red, green, blue and white in RGBA, padded to a stride of 20 bytes.
  const std::uint8_t rows[20] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 0, 9, 9, 9, 9};
  const auto grey = qr::greyFromRgb(rows, 4, 1, 20, 4);
  EXPECT_EQ(grey.pixels, (std::vector<std::uint8_t>{76, 149, 29, 255}));
  EXPECT_TRUE(qr::greyFromRgb(rows, 4, 1, 20, 2).pixels.empty());
}

}  // namespace
