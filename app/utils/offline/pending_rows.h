// What the offline store knows of rows on their way: how many the server has not received (for
// the sign-out's question), and the answer batch in flight, kept from before its send until the
// server answered it, so that a batch whose answer never came (a cut connection, a program ended
// while waiting) goes again whole under its request id.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/task.h"

namespace offline {

// Unsynchronised rows of every table, finishes not yet pushed and queued requests.
async::Task<std::int64_t> unsyncedRowCount();

struct AnswerBatch {
  std::string requestId;
  std::vector<std::string> clientIds;
};
async::Task<std::optional<AnswerBatch>> pendingAnswerBatch();
async::Task<void> beginAnswerBatch(AnswerBatch batch);
async::Task<void> endAnswerBatch();

}  // namespace offline
