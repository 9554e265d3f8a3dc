// The root view: the root navigator in the chosen theme, wrapped in the desktop window frame,
// and the data layer's first-build work.
#pragma once

#include <gdkmm/frameclock.h>
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/overlay.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "frame/appearance.h"
#include "frame/connectivity.h"
#include "frame/theme.h"
#include "frame/window_frame.h"
#include "models/models/account.h"
#include "platform/async/change_notifier.h"
#include "platform/async/clock.h"
#include "platform/async/subscription.h"
#include "platform/randomness/random_source.h"
#include "platform/toolkit/confetti.h"
#include "platform/toolkit/navigator.h"
#include "platform/toolkit/overlay_host.h"

namespace frame {

// What the root view starts after its first build. Each hook is called where the data layer
// will plug in; an empty hook is skipped.
struct FirstBuildServices {
  // Hook: makes the sync service over the ApiProvider and attaches it.
  std::function<void()> initializeSync;
  // Hook: LocalDatabase.warmUp (not waited for).
  std::function<void()> warmUpDatabase;
  Connectivity* connectivity = nullptr;
  // Hooks: the offline queue's replay and one synchronisation pass.
  std::function<async::Task<void>()> flushOfflineQueue;
  std::function<async::Task<void>()> syncPass;
  // Hook: ApiProvider.retryKeptAnswerPosts, also each time the network comes back.
  std::function<async::Task<void>()> resendKeptAnswers;
  // Hooks: the ApiProvider keeps a restored white-label scheme (light or dark), then tells its
  // listeners once both were read.
  std::function<void(Brightness, std::shared_ptr<models::V2ColorScheme>)> restoreWhitelabelScheme;
  std::function<void()> whitelabelSchemesRestored;
  // Hook: HelpNotifier.loadConfig("de").
  std::function<void()> loadHelpConfig;
  async::Clock* clock = nullptr;  // the default clock when null
};

// The white-label schemes of the signed-in student's school (or those kept from an earlier run),
// with a key that changes when the white label does; whitelabelSchemes (data_provider.h) reads
// them from the data provider. Without a source there are none.
struct WhitelabelSchemes {
  std::string key;
  std::optional<UiColorScheme> light, dark;
};

class TavikApp : public Gtk::EventBox {
 public:
  // `firstRoute`: the root navigator's first route; the data fetcher's when empty (a sign-in link
  // the program was started with names the fetcher with its ticket instead).
  explicit TavikApp(FirstBuildServices services = {}, std::string firstRoute = {});
  ~TavikApp() override;

  // The root navigator; it exists from the construction of the one root view on.
  static toolkit::Navigator& navigator();
  toolkit::OverlayHost& overlayHost() { return _overlay; }
  const toolkit::ConfettiLayer& confettiLayer() const { return _confetti; }

  // Hook for the data provider: where the white-label schemes come from, and the holder that
  // tells when they may have changed (watched by root views built afterwards).
  static void setWhitelabelSchemeSource(std::function<WhitelabelSchemes()> source, async::ChangeNotifier* changes = nullptr);
  // Chooses and installs the theme now (also done after every change of a watched holder).
  void updateTheme();
  const ThemeData& currentTheme() const { return _theme; }
  int themeComputations() const { return _computations; }

  // Runs the first-build work (once per process; later calls do nothing). Mapping the root view
  // runs it after the view's first frame has been painted. The delayed replay belongs to this
  // root view: it is dropped, timer and all, when the view goes first.
  void runFirstBuild();
  static bool firstBuildDone();
  static void resetFirstBuildForTesting();

 protected:
  void on_map() override;
  bool on_button_press_event(GdkEventButton* event) override;

 private:
  void _stopFirstFrameWatch();
  static async::Task<void> _connectivityWatch(FirstBuildServices services);
  static async::Task<void> _restoreColours(FirstBuildServices services);
  static async::Task<void> _delayedReplay(FirstBuildServices services);

  FirstBuildServices _services;
  LinuxWindowFrame _frame;
  toolkit::OverlayHost _overlay;
  // Confetti over the pages and their dialogs.
  Gtk::Overlay _celebration;
  randomness::SeededRandomSource _confettiRandom = randomness::SeededRandomSource::fromEntropy();
  toolkit::ConfettiLayer _confetti{_confettiRandom};
  Gtk::Overlay _stack;
  toolkit::Navigator _navigator;
  ThemeInstaller _installer;
  ThemeData _theme;
  using ThemeKey = std::tuple<std::string, bool, int, int>;
  std::optional<ThemeKey> _lightKey, _darkKey;
  ThemeData _light, _dark;
  int _computations = 0;
  std::vector<async::Subscription> _subscriptions;
  bool _firstFrameWatch = false;
  gulong _afterPaint = 0;
  Glib::RefPtr<Gdk::FrameClock> _clock;
  async::Task<void> _replay;  // last: it goes before the services it calls
};

// The fallback root view of a start that failed: the error in red, not translated.
class InitializationErrorApp : public Gtk::Box {
 public:
  explicit InitializationErrorApp(const std::string& error);
};

}  // namespace frame
