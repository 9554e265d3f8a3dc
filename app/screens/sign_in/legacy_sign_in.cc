/*
 * Builds the screen for signing in by mail, Google or Apple and carries out what its buttons
 * start. A click spawns loginAuthHandler with one method of FirebaseAuthProvider as the way and
 * the callbacks from _feedback. The ways report failure by throwing, and the type of the exception
 * decides whether the user sees a prepared message, the shared error dialog or nothing. The
 * loading overlay is driven by the same callbacks, which may run after the screen is gone.
 */
#include "screens/sign_in/legacy_sign_in.h"

#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>

#include "frame/routes.h"
#include "intl/intl_localizations.h"
#include "platform/async/timer.h"
#include "platform/toolkit/accessibility.h"
#include "screens/fetcher/sign_out.h"
#include "utils/offline/offline_store.h"
#include "screens/sign_in/auth_background.h"
#include "ui/log/logger.h"
#include "ui/widgets/loadable.h"
#include "ui/widgets/simple_button.h"
#include "utils/network/dialogs.h"
#include "widgets/tavik/dialogs.h"

namespace sign_in {

namespace {

const ui::Logger kLegacySignInLog("legacy_sign_in");

class UnreachableGoogle : public GoogleDesktopSignIn {
 public:
  // The co_return after the throw is not reached, but it makes the function a coroutine; without
  // it the exception would leave at the call itself instead of through the task.
  async::Task<bool> signIn() override {
    throw std::runtime_error("Google sign-in needs Google's servers, which this computer cannot reach");
    co_return false;
  }
};

void toTicketCode() { frame::AppNavigator::replaceRouteNamed(frame::NavigationRoute::introLicenseSignIn); }

}  // namespace

LocalizedMessage LocalizedAuthErrorMessages::noMailProvided() {
  return {intl::intl("Keine E-Mail"), intl::intl("Gib eine E-Mail Adresse ein.")};
}
LocalizedMessage LocalizedAuthErrorMessages::noPasswordProvided() {
  return {intl::intl("Kein Passwort"), intl::intl("Gib ein Passwort ein.")};
}
LocalizedMessage LocalizedErrorMessages::unknownError(const std::string& detail) {
  return {intl::intl("Unbekannter Fehler"),
          intl::intl("Ein unbekannter Fehler ist aufgetreten: {message}", {{"message", detail}})};
}

// Codes are compared exactly. For any other code the result is empty, and loginAuthHandler falls
// back to unknownError with the code and the service's own text.
std::optional<LocalizedMessage> LocalizedFirebaseErrorMessages::login(const std::string& code) {
  if (code == "invalid-email")
    return LocalizedMessage{intl::intl("Ungültige E-Mail"), intl::intl("Bitte gib eine gültige E-Mail-Adresse ein.")};
  if (code == "user-disabled")
    return LocalizedMessage{intl::intl("Benutzer deaktiviert"),
                            intl::intl("Du darfst dich mit diesen Benutzer nicht anmelden. Er wurde deaktiviert.")};
  if (code == "user-not-found")
    return LocalizedMessage{intl::intl("Benutzer nicht gefunden"),
                            intl::intl(
                                "Der Benutzer den du angibst, wurde nicht gefunden. Du musst dich zuvor registrieren.")};
  if (code == "wrong-password")
    return LocalizedMessage{intl::intl("Falsches Passwort"),
                            intl::intl("Das Passwort, welches du eingegeben hast, ist nicht korrekt.")};
  return std::nullopt;
}

std::shared_ptr<GoogleDesktopSignIn> GoogleDesktopSignIn::unreachable() { return std::make_shared<UnreachableGoogle>(); }

std::string toString(AuthProviderType type) {
  return type == AuthProviderType::google ? "AuthProviderType.google" : "AuthProviderType.apple";
}

// The flow must not be null: signInWithGoogle calls it without a check.
FirebaseAuthProvider::FirebaseAuthProvider(std::shared_ptr<GoogleDesktopSignIn> google) : _google(std::move(google)) {}

FirebaseAuthProvider& FirebaseAuthProvider::instance() {
  // Created on the first call and never deleted, so references to it, such as the one LoginScreen
  // keeps, stay valid until the process ends.
  static auto* provider = new FirebaseAuthProvider();
  return *provider;
}

// False is the only value this returns, and it stands for a cancelled flow. With the unreachable
// flow the exception already comes out of the co_await, so the check below is not reached.
async::Task<bool> FirebaseAuthProvider::signInWithGoogle() {
  const bool completed = co_await _google->signIn();
  // A completed flow would hand its tokens to the federated service, which has no instance here.
  if (completed) throw std::runtime_error("no federated authentication service on this platform");
  co_return false;
}

async::Task<bool> FirebaseAuthProvider::signInWithApple() {
  // The type matters: loginAuthHandler swallows std::logic_error, so a click on Apple ends without
  // a dialog. A std::runtime_error here would be logged and shown.
  throw std::logic_error("Login with Apple ID on linux is not yet supported.");
  co_return false;
}

async::Task<void> FirebaseAuthProvider::signInWithMail(std::string email, std::string password) {
  // The address is checked first, so with both fields empty only the missing mail is reported.
  if (email.empty()) throw LocalizedAuthErrorMessages::noMailProvided();
  if (password.empty()) throw LocalizedAuthErrorMessages::noPasswordProvided();
  co_return;
}

// The legacy sign-in holds no provider: it empties the store every store shares the file of.
async::Task<void> FirebaseAuthProvider::signOut() { co_await fetcher::signOut(offline::OfflineStore::instance()); }

// Both parameters are taken by value so that they live in the coroutine's frame. The ways are
// lambdas that are coroutines themselves and reach their captures through the lambda object, which
// therefore has to exist until the co_await is over.
async::Task<void> loginAuthHandler(std::function<async::Task<void>()> way, LoginFeedback feedback) {
  feedback.setLoading(true);
  std::exception_ptr shown;
  // The order of the handlers counts. AuthServiceError and std::logic_error both derive from
  // std::exception and would end up in the general handler if it came first.
  try {
    co_await way();
  } catch (const AuthServiceError& error) {
    // An unlisted code "quota" with the message "try later" is shown as an unknown error with the
    // detail "quota - try later".
    feedback.showMessage(LocalizedFirebaseErrorMessages::login(error.code)
                             .value_or(LocalizedErrorMessages::unknownError(error.code + " - " + error.message)));
  } catch (const std::logic_error&) {
    // A programming error of the way (Apple on Linux): not shown.
  } catch (const std::exception& error) {
    kLegacySignInLog.debug(error.what());
    // Kept rather than shown here, so that the overlay is taken away before the error dialog
    // opens.
    shown = std::current_exception();
  } catch (const LocalizedMessage&) {
    shown = std::current_exception();
  }
  feedback.setLoading(false);
  if (shown) feedback.showFailure(shown);
}

LoginFeedback LoginScreen::_feedback() {
  // The loading callback can come late, for instance from the Google button's timer, so it tests
  // the guard before touching _loadable. The other two callbacks use nothing of the screen and
  // work without it.
  auto guard = _liveness.guard();
  return {[this, guard](bool loading) {
            if (guard) _loadable->setLoading(loading);
          },
          [](const LocalizedMessage& message) {
            async::spawn(tavik::LocalizedMessageDialog::dialog(message, frame::AppNavigator::navigator()));
          },
          [](std::exception_ptr failure) { network::DialogExtension::handle(failure); }};
}

LoginScreen::LoginScreen(FirebaseAuthProvider& auth) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _auth(auth) {
  toolkit::setAccessibleName(*this, "Mit Zugangsdaten anmelden");
  auto notice = [](const std::string& text) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_line_wrap(true);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    // Replaces the plain text set above. The escaping is needed because an ampersand or angle
    // bracket in a translation would otherwise be read as Pango markup.
    label->set_markup("<span foreground='#FFFBFF' weight='500'>" + Glib::Markup::escape_text(text) + "</span>");
    return label;
  };
  std::vector<Gtk::Widget*> children;
  children.push_back(
      notice(intl::intl("Das Anmelden mit Mail/Google/Apple ist veraltet und wird in Zukunft entfernt. "
                        "Stattdessen kannst du dich direkt mit deinem Ticket Code anmelden. Deine Daten "
                        "bleiben alle erhalten.")));
  children.push_back(notice(intl::intl(
      "Falls du deinen Code verloren hast, kannst du dir von deiner Fahrschule diesen erneut ausdrucken lassen.")));
  _email.set_placeholder_text(intl::intl("E-Mail"));
  _email.set_input_purpose(Gtk::INPUT_PURPOSE_EMAIL);
  _email.set_icon_from_icon_name("mail-unread-symbolic");
  toolkit::setAccessibleName(_email, "E-Mail");
  // Enter in the mail field moves on to the password instead of submitting.
  _email.signal_activate().connect([this] { _password.grab_focus(); });
  _password.set_placeholder_text(intl::intl("Passwort"));
  _password.set_visibility(false);
  _password.set_input_purpose(Gtk::INPUT_PURPOSE_PASSWORD);
  _password.set_icon_from_icon_name("changes-prevent-symbolic");
  toolkit::setAccessibleName(_password, "Passwort");
  children.push_back(&_email);
  children.push_back(&_password);
  auto* login = Gtk::manage(new ui::SimpleButton(intl::intl("Login"), [this] {
    // The fields are read when the way runs, so it gets what is typed at that time and not the
    // contents from when the screen was built.
    async::spawn(loginAuthHandler(
        [this]() -> async::Task<void> { co_await _auth.signInWithMail(_email.get_text(), _password.get_text()); },
        _feedback()));
  }));
  children.push_back(login);
  auto* noAccount = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
  noAccount->set_halign(Gtk::ALIGN_CENTER);
  noAccount->pack_start(*notice(intl::intl("Du hast noch kein Konto?")), false, false);
  // Makes the flat text buttons of this screen; the text doubles as the accessible name.
  auto link = [](const std::string& text, std::function<void()> action) {
    auto* button = Gtk::manage(new Gtk::Button(text));
    button->get_style_context()->add_class("sign-in-text-button");
    button->set_relief(Gtk::RELIEF_NONE);
    toolkit::setAccessibleName(*button, text);
    button->signal_clicked().connect(std::move(action));
    return button;
  };
  noAccount->pack_start(*link(intl::intl("Ticketcode eingeben"), toTicketCode), false, false);
  children.push_back(noAccount);
  children.push_back(link(intl::intl("Zugangsdaten vergessen"), [] {
    // The dialog is given the same action as the ticket code link above.
    async::spawn(tavik::infoDialog(frame::AppNavigator::navigator(),
                                   intl::intl("Kommt vor, ist kein Problem! Schau einfach bei deiner Fahrschule vorbei und "
                                              "die drucken dir deinen Zugang erneut aus."),
                                   intl::intl("Zugangsdaten vergessen"), toTicketCode));
  }));
  auto* separator = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  auto* left = Gtk::manage(new Gtk::Separator());
  auto* right = Gtk::manage(new Gtk::Separator());
  left->set_valign(Gtk::ALIGN_CENTER);
  right->set_valign(Gtk::ALIGN_CENTER);
  // Both lines expand equally, which keeps the word between them in the middle.
  separator->pack_start(*left, true, true);
  separator->pack_start(*notice(intl::intl("ODER")), false, false);
  separator->pack_start(*right, true, true);
  children.push_back(separator);
  auto* ways = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
  ways->set_halign(Gtk::ALIGN_CENTER);
  auto* apple = link("Apple", [this] {
    async::spawn(loginAuthHandler([this]() -> async::Task<void> { co_await _auth.signInWithApple(); }, _feedback()));
  });
  auto* google = link("Google", [this] {
    // One set of callbacks serves both tasks below. The timer task receives it as a parameter, not
    // as a capture: the temporary lambda is gone once the statement ends, while the parameter
    // stays in the coroutine's frame through the sleep.
    auto feedback = _feedback();
    // The browser flow may stay open: the overlay goes after 3 seconds whatever happens.
    async::spawn([](LoginFeedback later) -> async::Task<void> {
      co_await async::sleepFor(std::chrono::seconds(3));
      // If the flow takes 10 seconds, the overlay goes after 3 and the handler's own call at 10
      // merely repeats it. Should the screen be closed by then, the guard turns the call into
      // nothing.
      later.setLoading(false);
    }(feedback));
    // The returned bool is dropped, so a cancelled flow ends quietly, without any message.
    async::spawn(loginAuthHandler([this]() -> async::Task<void> { co_await _auth.signInWithGoogle(); }, feedback));
  });
  ways->pack_start(*apple, false, false);
  ways->pack_start(*google, false, false);
  children.push_back(ways);
  AuthBackgroundOptions options;
  options.maxWidth = 450;
  auto* background = Gtk::manage(new AuthBackground(children, options));
  // The feedback callbacks use _loadable without a null check. That holds because they are made
  // only on a click, which cannot arrive before the constructor has finished.
  _loadable = Gtk::manage(new ui::Loadable(background));
  pack_start(*_loadable, true, true);
  show_all();
}

}  // namespace sign_in
