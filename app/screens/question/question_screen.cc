/*
 * Runs one question session as a page: it owns the session controller, builds the frame around the
 * question and puts page views in front as the controller moves on. Size and settings changes
 * rebuild the front view, while a controller change refreshes it or shows the page now current.
 * Views of later pages are built behind the front one after a frame has painted, and are taken
 * over only if their view key still matches. Window keys go to the controller's page; results,
 * dialogs and large pictures go out through the navigator or the overlay host.
 */
#include "screens/question/question_screen.h"

#include <gdkmm/frameclock.h>
#include <glibmm/main.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include <cmath>

#include "frame/appearance.h"
#include "frame/routes.h"
#include "frame/theme.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/auto_shrink_label.h"
#include "platform/toolkit/overlay_host.h"
#include "provider/api/api_provider.h"
#include "screens/exam/exam_timeout_notice.h"
#include "screens/exam/question_result_screen.h"
#include "screens/homepage/desktop_navigator.h"
#include "screens/homepage/home_page_screen.h"
#include "screens/question/official_exam_layout.h"
#include "screens/question/progress_indicators.h"
#include "screens/question/question_page_view.h"
#include "screens/question/question_panel_layout.h"
#include "screens/question/question_answers.h"
#include "screens/question/question_screen_preferences.h"
#include "screens/question/question_session_dialogs.h"
#include "screens/question/saved_question_icon_button.h"
#include "ui/log/logger.h"
#include "ui/widgets/loadable.h"
#include "ui/widgets/page_routes.h"
#include "ui/widgets/semantic_ink_well.h"
#include "ui/widgets/simple_network_image.h"
#include "utils/network/dialogs.h"
#include "frame/locked_modes.h"
#include "platform/toolkit/navigator.h"
#include "widgets/tavik/basic_layout.h"
#include "widgets/tavik/dialogs.h"
#include "widgets/tavik/image_views.h"
#include "widgets/tavik/dynamic_whitelabel_app_bar.h"
#include "widgets/tavik/simple_app_bar.h"

