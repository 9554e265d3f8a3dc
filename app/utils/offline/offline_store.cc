/*
 * Keeps what the client wrote without a server in SQLite tables until it has been pushed, and
 * answers what is still waiting. A typical method builds its row and time stamp first, awaits the
 * database from `_db()`, then hands a job with its own captures to `offlinedb::runChecked`. A
 * row's path is: saved, listed while `synced = 0`, then marked synced or given an error by
 * `recordError`, and at last deleted or pruned. Tables whose rows can be edited again carry a
 * `version`, so that an upload that has just finished cannot mark a newer edit as sent. The
 * request queue has no such mark: a row in it is a request still to send.
 */
#include "utils/offline/offline_store.h"

#include <glib.h>

#include "offlinedb/companions.h"
#include "platform/check/check.h"
#include "platform/json/json.h"
#include "offlinedb/local_database.h"

#include <stdexcept>

namespace offline {

using namespace offlinedb;
using sqlite::Row;
using sqlite::Session;
using sqlite::Value;
using Params = std::vector<Value>;

namespace {

// Counted in UTF-16 code units, not in bytes; `truncateError` does the counting.
constexpr std::size_t kErrorLimit = 2000;
// 400 days in microseconds, the unit of the clock: 34,560,000 seconds times 1,000,000 is
// 34,560,000,000,000. The `LL` on the first factor keeps the whole product in 64 bits.
constexpr std::int64_t kPruneAfterMicros = 400LL * 86'400 * 1'000'000;

std::string freshId() {
  // GLib hands over a string that the caller must release with `g_free`, so the text is copied
  // into `result` before it is freed.
  gchar* id = g_uuid_string_random();
  std::string result = id;
  g_free(id);
  return result;
}

// Rows of one key: more than one is a broken file, not a choice to make.
template <typename T, typename Map>
std::optional<T> single(const std::vector<Row>& rows, Map map) {
  // No row is an ordinary answer and becomes nullopt; a second row throws instead of one being
  // picked.
  if (rows.empty()) return std::nullopt;
  if (rows.size() > 1) throw std::logic_error("more than one row where at most one was expected");
  return map(rows.front());
}

// Maps the rows in the order of the query, so the `ORDER BY` of the statement is the order the
// caller gets.
template <typename T, typename Map>
std::vector<T> all(const std::vector<Row>& rows, Map map) {
  std::vector<T> result;
  result.reserve(rows.size());
  for (const auto& row : rows) result.push_back(map(row));
  return result;
}

// "INSERT [OR REPLACE] INTO table (given columns) VALUES (?, ...)" after the write's check.
template <typename Write>
std::int64_t insertRow(Session& session, const Write& write, bool replace) {
  write.requireValid(true);
  const TableDescriptor& table = Write::table();
  // A column missing from the map is not named in the statement and takes the table's default.
  // That holds for a replace too, because SQLite removes the old row and inserts a new one: no old
  // value survives unless the caller puts it into the write.
  ColumnMap columns = write.toColumns();
  std::string names, marks;
  Params params;
  // Names, marks and parameters grow in the same pass, so the n-th mark belongs to the n-th name.
  // Columns a and b give `"a", "b"` and `?, ?` with two parameters. Inside the loop `write` is the
  // value of one column and hides the function's parameter.
  for (const auto& [name, write] : columns) {
    names += (names.empty() ? "\"" : ", \"") + name + "\"";
    marks += marks.empty() ? "?" : ", ?";
    // An insert takes bound values; a column holding an SQL expression would make `std::get`
    // throw.
    params.push_back(std::get<Value>(write));
  }
  std::string sql = std::string(replace ? "INSERT OR REPLACE INTO " : "INSERT INTO ") + table.sqlName + " (" + names +
                    ") VALUES (" + marks + ")";
  return session.execute(sql, params);
}

// Oldest first, in time order: the text of an instant carries microseconds only when they are
// not zero, so ".250Z" sorts after ".250123Z" as text. Milliseconds first, then the shorter
// text (no microseconds), then the digits; the row id keeps the order of equal instants.
constexpr const char* kOldestFirst = " ORDER BY substr(created_at, 1, 23), length(created_at), created_at, rowid";

// Goes straight after the table name, hence the leading space in both parts. With true it also
// brings the `WHERE`, so the statement before it must not have one of its own.
std::string listOrder(bool onlyUnsynced) { return std::string(onlyUnsynced ? " WHERE synced = 0" : "") + kOldestFirst; }

// The next version of a key inside the caller's transaction: the stored one plus one, or 1.
std::int64_t nextVersion(Session& session, const TableDescriptor& table, const Value& key) {
  // The read and the caller's write must share one transaction, or two saves could both take the
  // same number. A stored version 4 gives 5.
  auto rows = session.query(std::string("SELECT version FROM ") + table.sqlName + " WHERE " + table.keyColumn + " = ?",
                            {key});
  if (rows.size() > 1) throw std::logic_error("more than one row where at most one was expected");
  // A key without a row starts at 1, also when an earlier row of that key has been deleted.
  if (rows.empty()) return 1;
  return std::get<std::int64_t>(rows.front()[0]) + 1;
}

// Maps the enum to the table's descriptor, which supplies the SQL name and the key column to the
// statements built below.
const TableDescriptor& logbookDescriptor(LogbookTable table) {
  switch (table) {
    case LogbookTable::car: return tables::logbookCar;
    case LogbookTable::companion: return tables::logbookCompanion;
    case LogbookTable::entry: return tables::logbookEntry;
  }
  // Reached only with a value outside the enum; it gives the function a result on that path as
  // well.
  return tables::logbookCar;
}

// Brings the three logbook tables into one struct. Fields that a table does not have keep their
// initial value, so a car comes back without signatures or entry links.
LogbookRowData logbookRowFrom(LogbookTable table, const Row& row) {
  LogbookRowData data;
  data.table = table;
  // Takes the columns the three tables share, so that the cases below add just what is particular
  // to their table.
  auto fill = [&data](const LocalLogbookRowColumns& columns) {
    data.clientId = columns.clientId;
    data.serverId = columns.serverId;
    data.operation = columns.operation;
    data.payload = columns.payload;
    data.synced = columns.synced;
    data.attempts = columns.attempts;
    data.version = columns.version;
  };
  switch (table) {
    case LogbookTable::car: fill(mapLogbookCar(row)); break;
    case LogbookTable::companion: {
      auto companion = mapLogbookCompanion(row);
      fill(companion);
      data.signatureApplication = companion.signatureApplication;
      break;
    }
    case LogbookTable::entry: {
      auto entry = mapLogbookEntry(row);
      fill(entry);
      data.carClientId = entry.carClientId;
      data.companionClientId = entry.companionClientId;
      data.signatureStudent = entry.signatureStudent;
      data.signatureCompanion = entry.signatureCompanion;
      break;
    }
  }
  // An empty server id (a create answered without one, taken by an earlier version) is none:
  // nothing may refer to the record by it.
  if (data.serverId && data.serverId->empty()) data.serverId.reset();
  // Through the reset above, code that tests `serverId` for presence, such as the turn from create
  // to update in `saveLogbookRowIn`, treats an empty id as no id.
  return data;
}

// With `byAnyId` the id may be the local or the server's one. Should it match one row by
// `client_id` and another by `server_id`, `single` throws.
std::optional<LogbookRowData> selectLogbookRow(Session& session, LogbookTable table, const std::string& id, bool byAnyId) {
  const auto& descriptor = logbookDescriptor(table);
  std::string sql = std::string("SELECT * FROM ") + descriptor.sqlName +
                    (byAnyId ? " WHERE client_id = ? OR server_id = ?" : " WHERE client_id = ?");
  // The number of parameters must follow the SQL chosen above: the same id is bound twice for the
  // two marks of the `OR`, once otherwise.
  auto rows = session.query(sql, byAnyId ? Params{id, id} : Params{id});
  return single<LogbookRowData>(rows, [table](const Row& row) { return logbookRowFrom(table, row); });
}

// Writes a logbook row whole, with a new version, and returns it as stored. It reads before it
// writes, so the caller must hold a transaction; `saveLogbookRow` and `markLogbookRowSynced` both
// open one.
LogbookRowData saveLogbookRowIn(Session& session, LogbookTable table, const std::string& clientId,
                                OfflineOperation operation, const JsonObjectText& payload, const LogbookRowExtras& extras,
                                const std::string& nowText) {
  const Instant now = instantFromText(nowText);
  auto existing = selectLogbookRow(session, table, clientId, false);
  // Every save raises the version, which is how `markLogbookRowSynced` finds out that the row was
  // changed while an upload was under way.
  std::int64_t version = existing ? existing->version + 1 : 1;
  // A server id given by the caller wins, then the one already stored. It has to be carried over
  // by hand because the insert below replaces the row, and losing it would cut the tie to the
  // server's record.
  std::optional<std::string> serverId = extras.serverId ? extras.serverId : existing ? existing->serverId : std::nullopt;
  // A record that has a server id exists there already. If a row with server id "s9" is saved
  // again as a create, it is stored as an update, so that it is not created a second time.
  if (operation == OfflineOperation::create && serverId) operation = OfflineOperation::update;
  // Generic because the three companion types are unrelated here except for these two fields; it
  // works on a copy and returns it.
  auto fill = [&](auto write) {
    write.version = version;
    write.serverId = serverId;
    return write;
  };
  switch (table) {
    case LogbookTable::car:
      insertRow(session, fill(OfflineLogbookCarsCompanion::insert(clientId, now, operation, payload, now)), true);
      break;
    case LogbookTable::companion: {
      auto write = fill(OfflineLogbookCompanionsCompanion::insert(clientId, now, operation, payload, now));
      // The signature comes from the extras alone and, unlike the server id, is not taken over
      // from the existing row. A caller that wants to keep it must pass it again.
      write.signatureApplication = extras.signatureApplication;
      insertRow(session, write, true);
      break;
    }
    case LogbookTable::entry: {
      auto write = fill(OfflineLogbookEntriesCompanion::insert(clientId, now, operation, payload, now));
      // The links to car and companion are local client ids, so an entry can be stored before
      // either of them has a server id. Like the signatures, they must be passed with each save.
      write.carClientId = extras.carClientId;
      write.companionClientId = extras.companionClientId;
      write.signatureStudent = extras.signatureStudent;
      write.signatureCompanion = extras.signatureCompanion;
      insertRow(session, write, true);
      break;
    }
  }
  // Read back so that the caller gets the row with the defaults and the version the database now
  // holds.
  auto stored = selectLogbookRow(session, table, clientId, false);
  TAVIK_ASSERT(stored, "the logbook row just written is read back in the same session");
  return *stored;
}

}  // namespace

// The position in the list is the enum's value, so a new entity needs its name at the matching
// place. `recordError` uses the same value as an index into `syncableTables()`, which must
// therefore keep that order too.
const char* syncEntityName(SyncEntity entity) {
  static const char* names[] = {"learningSession",  "questionAnswer",   "logbookCar",        "logbookCompanion",
                                "logbookEntry",     "savedQuestion",    "resourceView",      "goalChange",
                                "logbookSignature", "notificationRead", "notificationTopic", "offlineRequest"};
  return names[static_cast<int>(entity)];
}

const char* logbookTableName(LogbookTable table) {
  static const char* names[] = {"car", "companion", "entry"};
  // Indexed by the enum's value, so the names must stay in the order of `LogbookTable`.
  return names[static_cast<int>(table)];
}

// Shortens a text to `kErrorLimit` UTF-16 units without cutting through a character. The text is
// UTF-8, so the walk goes from lead byte to lead byte and counts units while `i` counts bytes.
// 1999 ASCII letters followed by an emoji are cut to the 1999 letters, as the emoji would bring
// the count to 2001.
std::optional<std::string> truncateError(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::string& s = *text;
  std::size_t units = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    auto lead = static_cast<unsigned char>(s[i]);
    // The lead byte tells the length of a UTF-8 character: 0x41 gives 1 byte, 0xC3 gives 2, 0xE2
    // gives 3 and 0xF0 gives 4.
    std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // Characters of four bytes lie above U+FFFF and take a surrogate pair, thus two units, in
    // UTF-16.
    std::size_t width = length == 4 ? 2 : 1;
    // Tested before the character is added, so a text of exactly 2000 units is kept whole, and `i`
    // still stands at the start of the character that no longer fits.
    if (units + width > kErrorLimit) return s.substr(0, i);
    units += width;
    // This may step past the end when the last character is incomplete; the loop then stops and
    // the text is returned unchanged.
    i += length;
  }
  return s;
}

