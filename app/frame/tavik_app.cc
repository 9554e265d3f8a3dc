/*
 * Builds the program's root view: it nests navigator, overlay host, confetti and window frame,
 * installs the theme and pushes the first route. The navigator pointer, the white-label source and
 * the first-build flag sit in one process-wide state, so the static methods work without a view at
 * hand. A change in a watched holder leads to updateTheme, which rebuilds stale themes and hands
 * the chosen one to the installer. Mapping the view arms a one-shot watch on the frame clock,
 * which runs the first-build work from an idle turn after a paint. A white-label notifier is
 * watched only if it was set before construction.
 */
#include "frame/tavik_app.h"

#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "frame/confetti.h"
#include "frame/linux_window.h"
#include "frame/locked_modes.h"
#include "frame/routes.h"
#include <boost/json.hpp>

#include "models/records/json.h"
#include "platform/async/timer.h"
#include "platform/toolkit/accessibility.h"
#include "ui/log/logger.h"
#include "ui/preferences/preference.h"
#include "widgets/tavik/dialogs.h"

namespace frame {

namespace {

const ui::Logger kTavikAppLog("TavikApp");
const ui::StringPreference kWhitelabelColorSchemeLight("white_label_color_scheme_light");
const ui::StringPreference kWhitelabelColorSchemeDark("white_label_color_scheme_dark");

struct RootState {
  toolkit::Navigator* navigator = nullptr;
  bool firstBuildDone = false;
  std::function<WhitelabelSchemes()> schemeSource;
  async::ChangeNotifier* schemeChanges = nullptr;
};

// A function-local static is created on first use, so setWhitelabelSchemeSource can fill it before
// a view exists, whatever the order of static initialisation.
RootState& root() {
  static RootState state;
  return state;
}

// Null means nothing was stored. Text that parses to something other than an object throws, which
// _restoreColours catches and logs.
std::shared_ptr<models::V2ColorScheme> storedScheme(const ui::StringPreference& preference) {
  auto text = preference.value();
  if (!text) return nullptr;
  auto json = records::parseJson(*text);
  if (!json.is_object()) throw std::runtime_error("a stored colour scheme is not a JSON object");
  return models::V2ColorScheme::fromJson(json.as_object());
}

}  // namespace

TavikApp::TavikApp(FirstBuildServices services, std::string firstRoute) : _services(std::move(services)) {
  root().navigator = &_navigator;
  AppNavigator::setNavigator(&_navigator);
  // Failure dialogs of the data layer open over the root view's pages.
  tavik::setNavigatorContext([this]() -> Gtk::Widget* { return &_navigator; });
  // The factory has to be in place before pushNamed below, which needs it to turn the first
  // route's name into a page.
  _navigator.setRouteFactory(
      [](const std::string& name, const std::any& arguments) { return RouteGenerator::generateRoute(name, arguments); });
  set_visible_window(false);
  add_events(Gdk::BUTTON_PRESS_MASK);
  // From here the layers nest outwards: _stack (pages and window buttons), _overlay, _celebration
  // (confetti on top), _frame. The window buttons therefore lie above the pages but below what the
  // overlay host shows.
  _stack.add(_navigator);
  if (linuxWindowButtonsLeading()) {
    auto* buttons = Gtk::manage(new LinuxWindowButtons(kColorSchemeLight().onSurface));
    _stack.add_overlay(*buttons);
  }
  _overlay.setContent(_stack);
  _celebration.add(_overlay);
  _celebration.add_overlay(_confetti);
  // Without pass-through the confetti layer, which covers the whole view, would take the pointer
  // events meant for the pages.
  _celebration.set_overlay_pass_through(_confetti, true);
  _confetti.addEmitter(confettiControllerLeft(), confettiEmitterSettings(toolkit::ConfettiCorner::bottomLeft),
                       toolkit::ConfettiCorner::bottomLeft);
  _confetti.addEmitter(confettiControllerRight(), confettiEmitterSettings(toolkit::ConfettiCorner::bottomRight),
                       toolkit::ConfettiCorner::bottomRight);
  _frame.setChild(_celebration);
  add(_frame);
  for (async::ChangeNotifier* holder :
       std::initializer_list<async::ChangeNotifier*>{&themePreferenceProvider(), &themeFontPreferenceProvider(),
                                                     &themeUseWhitelabelPreferenceProvider(), &systemBrightness(),
                                                     root().schemeChanges})
    if (holder) _subscriptions.push_back(holder->addListener([this] { updateTheme(); }));
  // The theme goes in before the first push, so a page that asks themeInForce while it is being
  // built gets this theme.
  updateTheme();
  _navigator.pushNamed(firstRoute.empty() ? routeName(NavigationRoute::fetcher) : firstRoute);
  show_all();
}

TavikApp::~TavikApp() {
  _stopFirstFrameWatch();
  // Clears the registration only while it is still this view's. If view B was built after view A,
  // root().navigator is B's, and destroying A must not take it away.
  if (root().navigator == &_navigator) {
    root().navigator = nullptr;
    AppNavigator::setNavigator(nullptr);
    tavik::setNavigatorContext({});
  }
}

toolkit::Navigator& TavikApp::navigator() {
  if (!root().navigator) throw std::logic_error("TavikApp.context read before the root view was built");
  return *root().navigator;
}

// The notifier is kept as a bare pointer and read in the constructor, so it has to be alive
// whenever a root view is built. An empty source makes updateTheme work with no schemes.
void TavikApp::setWhitelabelSchemeSource(std::function<WhitelabelSchemes()> source, async::ChangeNotifier* changes) {
  root().schemeSource = std::move(source);
  root().schemeChanges = changes;
}

void TavikApp::updateTheme() {
  const AppThemeMode mode = themePreferenceProvider().state();
  const AppFont font = themeFontPreferenceProvider().state();
  const bool useWhitelabel = themeUseWhitelabelPreferenceProvider().state();
  WhitelabelSchemes schemes = root().schemeSource ? root().schemeSource() : WhitelabelSchemes{};
  // Everything the two builders depend on goes into this key. A change of the system brightness
  // alone leaves it equal, so nothing is rebuilt and just the choice below differs; the first call
  // builds both themes and brings _computations to 2.
  const ThemeKey key{schemes.key, useWhitelabel, int(mode), int(font)};
  const auto family = fontFamilyOf(font);
  if (_lightKey != key) {
    _light = buildLightTheme(useWhitelabel ? schemes.light : std::nullopt, family);
    _lightKey = key;
    ++_computations;
  }
  if (_darkKey != key) {
    _dark = buildDarkTheme(useWhitelabel ? schemes.dark : std::nullopt, family, mode == AppThemeMode::darkOled);
    _darkKey = key;
    ++_computations;
  }
  bool dark = false;
  // An active exam forces the light theme whatever the mode. Both dark modes share one branch
  // because the OLED black was already built into _dark.
  if (!Exam::activated()) {
    switch (mode) {
      case AppThemeMode::system: dark = systemBrightness().prefersDark(); break;
      case AppThemeMode::light: dark = false; break;
      case AppThemeMode::dark:
      case AppThemeMode::darkOled: dark = true; break;
    }
  }
  _theme = dark ? _dark : _light;
  _installer.apply(_theme);
  _frame.setDark(dark);
}

void TavikApp::on_map() {
  Gtk::EventBox::on_map();
  if (root().firstBuildDone || _firstFrameWatch) return;
  // The data layer starts once the first frame is out: opening the database, finding the
  // network monitor and the rest need not hold the first picture of the first route.
  _firstFrameWatch = true;
  // The tick callback serves to get hold of the frame clock; returning false removes it after one
  // call. The after-paint signal then comes once that frame has been drawn.
  add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
    _afterPaint = g_signal_connect_swapped(clock->gobj(), "after-paint", G_CALLBACK(+[](TavikApp* self) {
                                             // Disconnecting first makes this a one-shot,
                                             // otherwise each later frame would queue another idle
                                             // call.
                                             self->_stopFirstFrameWatch();
                                             // On a later turn: the frame goes out first.
                                             Glib::signal_idle().connect_once(
                                                 sigc::mem_fun(*self, &TavikApp::runFirstBuild));
                                           }),
                                           this);
    _clock = clock;
    return false;
  });
}

