// Leaving the signed-in state: the wipe of the local data, the legacy provider's sign-out and
// the sign-out of the settings.
#pragma once

#include <functional>

#include "platform/async/task.h"

namespace provider {
class ApiProvider;
}

namespace fetcher {

// Requests still running apply nothing, the response cache and the offline store are emptied,
// and the token goes. Fails only when the token cannot be removed.
async::Task<void> clearLocalData();

// The data-clearing half of every sign-out (the legacy sign-in's provider): requests still
// running apply nothing, the response cache and the offline store are emptied. Never fails.
async::Task<void> signOut();

// The sign-out of the settings: the push token is unregistered (a failure is shown unless the
// offline queue took it), the token goes (in public learning every preference), then signOut,
// then the data fetcher starts again.
async::Task<void> logout(provider::ApiProvider& provider, std::function<void(std::exception_ptr)> showFailure,
                         std::function<void()> openFetcher);

}  // namespace fetcher
