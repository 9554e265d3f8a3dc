#include "screens/debug/debug_pages.h"

#include "utils/env/environment.h"

namespace debug {

const std::vector<DebugPage>& debugPages() {
  static const std::vector<DebugPage> pages = {
      {"Rive Animationen", "media-playback-start-symbolic"},
      {"Österreich Grenze", "mark-location-symbolic"},
      {"Schranken QR Code öffnen", "camera-photo-symbolic"},
      {"L17 Erledigt", "object-select-symbolic"},
  };
  return pages;
}

bool debugEntryVisible() { return env::debugLicense().has_value(); }

void TabIconDemoSelection::tap() {
  if (_selected == kDemoTab) return;
  _selected = kDemoTab;
  notifyListeners();
  // The timer goes with this object, so a demo no longer shown is never reset.
  _reset.start(kResetDelay, [this] {
    _selected.clear();
    notifyListeners();
  });
}

}  // namespace debug
