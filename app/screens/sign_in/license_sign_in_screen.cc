/*
 * Shows the ticket-code page: a field that formats the code while it is typed, a QR card beside it
 * in wide windows, and the buttons below. Typed text goes from the field to the controller's
 * setCode, and the controller's notifications come back through _updateFromController. _build
 * throws the whole content away and makes it anew when the language or the width class changes, so
 * whatever must outlast a rebuild lives in the controllers or in the screen's own fields. With an
 * expired date there is no field and no lookup, just a notice and a reload button.
 */
#include "screens/sign_in/license_sign_in_screen.h"

#include <gdkmm/frameclock.h>
#include <gtkmm/aspectframe.h>
#include <gtkmm/button.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>

#include "flavors/flavor.h"
#include "frame/ui_color_scheme.h"
#include "frame/locked_modes.h"
#include "frame/routes.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "provider/api/api_provider.h"
#include "provider/auth/auth_token.h"
#include "screens/homepage/settings_tab/help_screens.h"
#include "screens/sign_in/auth_background.h"
#include "screens/sign_in/license_confirm_screen.h"
#include "screens/sign_in/qr_handoff_card.h"
#include "ui/preferences/preference.h"
#include "ui/widgets/simple_button.h"
#include "utils/env/environment.h"
#include "utils/network/dialogs.h"
#include "widgets/tavik/banner_dialog.h"

namespace sign_in {

namespace {

// Like the text itself, the accessible name is fixed here, so a change of language needs new
// labels. Pass `wrap` as false for a text that is to be ellipsized on one line.
Gtk::Label* label(const std::string& text, const char* style, bool wrap = true) {
  auto* l = Gtk::manage(new Gtk::Label(text));
  if (style) l->get_style_context()->add_class(style);
  l->set_justify(Gtk::JUSTIFY_CENTER);
  if (wrap) l->set_line_wrap(true);
  toolkit::setAccessibleName(*l, text);
  return l;
}

Gtk::Button* textButton(const std::string& text, std::function<void()> action) {
  auto* button = Gtk::manage(new Gtk::Button(text));
  button->get_style_context()->add_class("sign-in-text-button");
  button->set_halign(Gtk::ALIGN_CENTER);
  button->set_relief(Gtk::RELIEF_NONE);
  toolkit::setAccessibleName(*button, text);
  button->signal_clicked().connect(std::move(action));
  return button;
}

// Dialogs hang on the navigator and not on a widget of this page, which the next _build may
// delete.
Gtk::Widget& dialogContext() { return frame::AppNavigator::navigator(); }

}  // namespace

// --- code field ---

LicenseCodeInput::LicenseCodeInput(std::function<void(std::string)> onChanged, std::function<void()> onSubmit)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), _onChangedCallback(std::move(onChanged)) {
  _badge.set_size_request(48, 48);
  // Keeps a show_all on a parent from revealing the badge; its visibility belongs to setValid. The
  // same flag stops show_all from reaching the children, so the mark is shown by hand below.
  _badge.set_no_show_all(true);
  auto* mark = Gtk::manage(new Gtk::Label("✓"));
  mark->set_size_request(40, 40);
  mark->get_style_context()->add_class("sign-in-card-title");
  _badge.pack_start(*mark, true, true);
  mark->show();
  toolkit::setAccessibleName(_badge, "valid");
  pack_start(_badge, false, false);
  _entry.get_style_context()->add_class("sign-in-code-field");
  _entry.set_placeholder_text("XXXX-XXXX-XXXX-XXXX");
  _entry.set_input_purpose(Gtk::INPUT_PURPOSE_FREE_FORM);
  _entry.set_input_hints(Gtk::INPUT_HINT_UPPERCASE_CHARS | Gtk::INPUT_HINT_NO_SPELLCHECK | Gtk::INPUT_HINT_NO_EMOJI);
  // Room for a whole code: four groups of four characters and three dashes make 19.
  _entry.set_width_chars(19);
  _entry.set_alignment(0.5);
  // Named for a reader in the chosen language; the element key finds it in tests.
  toolkit::setAccessibleName(_entry, intl::intl("Ticketcode"));
  _entry.set_name("ticket_sign_in_input");
  // Focus coming back (after a dialog) leaves the code as it is, the cursor at its end: with the
  // whole text selected the next key would replace it.
  g_signal_connect_after(_entry.gobj(), "grab-focus",
                         G_CALLBACK(+[](GtkWidget* entry, gpointer) { gtk_editable_set_position(GTK_EDITABLE(entry), -1); }),
                         nullptr);
  // Connected before the entry's default handler, so the filter sees the text before it is
  // inserted and can still stop it.
  g_signal_connect(_entry.gobj(), "insert-text", G_CALLBACK(&LicenseCodeInput::_onInsert), this);
  // After a reformat during an insertion the cursor goes to the end, not behind the insertion.
  g_signal_connect_after(_entry.gobj(), "insert-text",
                         G_CALLBACK(+[](GtkEditable* editable, const gchar*, gint, gint* position, gpointer data) {
                           auto* self = static_cast<LicenseCodeInput*>(data);
                           // The exchange clears the flag, so one reformat moves the cursor once.
                           // Without this, the position that GTK computed for the unformatted text
                           // would be applied after the reformat.
                           if (std::exchange(self->_reformatted, false))
                             *position = gtk_entry_get_text_length(GTK_ENTRY(editable));
                         }),
                         this);
  _entry.signal_changed().connect(sigc::mem_fun(*this, &LicenseCodeInput::_onChanged));
  _entry.signal_activate().connect(std::move(onSubmit));
  pack_start(_entry, true, true);
}

