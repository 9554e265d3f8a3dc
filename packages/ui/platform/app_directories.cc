#include "ui/platform/app_directories.h"

#include <glib.h>

namespace ui {

std::string applicationSupportDirectory() {
  // Read the environment each time rather than g_get_user_data_dir(), which caches the first
  // answer, so a test's temporary home takes effect.
  const char* data = g_getenv("XDG_DATA_HOME");
  std::string base;
  if (data && *data) {
    base = data;
  } else {
    const char* home = g_getenv("HOME");
    base = std::string(home ? home : g_get_home_dir()) + "/.local/share";
  }
  return base + "/" TAVIK_APPLICATION_ID;
}

}  // namespace ui
