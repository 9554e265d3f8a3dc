/*
 * Looks up the typed ticket code and decides what a press on "Weiter" leads to. Each new code gets
 * its own slot, which the spawned lookup fills and then fires; onNextPressed waits on that slot,
 * so typing and pressing share one request. A lookup that finishes after the code has changed
 * still fires its old slot but leaves the validity alone.
 */
#include "screens/sign_in/license_sign_in_controller.h"

#include "platform/http/failure.h"
#include "provider/api/api_provider.h"

namespace sign_in {

// Rethrows the failure to learn its type. A null pointer, a request without a status and any other
// exception all give -1.
int failureStatus(std::exception_ptr failure) {
  if (!failure) return -1;
  try {
    std::rethrow_exception(failure);
  } catch (const http::RequestFailure& request) {
    return request.status().value_or(-1);
  } catch (...) {
    return -1;
  }
}

LicenseSignInController::LicenseSignInController(Lookup lookup, std::string initialCode)
    : _lookup(std::move(lookup)), _code(std::move(initialCode)) {}

LicenseSignInController::Lookup LicenseSignInController::providerLookup(provider::ApiProvider& provider) {
  return [&provider](std::string code) -> async::Task<AuthTokenResult> {
    auto info = co_await provider.getV2AuthTicket(code);
    co_return AuthTokenResult{code, info ? info->firstname : std::string(), info ? info->surname : std::string()};
  };
}

void LicenseSignInController::start() { _lookUp(); }

void LicenseSignInController::setCode(std::string code) {
  if (code == _code) return;
  _code = std::move(code);
  // A fresh slot, not a reset one: a running lookup and a waiting press hold the old slot and
  // still finish with it.
  _slot = std::make_shared<Slot>();
  _lookUp();
}

async::Task<AuthTokenResult> LicenseSignInController::fetchAuthTokenResult(std::string code) {
  if (code.size() != kTicketCodeLength) throw CodeTooShortException();
  ++_lookupsStarted;
  co_return co_await _lookup(code);
}

void LicenseSignInController::_lookUp() {
  if (_validity != Validity::undecided) {
    _validity = Validity::undecided;
    notifyListeners();
  }
  if (_code.empty()) {
    _slot->empty = true;
    _slot->shot->fire();
    return;
  }
  async::spawn(_runLookup(this, _liveness.guard(), _slot, _code));
}

async::Task<void> LicenseSignInController::_runLookup(LicenseSignInController* self, async::LivenessGuard guard,
                                                      std::shared_ptr<Slot> slot, std::string code) {
  std::optional<AuthTokenResult> result;
  auto fetched = co_await async::tryAwait(self->fetchAuthTokenResult(code));
  const std::exception_ptr error = fetched.error;
  if (!error) result = std::move(fetched.value);
  if (!slot->shot->fired()) {
    slot->result = result;
    slot->error = error;
  }
  // Fired before the checks below, so that a waiting press is released even when the code has
  // changed.
  slot->shot->fire();
  // The screen may be gone, or the code changed meanwhile: then nothing visible changes.
  if (!guard || self->_code != code) co_return;
  if (result) {
    self->_validity = Validity::valid;
    self->notifyListeners();
  } else if (failureStatus(error) == 500) {
    // Only status 500 rejects a code. Other failures, such as a code that is too short, leave it
    // undecided.
    self->_validity = Validity::rejected;
    ++self->_errorCounter;
    self->notifyListeners();
  }
}

async::Task<void> LicenseSignInController::onNextPressed(Ui& ui) {
  auto guard = _liveness.guard();
  auto slot = _slot;
  co_await async::untilFired(slot->shot);
  if (!guard) co_return;
  std::optional<AuthTokenResult> result = slot->result;
  if (slot->error) {
    try {
      // The repeat asks for the code as it is now, which may have changed during the wait.
      result = co_await fetchAuthTokenResult(_code);
    } catch (const CodeTooShortException&) {
      if (guard) ui.showCodeTooShort();
      co_return;
    } catch (const std::exception&) {
      if (guard) ui.showLookupFailure(std::current_exception());
      co_return;
    }
    if (!guard) co_return;
  }
  if (slot->empty || !result) co_return;
  _result = result;
  notifyListeners();
  co_await async::nextTurn();
  if (guard) ui.openConfirmation(*_result);
}

}  // namespace sign_in
