// The road of every start, sign-in, reload and sign-out: where the user goes (intro, expired
// ticket, language choice, home) and the loads of the signed-in student's data on the way.
// Without a display: the screen gives the navigation and the dialogs.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/async/main_context.h"
#include "platform/async/one_shot.h"
#include "platform/async/task.h"
#include "screens/sign_in/ticket_exchange.h"

namespace provider {
class ApiProvider;
}

namespace fetcher {

// The stored authentication token; an empty text counts as none.
std::optional<std::string> storedAuthToken();

// What the road needs besides the data provider; the program's defaults in `standard`.
struct FetcherServices {
  std::function<std::optional<std::string>()> authToken;
  std::function<async::Task<void>()> clearLocalData;
  // The application's own build number as the platform reports it.
  std::function<std::string()> buildNumber;
  std::function<bool()> examMode;
  std::function<std::string()> examCode;
  // Whether the Secret Service answered at start: without it a stored token or exam code reads
  // as absent, which must not pass for "not linked" or "signed out".
  std::function<bool()> secretsAvailable;
  // Asks the Secret Service again and reads the credentials it holds; false while it is away.
  std::function<async::Task<bool>()> retrySecrets;
  // The push token of the student loaded now, or none.
  std::function<async::Task<std::optional<std::string>>()> pushToken;
  // Whether the offline store holds rows the server has not seen yet.
  std::function<async::Task<bool>()> hasUnsyncedData;
  std::function<bool(std::exception_ptr)> wasQueued;
  sign_in::TicketExchangeServices exchange;

  static FetcherServices standard(provider::ApiProvider& provider);
};

// Shared: its tasks keep it alive after the screen has been replaced, so their later
// navigations and dialogs still happen.
class DataFetcherController : public std::enable_shared_from_this<DataFetcherController> {
 public:
  class Ui {
   public:
    virtual ~Ui() = default;
    virtual bool mounted() = 0;
    virtual void openUpdateApp() = 0;
    // Throws when the navigation fails (the screen then shows "Kein Internet").
    virtual void openIntro() = 0;
    virtual void showNoInternet() = 0;
    virtual void openExpiredTicket(std::string date) = 0;
    virtual void restartFetcher() = 0;
    virtual void openLanguageChoice() = 0;
    virtual void openExamSetup() = 0;
    // The credentials could not be read ("Gesperrt"): "Erneut versuchen" runs `retry`; a student
    // may also go on without them (`goOn`, none on an exam computer).
    virtual void showLocked(std::function<void()> retry, std::function<void()> goOn) = 0;
    virtual void openExamHome() = 0;
    virtual void openHome() = 0;
    // "Keine Prüfungsmodelle" with "Neuladen".
    virtual void showNoExamModels() = 0;
    // The shared error dialog; `restartOnConfirm` makes its button start the fetcher again.
    virtual void showFailure(std::exception_ptr failure, bool restartOnConfirm) = 0;
    // A sign-in link while someone is signed in whose data is not all on the server yet.
    virtual async::Task<bool> confirmDiscardUnsynced() = 0;
    // A sign-in link whose ticket could not be exchanged.
    virtual void showTicketLinkFailed(std::exception_ptr failure) = 0;
    // A sign-in link's ticket filled in on the sign-in page, which looks it up and leads to its
    // confirmation page; `beforeExchange` runs when the holder confirms there.
    virtual void openTicketLink(std::string ticket,
                                std::function<async::Task<bool>(const sign_in::AuthTokenResult&)> beforeExchange) = 0;
    // "Als {holder} anmelden": the student signed in now, named, is asked to be signed out.
    virtual async::Task<bool> confirmSwitchStudent(std::string currentName, sign_in::AuthTokenResult holder) = 0;
  };

  DataFetcherController(provider::ApiProvider& provider, FetcherServices services, std::shared_ptr<Ui> ui,
                        std::optional<std::string> ticket = std::nullopt);

  // Starts the version check, the road and the employee data, none waiting for another.
  void start();
  bool started() const { return _started; }

  async::Task<void> versionCheck();
  async::Task<void> employeeData();
  async::Task<void> road();

 private:
  async::Task<bool> _ticketLink();
  async::Task<bool> _signOutForLink(sign_in::AuthTokenResult holder);
  async::Task<void> _registerPushToken();
  // Whether the signed-in user is an employee, read from the server.
  async::Task<bool> _isEmployeeAccount();
  // The start's one read of `user`, whoever asks first (the employee loads or the road): true
  // when it answered; `_userRead` fires when it has ended.
  async::Task<bool> _userAnswer();
  std::shared_ptr<async::OneShot> _userRead = std::make_shared<async::OneShot>();
  bool _userReadStarted = false;
  bool _userAnswered = false;

  provider::ApiProvider& _provider;
  FetcherServices _services;
  std::shared_ptr<Ui> _uiHolder;
  Ui& _ui;
  std::optional<std::string> _ticket;
  bool _started = false;
  bool _noExamModels = false;
  // The update screen replaced the fetcher: it holds, and the road's later answers open nothing.
  bool _updateRequired = false;
};

// Loads the token for a stored ticket when none is stored yet (older installations signed in
// another way); every failure is ignored.
async::Task<void> studentFirebaseAuthTokenMigration(provider::ApiProvider& provider);

}  // namespace fetcher