OfflineStore& OfflineStore::instance() {
  // Built on the first call. As it is not destroyed, code that still runs during program exit can
  // go on using the reference.
  static OfflineStore* store = new OfflineStore;  // never destroyed
  return *store;
}

async::Task<std::shared_ptr<OfflineDatabase>> OfflineStore::_db() {
  // The opener has to be installed before the first call that needs the database. It is asked on
  // every call, and no handle is kept here.
  if (!databaseOpener) throw std::logic_error("OfflineStore: no database opener installed");
  co_return co_await databaseOpener();
}

// The text form is the one stored in the time columns, for the statements that bind a time
// directly.
std::string OfflineStore::_now() const { return instantToText(_nowInstant()); }
Instant OfflineStore::_nowInstant() const { return Instant::utc(_clock->wallNow()); }

// ---- across tables

async::Task<void> OfflineStore::recordError(SyncEntity entity, std::string key, std::string error, CountsAsAttempt counts) {
  // Queued requests have their own statement, which counts an attempt whatever `counts` says.
  if (entity == SyncEntity::offlineRequest) {
    co_await recordOfflineRequestAttempt(std::move(key), std::move(error));
    co_return;
  }
  Value keyValue = key;
  // Saved questions are keyed by an integer, the other tables by text. A key that cannot be a
  // question number is dropped without an error, since no row could match it.
  if (entity == SyncEntity::savedQuestion) {
    // Only plain decimal digits name a question.
    if (key.empty() || key.size() > 18 || key.find_first_not_of("0123456789") != std::string::npos) co_return;
    // At most 18 digits get here, and the largest such number, 999,999,999,999,999,999, fits into
    // 64 bits, so `stoll` cannot overflow.
    keyValue = static_cast<std::int64_t>(std::stoll(key));
  }
  // The enum's value is the index into the list. `offlineRequest` has already left above, so it is
  // not looked up.
  const TableDescriptor& table = *syncableTables()[static_cast<std::size_t>(entity)];
  auto db = co_await _db();
  // Spliced into the SQL as an expression, because a bound value could not refer to the column. It
  // is one of two literals, so the pointer captured by the job stays valid.
  const char* attempts = counts == CountsAsAttempt::yes ? "attempts + 1" : "attempts";
  // The descriptor is captured by reference because it outlives the job; key and error text are
  // held by the job itself. If the row has gone in the meantime, the update changes nothing.
  auto job = [&table, keyValue, attempts, cut = truncateError(error)](Session& session) {
    session.execute(std::string("UPDATE ") + table.sqlName + " SET attempts = " + attempts + ", last_error = ? WHERE " +
                        table.keyColumn + " = ?",
                    {sqlText(cut), keyValue});
  };
  co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<void> OfflineStore::pruneSynced() {
  // Written in the same text form as `created_at`, so that the `<` in SQL compares points in time.
  std::string cutoff = instantToText(Instant::utc(_clock->wallNow() - kPruneAfterMicros));
  auto db = co_await _db();
  auto job = [cutoff](Session& session) {
    session.transaction([&] {
      // A learning session needs two pushes, itself and its finish. One whose finish is still
      // waiting stays, however old it is.
      session.execute(
          "DELETE FROM learning_session WHERE synced = 1 AND (finished_at IS NULL OR finish_synced = 1) "
          "AND created_at < ?",
          {cutoff});
      for (const auto* table : syncableTables()) {
        // Already handled above under the stricter rule; the plain delete below would also take
        // sessions whose finish has not been pushed.
        if (table == &tables::learningSession) continue;
        session.execute(std::string("DELETE FROM ") + table->sqlName + " WHERE synced = 1 AND created_at < ?", {cutoff});
      }
    });
  };
  co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<bool> OfflineStore::hasUnsyncedData() {
  auto db = co_await _db();
  auto job = [](Session& session) {
    // `LIMIT 1` is enough, as one waiting row settles the answer, and the first table that has one
    // ends the search.
    for (const auto* table : syncableTables()) {
      if (!session.query(std::string("SELECT 1 FROM ") + table->sqlName + " WHERE synced = 0 LIMIT 1").empty()) {
        return true;
      }
    }
    // A finish not yet pushed is unsynchronised too: clearing it would leave the session open
    // on the server.
    if (!session.query("SELECT 1 FROM learning_session WHERE finished_at IS NOT NULL AND finish_synced = 0 LIMIT 1")
             .empty()) {
      return true;
    }
    // Requests are not tested for `synced`: being in the queue means not yet sent.
    return !session.query("SELECT 1 FROM offline_request LIMIT 1").empty();
  };
  co_return co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<void> OfflineStore::clearAll() {
  auto db = co_await _db();
  auto job = [](Session& session) {
    // One transaction, so that data and owner go together; a failure halfway cannot leave rows
    // behind without the owner they belong to.
    session.transaction([&] {
      for (const auto* table : allTables()) session.execute(std::string("DELETE FROM ") + table->sqlName);
      // With the owner gone, the next `claimOwner` succeeds for whichever student asks.
      session.execute("DELETE FROM store_owner");
      session.execute("DELETE FROM answer_batch");
    });
  };
  co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<std::optional<std::string>> OfflineStore::ownerStudentId() {
  auto db = co_await _db();
  auto job = [](Session& session) -> std::optional<std::string> {
    auto rows = session.query("SELECT student_id FROM store_owner WHERE id = 'owner'");
    // Nobody has claimed the store yet, or `clearAll` has emptied it.
    if (rows.empty()) return std::nullopt;
    return std::get<std::string>(rows.front()[0]);
  };
  co_return co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<bool> OfflineStore::claimOwner(std::string studentId) {
  auto db = co_await _db();
  auto job = [studentId](Session& session) {
    // Look-up and insert share a transaction, so two claims cannot both find the store free. On an
    // empty store a claim by "7" stores it and gives true, a second claim by "7" gives true again,
    // and one by "8" gives false and changes nothing.
    return session.transaction([&] {
      auto rows = session.query("SELECT student_id FROM store_owner WHERE id = 'owner'");
      if (!rows.empty()) return std::get<std::string>(rows.front()[0]) == studentId;
      session.execute("INSERT INTO store_owner (id, student_id) VALUES ('owner', ?)", {studentId});
      return true;
    });
  };
  co_return co_await offlinedb::runChecked(db, std::move(job));
}

// ---- learning sessions and answers

async::Task<void> OfflineStore::insertLearningSession(std::string clientId, offlinedb::JsonObjectText payload) {
  // The time is taken before the database is awaited, so `created_at` is the moment of the call,
  // however long opening takes. The oldest-first order of the pushes rests on it.
  auto write = OfflineLearningSessionsCompanion::insert(std::move(clientId), _nowInstant(), std::move(payload));
  // A session starts without server id and finish, also when it replaces a row with the same
  // client id.
  write.serverId = std::nullopt;
  write.finishedAt = std::nullopt;
  auto db = co_await _db();
  auto job = [write](Session& session) { insertRow(session, write, true); };
  co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<std::vector<LocalLearningSession>> OfflineStore::unsyncedLearningSessions() {
  auto db = co_await _db();
  auto job = [](Session& session) {
    return all<LocalLearningSession>(session.query("SELECT * FROM learning_session" + listOrder(true)),
                                     [](const Row& row) { return mapLearningSession(row); });
  };
  co_return co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<void> OfflineStore::markLearningSessionSynced(std::string clientId, std::string serverId) {
  auto db = co_await _db();
  auto job = [clientId, serverId](Session& session) {
    // `server_id` is stored together with the mark because `unsyncedLearningSessionFinishes` asks
    // for both before it offers the finish.
    session.execute("UPDATE learning_session SET synced = 1, last_error = NULL, server_id = ? WHERE client_id = ?",
                    {serverId, clientId});
  };
  co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<std::optional<LocalLearningSession>> OfflineStore::learningSessionByAnyID(std::string id) {
  auto db = co_await _db();
  auto job = [id](Session& session) {
    // The caller may hold the local or the server's id; a match on two different rows makes
    // `single` throw.
    return single<LocalLearningSession>(session.query("SELECT * FROM learning_session WHERE client_id = ? OR server_id = ?",
                                                      {id, id}),
                                        [](const Row& row) { return mapLearningSession(row); });
  };
  co_return co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<void> OfflineStore::markLearningSessionFinished(std::string clientId, Instant finishedAt) {
  // Brought to UTC first, so that the stored texts are all of one form.
  std::string at = instantToText(Instant::utc(finishedAt.micros));
  auto db = co_await _db();
  auto job = [clientId, at](Session& session) {
    // Sets the finish as waiting and leaves `synced` alone, so a session that is already on the
    // server is not listed again for its own push.
    session.execute("UPDATE learning_session SET finished_at = ?, finish_synced = 0 WHERE client_id = ?", {at, clientId});
  };
  co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<std::vector<LocalLearningSession>> OfflineStore::unsyncedLearningSessionFinishes() {
  auto db = co_await _db();
  auto job = [](Session& session) {
    // A finish is offered only once its session is on the server and its id is known. Until then
    // it waits in the row, although `hasUnsyncedData` already counts it.
    return all<LocalLearningSession>(
        session.query("SELECT * FROM learning_session WHERE synced = 1 AND server_id IS NOT NULL AND finished_at IS "
                      "NOT NULL AND finish_synced = 0" +
                      std::string(kOldestFirst)),
        [](const Row& row) { return mapLearningSession(row); });
  };
  co_return co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<void> OfflineStore::markLearningSessionFinishSynced(std::string clientId) {
  auto db = co_await _db();
  auto job = [clientId](Session& session) {
    // `last_error` is shared by the push of the session and that of its finish; success of the
    // finish clears it.
    session.execute("UPDATE learning_session SET finish_synced = 1, last_error = NULL WHERE client_id = ?", {clientId});
  };
  co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<void> OfflineStore::insertQuestionAnswer(std::string clientId, std::optional<std::string> sessionClientId,
                                                     offlinedb::JsonObjectText payload) {
  auto write = OfflineQuestionAnswersCompanion::insert(std::move(clientId), _nowInstant(), std::move(payload));
  // Refers to the session by its local id, so answers can be stored while the session has no
  // server id yet.
  write.learningSessionClientId = std::move(sessionClientId);
  auto db = co_await _db();
  auto job = [write = std::move(write)](Session& session) { insertRow(session, write, true); };
  co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<std::vector<LocalQuestionAnswer>> OfflineStore::unsyncedQuestionAnswers() {
  auto db = co_await _db();
  auto job = [](Session& session) {
    return all<LocalQuestionAnswer>(session.query("SELECT * FROM question_answer" + listOrder(true)),
                                    [](const Row& row) { return mapQuestionAnswer(row); });
  };
  co_return co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<std::vector<LocalQuestionAnswer>> OfflineStore::allQuestionAnswers() {
  auto db = co_await _db();
  auto job = [](Session& session) {
    // With false the list has no `WHERE`, so answers that have been pushed are included.
    return all<LocalQuestionAnswer>(session.query("SELECT * FROM question_answer" + listOrder(false)),
                                    [](const Row& row) { return mapQuestionAnswer(row); });
  };
  co_return co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<std::int64_t> OfflineStore::unsyncedQuestionAnswerCount() {
  auto db = co_await _db();
  auto job = [](Session& session) {
    auto rows = session.query("SELECT COUNT(client_id) FROM question_answer WHERE synced = 0");
    // A count without grouping yields one row, even for an empty table; the test for no rows
    // merely avoids reading a row that is not there.
    return rows.empty() ? std::int64_t{0} : std::get<std::int64_t>(rows.front()[0]);
  };
  co_return co_await offlinedb::runChecked(db, std::move(job));
}

namespace {
// "?, ?, ?" for a list bound whole in one statement.
std::string marks(std::size_t count) {
  // `marks(3)` gives "?, ?, ?" and `marks(0)` an empty text. The callers deal with an empty list
  // beforehand, so that no bare pair of brackets is sent.
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += i ? ", ?" : "?";
  return text;
}
// Keeps the order and number of the texts, so it must be given the same list whose size went to
// `marks`.
Params textParams(const std::vector<std::string>& texts) { return Params(texts.begin(), texts.end()); }
}  // namespace

async::Task<void> OfflineStore::markQuestionAnswersSynced(std::vector<std::string> clientIds) {
  if (clientIds.empty()) co_return;
  auto db = co_await _db();
  auto job = [clientIds](Session& session) {
    // One statement for the whole batch, so its answers change to synced together. Ids without a
    // row are passed over.
    session.execute("UPDATE question_answer SET synced = 1, last_error = NULL WHERE client_id IN (" +
                        marks(clientIds.size()) + ")",
                    textParams(clientIds));
  };
  co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<void> OfflineStore::deleteQuestionAnswers(std::vector<std::string> clientIds) {
  if (clientIds.empty()) co_return;
  auto db = co_await _db();
  auto job = [clientIds](Session& session) {
    session.execute("DELETE FROM question_answer WHERE client_id IN (" + marks(clientIds.size()) + ")",
                    textParams(clientIds));
  };
  co_await offlinedb::runChecked(db, std::move(job));
}

// ---- generic pieces of the smaller tables

namespace {

// A versioned save: the key's next version and the write, in one transaction.
template <typename Write>
void versionedSave(Session& session, Write write, const Value& key) {
  // The transaction keeps other writes from coming between reading the version and storing it. If
  // version 3 is being uploaded when the user changes the value, this stores version 4, and the
  // later mark for version 3 matches no row, so the change is still sent.
  session.transaction([&] {
    write.version = nextVersion(session, Write::table(), key);
    insertRow(session, write, true);
  });
}

// Marks a row as pushed and clears its last error. `version` must be the one read with the row
// that was sent, not one looked up afterwards.
void markSynced(Session& session, const TableDescriptor& table, const Value& key, std::optional<std::int64_t> version) {
  std::string sql = std::string("UPDATE ") + table.sqlName + " SET synced = 1, last_error = NULL WHERE " + table.keyColumn +
                    " = ?";
  if (version) {
    // No match means the row was saved again or deleted meanwhile; it is left as it is, and no
    // error is raised.
    session.execute(sql + " AND version = ?", {key, *version});
  } else {
    // For rows that are inserted once under a fresh id and not saved again, such as resource views
    // and notification reads; they have no newer edit to protect.
    session.execute(sql, {key});
  }
}

void deleteKey(Session& session, const TableDescriptor& table, const Value& key) {
  // Does not look at the version: whatever is stored under the key goes, and a missing key is no
  // error.
  session.execute(std::string("DELETE FROM ") + table.sqlName + " WHERE " + table.keyColumn + " = ?", {key});
}

}  // namespace

async::Task<void> OfflineStore::saveQuestionSave(std::int64_t questionId, std::optional<Instant> savedAt) {
  std::optional<Instant> utc;
  if (savedAt) utc = Instant::utc(savedAt->micros);
  // Saving one question repeatedly leaves a single row with the last state. Saving it with a time
  // and then with none gives version 2 without a time, and just that is left to push.
  auto write = OfflineSavedQuestionsCompanion::insert(_nowInstant());
  write.questionId = questionId;
  write.savedAt = utc;
  auto db = co_await _db();
  auto job = [questionId, write](Session& session) { versionedSave(session, write, questionId); };
  co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<std::vector<LocalSavedQuestion>> OfflineStore::savedQuestionChanges(bool onlyUnsynced) {
  auto db = co_await _db();
  auto job = [onlyUnsynced](Session& session) {
    return all<LocalSavedQuestion>(session.query("SELECT * FROM saved_question" + listOrder(onlyUnsynced)),
                                   [](const Row& row) { return mapSavedQuestion(row); });
  };
  co_return co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<void> OfflineStore::markQuestionSaveSynced(std::int64_t questionId, std::int64_t version) {
  auto db = co_await _db();
  // The version is that of the row the caller has pushed; a later save of the same question stays
  // unsynced.
  auto job = [questionId, version](Session& session) { markSynced(session, tables::savedQuestion, questionId, version); };
  co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<void> OfflineStore::deleteQuestionSave(std::int64_t questionId) {
  auto db = co_await _db();
  auto job = [questionId](Session& session) { deleteKey(session, tables::savedQuestion, questionId); };
  co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<LocalResourceView> OfflineStore::insertResourceView(std::string languageId, std::string resourceId,
                                                                double seconds) {
  // Made outside the job, because the job needs the id twice: in the row and to read that row
  // back.
  std::string clientId = freshId();
  auto write = OfflineResourceViewsCompanion::insert(clientId, _nowInstant(), languageId, resourceId);
  write.viewSeconds = seconds;
  auto db = co_await _db();
  auto job = [clientId, write](Session& session) {
    // A plain insert: the id is new, and should it exist after all, the statement fails instead of
    // overwriting another view.
    insertRow(session, write, false);
    auto row = single<LocalResourceView>(session.query("SELECT * FROM resource_view WHERE client_id = ?", {clientId}),
                                         [](const Row& r) { return mapResourceView(r); });
    TAVIK_ASSERT(row, "the resource view just inserted is read back in the same session");
    return *row;
  };
  co_return co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<std::vector<LocalResourceView>> OfflineStore::resourceViews(bool onlyUnsynced) {
  auto db = co_await _db();
  auto job = [onlyUnsynced](Session& session) {
    return all<LocalResourceView>(session.query("SELECT * FROM resource_view" + listOrder(onlyUnsynced)),
                                  [](const Row& row) { return mapResourceView(row); });
  };
  co_return co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<void> OfflineStore::markResourceViewSynced(std::string clientId) {
  auto db = co_await _db();
  // No version is passed, as a view is not changed after its insert.
  auto job = [clientId](Session& session) { markSynced(session, tables::resourceView, clientId, std::nullopt); };
  co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<void> OfflineStore::deleteResourceView(std::string clientId) {
  auto db = co_await _db();
  auto job = [clientId](Session& session) { deleteKey(session, tables::resourceView, clientId); };
  co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<void> OfflineStore::saveGoalChange(std::vector<std::int64_t> examModelIds, std::vector<std::string> weekdays,
                                               Instant targetDate, double percentage) {
  // The fixed id makes this a table of at most one row: a new goal replaces the one before, and
  // its version counts on.
  auto write = OfflineGoalChangesCompanion::insert("goal", _nowInstant(), percentage, Instant::utc(targetDate.micros),
                                                   std::move(weekdays), std::move(examModelIds));
  auto db = co_await _db();
  // The key is wrapped in a `std::string` so that the `Value` is made from text and not from a
  // pointer.
  auto job = [write](Session& session) { versionedSave(session, write, std::string("goal")); };
  co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<std::optional<LocalGoalChange>> OfflineStore::goalChange(bool onlyUnsynced) {
  auto db = co_await _db();
  auto job = [onlyUnsynced](Session& session) {
    // Empty when no goal was stored or, with `onlyUnsynced`, when the stored one has already been
    // pushed.
    return single<LocalGoalChange>(session.query(onlyUnsynced ? "SELECT * FROM goal_change WHERE id = 'goal' AND synced = 0"
                                                              : "SELECT * FROM goal_change WHERE id = 'goal'"),
                                   [](const Row& row) { return mapGoalChange(row); });
  };
  co_return co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<void> OfflineStore::markGoalChangeSynced(std::int64_t version) {
  auto db = co_await _db();
  // A goal set while an earlier one was being pushed has a higher version and stays unsynced.
  auto job = [version](Session& session) { markSynced(session, tables::goalChange, std::string("goal"), version); };
  co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<void> OfflineStore::deleteGoalChange() {
  auto db = co_await _db();
  auto job = [](Session& session) { deleteKey(session, tables::goalChange, std::string("goal")); };
  co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<LocalNotificationRead> OfflineStore::insertNotificationRead(std::string topic, StringMap data) {
  std::string clientId = freshId();
  auto write = OfflineNotificationReadsCompanion::insert(clientId, _nowInstant(), std::move(data), std::move(topic));
  auto db = co_await _db();
  auto job = [clientId, write](Session& session) {
    // As with the resource views, a plain insert under a fresh id, read back in the same job so
    // that the caller gets the stored row with its defaults.
    insertRow(session, write, false);
    auto row = single<LocalNotificationRead>(session.query("SELECT * FROM notification_read WHERE client_id = ?",
                                                           {clientId}),
                                             [](const Row& r) { return mapNotificationRead(r); });
    TAVIK_ASSERT(row, "the notification read just inserted is read back in the same session");
    return *row;
  };
  co_return co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<std::vector<LocalNotificationRead>> OfflineStore::notificationReads(bool onlyUnsynced) {
  auto db = co_await _db();
  auto job = [onlyUnsynced](Session& session) {
    return all<LocalNotificationRead>(session.query("SELECT * FROM notification_read" + listOrder(onlyUnsynced)),
                                      [](const Row& row) { return mapNotificationRead(row); });
  };
  co_return co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<void> OfflineStore::markNotificationReadSynced(std::string clientId) {
  auto db = co_await _db();
  auto job = [clientId](Session& session) { markSynced(session, tables::notificationRead, clientId, std::nullopt); };
  co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<void> OfflineStore::deleteNotificationRead(std::string clientId) {
  auto db = co_await _db();
  auto job = [clientId](Session& session) { deleteKey(session, tables::notificationRead, clientId); };
  co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<void> OfflineStore::saveNotificationTopic(std::string topic, bool subscribed) {
  // `topic` is copied rather than moved, since the job needs it again as the key for the version.
  auto write = OfflineNotificationTopicsCompanion::insert(_nowInstant(), subscribed, topic);
  auto db = co_await _db();
  auto job = [topic, write](Session& session) { versionedSave(session, write, topic); };
  co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<std::vector<LocalNotificationTopic>> OfflineStore::notificationTopicChanges(bool onlyUnsynced) {
  auto db = co_await _db();
  auto job = [onlyUnsynced](Session& session) {
    return all<LocalNotificationTopic>(session.query("SELECT * FROM notification_topic" + listOrder(onlyUnsynced)),
                                       [](const Row& row) { return mapNotificationTopic(row); });
  };
  co_return co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<void> OfflineStore::markNotificationTopicSynced(std::string topic, std::int64_t version) {
  auto db = co_await _db();
  // If the user switched the topic again during the push, the version differs and the new choice
  // remains to be sent.
  auto job = [topic, version](Session& session) { markSynced(session, tables::notificationTopic, topic, version); };
  co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<void> OfflineStore::deleteNotificationTopicChange(std::string topic) {
  auto db = co_await _db();
  auto job = [topic](Session& session) { deleteKey(session, tables::notificationTopic, topic); };
  co_await offlinedb::runChecked(db, std::move(job));
}

// ---- logbook rows

async::Task<LogbookRowData> OfflineStore::saveLogbookRow(LogbookTable table, std::string clientId,
                                                         OfflineOperation operation, offlinedb::JsonObjectText payload,
                                                         LogbookRowExtras extras) {
  std::string now = _now();
  auto db = co_await _db();
  auto job = [table, clientId, operation, payload, extras, now](Session& session) {
    // Supplies the transaction that `saveLogbookRowIn` relies on for reading the old row and
    // replacing it.
    return session.transaction([&] { return saveLogbookRowIn(session, table, clientId, operation, payload, extras, now); });
  };
  co_return co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<std::vector<LogbookRowData>> OfflineStore::logbookRows(LogbookTable table, bool onlyUnsynced) {
  auto db = co_await _db();
  auto job = [table, onlyUnsynced](Session& session) {
    // The table name comes from the fixed descriptors and not from the caller, so joining it into
    // the SQL is possible; names cannot be bound as parameters.
    return all<LogbookRowData>(session.query(std::string("SELECT * FROM ") + logbookDescriptor(table).sqlName +
                                             listOrder(onlyUnsynced)),
                               [table](const Row& row) { return logbookRowFrom(table, row); });
  };
  co_return co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<std::optional<LogbookRowData>> OfflineStore::logbookRowByAnyID(LogbookTable table, std::string id) {
  auto db = co_await _db();
  auto job = [table, id](Session& session) { return selectLogbookRow(session, table, id, true); };
  co_return co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<void> OfflineStore::markLogbookRowSynced(LogbookTable table, std::string clientId, std::int64_t version,
                                                     std::optional<std::string> serverId) {
  std::string now = _now();
  auto db = co_await _db();
  auto job = [table, clientId, version, serverId, now](Session& session) {
    // The mark, the repair of a row changed meanwhile and the move of the track belong together: a
    // stop between them could leave the server id in one table and not in the other.
    session.transaction([&] {
      const std::string name = logbookDescriptor(table).sqlName;
      // Takes effect only if the row is still the version that was sent. The server id is written
      // only when there is one, so a missing id does not wipe the one stored.
      std::int64_t changed = serverId
                                 ? session.execute("UPDATE " + name +
                                                       " SET server_id = ?, synced = 1, last_error = NULL, updated_at = ? "
                                                       "WHERE client_id = ? AND version = ?",
                                                   {*serverId, now, clientId, version})
                                 : session.execute("UPDATE " + name +
                                                       " SET synced = 1, last_error = NULL, updated_at = ? "
                                                       "WHERE client_id = ? AND version = ?",
                                                   {now, clientId, version});
      // The row was edited or deleted during the push. Without a server id there is nothing new to
      // record, and an edited row simply waits for its next push.
      if (changed == 0 && serverId) {
        auto row = selectLogbookRow(session, table, clientId, false);
        if (!row) {
          // Deleted here while the server created it: delete it there in turn.
          LogbookRowExtras extras;
          extras.serverId = serverId;
          // With no row left, this stores a new one at version 1 with the operation `remove` and
          // an empty payload; the server id in the extras tells which record is meant.
          saveLogbookRowIn(session, table, clientId, OfflineOperation::remove, {}, extras, now);
        } else {
          // Edited meanwhile: the new content and its `synced` stay, while the server id is added.
          // Say version 2 was pushed as a create and version 3 saved since: the row becomes an
          // update with that id, so the next push changes the record instead of creating a second
          // one.
          session.execute("UPDATE " + name +
                              " SET server_id = ?, operation = CASE operation WHEN 'create' THEN 'update' ELSE "
                              "operation END WHERE client_id = ?",
                          {*serverId, clientId});
        }
      }
      // A track may have been stored under the entry's local id before the server gave one. It
      // moves to the server id, in step with the entry; without a track the update changes
      // nothing.
      if (table == LogbookTable::entry && serverId) {
        session.execute("UPDATE logbook_entry_track SET entry_id = ? WHERE entry_id = ?", {*serverId, clientId});
      }
    });
  };
  co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<void> OfflineStore::deleteLogbookRow(LogbookTable table, std::string clientId) {
  auto db = co_await _db();
  auto job = [table, clientId](Session& session) { deleteKey(session, logbookDescriptor(table), clientId); };
  co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<void> OfflineStore::saveLogbookSignature(std::string kind, Bytes png) {
  // `kind` is copied because the job uses it again as the key; the image bytes are moved, as
  // nothing else here needs them.
  auto write = OfflineLogbookSignaturesCompanion::insert(_nowInstant(), kind, std::move(png));
  auto db = co_await _db();
  auto job = [kind, write](Session& session) { versionedSave(session, write, kind); };
  co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<std::vector<LocalLogbookSignature>> OfflineStore::logbookSignatures(bool onlyUnsynced) {
  auto db = co_await _db();
  auto job = [onlyUnsynced](Session& session) {
    return all<LocalLogbookSignature>(session.query("SELECT * FROM logbook_signature" + listOrder(onlyUnsynced)),
                                      [](const Row& row) { return mapLogbookSignature(row); });
  };
  co_return co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<void> OfflineStore::markLogbookSignatureSynced(std::string kind, std::int64_t version) {
  auto db = co_await _db();
  auto job = [kind, version](Session& session) { markSynced(session, tables::logbookSignature, kind, version); };
  co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<void> OfflineStore::deleteLogbookSignature(std::string kind) {
  auto db = co_await _db();
  auto job = [kind](Session& session) { deleteKey(session, tables::logbookSignature, kind); };
  co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<void> OfflineStore::saveEntryTrack(std::string entryId, boost::json::array points) {
  co_await saveEntryTrackText(std::move(entryId), compactJson(points));
}

async::Task<void> OfflineStore::saveEntryTrackText(std::string entryId, std::string pointsText) {
  auto write = OfflineLogbookEntryTracksCompanion::insert(_nowInstant(), std::move(pointsText), std::move(entryId));
  auto db = co_await _db();
  // Replaces the earlier track, so an entry has one track, and saving again overwrites it rather
  // than adding points to it.
  auto job = [write](Session& session) { insertRow(session, write, true); };
  co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<std::optional<std::vector<boost::json::object>>> OfflineStore::entryTrack(std::string entryId) {
  auto db = co_await _db();
  auto job = [entryId](Session& session) -> std::optional<std::vector<boost::json::object>> {
    auto rows = session.query("SELECT * FROM logbook_entry_track WHERE entry_id = ?", {entryId});
    auto track = single<LocalLogbookEntryTrack>(rows, [](const Row& row) { return mapLogbookEntryTrack(row); });
    // No track stored, which is different from a stored empty list: that comes back as a vector
    // without points.
    if (!track) return std::nullopt;
    boost::json::value value;
    try {
      value = json::parse(track->dataPoints);
    } catch (const json::ParseError&) {
      // Turned into the error used for the other kinds of unreadable content below, so the caller
      // has one type to catch.
      throw ReadError("the stored track is not a JSON list");
    }
    if (!value.is_array()) throw ReadError("the stored track is not a JSON list");
    std::vector<boost::json::object> points;
    for (auto& element : value.as_array()) {
      // One bad point rejects the whole track; the caller does not get a shortened one.
      if (!element.is_object()) throw ReadError("a stored track point is not a JSON object");
      points.push_back(std::move(element.as_object()));
    }
    return points;
  };
  co_return co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<std::set<std::string>> OfflineStore::entryTrackIDs() {
  auto db = co_await _db();
  auto job = [](Session& session) {
    std::set<std::string> ids;
    for (const auto& row : session.query("SELECT entry_id FROM logbook_entry_track")) {
      // The ids may be local or the server's, because `markLogbookRowSynced` renames a track once
      // the entry has a server id.
      ids.insert(std::get<std::string>(row[0]));
    }
    return ids;
  };
  co_return co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<void> OfflineStore::deleteEntryTrack(std::string entryId) {
  auto db = co_await _db();
  auto job = [entryId](Session& session) { deleteKey(session, tables::logbookEntryTrack, entryId); };
  co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<void> OfflineStore::saveSignatureImage(std::string url, Bytes bytes) {
  auto write = OfflineLogbookSignatureImagesCompanion::insert(std::move(bytes), _nowInstant(), std::move(url));
  auto db = co_await _db();
  auto job = [write](Session& session) { insertRow(session, write, true); };
  co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<std::optional<Bytes>> OfflineStore::signatureImage(std::string url) {
  auto db = co_await _db();
  auto job = [url](Session& session) {
    // Only the bytes are selected, so they are the first column of the row; an unknown URL gives
    // nullopt.
    return single<Bytes>(session.query("SELECT bytes FROM logbook_signature_image WHERE url = ?", {url}),
                         [](const Row& row) { return std::get<Bytes>(row[0]); });
  };
  co_return co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<std::set<std::string>> OfflineStore::signatureImageUrls() {
  auto db = co_await _db();
  auto job = [](Session& session) {
    std::set<std::string> urls;
    for (const auto& row : session.query("SELECT url FROM logbook_signature_image")) {
      urls.insert(std::get<std::string>(row[0]));
    }
    return urls;
  };
  co_return co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<void> OfflineStore::deleteSignatureImages(std::vector<std::string> urls) {
  // Returns before the database is asked for, as there would be nothing to list in the statement.
  if (urls.empty()) co_return;
  auto db = co_await _db();
  auto job = [urls](Session& session) {
    session.execute("DELETE FROM logbook_signature_image WHERE url IN (" + marks(urls.size()) + ")", textParams(urls));
  };
  co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<void> OfflineStore::pruneSignatureImages(std::set<std::string> keep) {
  auto db = co_await _db();
  auto job = [keep](Session& session) {
    // Nothing to keep means that everything goes. This needs its own statement, since the one
    // below lists at least one URL.
    if (keep.empty()) {
      session.execute("DELETE FROM logbook_signature_image");
      return;
    }
    // Copied into a vector, the form `textParams` takes; marks and parameters then come from the
    // same list.
    std::vector<std::string> urls(keep.begin(), keep.end());
    session.execute("DELETE FROM logbook_signature_image WHERE url NOT IN (" + marks(urls.size()) + ")", textParams(urls));
  };
  co_await offlinedb::runChecked(db, std::move(job));
}

// ---- the offline request queue

async::Task<void> OfflineStore::saveOfflineRequest(std::optional<std::string> body, boost::json::object headers,
                                                   std::string method, std::string path, boost::json::object queryParameters,
                                                   std::string requestId) {
  // The replay sets the current credentials; a stored one would outlive the sign-in.
  for (auto it = headers.begin(); it != headers.end();) {
    // Header names do not depend on case, so a lowered copy is compared: "Authorization" and
    // "AUTHORIZATION" are both dropped, while the names that stay keep their spelling. The GLib
    // function lowers ASCII letters regardless of the locale.
    std::string name(it->key());
    for (auto& c : name) c = static_cast<char>(g_ascii_tolower(c));
    // `erase` already returns the position to go on from; stepping further after it would leave a
    // header unchecked.
    it = name == "authorization" ? headers.erase(it) : it + 1;
  }
  auto write = OfflineRequestsCompanion::insert(std::move(requestId), std::move(method), std::move(path), std::move(headers),
                                                std::move(queryParameters), _nowInstant());
  write.body = std::move(body);
  auto db = co_await _db();
  // Queueing a request again under the same id replaces the row, so the queue holds one request
  // per id.
  auto job = [write](Session& session) { insertRow(session, write, true); };
  co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<std::vector<LocalOfflineRequest>> OfflineStore::offlineRequests() {
  auto db = co_await _db();
  auto job = [](Session& session) {
    // No filter on `synced`: the whole table is the queue, and a row that has been dealt with
    // leaves it through `deleteOfflineRequest`.
    return all<LocalOfflineRequest>(session.query(std::string("SELECT * FROM offline_request") + kOldestFirst),
                                    [](const Row& row) { return mapOfflineRequest(row); });
  };
  co_return co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<void> OfflineStore::deleteOfflineRequest(std::string requestId) {
  auto db = co_await _db();
  auto job = [requestId](Session& session) { deleteKey(session, tables::offlineRequest, requestId); };
  co_await offlinedb::runChecked(db, std::move(job));
}

async::Task<void> OfflineStore::recordOfflineRequestAttempt(std::string requestId, std::optional<std::string> error) {
  auto db = co_await _db();
  auto job = [requestId, cut = truncateError(error)](Session& session) {
    std::string sets;
    Params params;
    // Builds the `SET` list from columns of two kinds. The attempt count is an SQL expression and
    // the shortened error a plain value, so the list reads like `x = attempts + 1, y = ?`.
    for (const auto& [column, write] : OfflineRequestsCompanion::custom(SqlExpression{"attempts + 1"}, cut)) {
      sets += (sets.empty() ? "" : ", ") + column + " = ";
      if (auto* expression = std::get_if<SqlExpression>(&write)) {
        // Must stand in the SQL itself; bound as a parameter it would be stored as text instead of
        // being calculated.
        sets += expression->sql;
      } else {
        sets += "?";
        params.push_back(std::get<Value>(write));
      }
    }
    // Added last because the mark in the `WHERE` comes after those of the `SET` list, and
    // parameters are bound by position.
    params.push_back(requestId);
    session.execute("UPDATE offline_request SET " + sets + " WHERE request_id = ?", params);
  };
  co_await offlinedb::runChecked(db, std::move(job));
}

}  // namespace offline
