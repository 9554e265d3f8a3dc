// Picture decoding by content, and the cropping of drawn signatures.
#pragma once

#include <gdkmm/pixbuf.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/task.h"

namespace ui {

using Bytes = std::vector<std::uint8_t>;

// The most pixels a decoded picture may have (a 48-megapixel camera photo still fits): a small
// file can declare a huge picture, and a chat or profile picture must not exhaust memory.
inline constexpr std::int64_t kMaxImagePixels = 50'000'000;

// Decodes bytes of any format gdk-pixbuf recognises by content, on a worker thread. Nothing
// when no loader accepts them or the picture has more than kMaxImagePixels pixels (refused
// from its header, before its pixels are decoded).
async::Task<Glib::RefPtr<Gdk::Pixbuf>> decodeImageFromData(Bytes data);

// The same, scaled down while it is decoded so that its long edge has at most `longestEdge`
// pixels (the aspect ratio kept; a smaller picture stays as it is). The pixel cap applies to the
// picture's own size, from its header: a huge picture is refused, not scaled.
async::Task<Glib::RefPtr<Gdk::Pixbuf>> decodeImageFromData(Bytes data, int longestEdge);
// The same with a pixel cap of the caller's below kMaxImagePixels, for pictures of a known small
// kind (map tiles) whose header announcing more is refused as above.
async::Task<Glib::RefPtr<Gdk::Pixbuf>> decodeImageFromData(Bytes data, int longestEdge, std::int64_t maxPixels);
// A picture file, read and decoded on a worker thread, scaled as above; nothing when it cannot
// be read or decoded, or is too large.
async::Task<Glib::RefPtr<Gdk::Pixbuf>> decodeImageFile(std::string path, int longestEdge);

// The picture cropped to the box of pixels that differ from its top-left pixel in any channel,
// as PNG. Nothing when it cannot be decoded or no pixel differs.
async::Task<std::optional<Bytes>> cropTransparentSpace(Bytes data);

// The blocking steps, for the worker (and for tests of the pixel rule).
// New reference or null; longestEdge 0: unscaled; maxPixels is at most kMaxImagePixels.
GdkPixbuf* decodeImageOnWorker(const Bytes& data, int longestEdge = 0, std::int64_t maxPixels = kMaxImagePixels);
GdkPixbuf* decodeImageFileOnWorker(const std::string& path, int longestEdge = 0);
// Whether a decode ran on the main thread since the count was reset (for tests: no picture road
// decodes there).
std::size_t decodesOnMainThread();
std::optional<Bytes> cropTransparentSpaceOnWorker(const Bytes& data);

}  // namespace ui
