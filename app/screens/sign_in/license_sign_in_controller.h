// The rules of the ticket-code sign-in, without a display: the code as typed, its automatic
// lookup as soon as it is complete (only the lookup of the code still shown may change what the
// screen shows), and what "Weiter" leads to.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/async/change_notifier.h"
#include "platform/async/main_context.h"
#include "platform/async/one_shot.h"
#include "platform/async/task.h"
#include "screens/sign_in/ticket_code.h"

namespace provider {
class ApiProvider;
}

namespace sign_in {

// A code that does not have exactly 19 characters; no request is sent for it.
class CodeTooShortException : public std::runtime_error {
 public:
  CodeTooShortException() : std::runtime_error("ticket code too short") {}
};

// The status of a failed request's answer, or -1 when the failure is no answered request.
int failureStatus(std::exception_ptr failure);

class LicenseSignInController : public async::ChangeNotifier {
 public:
  enum class Validity { undecided, valid, rejected };
  // The ticket lookup of one complete code.
  using Lookup = std::function<async::Task<AuthTokenResult>(std::string code)>;

  // Where "Weiter" leads; the screen shows the dialogs and opens the confirmation.
  class Ui {
   public:
    virtual ~Ui() = default;
    virtual void showCodeTooShort() = 0;
    // Any other failure of the repeated lookup (status 500: the ticket is unknown).
    virtual void showLookupFailure(std::exception_ptr failure) = 0;
    virtual void openConfirmation(const AuthTokenResult& result) = 0;
  };

  LicenseSignInController(Lookup lookup, std::string initialCode = {});
  // The lookup through the data provider (GET "v2/auth/ticket/<code>").
  static Lookup providerLookup(provider::ApiProvider& provider);

  const std::string& code() const { return _code; }
  Validity validity() const { return _validity; }
  int errorCounter() const { return _errorCounter; }
  const std::optional<AuthTokenResult>& result() const { return _result; }

  // The first show: the lookup of the initial code.
  void start();
  // The field's (formatted) text after a change; a new text starts its own lookup.
  void setCode(std::string code);
  // "Weiter" and Enter: waits for the lookup of the current code rather than starting a second
  // one, unless that one failed.
  async::Task<void> onNextPressed(Ui& ui);

  // The lookup: fails with CodeTooShortException before any request for a code that does not
  // have 19 characters.
  async::Task<AuthTokenResult> fetchAuthTokenResult(std::string code);

 private:
  struct Slot {
    std::shared_ptr<async::OneShot> shot = std::make_shared<async::OneShot>();
    std::optional<AuthTokenResult> result;
    std::exception_ptr error;
    bool empty = false;
  };
  void _lookUp();
  static async::Task<void> _runLookup(LicenseSignInController* self, async::LivenessGuard guard, std::shared_ptr<Slot> slot,
                                      std::string code);

  Lookup _lookup;
  std::string _code;
  Validity _validity = Validity::undecided;
  int _errorCounter = 0;
  int _lookupsStarted = 0;
  std::optional<AuthTokenResult> _result;
  std::shared_ptr<Slot> _slot = std::make_shared<Slot>();
  async::Liveness _liveness;
};

}  // namespace sign_in
