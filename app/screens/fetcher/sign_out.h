// Leaving the signed-in state: the wipe of the local data, the legacy provider's sign-out and
// the sign-out of the settings.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/async/task.h"

namespace provider {
class ApiProvider;
}
namespace offline {
class OfflineStore;
}

namespace fetcher {

// The rows not yet on the server get the last pass of the synchronisation attached to
// `provider`; requests still running apply nothing, the response cache and the offline store are
// emptied, and the token goes. Fails only when the token cannot be removed.
async::Task<void> clearLocalData(provider::ApiProvider& provider);

// The data-clearing half of every sign-out (the legacy sign-in's provider): requests still
// running apply nothing, the response cache and `store` are emptied. Never fails.
async::Task<void> signOut(offline::OfflineStore& store);

// Asked when rows the server has not received would go with the sign-out, with their count:
// true signs out and removes them, false keeps the student signed in (to wait for the server).
using ConfirmDiscardUnsent = std::function<async::Task<bool>(std::int64_t unsent)>;

// The sign-out of the settings: the rows not yet on the server get their last pass (of the
// synchronisation attached to `provider`), and when some are still left, `confirmDiscard` (when
// given) decides; the push token is unregistered (a failure is shown unless the offline queue
// took it), the token goes (in public learning every preference), then signOut, then the data
// fetcher starts again. Returns whether it signed out.
async::Task<bool> logout(provider::ApiProvider& provider, std::function<void(std::exception_ptr)> showFailure,
                         std::function<void()> openFetcher, ConfirmDiscardUnsent confirmDiscard = {});

// Rows (and answer posts kept in memory only) that the server has not received.
async::Task<std::int64_t> unsentCount(provider::ApiProvider& provider);

}  // namespace fetcher
