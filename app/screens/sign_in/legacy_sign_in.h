// What is left of the sign-in with e-mail, Google or Apple: the screen that points to the
// ticket code, the provider whose sign-out clears the local data, and the prepared messages.
// The federated authentication service has no instance on this desktop and Google's desktop
// flow needs Google's servers, so none of the three ways can complete here.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/entry.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/async/change_notifier.h"
#include "platform/async/main_context.h"
#include "platform/async/task.h"
#include "utils/network/api_error.h"

namespace ui {
class Loadable;
}

namespace sign_in {

using LocalizedMessage = network::LocalizedFailure;

struct LocalizedAuthErrorMessages {
  static LocalizedMessage noMailProvided();
  static LocalizedMessage noPasswordProvided();
};
struct LocalizedErrorMessages {
  static LocalizedMessage unknownError(const std::string& detail);
};
struct LocalizedFirebaseErrorMessages {
  // The message of an error code of the authentication service, or none.
  static std::optional<LocalizedMessage> login(const std::string& code);
};

// A refusal of the federated authentication service: its error code and its own message.
class AuthServiceError : public std::runtime_error {
 public:
  AuthServiceError(std::string code, std::string message)
      : std::runtime_error(code + ": " + message), code(std::move(code)), message(std::move(message)) {}
  std::string code, message;
};

// The desktop Google sign-in flow. Without a way to Google's servers the standard one fails as
// a general failure; `false` means the user cancelled.
class GoogleDesktopSignIn {
 public:
  virtual ~GoogleDesktopSignIn() = default;
  virtual async::Task<bool> signIn() = 0;
  static std::shared_ptr<GoogleDesktopSignIn> unreachable();
};

enum class AuthProviderType { google, apple };
std::string toString(AuthProviderType type);

class FirebaseAuthProvider : public async::ChangeNotifier {
 public:
  explicit FirebaseAuthProvider(std::shared_ptr<GoogleDesktopSignIn> google = GoogleDesktopSignIn::unreachable());
  static FirebaseAuthProvider& instance();

  async::Task<bool> signInWithGoogle();
  // Fails with std::logic_error: Apple sign-in does not exist on Linux.
  async::Task<bool> signInWithApple();
  // Checks the fields; with both filled there is nothing to sign in with on this desktop.
  async::Task<void> signInWithMail(std::string email, std::string password);
  // The data-clearing half of every sign-out; never fails.
  async::Task<void> signOut();

 private:
  std::shared_ptr<GoogleDesktopSignIn> _google;
};

// Runs one sign-in way with the loading flag set around it and reports its failure: a refusal
// of the service as its prepared message, any other exception through the shared error
// dialog; programming errors are not shown.
struct LoginFeedback {
  std::function<void(bool)> setLoading;
  std::function<void(const LocalizedMessage&)> showMessage;
  std::function<void(std::exception_ptr)> showFailure;
};
async::Task<void> loginAuthHandler(std::function<async::Task<void>()> way, LoginFeedback feedback);

class LoginScreen : public Gtk::Box {
 public:
  explicit LoginScreen(FirebaseAuthProvider& auth = FirebaseAuthProvider::instance());

 private:
  LoginFeedback _feedback();
  FirebaseAuthProvider& _auth;
  Gtk::Entry _email;
  Gtk::Entry _password;
  ui::Loadable* _loadable = nullptr;
  async::Liveness _liveness;
};

}  // namespace sign_in
