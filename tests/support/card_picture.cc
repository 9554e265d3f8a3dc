/*
 * Encodes the text at error correction level M and paints the code module by module into an RGB
 * pixbuf, which is then saved.
 */
#include "card_picture.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <qrencode.h>

namespace ui_test {

void writeCardPicture(const std::string& text, const std::string& path) {
  QRcode* code = QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M);
  ASSERT_NE(code, nullptr);
  const int module = 8, quiet = 4, left = 260, top = 90;
  GdkPixbuf* picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 900, 640);
  gdk_pixbuf_fill(picture, 0x8A8F99FF);
  const int stride = gdk_pixbuf_get_rowstride(picture);
  guchar* pixels = gdk_pixbuf_get_pixels(picture);
  // The loops take in the quiet zone: a code 25 modules wide is painted as 33 by 33 modules, 264
  // pixels a side.
  for (int my = 0; my < code->width + 2 * quiet; ++my)
    for (int mx = 0; mx < code->width + 2 * quiet; ++mx) {
      const int x = mx - quiet, y = my - quiet;
      // Only the lowest bit of a data byte means dark; the range checks come first, so the quiet
      // zone never indexes the data.
      const bool dark = x >= 0 && y >= 0 && x < code->width && y < code->width && (code->data[y * code->width + x] & 1);
      for (int py = 0; py < module; ++py)
        for (int px = 0; px < module; ++px) {
          guchar* p = pixels + (top + my * module + py) * stride + (left + mx * module + px) * 3;
          p[0] = p[1] = p[2] = dark ? 25 : 245;
        }
    }
  QRcode_free(code);
  ASSERT_TRUE(gdk_pixbuf_save(picture, path.c_str(), "png", nullptr, nullptr));
  g_object_unref(picture);
}

}  // namespace ui_test