// Filters an insertion before it reaches the entry: characters that filterLicenseInput drops and
// those beyond the code's length never get in. It covers typing and pasting alike, since both
// arrive as insert-text.
void LicenseCodeInput::_onInsert(GtkEditable* editable, const gchar* text, gint length, gint* position, gpointer data) {
  auto* self = static_cast<LicenseCodeInput*>(data);
  // The field's own set_text calls also emit insert-text; their text is already final and passes
  // unchanged.
  if (self->_formatting) return;
  // GTK passes a negative length for a text that ends at its null byte.
  const std::string given = length < 0 ? std::string(text) : std::string(text, length);
  std::string accepted = filterLicenseInput(given);
  const std::size_t current = static_cast<std::size_t>(gtk_entry_get_text_length(GTK_ENTRY(editable)));
  // With 17 characters in the field and 5 accepted ones pasted, the room is 19 - 17 = 2, so the
  // first two are kept. The comparison comes first because the subtraction is unsigned and would
  // wrap around for a longer text.
  const std::size_t room = current >= kTicketCodeLength ? 0 : kTicketCodeLength - current;
  if (accepted.size() > room) accepted.resize(room);
  // Nothing was dropped: the entry's default handler inserts the text as usual.
  if (accepted == given) return;
  // Blocked so that the insertion of the cleaned text does not run through this filter again. That
  // inner insertion moves `position` on, which hands the right cursor place back to the caller.
  g_signal_handlers_block_by_func(editable, reinterpret_cast<gpointer>(&LicenseCodeInput::_onInsert), data);
  if (!accepted.empty()) gtk_editable_insert_text(editable, accepted.c_str(), static_cast<gint>(accepted.size()), position);
  g_signal_handlers_unblock_by_func(editable, reinterpret_cast<gpointer>(&LicenseCodeInput::_onInsert), data);
  // Ends the outer emission so that the raw text is not inserted as well. When nothing was
  // accepted, the field simply stays as it was.
  g_signal_stop_emission_by_name(editable, "insert-text");
}

