/*
 * Reads and writes one stored text behind an in-memory switch. Blocking only hides the token from
 * authToken; the stored value stays and is readable again once the switch is off.
 */
#include "provider/auth/auth_token.h"

#include "ui/preferences/preference.h"

namespace provider {

namespace {

const ui::StringPreference kAuthToken("auth_token");
bool blocked = false;

}  // namespace

std::optional<std::string> authToken() {
  if (blocked) return std::nullopt;
  auto token = kAuthToken.value();
  if (token && token->empty()) token.reset();
  return token;
}

async::Task<void> setAuthToken(std::optional<std::string> token) {
  if (token && !token->empty()) co_await kAuthToken.set(std::move(*token));
  else co_await kAuthToken.remove();
}

void setStudentSignInBlocked(bool on) { blocked = on; }
bool studentSignInBlocked() { return blocked; }

}  // namespace provider
