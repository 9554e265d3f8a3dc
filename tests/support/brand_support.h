// The display the program's texts and widgets bind to, and the shipped "wenlow" brand: opened
// once per test process, before a test suite's first window.
#pragma once

#include <utility>

#include "flavors/whitelabel.h"
#include "platform/async/task.h"
#include "ui_harness.h"
#include "utils/assets/asset_bundle.h"

namespace ui_test {

inline void openDisplayWithBrand() {
  openDisplay();
  static assets::AssetBundle bundle(TAVIK_SOURCE_DIR);
  static bool loaded = false;
  if (!std::exchange(loaded, true)) async::runUntilDone(flavors::loadWhitelabel(bundle, "wenlow"));
}

}  // namespace ui_test
