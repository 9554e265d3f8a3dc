/*
 * Counts the rows the server has not received and keeps one answer batch on disk while it is being
 * sent. Each function wraps its SQL in a job that takes a session, and onDatabase opens the
 * database and runs it. A batch is stored with beginAnswerBatch before its send, read back by
 * pendingAnswerBatch and removed by endAnswerBatch once answered.
 */
#include "utils/offline/pending_rows.h"

#include <boost/json.hpp>

#include <stdexcept>

#include "offlinedb/local_database.h"
#include "offlinedb/schema.h"
#include "platform/json/json.h"
#include "utils/offline/offline_store.h"

namespace offline {

namespace {

using sqlite::Session;

template <typename Job>
auto onDatabase(Job job) -> async::Task<std::invoke_result_t<Job, Session&>> {
  // Throwing keeps a missing opener from passing for a count of 0 or for no batch.
  if (!OfflineStore::databaseOpener) throw std::logic_error("OfflineStore: no database opener installed");
  auto db = co_await OfflineStore::databaseOpener();
  co_return co_await offlinedb::runChecked(db, std::move(job));
}

}  // namespace

async::Task<std::int64_t> unsyncedRowCount() {
  auto job = [](Session& session) {
    const auto count = [&](const std::string& sql) { return std::get<std::int64_t>(session.query(sql).front()[0]); };
    std::int64_t n = 0;
    for (const auto* table : offlinedb::syncableTables())
      n += count(std::string("SELECT COUNT(*) FROM ") + table->sqlName + " WHERE synced = 0");
    // A session with synced = 0 is left to the loop above, so one both unsynced and finished adds
    // 1, not 2.
    n += count("SELECT COUNT(*) FROM learning_session WHERE finished_at IS NOT NULL AND finish_synced = 0 AND synced = 1");
    return n + count("SELECT COUNT(*) FROM offline_request");
  };
  co_return co_await onDatabase(std::move(job));
}

async::Task<std::optional<AnswerBatch>> pendingAnswerBatch() {
  auto job = [](Session& session) -> std::optional<AnswerBatch> {
    auto rows = session.query("SELECT request_id, client_ids FROM answer_batch WHERE id = 'pending'");
    if (rows.empty()) return std::nullopt;
    AnswerBatch batch{std::get<std::string>(rows.front()[0]), {}};
    try {
      const boost::json::value ids = json::parse(std::get<std::string>(rows.front()[1]));
      // One element that is not a string throws and discards the whole batch, request id included.
      for (const auto& id : ids.as_array()) batch.clientIds.emplace_back(id.as_string());
    } catch (const std::exception&) {
      return std::nullopt;  // unreadable: the answers go in new batches
    }
    return batch;
  };
  co_return co_await onDatabase(std::move(job));
}

async::Task<void> beginAnswerBatch(AnswerBatch batch) {
  boost::json::array ids;
  for (const auto& id : batch.clientIds) ids.emplace_back(id);
  auto job = [requestId = std::move(batch.requestId), text = json::write(ids)](Session& session) {
    // The fixed id must match the one pendingAnswerBatch selects.
    session.execute("INSERT OR REPLACE INTO answer_batch (id, request_id, client_ids) VALUES ('pending', ?, ?)",
                    {requestId, text});
  };
  co_await onDatabase(std::move(job));
}

async::Task<void> endAnswerBatch() {
  auto job = [](Session& session) { session.execute("DELETE FROM answer_batch"); };
  co_await onDatabase(std::move(job));
}

}  // namespace offline
