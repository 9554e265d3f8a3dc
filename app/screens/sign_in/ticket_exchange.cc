/*
 * Exchanges a confirmed ticket for an authentication token and chooses the page that follows. The
 * controller first asks the optional beforeExchange question, then runs the exchange, which posts
 * the ticket, stores the token and, for a language other than German, loads the student and saves
 * the language. Network and storage are reached through replaceable functions. Failures travel as
 * exceptions up to the controller, which hands them to its Ui.
 */
#include "screens/sign_in/ticket_exchange.h"

#include "intl/intl_localizations.h"
#include "platform/http/failure.h"
#include "provider/api/api_provider.h"
#include "provider/auth/auth_token.h"
#include "screens/sign_in/license_sign_in_controller.h"
#include "ui/log/logger.h"
#include "ui/preferences/preference.h"

namespace sign_in {

namespace {
const ui::Logger kTicketExchangeLog("sign_in");
}  // namespace

// The functions keep a reference to the provider, so it must outlive them. beforeExchange is not
// filled in here; a caller who wants the question sets it.
TicketExchangeServices TicketExchangeServices::of(provider::ApiProvider& provider) {
  TicketExchangeServices services;
  services.postAuthToken = [&provider](std::string ticket) -> async::Task<std::string> {
    auto request = std::make_shared<models::V2AuthPost>();
    request->ticket = std::move(ticket);
    auto answer = co_await provider.postV2AuthAuthToken(request);
    co_return answer ? answer->token : std::string();
  };
  services.storeToken = [](std::string token) -> async::Task<void> { co_await provider::setAuthToken(std::move(token)); };
  services.preferredLanguage = [] { return intl::getPreferredLocale().languageCode; };
  services.loadStudent = [&provider]() -> async::Task<void> { co_await provider.getV2Student(); };
  services.isEmployee = [&provider]() -> async::Task<bool> {
    co_await provider.getUser();
    co_return provider.isEmployee();
  };
  services.patchLanguagePreferred = [&provider](std::string code) -> async::Task<void> {
    co_await provider.patchV2StudentLanguagePreferred(std::move(code));
  };
  return services;
}

async::Task<AfterExchange> signInWithTicket(const TicketExchangeServices& services, std::string ticket) {
  const std::string token = co_await services.postAuthToken(std::move(ticket));
  co_await services.storeToken(token);
  std::string language = services.preferredLanguage ? services.preferredLanguage() : std::string("de");
  // An absent function and an empty answer both count as "de", which goes straight to the fetcher
  // without loading or patching the student.
  if (language.empty()) language = "de";
  if (language == "de") co_return AfterExchange::fetcher;
  // Caught as a value because C++ does not allow co_await inside a catch block, and the employee
  // question below has to be awaited.
  const auto refused = (co_await async::tryAwait<std::exception>(services.loadStudent())).error;
  if (refused) {
    bool employee = false;
    // Only a 403 leads to the question whether the user is an employee. A yes goes to the fetcher
    // with no language saved; otherwise the student call's own failure is thrown on. If the
    // question itself throws, that exception leaves instead.
    if (failureStatus(refused) == 403 && services.isEmployee) {
      auto asked = services.isEmployee();
      employee = co_await std::move(asked);
    }
    if (employee) co_return AfterExchange::fetcher;
    std::rethrow_exception(refused);
  }
  co_await services.patchLanguagePreferred(language);
  co_return AfterExchange::languageChoice;
}

LicenseConfirmController::LicenseConfirmController(AuthTokenResult result, TicketExchangeServices services)
    : _result(std::move(result)), _services(std::move(services)) {}

std::string LicenseConfirmController::greeting() const {
  return intl::intl("Hallo {firstname}!", {{"firstname", _result.firstname}});
}

// The names are capitalised here but not in greeting: a first name sent as "ANNA" reads "Anna" in
// this sentence and "ANNA" in the greeting.
std::string LicenseConfirmController::validitySentence() const {
  return intl::intl(
      "Dieses Ticket ist gültig. Bitte bestätige nur noch, dass du {firstname} {surname} bist. Falls das nicht der Fall "
      "sein sollte, kontaktiere deine Fahrschule.",
      {{"firstname", capitalizeWords(_result.firstname)}, {"surname", capitalizeWords(_result.surname)}});
}

async::Task<void> LicenseConfirmController::submitLicense(Ui& ui) {
  // A second press while the first run is still waiting does nothing, so one ticket is not posted
  // twice in parallel.
  if (_submitting) co_return;
  auto guard = _liveness.guard();
  _submitting = true;
  notifyListeners();
  bool go = true;
  std::exception_ptr failure;
  if (_services.beforeExchange) {
    auto asked = co_await async::tryAwait<std::exception>(_services.beforeExchange(_result));
    failure = asked.error;
    // A failed question is shown like a failed exchange; only a "no" stops here quietly.
    if (!failure) go = asked.value;
  }
  AfterExchange next = AfterExchange::fetcher;
  if (!failure && go) {
    auto exchanged = co_await async::tryAwait<std::exception>(signInWithTicket(_services, _result.ticketCode));
    failure = exchanged.error;
    // Read only when there is no failure; the failure branch below returns first.
    next = exchanged.value;
  }
  // Logged before the guard is tested, so a failure leaves a trace even if the controller has
  // gone. A negative status means the failure carries none, and its reason is logged instead.
  if (failure) {
    const int status = failureStatus(failure);
    kTicketExchangeLog.debug(status >= 0 ? "Ticket activation failed with status " + std::to_string(status)
                                         : "Ticket activation failed: " + async::reasonOf(failure));
  }
  // The controller can be destroyed during the waits; in that case the run ends before it touches
  // a member, a listener or the ui.
  if (!guard) co_return;
  // Cleared on every outcome, including a "no", and before the ui is called, so the holder can
  // submit again.
  _submitting = false;
  notifyListeners();
  // Declined before the exchange: nothing to show.
  if (!go) co_return;
  if (failure) {
    ui.showFailure(failure);
    co_return;
  }
  if (next == AfterExchange::fetcher) ui.openFetcher();
  else ui.openLanguageChoice();
}

}  // namespace sign_in
