// The student's sign-in token: the preference "auth_token", kept in the Secret Service. This is
// its one declaration and `setAuthToken` its one writer; signing in (ticket, hand-off, token
// migration) and signing out all go through it. Runs on the main loop.
#pragma once

#include <optional>
#include <string>

#include "platform/async/task.h"

namespace provider {

// The stored token; none when it is absent or empty, and none while student sign-in is blocked
// (an exam computer never sends a former student's token). Throws PreferencesNotInitialized
// before the store is open.
std::optional<std::string> authToken();
// Stores the token, or removes it for none (or an empty one).
async::Task<void> setAuthToken(std::optional<std::string> token);

// On while the exam-computer mode is on: no student token is read, so none is attached.
void setStudentSignInBlocked(bool blocked);
bool studentSignInBlocked();

}  // namespace provider