// Brings the text into its code format and then reports it. set_text emits "changed" again, but
// _formatting makes those inner calls return, so one edit leads to one report.
void LicenseCodeInput::_onChanged() {
  if (_formatting) return;
  const std::string text = _entry.get_text();
  const std::string formatted = formatLicenseCode(text);
  if (formatted != text) {
    _formatting = true;
    _entry.set_text(formatted);
    _entry.set_position(-1);
    _formatting = false;
    // Set after set_text and not before: set_text emits insert-text itself, and the handler
    // connected in the constructor would use up the flag there, before the outer insertion gets to
    // it.
    _reformatted = true;
  }
  // Read from the entry again, because `text` may be the version from before the reformat.
  if (_onChangedCallback) _onChangedCallback(_entry.get_text());
}

// Sets the text without reporting it, since _formatting silences _onChanged. That breaks the
// circle of field, controller and listener: a notification caused by typing comes back here, finds
// the same text and leaves the cursor where it is.
void LicenseCodeInput::setText(const std::string& text) {
  if (_entry.get_text() == text) return;
  _formatting = true;
  _entry.set_text(text);
  _entry.set_position(-1);
  _formatting = false;
}

void LicenseCodeInput::setValid(bool valid) { _badge.set_visible(valid); }

// Compares a running count and not a flag, so a second rejected code shakes the field again while
// a repeated update with the same count does nothing.
void LicenseCodeInput::setErrorCounter(int counter) {
  if (counter == _errorCounter) return;
  _errorCounter = counter;
  if (counter > 0) _shake();
}

void LicenseCodeInput::_shake() {
  // 0 makes the next frame the new start. A shake that is still running therefore begins again
  // with its existing callback, and a second one is never added.
  _shakeStart = 0;
  if (_shakeTick) return;
  _shakeTick = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
    const gint64 now = clock->get_frame_time();
    if (_shakeStart == 0) _shakeStart = now;
    // Microseconds against 400000, so the shake lasts 400 ms.
    const double t = (now - _shakeStart) / 400000.0;
    if (t >= 1) {
      // Clears the last offset, so the field ends up exactly where it began.
      set_margin_start(0);
      set_margin_end(0);
      _shakeTick = 0;
      return false;
    }
    // Three full swings of up to 10 pixels that die down evenly. At t = 0.25 the sine of 1.5 pi is
    // -1, which gives -10 * 0.75 = -7.5, cut to -7.
    const int offset = static_cast<int>(std::sin(t * 6 * M_PI) * 10 * (1 - t));
    // Margins start at 0, so a swing to the left is made with the end margin: an offset of -7
    // becomes 0 at the start and 7 at the end.
    set_margin_start(std::max(0, offset));
    set_margin_end(std::max(0, -offset));
    return true;
  });
}

// --- screen ---

LicenseSignInScreen::LicenseSignInScreen(provider::ApiProvider& provider, std::string linkedTicket,
                                         std::function<async::Task<bool>(const AuthTokenResult&)> beforeExchange)
    : LicenseSignInScreen(provider, std::optional<std::string>(), std::optional<std::string>(std::move(linkedTicket)),
                          std::move(beforeExchange)) {}

// The form for an expired ticket: it has no linked code and no hook for the exchange.
LicenseSignInScreen::LicenseSignInScreen(provider::ApiProvider& provider, std::optional<std::string> expiredDate)
    : LicenseSignInScreen(provider, std::move(expiredDate), std::nullopt, {}) {}

