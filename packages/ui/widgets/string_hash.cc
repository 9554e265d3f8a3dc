/*
 * Hashes UTF-8 text by feeding its UTF-16 code units through a running 32-bit mix.
 */
#include "ui/widgets/string_hash.h"

#include <glib.h>

namespace ui {

std::uint32_t stringHash30(std::string_view utf8) {
  std::uint32_t h = 0;
  auto add = [&h](std::uint32_t unit) {
    h += unit;
    h += h << 10;
    h ^= h >> 6;
  };
  const char* p = utf8.data();
  const char* end = p + utf8.size();
  while (p < end) {
    gunichar c = g_utf8_get_char_validated(p, end - p);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      add(0xFFFD);
      ++p;
      continue;
    }
    if (c < 0x10000) {
      add(c);
    } else {
      // Characters beyond 16 bits enter as a surrogate pair: U+1F600 leaves 0xF600, which gives
      // 0xD83D and 0xDE00.
      add(0xD800 + ((c - 0x10000) >> 10));
      add(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
    p = g_utf8_next_char(p);
  }
  h += h << 3;
  h ^= h >> 11;
  h += h << 15;
  h &= 0x3FFFFFFF;
  return h == 0 ? 1 : h;
}

}  // namespace ui
