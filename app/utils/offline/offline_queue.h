// The replay of the offline request queue: writes of the application client that failed for
// want of a server, sent again oldest first with the identifier they were queued with, each to
// its path under the API address configured at the replay.
#pragma once

#include <memory>

#include "platform/async/clock.h"
#include "platform/async/task.h"
#include "platform/http/http_client.h"

namespace offline {

class OfflineStore;

struct QueueReplaySettings {
  // None: the application client.
  std::shared_ptr<http::HttpClient> client;
  // A request that gets no answer is given up after this, so one hung request cannot hold the
  // replay for ever; 0 takes the transport's default (the configured background receive time-out).
  async::Duration receiveTimeout{0};
  async::Clock* clock = nullptr;
  // The store whose queued requests are replayed; none: OfflineStore::instance().
  OfflineStore* store = nullptr;
};

// Replays the queue once; returns at once while a replay runs. A failure other than one of a
// request passes to the caller, the busy flag cleared.
async::Task<void> flushOfflineQueue(QueueReplaySettings settings = {});
bool offlineQueueReplayRunning();

}  // namespace offline
