// Exchanging a ticket code for the authentication token, as the confirmation page and a sign-in
// link both do: the token is stored, then the road goes on to the data fetcher, or, on a system
// whose first language is not German, through the language choice.
#pragma once

#include <exception>
#include <functional>
#include <string>

#include "platform/async/change_notifier.h"
#include "platform/async/main_context.h"
#include "platform/async/task.h"
#include "screens/sign_in/ticket_code.h"

namespace provider {
class ApiProvider;
}

namespace sign_in {

// The steps of the exchange; the program's come from the data provider and the preferences.
struct TicketExchangeServices {
  // POST "v2/auth/auth-token"; the token of the answer.
  std::function<async::Task<std::string>(std::string ticket)> postAuthToken;
  std::function<async::Task<void>(std::string token)> storeToken;
  // The language code of the system's first preferred locale ("de" without one).
  std::function<std::string()> preferredLanguage;
  std::function<async::Task<void>()> loadStudent;
  // Whether the signed-in user is an employee, read from the server.
  std::function<async::Task<bool>()> isEmployee;
  std::function<async::Task<void>(std::string languageCode)> patchLanguagePreferred;
  // Runs when the holder has confirmed, before anything is sent: a sign-in link over a signed-in
  // student asks and signs that student out here. False stops the exchange.
  std::function<async::Task<bool>(const AuthTokenResult& holder)> beforeExchange;

  static TicketExchangeServices of(provider::ApiProvider& provider);
};

enum class AfterExchange { fetcher, languageChoice };

// Stores the token (also when a later step fails) and says where the road goes. An instructor's
// account has no student whose language could be set: it goes on to the fetcher.
async::Task<AfterExchange> signInWithTicket(const TicketExchangeServices& services, std::string ticket);

// "Jetzt starten" of the confirmation page: one exchange at a time, so a second press cannot
// send the ticket again while the first is under way.
class LicenseConfirmController : public async::ChangeNotifier {
 public:
  class Ui {
   public:
    virtual ~Ui() = default;
    virtual void openFetcher() = 0;
    virtual void openLanguageChoice() = 0;
    // 404 and 409 have dialogs of their own; everything else gets the shared one.
    virtual void showFailure(std::exception_ptr failure) = 0;
  };

  LicenseConfirmController(AuthTokenResult result, TicketExchangeServices services);

  const AuthTokenResult& result() const { return _result; }
  bool submitting() const { return _submitting; }
  // The greeting line and the sentence with the names capitalised.
  std::string greeting() const;
  std::string validitySentence() const;

  async::Task<void> submitLicense(Ui& ui);

 private:
  AuthTokenResult _result;
  TicketExchangeServices _services;
  bool _submitting = false;
  async::Liveness _liveness;
};

}  // namespace sign_in
