// A small video made at test time: uncompressed YUV4MPEG2 frames of one colour, which mpv's
// demuxer reads without any encoder being installed.
#pragma once

#include <string>

namespace video_test {

// Writes `frames` frames of `width` × `height` at 10 frames per second in the colour given as
// luma and chroma bytes (e.g. red: 81, 90, 240) to a new file in the temporary folder and
// returns its path.
std::string writeY4m(int width, int height, int frames, unsigned char y, unsigned char u, unsigned char v);

}  // namespace video_test
