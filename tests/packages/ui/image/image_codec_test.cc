/*
 * Builds PNG files in memory and feeds them to the decoder and the cropper, checking sizes and
 * refusals. Small pictures are painted through GdkPixbuf, while the huge one is assembled chunk by
 * chunk, because painting it would need its full pixel memory. Tasks are run to their end before
 * their result is checked. A refusal shows as an empty result, not as an exception.
 */
#include "ui/image/image_codec.h"

#include <gtest/gtest.h>
#include <gtkmm/main.h>

#include <cstdint>
#include <string>

namespace {

ui::Bytes png(int width, int height, void (*paint)(guchar* pixels, int stride)) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
  // A new pixbuf's memory is not cleared, so without this fill the background would hold arbitrary
  // bytes.
  gdk_pixbuf_fill(pixbuf, 0x00000000);  // transparent
  // Rows may be padded, so painters must step by the stride and not by width * 4.
  if (paint) paint(gdk_pixbuf_get_pixels(pixbuf), gdk_pixbuf_get_rowstride(pixbuf));
  gchar* buffer = nullptr;
  gsize size = 0;
  gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr);
  g_object_unref(pixbuf);
  ui::Bytes out(buffer, buffer + size);
  g_free(buffer);
  return out;
}

std::uint32_t crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : bytes) {
    crc ^= c;
    // 0 - 1 wraps to all ones and 0 - 0 stays zero, so the mask applies the polynomial just when
    // the bit shifted out is 1.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::string bigEndian(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string chunk(const std::string& type, const std::string& body) {
  // The length counts the body alone, while the checksum covers type and body together.
  return bigEndian(static_cast<std::uint32_t>(body.size())) + type + body + bigEndian(crc32(type + body));
}

// A complete, valid black-and-white PNG whose file stays small whatever its size.
ui::Bytes blankPng(std::uint32_t width, std::uint32_t height) {
  // The explicit length 5 keeps the zero bytes, at which a plain C string would end.
  const std::string header = bigEndian(width) + bigEndian(height) + std::string("\x01\x00\x00\x00\x00", 5);
  std::string raw;
  // For 300 pixels this is 1 + 307 / 8 = 39 bytes; adding 7 rounds a partly used last byte up.
  const std::string row(1 + (width + 7) / 8, '\0');  // filter byte, then 1 bit per pixel
  for (std::uint32_t y = 0; y < height; ++y) raw += row;
  GZlibCompressor* compressor = g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_ZLIB, 9);
  // One convert call must fit the whole output, so the buffer relies on zero rows shrinking to
  // under a hundredth; the extra 1024 bytes cover small pictures.
  std::string packed(raw.size() / 100 + 1024, '\0');
  gsize read = 0, written = 0;
  g_converter_convert(G_CONVERTER(compressor), raw.data(), raw.size(), packed.data(), packed.size(),
                      G_CONVERTER_INPUT_AT_END, &read, &written, nullptr);
  g_object_unref(compressor);
  packed.resize(written);
  const std::string file = std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) +
                           chunk("IEND", "");
  return ui::Bytes(file.begin(), file.end());
}

class ImageCodec : public ::testing::Test {
 protected:
  // Registers gtkmm's wrappers once for the suite, without needing a display as a full GTK start
  // would.
  static void SetUpTestSuite() { Gtk::Main::init_gtkmm_internals(); }
};

TEST_F(ImageCodec, decodesByContentAndRejectsGarbage) {
  auto image = async::runUntilDone(ui::decodeImageFromData(png(7, 4, nullptr)));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->get_width(), 7);
  EXPECT_EQ(image->get_height(), 4);
  EXPECT_FALSE(async::runUntilDone(ui::decodeImageFromData(ui::Bytes{'n', 'o', 'p', 'e'})));
  EXPECT_FALSE(async::runUntilDone(ui::decodeImageFromData({})));
}

TEST_F(ImageCodec, aPictureDeclaringTooManyPixelsIsRefusedBeforeDecoding) {
  auto small = async::runUntilDone(ui::decodeImageFromData(blankPng(300, 200)));
  ASSERT_TRUE(small);  // the crafted file itself is sound
  EXPECT_EQ(small->get_width(), 300);
  // 20000 × 20000 from a file of some 100 KB: 1.2 GB once decoded.
  const ui::Bytes huge = blankPng(20000, 20000);
  EXPECT_LT(huge.size(), 1'000'000u);
  EXPECT_FALSE(async::runUntilDone(ui::decodeImageFromData(huge)));
  EXPECT_FALSE(ui::cropTransparentSpaceOnWorker(huge));
}

TEST_F(ImageCodec, cropsToThePixelsThatDifferFromTheTopLeftOne) {
  auto onePixel = [](guchar* pixels, int stride) {
    guchar* p = pixels + 3 * stride + 5 * 4;
    p[0] = p[1] = p[2] = 0x10;
    p[3] = 0xFF;
  };
  auto cropped = async::runUntilDone(ui::cropTransparentSpace(png(10, 10, onePixel)));
  ASSERT_TRUE(cropped);
  auto image = async::runUntilDone(ui::decodeImageFromData(*cropped));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->get_width(), 1);
  EXPECT_EQ(image->get_height(), 1);
  EXPECT_EQ(image->get_pixels()[3], 0xFF);

  auto twoCorners = [](guchar* pixels, int stride) {
    // The marks sit at column 1, row 2 and column 6, row 8, so the box spans columns 1 to 6 and
    // rows 2 to 8: 6 by 7. The second mark keeps alpha 0, so a change of colour alone must count
    // too.
    pixels[2 * stride + 1 * 4 + 3] = 0x01;  // only alpha differs
    pixels[8 * stride + 6 * 4 + 0] = 0x80;
  };
  auto box = async::runUntilDone(
      ui::decodeImageFromData(*async::runUntilDone(ui::cropTransparentSpace(png(10, 10, twoCorners)))));
  EXPECT_EQ(box->get_width(), 6);
  EXPECT_EQ(box->get_height(), 7);
}

TEST_F(ImageCodec, aUniformOrUndecodablePictureGivesNothing) {
  EXPECT_FALSE(async::runUntilDone(ui::cropTransparentSpace(png(5, 5, nullptr))));
  EXPECT_FALSE(async::runUntilDone(ui::cropTransparentSpace(ui::Bytes{1, 2, 3})));
}

}  // namespace
