/*
 * Decodes pictures through a GdkPixbufLoader and crops a picture to its drawn part. The coroutines
 * move their input into a job, run it through async::runOnWorker and wrap the resulting reference
 * for gtkmm. Decoding from bytes and from a file both go through decodeInPieces, which feeds the
 * loader while sizePrepared checks the header's size; a refusal there stops the feeding. The crop
 * decodes first, then scans the pixels and encodes the box it found.
 */
#include "ui/image/image_codec.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/async/gio_async.h"

namespace ui {

namespace {

struct Sizing {
  int longestEdge = 0;
  std::int64_t maxPixels = kMaxImagePixels;
  bool tooLarge = false;
};

// Told the size from the header before the loader allocates the picture: asking for 0 × 0
// makes the loader fail instead of decoding; a picture within the cap may be asked smaller.
void sizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  auto* sizing = static_cast<Sizing*>(data);
  // The cast comes before the product because 50000 × 50000 is 2.5 billion, more than a 32-bit int
  // holds.
  if (width <= 0 || height <= 0 || static_cast<std::int64_t>(width) * height > sizing->maxPixels) {
    sizing->tooLarge = true;
    gdk_pixbuf_loader_set_size(loader, 0, 0);
    return;
  }
  const int longest = std::max(width, height);
  if (sizing->longestEdge <= 0 || longest <= sizing->longestEdge) return;
  // A 4000 × 2 picture with a longest edge of 1000 gives scale 0.25 and so 1000 × 0.5. The cast
  // cuts that height to 0, and the floor of 1 keeps it from becoming the 0 that makes the loader
  // fail.
  const double scale = static_cast<double>(sizing->longestEdge) / longest;
  gdk_pixbuf_loader_set_size(loader, std::max(1, static_cast<int>(width * scale)),
                             std::max(1, static_cast<int>(height * scale)));
}

std::atomic<std::size_t> mainThreadDecodes{0};

// Feeds a loader piece by piece from `next` (which fills a piece and says how much it filled,
// 0 at the end), so that a refused picture stops the reading and feeding too.
template <typename Next>
GdkPixbuf* decodeInPieces(int longestEdge, std::int64_t maxPixels, Next next) {
  // The thread running the main loop owns the default context, which tells it apart from a worker.
  if (g_main_context_is_owner(g_main_context_default())) ++mainThreadDecodes;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();  // picks the format from the bytes
  // A caller can lower the cap but not raise it. The signal handler keeps a pointer to this local,
  // so the loader must be closed before the function returns.
  Sizing sizing{longestEdge, std::min(maxPixels, kMaxImagePixels)};
  g_signal_connect(loader, "size-prepared", G_CALLBACK(sizePrepared), &sizing);
  GError* error = nullptr;
  bool ok = true;
  bool any = false;
  constexpr size_t kPiece = 64 * 1024;
  std::vector<std::uint8_t> piece(kPiece);
  while (ok && !sizing.tooLarge) {
    const size_t filled = next(piece.data(), kPiece);
    if (filled == 0) break;
    any = true;
    ok = gdk_pixbuf_loader_write(loader, piece.data(), filled, &error);
  }
  // GLib wants an empty error on entry, so one left by a failed write is cleared before the close.
  if (error) g_clear_error(&error);
  // The close stands first in the chain so that it runs even after a failed write. It can still
  // deliver the size signal for a short input, so tooLarge is read after it.
  ok = gdk_pixbuf_loader_close(loader, &error) && ok && any && !sizing.tooLarge;
  if (error) g_error_free(error);
  GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  // The loader owns the pixbuf; this extra reference outlives the unref below and passes to the
  // caller.
  if (pixbuf) g_object_ref(pixbuf);
  g_object_unref(loader);
  return pixbuf;
}

}  // namespace

std::size_t decodesOnMainThread() { return mainThreadDecodes.load(); }

GdkPixbuf* decodeImageOnWorker(const Bytes& data, int longestEdge, std::int64_t maxPixels) {
  if (data.empty()) return nullptr;
  size_t at = 0;
  return decodeInPieces(longestEdge, maxPixels, [&](std::uint8_t* piece, size_t size) {
    // 150000 bytes go out as 65536, 65536 and 18928; the next call has nothing left and returns 0,
    // which ends the loop.
    const size_t n = std::min(size, data.size() - at);
    std::memcpy(piece, data.data() + at, n);
    at += n;
    return n;
  });
}

GdkPixbuf* decodeImageFileOnWorker(const std::string& path, int longestEdge) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return nullptr;
  // fread returns 0 at the end and on a read error alike, so either one ends the feeding.
  GdkPixbuf* pixbuf = decodeInPieces(longestEdge, kMaxImagePixels,
                                     [file](std::uint8_t* piece, size_t size) { return std::fread(piece, 1, size, file); });
  std::fclose(file);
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
  // The box starts inside out, so that the first differing pixel fixes its sides. Differing pixels
  // at (10, 20) and (59, 39) give a box of 50 × 20.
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
  // With no differing pixel the box is still inside out: a picture 200 wide gives 0 - 200 + 1 =
  // -199.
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
  // The buffer belongs to GLib, so its bytes are copied into the vector and it is released with
  // g_free.
  Bytes out(reinterpret_cast<std::uint8_t*>(buffer), reinterpret_cast<std::uint8_t*>(buffer) + size);
  g_free(buffer);
  return out;
}

async::Task<Glib::RefPtr<Gdk::Pixbuf>> decodeImageFromData(Bytes data) {
  // The job owns the bytes, so it does not depend on the caller's buffer while it runs on the
  // worker.
  auto decode = [data = std::move(data)] { return decodeImageOnWorker(data); };
  GdkPixbuf* pixbuf = co_await async::runOnWorker(std::move(decode));
  co_return Glib::wrap(pixbuf);  // takes the reference
}

async::Task<Glib::RefPtr<Gdk::Pixbuf>> decodeImageFromData(Bytes data, int longestEdge) {
  auto decode = [data = std::move(data), longestEdge] { return decodeImageOnWorker(data, longestEdge); };
  GdkPixbuf* pixbuf = co_await async::runOnWorker(std::move(decode));
  co_return Glib::wrap(pixbuf);
}

async::Task<Glib::RefPtr<Gdk::Pixbuf>> decodeImageFromData(Bytes data, int longestEdge, std::int64_t maxPixels) {
  auto decode = [data = std::move(data), longestEdge, maxPixels] {
    return decodeImageOnWorker(data, longestEdge, maxPixels);
  };
  GdkPixbuf* pixbuf = co_await async::runOnWorker(std::move(decode));
  co_return Glib::wrap(pixbuf);
}

async::Task<Glib::RefPtr<Gdk::Pixbuf>> decodeImageFile(std::string path, int longestEdge) {
  auto decode = [path = std::move(path), longestEdge] { return decodeImageFileOnWorker(path, longestEdge); };
  GdkPixbuf* pixbuf = co_await async::runOnWorker(std::move(decode));
  co_return Glib::wrap(pixbuf);
}

async::Task<std::optional<Bytes>> cropTransparentSpace(Bytes data) {
  auto crop = [data = std::move(data)] { return cropTransparentSpaceOnWorker(data); };
  co_return co_await async::runOnWorker(std::move(crop));
}

}  // namespace ui
