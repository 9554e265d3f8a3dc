#include "ui/image/image_codec.h"

#include <gtest/gtest.h>
#include <gtkmm/main.h>

namespace {

ui::Bytes png(int width, int height, void (*paint)(guchar* pixels, int stride)) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
  gdk_pixbuf_fill(pixbuf, 0x00000000);  // transparent
  if (paint) paint(gdk_pixbuf_get_pixels(pixbuf), gdk_pixbuf_get_rowstride(pixbuf));
  gchar* buffer = nullptr;
  gsize size = 0;
  gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr);
  g_object_unref(pixbuf);
  ui::Bytes out(buffer, buffer + size);
  g_free(buffer);
  return out;
}

class ImageCodec : public ::testing::Test {
 protected:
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
    pixels[2 * stride + 1 * 4 + 3] = 0x01;  // only alpha differs
    pixels[8 * stride + 6 * 4 + 0] = 0x80;
  };
  auto box = async::runUntilDone(ui::decodeImageFromData(*async::runUntilDone(ui::cropTransparentSpace(png(10, 10, twoCorners)))));
  EXPECT_EQ(box->get_width(), 6);
  EXPECT_EQ(box->get_height(), 7);
}

TEST_F(ImageCodec, aUniformOrUndecodablePictureGivesNothing) {
  EXPECT_FALSE(async::runUntilDone(ui::cropTransparentSpace(png(5, 5, nullptr))));
  EXPECT_FALSE(async::runUntilDone(ui::cropTransparentSpace(ui::Bytes{1, 2, 3})));
}

}  // namespace
