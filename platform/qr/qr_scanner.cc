/*
 * Turns pixels into the texts of QR symbols in two independent steps. greyFromRgb reduces colour
 * rows to tightly packed brightness bytes, and decodeQrTexts hands such bytes to a zbar scanner
 * made for that one call. No state outlives a call, and input that fails the checks gives an empty
 * result instead of an error.
 */
#include "platform/qr/qr_scanner.h"

#include <zbar.h>

#include <memory>

namespace qr {

std::vector<std::string> decodeQrTexts(const GreyPicture& picture) {
  // zbar.h puts its C interface into namespace zbar when read as C++.
  using namespace zbar;
  std::vector<std::string> texts;
  // zbar reads width × height bytes from the buffer, so a shorter one must stop here; size_t keeps
  // the product from overflowing int.
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.pixels.size() < static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height))
    return texts;
  std::unique_ptr<zbar_image_scanner_t, decltype(&zbar_image_scanner_destroy)> scanner(zbar_image_scanner_create(),
                                                                                       &zbar_image_scanner_destroy);
  // Only QR symbols: other bar codes never carry what the program reads.
  zbar_image_scanner_set_config(scanner.get(), ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
  zbar_image_scanner_set_config(scanner.get(), ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
  std::unique_ptr<zbar_image_t, decltype(&zbar_image_destroy)> image(zbar_image_create(), &zbar_image_destroy);
  zbar_image_set_format(image.get(), zbar_fourcc('Y', '8', '0', '0'));
  zbar_image_set_size(image.get(), static_cast<unsigned>(picture.width), static_cast<unsigned>(picture.height));
  // The decoder only reads the bytes; they stay ours (no cleanup handler).
  zbar_image_set_data(image.get(), picture.pixels.data(), static_cast<unsigned long>(picture.width) * picture.height,
                      nullptr);
  // Zero means no symbol and a negative result an error; both give an empty list.
  if (zbar_scan_image(scanner.get(), image.get()) <= 0) return texts;
  // The symbols belong to the image, so their texts are copied out; the explicit length keeps zero
  // bytes inside a text.
  for (const zbar_symbol_t* symbol = zbar_image_first_symbol(image.get()); symbol; symbol = zbar_symbol_next(symbol))
    if (zbar_symbol_get_type(symbol) == ZBAR_QRCODE)
      texts.emplace_back(zbar_symbol_get_data(symbol), zbar_symbol_get_data_length(symbol));
  return texts;
}

GreyPicture greyFromRgb(const std::uint8_t* rows, int width, int height, int stride, int channels) {
  GreyPicture out;
  if (!rows || width <= 0 || height <= 0 || (channels != 3 && channels != 4)) return out;
  out.width = width;
  out.height = height;
  out.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    // Rows may carry padding at the end, so each starts by stride, not by width × channels.
    const std::uint8_t* row = rows + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = row + static_cast<std::ptrdiff_t>(x) * channels;
      // The weights add up to 1000, so white gives 255 and fits the byte; pure red gives 76.
      out.pixels[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(
          (299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000);
    }
  }
  return out;
}

}  // namespace qr