namespace screens::question {

namespace {

// Names such as @tk_primary are resolved by GTK when a widget is styled, so a theme that defines
// them recolours these rules; the plain hex values stay the same under any theme.
constexpr const char* kStyle = R"css(
button.qs-reveal { background-image: none; background-color: @tk_primary; border: none; border-radius: 12px;
  min-height: 52px; box-shadow: none; }
button.qs-reveal.green { background-color: #34C759; }
button.qs-reveal.red { background-color: #FF3B30; }
button.qs-reveal label { color: @tavik_on_primary; font-weight: 700; }
button.qs-reveal.green label, button.qs-reveal.red label { color: #FFFFFF; }
.qs-info-box { padding: 8px; background-color: #E1F5FE; border: 1px solid #64B5F6; border-radius: 12px; }
.qs-info-title { color: #0D47A1; font-weight: 600; }
.qs-info-text { color: #0D47A1; }
.qs-no-picture image, .qs-no-picture-text { color: @tk_on_surface_variant; }
.qs-no-picture-text { font-size: 22px; }
.qs-picture-card { background-color: @theme_base_color; border-radius: 16px; }
button.qs-tts.playing { background-image: none; background-color: @tk_primary; border-radius: 20px; color: @tavik_on_primary; }
.qs-clock { color: @tk_primary; font-weight: 700; font-size: 22px; }
.qs-limit { color: @tk_primary; }
.qs-menu { background-color: @theme_bg_color; border-radius: 12px; padding: 4px 8px; }
.qs-menu-title { font-size: 18px; }
.qs-panel { background-color: @tavik_page_background; border-radius: 0; }
)css";

// Colours the theme may not define (a test window has no program theme).
constexpr const char* kFallbackColors =
    "@define-color tk_primary #036B5C;\n"
    "@define-color tavik_on_primary #FFFFFF;\n"
    "@define-color tavik_page_background @theme_bg_color;\n";

}  // namespace

// Runs its body once per process, however many screens are built, because the providers are added
// to the whole display and are not removed again.
void installQuestionPageStyle() {
  static bool done = false;
  if (done) return;
  done = true;
  auto screen = Gdk::Screen::get_default();
  auto fallback = Gtk::CssProvider::create();
  fallback->load_from_data(kFallbackColors);
  // The fallback priority is the lowest one, so a theme that defines the same colour names wins
  // over these.
  Gtk::StyleContext::add_provider_for_screen(screen, fallback, GTK_STYLE_PROVIDER_PRIORITY_FALLBACK);
  auto rules = Gtk::CssProvider::create();
  rules->load_from_data(kStyle);
  Gtk::StyleContext::add_provider_for_screen(screen, rules, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

namespace {

// The last six digits for correct and wrong are the green and red of the reveal button's style,
// behind a fully opaque FF. An unanswered question leaves the switch and gets the grey below it.
PageDots::Color answerColor(AnswerState state) {
  switch (state) {
    case AnswerState::correct: return 0xFF34C759;
    case AnswerState::wrong: return 0xFFFF3B30;
    case AnswerState::notAnswered: break;
  }
  return 0xFF9E9E9E;
}

}  // namespace

// ---------------------------------------------------------------- the screen

QuestionScreen::QuestionScreen(provider::ApiProvider& provider, QuestionSessionInputs inputs, Options options)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _options(std::move(options)) {
  installQuestionPageStyle();
  get_style_context()->add_class("tavik-scaffold");
  // The controller is given a raw pointer, so a source made here is kept in _ownRandom for the
  // screen's lifetime. A source passed in through the options stays the caller's and has to
  // outlive the screen.
  if (!_options.random) {
    _ownRandom = std::make_unique<randomness::SeededRandomSource>(randomness::SeededRandomSource::fromEntropy());
    _options.random = _ownRandom.get();
  }
  QuestionSessionController::Dependencies deps;
  deps.provider = &provider;
  deps.clock = _options.clock ? _options.clock : &async::defaultClock();
  deps.random = _options.random;
  deps.audioPlayers = _options.audioPlayers ? _options.audioPlayers : AudioPlayerFactory(&makeMpvPlayer);
  // Passed as a function and not as a number, so a speed the student changes during the session is
  // read afresh at the next call.
  deps.ttsSpeed = [] { return questionScreenTtsSpeedProvider().state(); };
  _controller = std::make_unique<QuestionSessionController>(std::move(inputs), std::move(deps));
  // The callbacks hold a copy of this guard and test it before they touch the screen, since a call
  // may arrive after the screen has gone.
  auto alive = _liveness.guard();
  _controller->onShowResult = [this, alive](SessionResult result) {
    if (alive) _showResult(std::move(result));
  };
  _controller->onTimeExpired = [this, alive] {
    if (alive) _showTimeExpired();
  };
  // Captures nothing of the screen, so it needs no guard.
  _controller->onFailure = [](std::exception_ptr failure) { network::DialogExtension::handle(failure); };
  _controller->onReturnToFirstRoute = [this, alive] {
    if (!alive) return;
    // The exam computer's home; the pops leave this screen's page.
    if (auto* navigator = toolkit::Navigator::of(*this))
      while (navigator->canPop()) navigator->pop();
  };

  _fontScale = Gtk::CssProvider::create();
  // One step above the priority of the rules in kStyle, so the computed sizes win wherever both
  // set the same property. The provider belongs to this screen and the destructor takes it off the
  // display again.
  Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), _fontScale,
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  _applyFontScale();

  _pageHolder.set_vexpand(true);
  _pages.set_vexpand(true);
  _pageHolder.pack_start(_pages, true, true);
  // Has to be known before _buildChrome, which reads it for the theme and for the app bar's
  // actions.
  _official = frame::isOfficialLayout(frame::desktopLayoutOptionsProvider().state(), _controller->mode());
  _buildChrome();

  _changes = _controller->addListener([this] { _onControllerChanged(); });
  // A clock tick sets the label's text and nothing more, so the page is not refreshed every time
  // the remaining time changes.
  _ticks = _controller->clockTicks.addListener([this] { _clockLabel.set_text(_controller->remainingTime()); });
  _fontSize = questionScreenFontSizeProvider().addListener([this] { _applyFontScale(); });
  _tts = questionScreenTtsProvider().addListener([this] { _rebuildPage(); });
  _symbols = questionScreenSymbolPreferenceProvider().addListener([this] { _rebuildPage(); });
  // A change needs no rebuild of its own: _viewKey reads the setting, so the next view that is
  // built takes it up.
  _animation = questionScreenAnimationProvider().addListener([this] {});
  _layoutOption = frame::desktopLayoutOptionsProvider().addListener([this] { _onLayoutOptionChanged(); });
  _focusMode = questionScreenFocusModeProvider().addListener([this] { _applySystemUiMode(); });
  show_all();
  // Comes last, so that whatever the controller reports while starting finds the listeners
  // connected and the frame built.
  _controller->start();
}

QuestionScreen::~QuestionScreen() {
  // The window and its frame clock can outlive the screen, so their handlers are taken off before
  // anything they use is destroyed.
  _keys.disconnect();
  _framePainted.disconnect();
  // The app bar (and the bookmark in it) may already be gone: a window that closes destroys its
  // children before the screen's own destructor runs. The bookmark is owned by its slot; only the
  // page view is ours.
  delete _pageView;
  // Page views keep a reference to the controller, so the outgoing and the prebuilt ones are
  // destroyed here, while it is still alive.
  _leaving.clear();
  _ahead.clear();
  // Normally already done when the screen left its window.
  if (_madeFullscreen && _fullscreenWindow) _fullscreenWindow->unfullscreen();
  // Without this the screen's font sizes would stay on the display and go on applying to later
  // screens.
  Gtk::StyleContext::remove_provider_for_screen(Gdk::Screen::get_default(), _fontScale);
}

// Null until the first allocation has led to a page view, and also when the view has no such
// button.
Gtk::Button* QuestionScreen::revealButton() const { return _pageView ? _pageView->revealButton() : nullptr; }
ui::SimpleNetworkImage* QuestionScreen::currentPicture() const {
  if (!_pageView) return nullptr;
  // The official layout keeps its picture in its own view, so that one is asked first;
  // pictureButton follows the same order.
  if (auto* official = _pageView->official()) return official->picture();
  return _pageView->picture();
}
std::vector<PlayAudioIconButton*> QuestionScreen::readAloudButtons() const {
  return _pageView ? _pageView->readAloudButtons() : std::vector<PlayAudioIconButton*>{};
}
bool QuestionScreen::explanationVisible() const { return _pageView && _pageView->explanationVisible(); }

// The sizes grow with the window between 1024 and about 1434 wide. At a width of 1280 and a font
// setting of 1 the factor is 1.25, so a question is 22.5px and an answer 17.5px. Before the first
// allocation _width is 0 and 1024 is used, which gives a factor of 1.
void QuestionScreen::_applyFontScale() {
  const double f = questionScreenFontSizeProvider().state();
  const double w = std::clamp((_width > 0 ? _width : 1024) / 1024.0, 1.0, 1.4);
  char css[512];
  std::snprintf(css, sizeof css,
                ".qs-question { font-size: %.1fpx; font-weight: 500; }\n"
                ".qs-translation { font-size: %.1fpx; font-weight: 400; }\n"
                ".qs-number { font-size: %.1fpx; font-weight: 500; }\n"
                ".qs-answer-text { font-size: %.1fpx; }\n"
                ".qs-answer-translation { font-size: %.1fpx; }\n"
                ".qs-reveal label { font-size: %.1fpx; }\n",
                18 * f * w, 18 * f * w, 14 * f * w, 14 * f * w, 12 * f * w, 18 * f * w);
  // Loading replaces the provider's earlier rules, so the same provider can be reused for each
  // change.
  _fontScale->load_from_data(css);
}

namespace {
// A function-local static is made on first use, so a prompt can be installed before any screen
// exists. It is shared by the screens and empty until it is set.
ExamPasswordPrompt& installedPasswordPrompt() {
  static ExamPasswordPrompt prompt;
  return prompt;
}
}  // namespace

// _officialExit reads the prompt when the exit is pressed, so one installed after the screen was
// built still counts.
void QuestionScreen::setExamPasswordPrompt(ExamPasswordPrompt prompt) { installedPasswordPrompt() = std::move(prompt); }

OfficialExamView* QuestionScreen::officialView() const { return _pageView ? _pageView->official() : nullptr; }

Gtk::Widget* QuestionScreen::pictureButton() const {
  if (!_pageView) return nullptr;
  if (auto* official = _pageView->official()) return official->pictureButton();
  return _pageView->pictureButton();
}

// The screen's frame: its light theme while the official layout applies, the app bar (none in
// the official exam) and the page. Built again when the layout option changes the layout.
void QuestionScreen::_buildChrome() {
  // The page holder and the clock label are members that outlive a frame. They are taken out of
  // their parents first, so that removing the frame does not destroy them or leave them inside it.
  if (auto* parent = _pageHolder.get_parent()) static_cast<Gtk::Container*>(parent)->remove(_pageHolder);
  if (auto* parent = _clockLabel.get_parent()) static_cast<Gtk::Container*>(parent)->remove(_clockLabel);
  if (_frame) remove(*_frame);  // managed: goes with its app bar
  // These pointed into the frame just removed. _refreshChrome and _onControllerChanged test them
  // for null, and an official exam leaves the app bar's pointers null because it builds no bar.
  _frame = nullptr;
  _appBar = nullptr;
  _dots = nullptr;
  _limitWarning = nullptr;
  _savedSlot = nullptr;
  _savedButton = nullptr;
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  if (_controller->mode() != QuestionScreenMode::officialExam) _buildAppBar(*column);
  column->pack_start(_pageHolder, true, true);
  // Covers the screen while an exam computer's exam is being cancelled.
  _loadable = Gtk::manage(new ui::Loadable(column, _controller->cancelling()));
  tavik::BasicLayoutOptions layout;
  layout.overlayStyle = tavik::SystemUiOverlayStyle{};
  layout.overlayStyle->statusBarIconBrightness = frame::Brightness::dark;
  layout.brightness = frame::Brightness::light;
  layout.orientations = std::vector<tavik::DeviceOrientation>{tavik::DeviceOrientation::portraitUp,
                                                              tavik::DeviceOrientation::landscapeLeft,
                                                              tavik::DeviceOrientation::landscapeRight};
  if (_official) layout.themeMode = tavik::ThemeMode::light;
  auto* wrapper = Gtk::manage(
      new tavik::BasicLayout(_loadable, layout, _controller->provider(), frame::themeUseWhitelabelPreferenceProvider()));
  _frame = wrapper;
  pack_start(*wrapper, true, true);
  wrapper->show_all();
}

void QuestionScreen::_onLayoutOptionChanged() {
  const bool official = frame::isOfficialLayout(frame::desktopLayoutOptionsProvider().state(), _controller->mode());
  // Most layout options do not affect whether the official layout applies; the expensive rebuild
  // below runs only when that answer flips.
  if (official == _official) return;
  _official = official;
  // The menu goes first: the dialog layer gives the focus back to the control that opened it,
  // and the rebuild replaces that control.
  _closeMenu();
  _buildChrome();
  // Set here without waiting for an allocation, because _rebuildPage takes the layout from _layout
  // through _viewKey.
  _layout = _official ? QuestionLayout::official : chooseLayout(_width, _height);
  _rebuildPage();
  _refreshChrome();
}

// An exam has the remaining time as its title; other modes have the brand with the page dots under
// it. The widgets kept in members here are filled with the current page's state by _refreshChrome.
void QuestionScreen::_buildAppBar(Gtk::Box& column) {
  tavik::SimpleAppBarOptions options;
  options.centerTitle = true;
  if (_controller->isExam()) {
    _clockLabel.set_text(_controller->remainingTime());
    _clockLabel.get_style_context()->add_class("qs-clock");
    options.title = &_clockLabel;
  } else {
    // The dots ask for their colours through this reference, so a refresh paints the answers as
    // they stand at that moment and not as they were when the bar was built.
    const auto& answers = _controller->answers();
    _dots = Gtk::manage(new PageDots(static_cast<int>(_controller->questions().size()), [&answers](int index) {
      return answerColor(answers[static_cast<std::size_t>(index)].state);
    }));
    // The brand's title with 5 above and below it, the page dots under it.
    auto* title = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    const auto scheme = frame::schemeInForce();
    auto* brand = Gtk::manage(
        new tavik::DynamicWhitelabelAppBar(_controller->provider(), frame::themeUseWhitelabelPreferenceProvider(), true,
                                           scheme.onSurface, scheme.brightness == toolkit::Brightness::dark));
    brand->set_margin_top(5);
    brand->set_margin_bottom(5);
    title->pack_start(*brand, false, false);
    title->pack_start(*_dots, false, false);
    title->set_valign(Gtk::ALIGN_CENTER);
    options.title = title;
  }
  _limitWarning = Gtk::manage(new Gtk::Button());
  _limitWarning->set_relief(Gtk::RELIEF_NONE);
  _limitWarning->set_image_from_icon_name("dialog-warning-symbolic");
  _limitWarning->get_style_context()->add_class("qs-limit");
  _limitWarning->set_tooltip_text(intl::intl("Warum steigt die Frage nicht auf?"));
  _limitWarning->set_margin_end(32);
  toolkit::setAccessibleName(*_limitWarning, intl::intl("Warum steigt die Frage nicht auf?"));
  // Keeps the show_all calls on the frame from revealing the button; _refreshChrome decides for
  // each question whether it is visible.
  _limitWarning->set_no_show_all(true);
  _limitWarning->signal_clicked().connect([this] {
    async::spawn(tavik::infoDialog(
        *this,
        intl::intl("Du hast diese Frage zuletzt häufig beantwortet. Eine Frage kann innerhalb von 3 Tagen nur zwei Fächer "
                   "aufsteigen, damit du nicht sofort alles in das oberste Fach bringst. Lern für dein Gedächtnis am besten "
                   "ein paar andere Fragen 😉"),
        intl::intl("Info")));
  });
  options.actions.push_back(_limitWarning);
  // The bookmark of the current question; it follows the page changes.
  _savedSlot = Gtk::manage(new Gtk::Box());
  options.actions.push_back(_savedSlot);
  // Builds an icon button whose tooltip doubles as its accessible name, since an icon alone gives
  // a screen reader nothing to say.
  auto action = [this](const char* icon, const std::string& tooltip, std::function<void()> open) {
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_image_from_icon_name(icon);
    button->set_tooltip_text(tooltip);
    toolkit::setAccessibleName(*button, tooltip);
    button->signal_clicked().connect(std::move(open));
    return button;
  };
  // The official layout is held to the light theme, so the colour menu is left out there, together
  // with those for reading aloud and font size.
  if (!_official) {
    options.actions.push_back(action("weather-clear-symbolic", intl::intl("Farbschema"), [this] { openThemeMenu(); }));
    options.actions.push_back(action("audio-volume-high-symbolic", intl::intl("Vorlesen"), [this] { openReadAloudMenu(); }));
    options.actions.push_back(action("font-select-symbolic", intl::intl("Schriftgröße"), [this] { openFontSizeMenu(); }));
  }
  // Outside the check above on purpose of use: the layout menu stays in the bar under the official
  // layout too, so the student can switch back from it.
  if (_controller->mode() == QuestionScreenMode::tavikExam)
    options.actions.push_back(action("view-dual-symbolic", intl::intl("Layout"), [this] { openLayoutMenu(); }));
  options.closeAction = [this] { showExitDialog(); };
  auto* bar = Gtk::manage(new tavik::SimpleAppBar(options));
  _appBar = bar;
  column.pack_start(*bar, false, false);
}

void QuestionScreen::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Box::on_size_allocate(allocation);
  // The window's size decides the layout; a change of layout rebuilds the page, nothing else does.
  Gtk::Widget* top = get_toplevel();
  // The layout follows the whole window, not the share of it this screen gets beside other
  // widgets. Outside a window the screen's own allocation stands in.
  const int width = top && top->get_is_toplevel() ? top->get_allocated_width() : allocation.get_width();
  const int height = top && top->get_is_toplevel() ? top->get_allocated_height() : allocation.get_height();
  const QuestionLayout layout = _official ? QuestionLayout::official : chooseLayout(width, height);
  const bool stacked = stackPictureAndQuestion(width, height);
  // A view is also rebuilt when the width or height moves by more than 24 from the last
  // allocation: 1000 to 1024 keeps it, 1000 to 1025 does not. With no page view yet the test is
  // true, which is how the first page gets built.
  const bool changed = layout != _layout || stacked != _stacked || !_pageView ||
                       (std::abs(width - _width) > 24 || std::abs(height - _height) > 24);
  _width = width;
  _height = height;
  _layout = layout;
  _stacked = stacked;
  // The rebuild adds and removes children, which must not happen in the middle of an allocation,
  // so it is posted to run when the loop is idle. The liveness guard ties it to the screen.
  if (changed) {
    async::post(
        _liveness.guard(),
        [this] {
          _applyFontScale();
          _rebuildPage();
        },
        async::PostPriority::idle);
  }
}

void QuestionScreen::on_hierarchy_changed(Gtk::Widget* previous) {
  Gtk::Box::on_hierarchy_changed(previous);
  // GTK returns the topmost widget even when that is not a window; the cast then gives null, and
  // the screen counts as being in no window.
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  // Moves within the same window keep the key handler and the full-screen state as they are.
  if (window == _toplevel) return;
  _keys.disconnect();
  _toplevel = window;
  // Before the window hands the key to the focused control, so that the shortcuts hold wherever
  // the focus is.
  if (window) _keys = window->signal_key_press_event().connect([this](GdkEventKey* event) { return _onKey(event); }, false);
  // Runs after _toplevel has changed, because it compares the new window with the one that was
  // made full-screen.
  _applySystemUiMode();
}

void QuestionScreen::_applySystemUiMode() {
  // Only the window the screen is in follows the focus mode; one that leaves it is given back
  // as it was (it stays full-screen when something else made it so).
  const bool immersive = _toplevel && questionScreenFocusModeProvider().state();
  _systemUiMode = immersive ? SystemUiMode::immersiveSticky : SystemUiMode::edgeToEdge;
  // Handles a move to another window first. Clearing _madeFullscreen here lets the next step make
  // the new window full-screen in the same call.
  if (_madeFullscreen && _fullscreenWindow && _fullscreenWindow != _toplevel) {
    _fullscreenWindow->unfullscreen();
    _madeFullscreen = false;
  }
  if (immersive && !_madeFullscreen) {
    // A window that is not realized has no GDK window yet, so its state cannot be read and it
    // counts as not full-screen.
    const auto* gdk = _toplevel->get_window() ? _toplevel->get_window()->gobj() : nullptr;
    const bool already = gdk && (gdk_window_get_state(const_cast<GdkWindow*>(gdk)) & GDK_WINDOW_STATE_FULLSCREEN);
    // _madeFullscreen is set only when this screen made the change, so a window that was
    // full-screen before is not taken out of it later.
    if (!already) {
      _toplevel->fullscreen();
      _madeFullscreen = true;
      _fullscreenWindow = _toplevel;
    }
  } else if (!immersive && _madeFullscreen && _fullscreenWindow) {
    _fullscreenWindow->unfullscreen();
    _madeFullscreen = false;
  }
}

// Returning false passes the key on to the focused widget, returning true ends its handling. Keys
// are left alone while the screen is unmapped, after the result was shown, while there are no
// questions, under an open dialog, and together with Ctrl or Alt.
bool QuestionScreen::_onKey(GdkEventKey* event) {
  if (!get_mapped() || _controller->resultShown() || _controller->questions().empty()) return false;
  if (auto* host = toolkit::OverlayHost::of(*this); host && host->openDialogs() > 0) return false;
  if (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) return false;
  if (event->keyval == GDK_KEY_Escape) {
    // On the exam computer the back key is no way round the exam password.
    if (_controller->mode() == QuestionScreenMode::officialExam) _officialExit();
    else showExitDialog();
    return true;
  }
  // Placed after Escape, so the student can still leave while the session is being created, but
  // cannot answer or turn pages.
  if (_controller->creatingSession()) return false;
  using Key = QuestionPage::Key;
  std::optional<Key> key;
  switch (event->keyval) {
    case GDK_KEY_1:
    case GDK_KEY_KP_1:
    case GDK_KEY_a:
    case GDK_KEY_A: key = Key::option1; break;
    case GDK_KEY_2:
    case GDK_KEY_KP_2:
    case GDK_KEY_b:
    case GDK_KEY_B: key = Key::option2; break;
    case GDK_KEY_3:
    case GDK_KEY_KP_3:
    case GDK_KEY_c:
    case GDK_KEY_C: key = Key::option3; break;
    case GDK_KEY_4:
    case GDK_KEY_KP_4:
    case GDK_KEY_d:
    case GDK_KEY_D: key = Key::option4; break;
    case GDK_KEY_Left: key = Key::left; break;
    case GDK_KEY_Right: key = Key::right; break;
    case GDK_KEY_space:
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter: {
      // A focused control other than the reveal button keeps its own activation (full keyboard use).
      Gtk::Widget* focus = _toplevel ? _toplevel->get_focus() : nullptr;
      // Space and Enter confirm the page unless the focus is on another button or ink well inside
      // this screen. The reveal button is excepted because confirm is handled by the page;
      // returning true below then keeps the button from being activated a second time by the same
      // key.
      const bool ownButton = focus && (GTK_IS_BUTTON(focus->gobj()) || dynamic_cast<ui::SimpleInkWell*>(focus)) &&
                             !(_pageView && focus == static_cast<Gtk::Widget*>(_pageView->revealButton()));
      if (ownButton && focus->is_ancestor(*this)) return false;
      key = Key::confirm;
      break;
    }
    default: return false;
  }
  // The key counts as used whatever the page does with it, so an arrow key does not also move the
  // focus.
  _controller->page().key(*key);
  return true;
}

void QuestionScreen::_onControllerChanged() {
  // Comes before the early return, so the cover over the screen is still updated after the session
  // was left.
  if (_loadable && _loadable->loading() != _controller->cancelling()) _loadable->setLoading(_controller->cancelling());
  if (_controller->left() || _controller->questions().empty()) return;
  // Compares addresses: the controller's current page is another object than the one shown once
  // the student has turned the page. Any other change is a change of state on the same page and is
  // refreshed in place.
  if (&_controller->page() != _shownPage) {
    _showCurrentPage();
  } else if (_pageView) {
    _pageView->refresh();
  }
  _refreshChrome();
}

// Brings the frame up to the current page. Depending on the mode some of its parts do not exist,
// so each is tested before use.
void QuestionScreen::_refreshChrome() {
  if (_controller->questions().empty()) return;
  if (_dots) {
    _dots->setPosition(double(_controller->currentIndex()));
    _dots->refresh();
    // The index counts from 0 and the spoken text from 1: index 0 of 30 questions reads as
    // question 1 of 30.
    toolkit::setAccessibleName(*_dots, intl::intl("Frage {current} von {total}",
                                                  {{"current", std::to_string(_controller->currentIndex() + 1)},
                                                   {"total", std::to_string(_controller->questions().size())}}));
  }
  if (_limitWarning) {
    const auto& question = *_controller->page().question().question;
    _limitWarning->set_visible(_controller->provider().questionCalculator.reachedLimitForQuestionInPeriod(question.id));
  }
  if (_savedSlot) {
    const auto& question = _controller->page().question().question;
    if (_savedButton) {
      // The same button shows the new page's mark: a new one would be built and styled in the
      // frame that shows the page.
      _savedButton->showQuestion(question);
    } else {
      _savedButton = Gtk::manage(new SavedQuestionIconButton(question, _controller->provider(), _controller->clock()));
      _savedSlot->pack_start(*_savedButton, false, false);
      _savedButton->show_all();
    }
  }
  // Blocks pointer input to the page while the session is being created; _onKey makes the same
  // check for the keyboard.
  _pageHolder.set_sensitive(!_controller->creatingSession());
}

// A view built ahead of its page, with the state its question had then.
struct QuestionScreen::AheadPage {
  std::unique_ptr<QuestionPage> page;
  std::unique_ptr<QuestionPageView> view;  // goes first: it refers to the page
  // What the view was built for. A view whose key differs from the present one is dropped instead
  // of shown.
  ViewKey key{};
};

// Gathers the size, layout and settings that go into a page view, so that comparing two keys tells
// whether a prebuilt view still fits. A setting that changes how a view is built belongs in here,
// or stale views would be shown.
QuestionScreen::ViewKey QuestionScreen::_viewKey() const {
  // Without a student the voice assistant counts as not granted; the read-aloud setting then takes
  // effect only if ttsLocked does not lock it for this mode.
  const bool ttsAllowed = !ttsLocked(_controller->mode() == QuestionScreenMode::tavikExam,
                                     _controller->provider().student &&
                                         _controller->provider().student->examWithVoiceAssistant);
  return ViewKey{_layout,
                 _stacked,
                 _width,
                 _height,
                 questionScreenTtsProvider().state() && ttsAllowed,
                 questionScreenSymbolPreferenceProvider().state(),
                 questionScreenAnimationProvider().state()};
}

// Returns a view the caller has to own: _setFront keeps it as the page view, _buildAhead puts it
// into its AheadPage. The page is taken by reference and has to live until the view is destroyed
// or attached to another page.
QuestionPageView* QuestionScreen::_newView(QuestionPage& page, std::unique_ptr<ui::SimpleNetworkImage> prefetched) {
  const ViewKey key = _viewKey();
  QuestionPageView::Context context{*_controller,
                                    page,
                                    key.layout,
                                    key.stacked,
                                    key.width,
                                    key.height,
                                    std::move(prefetched),
                                    key.tts,
                                    key.symbols,
                                    key.animations,
                                    [this](const models::V2Question& q) { _openFullscreenPicture(q); },
                                    [this](const models::V2Question& q) { _openPictureDialog(q); },
                                    nullptr};
  if (_controller->mode() == QuestionScreenMode::officialExam) context.onOfficialExit = [this] { _officialExit(); };
  return new QuestionPageView(std::move(context));
}

// Takes over the view and makes it the visible one. A fresh view is added to the stack first; one
// built ahead is already in it and only changes places, which is what makes turning to it quick.
void QuestionScreen::_setFront(QuestionPageView* view, const QuestionPage& page) {
  if (!_pages.contains(*view)) {
    _pages.addBehind(*view);
    view->show_all();
  }
  _pages.setFront(*view);
  // The page before goes after the frame that shows the new one: the key's frame waits for no
  // destruction, and no frame shows an empty place.
  if (_pageView && _pageView != view) {
    // Ownership moves to _leaving, so the old view stays alive behind the new one until the queued
    // step clears the list.
    _leaving.emplace_back(_pageView);
    _afterNextFrame([this] { _leaving.clear(); });
  }
  _pageView = view;
  _shownPage = &page;
  // Moves the focus off any control of the outgoing view, which is about to be destroyed.
  view->focusAnchor().grab_focus();
}

void QuestionScreen::_rebuildPage() {
  // A width of 0 means no allocation has happened yet; the first one posts the rebuild itself.
  if (_controller->resultShown() || _controller->questions().empty() || _width == 0) return;
  // Built for the old layout or settings.
  _ahead.clear();
  _buildFront();
}

// Builds the current page's view from scratch, for a rebuild or when no fitting view was prepared.
void QuestionScreen::_buildFront() {
  QuestionPage& page = _controller->page();
  std::unique_ptr<ui::SimpleNetworkImage> prefetched;
  const auto& question = *page.question().question;
  // The prefetched picture is used only if its address is the one this question shows, for after a
  // jump to another page it belongs to a different question.
  if (_nextPicture && question.image && _nextPictureAddress == question.image->url) prefetched = std::move(_nextPicture);
  // Drops a picture that did not match; after a match the pointer is already empty and this does
  // nothing.
  _nextPicture.reset();
  _nextPictureAddress.clear();
  _setFront(_newView(page, std::move(prefetched)), page);
  ++_pageBuilds;
  _refreshChrome();
  _prefetchNext();
  _planAhead();
}

// Prefers the view built ahead for this page and falls back to a full build.
void QuestionScreen::_showCurrentPage() {
  if (_controller->resultShown() || _controller->questions().empty() || _width == 0) return;
  QuestionPage& page = _controller->page();
  auto found = _ahead.find(page.index());
  // A view for another size or setting is not used. Its entry is not removed here but by
  // _planAhead at the end of _buildFront, which erases pages up to and including the current one.
  if (found == _ahead.end() || found->second->key != _viewKey()) {
    _buildFront();
    return;
  }
  std::unique_ptr<AheadPage> ahead = std::move(found->second);
  _ahead.erase(found);
  // Released from its AheadPage so that it outlives it; _setFront takes the ownership over a few
  // lines below.
  QuestionPageView* view = ahead->view.release();
  // From now on the view shows the live page, whose answer time started as it became current.
  view->attach(page);
  // Must follow attach: this destroys the page the view was built with, and the view would
  // otherwise still point to it.
  ahead.reset();
  // The view was built from an earlier state of the question, so it is brought up to the live page
  // before it comes to the front.
  view->refresh();
  // Its picture was decoded with the view.
  _nextPicture.reset();
  _nextPictureAddress.clear();
  _setFront(view, page);
  _refreshChrome();
  _prefetchNext();
  _planAhead();
}

std::size_t QuestionScreen::_aheadReach() const {
  // An exam builds the page two ahead (the next one was built two pages ago); training builds the
  // next page while the student reads this one, so that the key that turns to it only shows it.
  return _controller->isExam() ? 2 : 1;
}

// Drops prebuilt views that no longer fit and queues the building of one more. On page 5 of an
// exam the reach is 2, so views of pages 6 and 7 may stay and page 7 is built if it is not there;
// in training only page 6 is.
void QuestionScreen::_planAhead() {
  if (!_options.pagesAhead || _controller->resultShown()) {
    _ahead.clear();
    return;
  }
  const std::size_t current = _controller->currentIndex();
  const std::size_t reach = _aheadReach();
  const ViewKey key = _viewKey();
  // The pages after this one up to the reach stay; others go.
  for (auto it = _ahead.begin(); it != _ahead.end();) {
    if (it->first <= current || it->first > current + reach || it->second->key != key) it = _ahead.erase(it);
    else ++it;
  }
  const std::size_t target = current + reach;
  // _aheadPlanned keeps a single build queued, however often pages turn or settings change before
  // the next frame.
  if (target >= _controller->questions().size() || _ahead.count(target) || _aheadPlanned) return;
  _aheadPlanned = true;
  // After the frame that shows the current page, so that page waits for nothing.
  _afterNextFrame([this] {
    _aheadPlanned = false;
    if (_controller->resultShown() || !_pageView) return;
    // Worked out again because the student may have turned the page since the step was queued; the
    // target found above could be out of date.
    const std::size_t wanted = _controller->currentIndex() + _aheadReach();
    if (wanted < _controller->questions().size() && !_ahead.count(wanted)) _buildAhead(wanted);
  });
}

// Collects steps and runs them together, in order, once the next frame has been painted. A second
// call before that frame joins the list without connecting again.
void QuestionScreen::_afterNextFrame(std::function<void()> step) {
  _afterFrame.push_back(std::move(step));
  if (_framePainted.connected()) return;
  auto run = [this] {
    // The list is moved out before it runs, so a step may queue another one without disturbing the
    // loop; the new step waits for a later run.
    auto steps = std::move(_afterFrame);
    _afterFrame.clear();
    for (auto& step : steps) step();
  };
  // An idle source alone may run while the frame clock still waits for the frame's time; one
  // added while the frame paints runs once that frame is done.
  auto clock = get_frame_clock();
  // A widget has no frame clock until it is realized, so there is no frame to wait for and an idle
  // call has to do.
  if (!clock) {
    async::post(_liveness.guard(), run, async::PostPriority::idle);
    return;
  }
  _framePainted = clock->signal_paint().connect([this, run] {
    // One frame is enough; staying connected would post the run again on every paint.
    _framePainted.disconnect();
    async::post(_liveness.guard(), run, async::PostPriority::idle);
  });
}

// Makes a page object of its own for the view, since the controller's page is still the one on
// show. The callers have checked that the index exists and has no entry yet.
void QuestionScreen::_buildAhead(std::size_t index) {
  auto ahead = std::make_unique<AheadPage>();
  const bool answered = _controller->answers()[index].state != AnswerState::notAnswered;
  ahead->page = std::make_unique<QuestionPage>(*_controller, index, answered,
                                               _controller->mode() == QuestionScreenMode::tavikCorrectPreview);
  // Gets no prefetched picture: the view loads its own, which is decoded by the time the page is
  // turned to if there was time enough.
  ahead->view.reset(_newView(*ahead->page, nullptr));
  ahead->key = _viewKey();
  // Behind the current page: laid out at its size and given its windows, never drawn, never
  // given input or the focus.
  _pages.addBehind(*ahead->view);
  ahead->view->show_all();
  _pages.realizeBehind(*ahead->view);
  _ahead.emplace(index, std::move(ahead));
}

// The pointers returned are borrowed and go stale as soon as the page plan changes or a view is
// taken over.
std::vector<QuestionScreen::PageAhead> QuestionScreen::pagesAhead() const {
  std::vector<PageAhead> pages;
  for (const auto& [index, ahead] : _ahead) {
    const ui::SimpleNetworkImage* picture = ahead->view->official() ? ahead->view->official()->picture()
                                                                    : ahead->view->picture();
    pages.push_back({index, ahead->view.get(), picture});
  }
  return pages;
}

Gtk::Widget* QuestionScreen::pageWidget() const { return _pageView; }

QuestionPanelLayout* QuestionScreen::panelLayout() const { return _pageView ? _pageView->panel() : nullptr; }

// Covers the next page when no view of it exists. On the first page of an exam _planAhead aims two
// pages on, at the third, so the second gets its picture from here.
void QuestionScreen::_prefetchNext() {
  const std::size_t next = _controller->currentIndex() + 1;
  if (next >= _controller->questions().size()) return;
  // A view built ahead holds its picture already.
  if (_ahead.count(next)) return;
  const auto& question = *_controller->questions()[next].question;
  if (!question.image || question.image->url.empty()) return;
  // Made now and kept out of sight: the picture is fetched and decoded before its page shows,
  // and that page takes this very view.
  _nextPictureAddress = question.image->url;
  // The address is kept beside the picture because _buildFront compares it with the question it is
  // about to show.
  _nextPicture = std::make_unique<ui::SimpleNetworkImage>(question.image->url,
                                                          pictureOptions(question, _controller->clock()));
}

// Pushes the picture as a page of its own. Without a navigator, or a picture, nothing opens.
void QuestionScreen::_openFullscreenPicture(const models::V2Question& question) {
  if (!question.image) return;
  auto* navigator = toolkit::Navigator::of(*this);
  if (!navigator) {
    ui::Logger().debug("picture not opened large: the screen is not on a navigator");
    return;
  }
  tavik::DesktopFullscreenImageOptions view;
  view.url = question.image->url;
  if (question.imageAlternating) view.alternativeUrl = question.imageAlternating->url;
  // An unknown dimension is left at the option's default instead of being passed on as 0.
  if (question.image->width > 0) view.width = static_cast<int>(question.image->width);
  if (question.image->height > 0) view.height = static_cast<int>(question.image->height);
  if (_pageView && _controller->page().content()) view.title = _controller->page().content()->question;
  async::Clock& clock = _controller->clock();
  // The options are captured by value, as the question is only borrowed for this call while the
  // route may build its page afterwards.
  navigator->push(std::make_unique<ui::FadePageRoute>(
      [view, &clock] { return Gtk::manage(new tavik::DesktopFullscreenImageView(view, clock)); }));
}

void QuestionScreen::_openPictureDialog(const models::V2Question& question) {
  auto* host = toolkit::OverlayHost::of(*this);
  if (!host || !question.image) return;
  ui::SimpleNetworkImageOptions options = pictureOptions(question, _controller->clock());
  auto* image = Gtk::manage(new ui::SimpleNetworkImage(question.image->url, options, _controller->clock()));
  // At most 90 % of the window's width, in the picture's proportions.
  const int width = static_cast<int>((_width > 0 ? _width : 1024) * 0.9);
  const double aspect = question.image->width > 0 && question.image->height > 0
                            ? double(question.image->width) / double(question.image->height)
                            : 1.5;
  // The height is limited as well. In a window of 1000 by 800 a square picture would be 900 high
  // from its width, is held to 720, and the width is then worked out from that height as 720,
  // which keeps the proportions.
  const int height = std::min(static_cast<int>(width / aspect), static_cast<int>((_height > 0 ? _height : 768) * 0.9));
  image->set_size_request(static_cast<int>(height * aspect), height);
  auto* well = Gtk::manage(new ui::SemanticInkWell(image, ui::InkWell{[host] { host->closeDialog(); }, {}, 0},
                                                   intl::intl("Bild schließen"), std::nullopt, _controller->clock()));
  well->show_all();
  host->showDialog(well, {true, intl::intl("Bild vergrößern")});
}

// Leaving an exam asks for the password only on an activated exam computer that is set to require
// it; otherwise the usual exit dialog opens at once.
void QuestionScreen::_officialExit() {
  const auto& computer = _controller->provider().examComputer;
  if (!frame::Exam::activated() || !computer || !computer->passwordPromptOnExamCancel) {
    showExitDialog();
    return;
  }
  // A prompt given to this screen goes before the one installed for the whole program.
  ExamPasswordPrompt prompt = _options.examPasswordPrompt ? _options.examPasswordPrompt : installedPasswordPrompt();
  if (!prompt) {
    // The exam stays locked when nothing can check the password.
    ui::Logger().warning("exam not left: no password prompt installed");
    return;
  }
  auto alive = _liveness.guard();
  // The coroutine takes what it needs as parameters, which are copied into its frame. Captures
  // would live in the lambda, a temporary that is gone by the time the prompt is answered.
  async::spawn([](QuestionScreen* self, ExamPasswordPrompt ask, async::LivenessGuard alive) -> async::Task<void> {
    const bool right = co_await ask(*self);
    // The screen may have been closed while the prompt was open, so the guard is tested before
    // self is used.
    if (alive && right) self->showExitDialog();
  }(this, std::move(prompt), alive));
}

void QuestionScreen::showExitDialog() {
  // Keeps a second dialog from opening once the student has left or the cancelling is under way.
  if (_controller->left() || _controller->cancelling()) return;
  auto alive = _liveness.guard();
  auto leave = [this, alive] {
    if (alive) _controller->backToHomePressed();
  };
  if (frame::Exam::activated()) showExamCancelDialog(*this, leave);
  else showSessionExitDialog(*this, leave);
}

// Hands the result to the owner's callback if there is one; otherwise it opens the result page on
// the desktop's nested navigator, or on the application's navigator when there is no desktop one.
void QuestionScreen::_showResult(SessionResult result) {
  if (_options.onResult) {
    _options.onResult(std::move(result));
    return;
  }
  try {
    // Beside the home page's rail the result takes the session's place in the nested navigator,
    // so closing it lands on the tab the session was opened from.
    screens::exam::SessionHandOver handOver{std::move(result), _controller->provider()};
    if (auto* desktop = homepage::HomePageScreen::desktopNavigatorProvider()) {
      // Held through a shared pointer, so the route's lambda can be copied without copying the
      // result.
      auto shared = std::make_shared<screens::exam::SessionHandOver>(std::move(handOver));
      auto route = std::make_unique<homepage::FadeThroughRoute>(
          [shared] { return screens::exam::buildQuestionResultRoutePage(shared->provider, std::any(std::move(*shared))); },
          std::chrono::milliseconds(0));
      auto* own = toolkit::Navigator::of(*this);
      // The session sits directly on the nested navigator, so its own page is swapped for the
      // result and nothing else has to be closed.
      if (own == &desktop->navigator()) {
        own->replace(std::move(route));
        return;
      }
      // The session is on another navigator, so the result is pushed first and the pages in front
      // of it are closed after that.
      desktop->push(std::move(route));
      // The pages the session was opened over on its own navigator (the exam's model selection)
      // go with it: they would stand in front of the result.
      if (own && !own->popUntilHolding(*desktop)) own->pop();
      return;
    }
    frame::AppNavigator::clearUntilFirstAndNavigate(
        frame::RouteGenerator::generateRoute(frame::routeName(frame::NavigationRoute::questionResult),
                                             std::any(std::move(handOver))));
  } catch (const std::logic_error& error) {
    // A result that cannot be shown is logged, and the session's page stays where it is.
    // Exceptions other than std::logic_error pass on to the caller.
    ui::Logger().warning(std::string("question result not shown: ") + error.what());
  }
}

void QuestionScreen::_showTimeExpired() {
  // On an exam computer the exam's end returns to its home, which would sweep a dialog shown
  // here away unread: the home shows the notice instead, until it is confirmed.
  if (frame::Exam::activated()) {
    screens::exam::ExamTimeoutNotice::noteTimeExpired();
    return;
  }
  showTimeExpiredDialog(*this);
}

// ---------------------------------------------------------------- the route

Gtk::Widget* buildQuestionRoutePage(provider::ApiProvider& provider, const std::any& arguments) {
  // The pointer form of any_cast gives null for empty or differently typed arguments instead of
  // throwing, so those end up at the placeholder page just like an empty list.
  QuestionSessionInputs inputs;
  inputs.mode = QuestionScreenMode::tavik;
  inputs.shuffle = true;
  inputs.withAdditionalQuestions = true;
  if (const auto* list = std::any_cast<records::List<models::V2Question>>(&arguments))
    for (const auto& question : *list) inputs.questions.push_back({question, nullptr});
  if (inputs.questions.empty()) return frame::makePlaceholderPage(frame::NavigationRoute::question);
  return Gtk::manage(new QuestionScreen(provider, std::move(inputs)));
}

// Both page builders keep a reference to the provider, which therefore has to live as long as the
// routes can be opened.
void registerQuestionRoutePages(provider::ApiProvider& provider) {
  frame::RouteGenerator::setPage(frame::NavigationRoute::question, [&provider](const std::any& arguments) {
    return buildQuestionRoutePage(provider, arguments);
  });
  frame::RouteGenerator::setPage(frame::NavigationRoute::questionResult, [&provider](const std::any& arguments) {
    return screens::exam::buildQuestionResultRoutePage(provider, arguments);
  });
}

}  // namespace screens::question
