// Picture decoding by content, and the cropping of drawn signatures.
#pragma once

#include <gdkmm/pixbuf.h>

#include <cstdint>
#include <optional>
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

// The picture cropped to the box of pixels that differ from its top-left pixel in any channel,
// as PNG. Nothing when it cannot be decoded or no pixel differs.
async::Task<std::optional<Bytes>> cropTransparentSpace(Bytes data);

// The blocking steps, for the worker (and for tests of the pixel rule).
GdkPixbuf* decodeImageOnWorker(const Bytes& data);  // new reference or null
std::optional<Bytes> cropTransparentSpaceOnWorker(const Bytes& data);

}  // namespace ui