LicenseSignInScreen::LicenseSignInScreen(provider::ApiProvider& provider, std::optional<std::string> expiredDate,
                                         std::optional<std::string> linkedTicket,
                                         std::function<async::Task<bool>(const AuthTokenResult&)> beforeExchange)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      _provider(provider),
      _expiredDate(std::move(expiredDate)),
      _linkedTicket(std::move(linkedTicket)),
      _beforeExchange(std::move(beforeExchange)) {
  std::string initial;
  try {
    initial = env::debugLicense().value_or("");
  } catch (const env::EnvironmentNotInitialized&) {
    // Without an environment file there is no debug licence to fill in.
  }
  // A linked ticket wins over the debug licence, even when both are there.
  if (_linkedTicket) initial = *_linkedTicket;
  // Has to exist before _build, which reads the code from it and ends with an update from it.
  _controller = std::make_unique<LicenseSignInController>(LicenseSignInController::providerLookup(provider), initial);
  _handoff = std::make_unique<QrHandoffController>([](std::string token) {
    // The token is a parameter of the coroutine and not a capture: parameters are kept in the
    // coroutine's frame, while captures would die with the temporary lambda at the first
    // suspension. Awaiting setAuthToken puts the token in place before the fetcher route opens.
    async::spawn([](std::string value) -> async::Task<void> {
      co_await provider::setAuthToken(std::move(value));
      frame::AppNavigator::clearAllAndNavigateNamed(frame::NavigationRoute::fetcher);
    }(std::move(token)));
  });
  toolkit::setAccessibleName(*this, _expiredDate ? intl::intl("Ticket ausgelaufen") : intl::intl("Ticketcode"));
  _controllerListener = _controller->addListener([this] { _updateFromController(); });
  // The texts are translated when the widgets are made, so a new language needs a full rebuild.
  _localeListener = intl::IntlLocalizations::stream().listenChanges([this](const intl::Locale&) { _build(); });
  _build();
  if (!_expiredDate) _controller->start();
}

LicenseSignInScreen::~LicenseSignInScreen() {
  // Goes to the socket directly and not through _handoff, which is destroyed with this screen
  // while a spawned task may still be running.
  if (_qrShown) async::spawn(websockets::HandoffSocket::disable());
  // The content is made with a plain new and not managed, so the screen owns it and deletes it
  // here and in _build.
  delete _content;
}

void LicenseSignInScreen::on_map() {
  Gtk::Box::on_map();
  // The flag limits this to the first time the screen is mapped; a language chosen later is not
  // overwritten when the screen appears again. The notice for an expired ticket keeps the current
  // language.
  if (_localeApplied || _expiredDate) return;
  _localeApplied = true;
  // After the first frame the sign-in speaks the system's language, when the program has it.
  async::post(_liveness.guard(), [this] {
    intl::IntlLocalizations::setLocale(intl::getSupportedPreferredLocale());
    _provider.tellListeners();
  });
}

void LicenseSignInScreen::on_unrealize() {
  // The screen left the window: the hand-off connection goes with it.
  _setQrShown(false);
  Gtk::Box::on_unrealize();
}

