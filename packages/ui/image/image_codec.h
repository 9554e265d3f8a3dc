// Picture decoding by content, and the cropping of drawn signatures.
#pragma once

#include <gdkmm/pixbuf.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/async/task.h"

namespace ui {

using Bytes = std::vector<std::uint8_t>;

// Decodes bytes of any format gdk-pixbuf recognises by content, on a worker thread. Nothing
// when no loader accepts them.
async::Task<Glib::RefPtr<Gdk::Pixbuf>> decodeImageFromData(Bytes data);

// The picture cropped to the box of pixels that differ from its top-left pixel in any channel,
// as PNG. Nothing when it cannot be decoded or no pixel differs.
async::Task<std::optional<Bytes>> cropTransparentSpace(Bytes data);

// The blocking steps, for the worker (and for tests of the pixel rule).
GdkPixbuf* decodeImageOnWorker(const Bytes& data);  // new reference or null
std::optional<Bytes> cropTransparentSpaceOnWorker(const Bytes& data);

}  // namespace ui
