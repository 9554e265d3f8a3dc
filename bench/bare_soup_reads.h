// The plain peer of the fetcher's benchmarks: reads sent with libsoup alone, each answer read
// whole and dropped, counted down as they end.
#pragma once

#include <libsoup/soup.h>

namespace bench {

struct BareRun {
  int pending = 0;
};

// The callback of soup_session_send_and_read_async for one read of `data`, a BareRun.
inline void bareReadFinished(GObject* source, GAsyncResult* result, gpointer data) {
  auto* run = static_cast<BareRun*>(data);
  GBytes* bytes = soup_session_send_and_read_finish(SOUP_SESSION(source), result, nullptr);
  if (bytes) g_bytes_unref(bytes);
  --run->pending;
}

}  // namespace bench