// Can be called repeatedly: the handler id and the clock are reset together, so a second call
// finds nothing to disconnect. The held clock reference keeps the object alive until then.
void TavikApp::_stopFirstFrameWatch() {
  if (_clock && _afterPaint) g_signal_handler_disconnect(_clock->gobj(), _afterPaint);
  _afterPaint = 0;
  _clock.reset();
}

bool TavikApp::on_button_press_event(GdkEventButton* event) {
  // A press no control took for itself ends text input.
  if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) window->unset_focus();
  return Gtk::EventBox::on_button_press_event(event);
}

bool TavikApp::firstBuildDone() { return root().firstBuildDone; }
void TavikApp::resetFirstBuildForTesting() { root().firstBuildDone = false; }

void TavikApp::runFirstBuild() {
  if (root().firstBuildDone) return;
  // Set before the hooks run, so a call that comes back here from one of them returns at once.
  root().firstBuildDone = true;
  if (_services.initializeSync) _services.initializeSync();
  if (_services.warmUpDatabase) _services.warmUpDatabase();
  // The spawned tasks are static and take the services by value, so they do not depend on this
  // view. The replay is held in _replay instead and ends with the view.
  async::spawn(_connectivityWatch(_services));
  async::spawn(_restoreColours(_services));
  if (_services.loadHelpConfig) _services.loadHelpConfig();
  _replay = _delayedReplay(_services);
  _replay.start();
}

