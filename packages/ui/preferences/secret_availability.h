// Whether the credentials of the preference store ("auth_token", "exam_code") could be read.
// Without a Secret Service they read as absent although they may be stored, which must not pass
// for "signed out" or "not linked". Main loop only.
#pragma once

#include "platform/async/task.h"

namespace ui {

// False when the Secret Service did not answer at load, and before the store is open.
bool secretsAvailable();
// Loads the store again while the Secret Service was away, and keeps the new load when it
// answered this time; true then. A store kept in memory only is left as it is.
async::Task<bool> retrySecrets();

}  // namespace ui
