// Reading QR codes out of pictures (libzbar): the texts of every QR symbol a grey picture
// shows. No toolkit: whoever has a picture in another form turns it into grey bytes first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qr {

// One byte of brightness per pixel, row by row, `width` bytes a row.
struct GreyPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

// The texts of the QR symbols found, in the order the decoder reports them; empty for a picture
// without one (or with no pixels). Runs on the calling thread; a large photo takes some
// milliseconds.
std::vector<std::string> decodeQrTexts(const GreyPicture& picture);

// Brightness of interleaved 8-bit RGB(A) rows (ITU-R BT.601 weights), for pictures decoded
// elsewhere; `stride` is the bytes of a row, `channels` 3 or 4 (alpha is ignored).
GreyPicture greyFromRgb(const std::uint8_t* rows, int width, int height, int stride, int channels);

}  // namespace qr