// Makes the page anew from the current state: the expired date, the width class, the first-show
// flag and the controller. It may run at any time after the controllers exist; pointers into the
// old content must be reset here.
void LicenseSignInScreen::_build() {
  if (_qrShown) {
    // The card is rebuilt below; the connection and its code stay.
    _qrSlot = nullptr;
  }
  if (_content) {
    remove(*_content);
    delete _content;
    _content = nullptr;
  }
  // It pointed into the content just deleted. In the expired form it stays null, which
  // _updateFromController checks.
  _input = nullptr;
  std::vector<Gtk::Widget*> children;
  const bool expired = _expiredDate.has_value();

  if (!expired && frame::PublicLearning::enabled()) {
    auto* note = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    note->get_style_context()->add_class("sign-in-public-note");
    auto* icon = Gtk::manage(new Gtk::Label("⚠"));
    icon->set_markup("<span size='xx-large'>⚠</span>");
    note->pack_start(*icon, false, false);
    note->pack_start(*label(intl::intl("Das ist ein öffentlicher PC"), "sign-in-card-title"), false, false);
    note->pack_start(*label(intl::intl("Deine Anmeldedaten werden nicht gespeichert und du wirst nach {minutes} Minuten "
                                       "Inaktivität ausgeloggt.",
                                       {{"minutes", "15"}}),
                            "sign-in-body"),
                     false, false);
    note->set_margin_bottom(16);
    children.push_back(note);
  }

  auto* card = Gtk::manage(new AspectBox(1.75));
  card->get_style_context()->add_class("sign-in-card");
  auto* inner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 18));
  inner->set_margin_start(24);
  inner->set_margin_end(24);
  inner->set_valign(Gtk::ALIGN_CENTER);
  auto* title = label(expired ? intl::intl("Ticket ausgelaufen") : intl::intl("Ticketcode"), "sign-in-card-title", false);
  title->set_ellipsize(Pango::ELLIPSIZE_END);
  inner->pack_start(*title, false, false);
  if (expired) {
    inner->pack_start(*label(intl::intl("Du musst dein Ticket in der Fahrschule verlängern lassen. Dein Ticket ist am "
                                        "{expired} ausgelaufen.",
                                        {{"expired", *_expiredDate}}),
                             "sign-in-body"),
                      false, false);
  } else {
    inner->pack_start(*label(intl::intl("Scanne den Code von deiner\nFahrschule und beginne zu lernen 💪"), "sign-in-small"),
                      false, false);
    _input = Gtk::manage(new LicenseCodeInput([this](std::string code) { _controller->setCode(std::move(code)); },
                                              [this] { async::spawn(_controller->onNextPressed(*this)); }));
    // Gives a rebuilt field its code back. As setText reports nothing, this starts no lookup.
    _input->setText(_controller->code());
    inner->pack_start(*_input, false, false);
  }
  card->pack_start(*inner, true, true);
  auto* aspect = card;

  // Code card and QR card share the row 5 : 3.
  auto* row = Gtk::manage(new Gtk::Grid());
  row->set_column_homogeneous(true);
  aspect->set_hexpand(true);
  // Eight equal columns: beside the QR card this card takes five and leaves three, otherwise it
  // takes all eight.
  row->attach(*aspect, 0, 0, _wide && !expired ? 5 : 8, 1);
  if (!expired) {
    auto* qrCard = Gtk::manage(new QrHandoffCard(*_handoff));
    auto* qrAspect = Gtk::manage(new AspectBox(1.05));
    qrAspect->pack_start(*qrCard, true, true);
    // Keeps a show_all from above from revealing the card in a narrow window. It would also stop
    // at this box, so the inner card is shown on its own.
    qrAspect->set_no_show_all(true);
    qrCard->show_all();
    qrAspect->set_margin_start(16);
    qrAspect->set_valign(Gtk::ALIGN_CENTER);
    if (_wide) row->attach(*qrAspect, 5, 0, 3, 1);
    _qrSlot = qrAspect;
    qrAspect->set_visible(_wide);
  }
  children.push_back(row);

  ui::SimpleButtonOptions colours;
  colours.backgroundColor = toolkit::Color(0xFFFFFBFF);
  colours.textColor = frame::kColorSchemeLight().primary;  // the sign-in is always light
  Gtk::Button* next = nullptr;
  if (expired) {
    next = Gtk::manage(new ui::SimpleButton(
        intl::intl("Neuladen"), [] { frame::AppNavigator::clearAllAndNavigateNamed(frame::NavigationRoute::fetcher); },
        colours));
  } else {
    next = Gtk::manage(new ui::SimpleButton(
        intl::intl("Weiter"), [this] { async::spawn(_controller->onNextPressed(*this)); }, colours));
    toolkit::setAccessibleName(*next, intl::intl("Weiter"));
    toolkit::setAccessibleId(*next, "ticket_sign_in_next");
  }
  next->set_halign(Gtk::ALIGN_CENTER);
  next->set_margin_top(16);
  children.push_back(next);

  children.push_back(textButton(intl::intl("Woher bekomme ich ein Ticket?"), [] {
    tavik::showBannerDialog(dialogContext(), intl::intl("Woher bekomme ich ein Ticket?"),
                            intl::intl("Eine Anmeldung ist ausschließlich mit einem gültigen Ticketcode möglich, den du "
                                       "direkt von deiner Fahrschule erhältst. Solltest du noch keinen Code besitzen, wende "
                                       "dich bitte an deine Fahrschule, um ein Ticket zu erhalten."),
                            std::string("assets/banner/banner_3_tavik_license.webp"),
                            tavik::bannerButton(intl::intl("Verstanden")));
  }));
  if (flavors::F::appFlavor() == flavors::Flavor::tavik) {
    children.push_back(textButton(intl::intl("Mit Zugangsdaten anmelden (veraltet)"),
                                  [] { frame::AppNavigator::replaceRouteNamed(frame::NavigationRoute::introLogin); }));
  }
  children.push_back(textButton(intl::intl("Ich benötige Hilfe"), [&provider = _provider] {
    frame::AppNavigator::navigator().push(
        homepage::settings_tab::helpScreenRoute(provider, provider::HelpArticleViewType::signedOut));
  }));

  AuthBackgroundOptions options;
  options.maxWidth = _wide ? 670 : 450;
  // The entrance plays until onDone has reported its end once; later rebuilds for a language or a
  // width appear without it.
  options.animate = _firstShow;
  options.onDone = [this] { _firstShow = false; };
  auto* background = new AuthBackground(children, options);
  _content = background;
  pack_start(*_content, true, true);
  _content->show();
  // The new field knows nothing of the controller's state, so the valid mark and the error count
  // are handed over at once.
  _updateFromController();
}

