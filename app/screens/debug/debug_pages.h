// The developer pages without a display: which pages exist, whether the settings offer them,
// the showcase's counters and the tab-icon demo's selection.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/async/change_notifier.h"
#include "platform/async/clock.h"
#include "platform/async/timer.h"

namespace debug {

struct DebugPage {
  // Shown as it stands, without translation.
  std::string title;
  // An icon name of the icon theme.
  std::string icon;
};

// Built once, in their order: animations, the border check, the barrier scanner, a finished
// logbook.
const std::vector<DebugPage>& debugPages();

// Whether the settings list offers "Debug": only when the environment file sets DEBUG_LICENSE,
// whatever its value. The named route opens the screen regardless.
bool debugEntryVisible();

// The showcase's two counters; both start anew with every showcase.
struct ShowcaseCounters {
  static constexpr int kInitialStreak = 26;
  // Part of the identity of the replayable animations: raising it restarts them.
  int replay = 0;
  int streak = kInitialStreak;
};

// The selected-tab identifier a tab-icon demo provides to its icon: empty normally; a tap sets
// "demo", which plays the icon's selection, and 50 ms later sets it back to empty so the next
// tap plays it again. A tap while it is "demo" changes nothing.
class TabIconDemoSelection : public async::ChangeNotifier {
 public:
  static constexpr const char* kDemoTab = "demo";
  static constexpr auto kResetDelay = std::chrono::milliseconds(50);

  explicit TabIconDemoSelection(async::Clock& clock = async::defaultClock()) : _reset(clock) {}

  const std::string& selectedTab() const { return _selected; }
  void tap();

 private:
  std::string _selected;
  async::Timer _reset;
};

}  // namespace debug
