#include "ui/image/image_codec.h"

#include <algorithm>
#include <cstring>

#include "platform/async/gio_async.h"

namespace ui {

namespace {

// Told the size from the header before the loader allocates the picture: asking for 0 × 0
// makes the loader fail instead of decoding.
void refuseOversized(GdkPixbufLoader* loader, int width, int height, gpointer tooLarge) {
  if (static_cast<std::int64_t>(width) * height <= kMaxImagePixels) return;
  *static_cast<bool*>(tooLarge) = true;
  gdk_pixbuf_loader_set_size(loader, 0, 0);
}

}  // namespace

GdkPixbuf* decodeImageOnWorker(const Bytes& data) {
  if (data.empty()) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();  // picks the format from the bytes
  bool tooLarge = false;
  g_signal_connect(loader, "size-prepared", G_CALLBACK(refuseOversized), &tooLarge);
  GError* error = nullptr;
  bool ok = true;
  // In pieces, so that a refused picture stops the feeding too.
  constexpr size_t kPiece = 64 * 1024;
  for (size_t at = 0; ok && !tooLarge && at < data.size(); at += kPiece)
    ok = gdk_pixbuf_loader_write(loader, data.data() + at, std::min(kPiece, data.size() - at), &error);
  if (error) g_clear_error(&error);
  ok = gdk_pixbuf_loader_close(loader, &error) && ok && !tooLarge;
  if (error) g_error_free(error);
  GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (pixbuf) g_object_ref(pixbuf);
  g_object_unref(loader);
  return pixbuf;
}

std::optional<Bytes> cropTransparentSpaceOnWorker(const Bytes& data) {
  GdkPixbuf* image = decodeImageOnWorker(data);
  if (!image) return std::nullopt;
  const int width = gdk_pixbuf_get_width(image);
  const int height = gdk_pixbuf_get_height(image);
  const int channels = gdk_pixbuf_get_n_channels(image);
  const int stride = gdk_pixbuf_get_rowstride(image);
  const guchar* pixels = gdk_pixbuf_read_pixels(image);
  int minX = width, minY = height, maxX = 0, maxY = 0;
  for (int y = 0; y < height; ++y) {
    const guchar* row = pixels + static_cast<ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      if (std::memcmp(row + x * channels, pixels, static_cast<size_t>(channels)) == 0) continue;
      if (x < minX) minX = x;
      if (y < minY) minY = y;
      if (x > maxX) maxX = x;
      if (y > maxY) maxY = y;
    }
  }
  const int cropWidth = maxX - minX + 1;
  const int cropHeight = maxY - minY + 1;
  if (cropWidth <= 0 || cropHeight <= 0) {
    g_object_unref(image);
    return std::nullopt;
  }
  GdkPixbuf* cropped = gdk_pixbuf_new_subpixbuf(image, minX, minY, cropWidth, cropHeight);
  gchar* buffer = nullptr;
  gsize size = 0;
  bool ok = gdk_pixbuf_save_to_buffer(cropped, &buffer, &size, "png", nullptr, nullptr);
  g_object_unref(cropped);
  g_object_unref(image);
  if (!ok) return std::nullopt;
  Bytes out(reinterpret_cast<std::uint8_t*>(buffer), reinterpret_cast<std::uint8_t*>(buffer) + size);
  g_free(buffer);
  return out;
}

async::Task<Glib::RefPtr<Gdk::Pixbuf>> decodeImageFromData(Bytes data) {
  auto decode = [data = std::move(data)] { return decodeImageOnWorker(data); };
  GdkPixbuf* pixbuf = co_await async::runOnWorker(std::move(decode));
  co_return Glib::wrap(pixbuf);  // takes the reference
}

async::Task<std::optional<Bytes>> cropTransparentSpace(Bytes data) {
  auto crop = [data = std::move(data)] { return cropTransparentSpaceOnWorker(data); };
  co_return co_await async::runOnWorker(std::move(crop));
}

}  // namespace ui