void LicenseSignInScreen::_updateFromController() {
  if (!_input) return;
  _input->setText(_controller->code());
  _input->setValid(_controller->validity() == LicenseSignInController::Validity::valid);
  _input->setErrorCounter(_controller->errorCounter());
}

void LicenseSignInScreen::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Box::on_size_allocate(allocation);
  // A width of exactly 1000 still counts as narrow.
  const bool wide = allocation.get_width() > 1000;
  if (wide == _wide) return;
  _wide = wide;
  // Posted because the widget tree should not be rebuilt in the middle of its own size allocation.
  // The guard ties the call to the life of this screen, and _wide is read when it runs, so the
  // latest width decides.
  async::post(_liveness.guard(), [this] {
    _build();
    _setQrShown(_wide && !_expiredDate);
  });
}

void LicenseSignInScreen::_setQrShown(bool shown) {
  // Makes repeated calls harmless: the connection is opened or closed when the state really
  // changes, although both a resize and on_unrealize call this.
  if (shown == _qrShown) return;
  _qrShown = shown;
  if (shown) {
    std::string base;
    try {
      base = env::apiEndpoint();
    } catch (const std::exception&) {
      // No endpoint configured: the hand-off is shown with an empty base.
    }
    async::spawn(_handoff->show(base));
  } else {
    async::spawn(_handoff->hide());
  }
}

void LicenseSignInScreen::showCodeTooShort() {
  tavik::showBannerDialog(dialogContext(), intl::intl("Code ist zu kurz"), intl::intl("Bitte gib einen gültigen Code ein."),
                          std::string(kAccidentBanner));
}

// Status 500 is the answer for an unknown ticket and gets its own dialog; the failure goes to the
// general handling together with that handler.
void LicenseSignInScreen::showLookupFailure(std::exception_ptr failure) {
  network::ErrorHandler unknown;
  unknown.status = 500;
  unknown.action = [](const boost::json::value&) {
    tavik::showBannerDialog(dialogContext(), intl::intl("Ticket nicht gefunden"),
                            intl::intl(
                                "Dieses Ticket existiert nicht. Überprüfe ob du deinen Code richtig eingegeben hast."),
                            std::string(kAccidentBanner));
  };
  network::DialogExtension::handle(failure, {unknown});
}

void LicenseSignInScreen::openConfirmation(const AuthTokenResult& result) {
  // The route's builder takes copies of the result and the hook and a reference to the provider,
  // so it does not rely on this screen or on the caller's result. The hook is copied and not
  // moved, because the user may come back and press "Weiter" again.
  auto& provider = _provider;
  auto before = _beforeExchange;
  frame::AppNavigator::navigator().push(std::make_unique<toolkit::FadeRoute>(
      [&provider, result, before] { return Gtk::manage(new LicenseConfirmScreen(provider, result, before)); },
      toolkit::curves::linear()));
}

}  // namespace sign_in
