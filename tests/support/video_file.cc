/*
 * Writes a text header and then the same raw picture for each frame, to a uniquely named temporary
 * file that stays on disk for the caller.
 */
#include "video_file.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

namespace video_test {

std::string writeY4m(int width, int height, int frames, unsigned char y, unsigned char u, unsigned char v) {
  gchar* path = nullptr;
  const int fd = g_file_open_tmp("tavik-video-XXXXXX.y4m", &path, nullptr);
  if (fd < 0) throw std::runtime_error("cannot make a temporary video file");
  close(fd);
  const std::string name(path);
  g_free(path);
  std::ofstream out(name, std::ios::binary);
  out << "YUV4MPEG2 W" << width << " H" << height << " F10:1 Ip A1:1 C420jpeg\n";
  const std::string luma(static_cast<std::size_t>(width * height), static_cast<char>(y));
  // 4:2:0 halves the chroma planes both ways: 64 × 48 gives 3072 luma bytes and 768 for each
  // chroma plane. Width and height must be even, as the halves round down.
  const std::string blue(static_cast<std::size_t>((width / 2) * (height / 2)), static_cast<char>(u));
  const std::string red(blue.size(), static_cast<char>(v));
  for (int i = 0; i < frames; ++i) out << "FRAME\n" << luma << blue << red;
  if (!out) throw std::runtime_error("cannot write the video file");
  return name;
}

}  // namespace video_test