async::Task<void> TavikApp::_connectivityWatch(FirstBuildServices services) {
  if (!services.connectivity) co_return;
  try {
    // This first check is a probe: if it throws, no listener is registered and the offline hooks
    // are not tied to network changes.
    co_await services.connectivity->checkConnectivity();
  } catch (const std::exception& error) {
    kTavikAppLog.debug(std::string("Connectivity not available: ") + error.what());
    co_return;
  }
  auto flush = services.flushOfflineQueue;
  auto sync = services.syncPass;
  auto resend = services.resendKeptAnswers;
  // The hooks are captured as copies because the listener fires long after this coroutine and its
  // parameters are gone.
  services.connectivity->onConnectivityChanged([flush, sync, resend](const Connectivity::Kinds& kinds) {
    // One "none" among the kinds is enough to skip the round. Otherwise the three tasks start
    // without waiting for one another, unlike in _delayedReplay.
    if (std::find(kinds.begin(), kinds.end(), "none") != kinds.end()) return;
    if (flush) async::spawn(flush());
    if (sync) async::spawn(sync());
    if (resend) async::spawn(resend());
  });
}

async::Task<void> TavikApp::_restoreColours(FirstBuildServices services) {
  try {
    // One try covers both schemes: if the dark one fails to parse, the light one has already been
    // handed over, but whitelabelSchemesRestored is not called.
    if (auto light = storedScheme(kWhitelabelColorSchemeLight); light && services.restoreWhitelabelScheme)
      services.restoreWhitelabelScheme(Brightness::light, light);
    if (auto dark = storedScheme(kWhitelabelColorSchemeDark); dark && services.restoreWhitelabelScheme)
      services.restoreWhitelabelScheme(Brightness::dark, dark);
    if (services.whitelabelSchemesRestored) services.whitelabelSchemesRestored();
  } catch (const std::exception& error) {
    kTavikAppLog.debug(std::string("White-label colours not restored: ") + error.what());
  }
  co_return;
}

async::Task<void> TavikApp::_delayedReplay(FirstBuildServices services) {
  co_await async::sleepFor(std::chrono::seconds(10), services.clock ? *services.clock : async::defaultClock());
  try {
    // The queue is flushed to its end before the sync pass starts; if the flush throws, the sync
    // pass is skipped and a warning logged.
    if (services.flushOfflineQueue) co_await services.flushOfflineQueue();
    if (services.syncPass) co_await services.syncPass();
  } catch (const std::exception& error) {
    kTavikAppLog.warning(std::string("Delayed replay failed: ") + error.what());
  }
}

InitializationErrorApp::InitializationErrorApp(const std::string& error) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8) {
  set_valign(Gtk::ALIGN_CENTER);
  set_halign(Gtk::ALIGN_CENTER);
  get_style_context()->add_class("tk-page");
  auto* headline = Gtk::manage(new Gtk::Label());
  headline->set_markup(
      "<span foreground='red' font='bold 18px'>App konnte nicht starten. Bitte wende dich an den "
      "Support</span>");
  auto* details = Gtk::manage(new Gtk::Label());
  // The error is arbitrary text, and a bare "<" or "&" in it would make the Pango markup invalid,
  // so it is escaped. The accessible name below is plain text and takes it raw.
  details->set_markup("<span foreground='red' font='16px'>" + Glib::Markup::escape_text(error) + "</span>");
  for (auto* label : {headline, details}) {
    label->set_selectable(true);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_line_wrap(true);
    pack_start(*label, false, false);
  }
  toolkit::setAccessibleName(*headline, "App konnte nicht starten. Bitte wende dich an den Support");
  toolkit::setAccessibleName(*details, error);
  show_all();
}

}  // namespace frame
