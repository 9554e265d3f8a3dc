/*
 * Runs SQL through prepared statements, either directly on a Session or from coroutines through a
 * Connection. A Session owns one database handle and a cache of statements by their text; execute
 * and query both prepare or reuse, bind, step and then reset. begin, commit and rollback share a
 * depth count that turns inner transactions into savepoints. A Connection queues jobs for one
 * worker thread, which opens the Session when a job needs it, runs the jobs in order and posts
 * each completion to the submitting thread's default main context.
 */
#include "platform/sqlite/sqlite.h"

#include <glib.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include "platform/files/private_files.h"

namespace sqlite {

// Compares names one by one; with duplicate column names the first wins. A null pointer means no
// such column, while an SQL NULL gives a pointer to an empty value. The pointer leads into this
// row and lasts no longer than it.
const Value* Row::find(const std::string& name) const {
  const auto& names = *_names;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return &_values[i];
  }
  return nullptr;
}

const Value& Row::at(const std::string& name) const {
  if (const Value* value = find(name)) return *value;
  throw std::out_of_range("no column \"" + name + "\" in the result");
}

namespace {

// The database holds the user's own data: its file is made private before SQLite opens it, and
// SQLite gives its -wal and -shm the mode of the database. Companions an earlier run left open to
// others are closed too.
void keepPrivate(const std::string& path) {
  if (path.empty() || path == ":memory:" || path.starts_with("file:")) return;
  files::makePrivateFile(path);
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    const std::string companion = path + suffix;
    struct stat status;
    // lstat and the regular-file test leave symbolic links alone. Mode 0644 has bits for group and
    // others and becomes 0600.
    if (::lstat(companion.c_str(), &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & 077) != 0)
      ::chmod(companion.c_str(), status.st_mode & 07700);
  }
}

}  // namespace

Session::Session(std::string path, const OpenOptions& options) : _path(std::move(path)) {
  keepPrivate(_path);
  // NOMUTEX leaves out SQLite's own locking of the handle, so two threads must not use a session
  // at the same time.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  int code = sqlite3_open_v2(_path.c_str(), &_db, flags, nullptr);
  if (code != SQLITE_OK) {
    std::string message = _db ? sqlite3_errmsg(_db) : sqlite3_errstr(code);
    int extended = _db ? sqlite3_extended_errcode(_db) : code;
    sqlite3_close_v2(_db);
    _db = nullptr;
    throw Error(extended, message);
  }
  sqlite3_extended_result_codes(_db, 1);
  sqlite3_busy_timeout(_db, options.busyTimeoutMs);
  try {
    // Reading the schema is what finds a file that is no database.
    query("SELECT count(*) FROM sqlite_master");
    if (options.writeAheadLog) query("PRAGMA journal_mode=WAL");
    // In WAL mode NORMAL keeps every commit across a crash of the program; only a power cut
    // can take the last ones.
    execute("PRAGMA synchronous=NORMAL");
  } catch (...) {
    // A constructor that throws gets no destructor call, so the statements cached by the queries
    // above and the handle are released here.
    for (auto& entry : _statements) sqlite3_finalize(entry.second);
    _statements.clear();
    sqlite3_close_v2(_db);
    _db = nullptr;
    throw;
  }
}

Session::~Session() {
  for (auto& entry : _statements) sqlite3_finalize(entry.second);
  if (_db) sqlite3_close_v2(_db);
}

void Session::_fail(int code) const {
  throw Error(_db ? sqlite3_extended_errcode(_db) : code, _db ? sqlite3_errmsg(_db) : sqlite3_errstr(code));
}

sqlite3_stmt* Session::_prepare(const std::string& sql) {
  auto found = _statements.find(sql);
  if (found != _statements.end()) {
    // Bindings survive a reset; clearing them keeps the last call's values from lingering in the
    // cache.
    sqlite3_reset(found->second);
    sqlite3_clear_bindings(found->second);
    return found->second;
  }
  sqlite3_stmt* statement = nullptr;
  const char* tail = nullptr;
  int code = sqlite3_prepare_v3(_db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                                &tail);
  if (code != SQLITE_OK) _fail(code);
  if (!statement) throw Error(SQLITE_MISUSE, "empty statement");
  _statements.emplace(sql, statement);
  return statement;
}

void Session::_bind(sqlite3_stmt* statement, const std::vector<Value>& params) {
  int expected = sqlite3_bind_parameter_count(statement);
  if (expected != static_cast<int>(params.size())) {
    throw Error(SQLITE_RANGE,
                "statement takes " + std::to_string(expected) + " parameters, " + std::to_string(params.size()) + " given");
  }
  for (int i = 0; i < expected; ++i) {
    const Value& value = params[static_cast<std::size_t>(i)];
    int code = SQLITE_OK;
    if (std::holds_alternative<std::monostate>(value)) {
      code = sqlite3_bind_null(statement, i + 1);
    } else if (auto* integer = std::get_if<std::int64_t>(&value)) {
      code = sqlite3_bind_int64(statement, i + 1, *integer);
    } else if (auto* real = std::get_if<double>(&value)) {
      code = sqlite3_bind_double(statement, i + 1, *real);
    } else if (auto* text = std::get_if<std::string>(&value)) {
      // TRANSIENT makes SQLite copy the bytes, since the cached statement outlives params.
      code = sqlite3_bind_text64(statement, i + 1, text->data(), text->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    } else {
      const Blob& blob = std::get<Blob>(value);
      // An empty blob is still a blob, not NULL.
      code = blob.empty() ? sqlite3_bind_zeroblob(statement, i + 1, 0)
                          : sqlite3_bind_blob64(statement, i + 1, blob.data(), blob.size(), SQLITE_TRANSIENT);
    }
    if (code != SQLITE_OK) _fail(code);
  }
}

namespace {

Value columnValue(sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER: return static_cast<std::int64_t>(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT: return sqlite3_column_double(statement, column);
    case SQLITE_TEXT: {
      // The text is fetched before its length, because the call may convert the value to UTF-8 and
      // change the byte count.
      auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
    }
    case SQLITE_BLOB: {
      auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, column));
      return Blob(bytes, bytes + sqlite3_column_bytes(statement, column));
    }
    default: return std::monostate{};
  }
}

// Leaves a cached statement idle, so that it holds no read transaction open.
struct ResetOnExit {
  sqlite3_stmt* statement;
  ~ResetOnExit() { sqlite3_reset(statement); }
};

}  // namespace

std::int64_t Session::execute(const std::string& sql, const std::vector<Value>& params) {
  sqlite3_stmt* statement = _prepare(sql);
  // Declared before binding, so that a failed bind or step also leaves the statement reset.
  ResetOnExit reset{statement};
  _bind(statement, params);
  int code;
  while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
  }
  if (code != SQLITE_DONE) _fail(code);
  // Statements other than INSERT, UPDATE and DELETE leave this count untouched, so after BEGIN it
  // still tells of an earlier change.
  return sqlite3_changes64(_db);
}

std::vector<Row> Session::query(const std::string& sql, const std::vector<Value>& params) {
  sqlite3_stmt* statement = _prepare(sql);
  ResetOnExit reset{statement};
  _bind(statement, params);
  int count = sqlite3_column_count(statement);
  auto names = std::make_shared<std::vector<std::string>>();
  for (int i = 0; i < count; ++i) names->push_back(sqlite3_column_name(statement, i));
  std::shared_ptr<const std::vector<std::string>> shared = names;
  std::vector<Row> rows;
  int code;
  while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
    std::vector<Value> values;
    values.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) values.push_back(columnValue(statement, i));
    rows.emplace_back(shared, std::move(values));
  }
  if (code != SQLITE_DONE) _fail(code);
  return rows;
}

void Session::executeScript(const std::string& sql) {
  char* message = nullptr;
  // sqlite3_exec runs the statements one after another and stops at the first error; unless a
  // transaction is open, the earlier ones stay done.
  int code = sqlite3_exec(_db, sql.c_str(), nullptr, nullptr, &message);
  if (code != SQLITE_OK) {
    std::string text = message ? message : sqlite3_errstr(code);
    sqlite3_free(message);
    throw Error(sqlite3_extended_errcode(_db), text);
  }
}

std::int64_t Session::lastInsertRowid() const { return sqlite3_last_insert_rowid(_db); }

void Session::begin() {
  if (_depth == 0) {
    // IMMEDIATE takes the write lock at once, so waiting for another writer happens here and not
    // halfway through. A begin at depth 1 sets savepoint nested_1 and leaves depth 2.
    execute("BEGIN IMMEDIATE");
  } else {
    execute("SAVEPOINT nested_" + std::to_string(_depth));
  }
  ++_depth;
}

void Session::commit() {
  int depth = _depth - 1;
  if (depth == 0) {
    execute("COMMIT");
  } else {
    execute("RELEASE nested_" + std::to_string(depth));
  }
  // The depth drops only after success, so that a failed commit, for instance on a busy database,
  // can still be followed by rollback at the same level.
  _depth = depth;
}

void Session::rollback() {
  // The depth drops first and stays lowered even if a statement below fails: at depth 2 it becomes
  // 1, which names savepoint nested_1.
  int depth = --_depth;
  try {
    if (depth == 0) {
      // SQLite may have rolled back already (a full disk, an interrupt).
      if (!sqlite3_get_autocommit(_db)) execute("ROLLBACK");
    } else {
      execute("ROLLBACK TO nested_" + std::to_string(depth));
      // ROLLBACK TO undoes the work but keeps the savepoint; RELEASE takes it away.
      execute("RELEASE nested_" + std::to_string(depth));
    }
  } catch (const Error&) {
    // The failure that led here is the one to report.
  }
}

std::unique_ptr<Session> openDirect(const std::string& path, OpenOptions options) {
  return std::unique_ptr<Session>(new Session(path, options));
}

Connection::Connection(std::string path, OpenOptions options)
    : _path(std::move(path)), _options(options), _worker([this] { _loop(); }) {}

// The worker leaves its loop only once the queue is empty, so jobs already submitted still run and
// the join waits for them.
Connection::~Connection() {
  {
    std::lock_guard lock(_mutex);
    _stopping = true;
  }
  _wake.notify_one();
  _worker.join();
}

void Connection::_submit(detail::JobBase* job) {
  {
    std::lock_guard lock(_mutex);
    // The reference keeps the caller's context alive until the completion's source is destroyed.
    _queue.push_back({job, g_main_context_ref_thread_default()});
  }
  _wake.notify_one();
}

void Connection::_loop() {
  for (;;) {
    Pending pending;
    {
      std::unique_lock lock(_mutex);
      _wake.wait(lock, [this] { return _stopping || !_queue.empty(); });
      if (_queue.empty()) break;
      pending = _queue.front();
      _queue.pop_front();
    }
    try {
      // Opening on the worker turns a failure into this job's error; the next job tries again.
      if (!_session) _session.reset(new Session(_path, _options));
      pending.job->run(*_session);
    } catch (...) {
      pending.job->error = std::current_exception();
    }
    // Always through a source of the awaiter's context: g_main_context_invoke would run the
    // completion right here on the worker when nobody holds that context.
    auto* carried = new Pending(pending);
    GSource* source = g_idle_source_new();
    // Default priority, so that the completion does not wait behind idle work and redraws.
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, &Connection::_complete, carried, [](gpointer data) {
      auto* done = static_cast<Pending*>(data);
      g_main_context_unref(done->context);
      delete done;
    });
    g_source_attach(source, pending.context);
    g_source_unref(source);
  }
  _session.reset();
}

int Connection::_complete(void* data) {
  auto* pending = static_cast<Pending*>(data);
  detail::JobBase* job = pending->job;
  // This runs on the awaiter's context. An abandoned job has no coroutine left to resume, and
  // deleting it falls to this callback.
  if (job->abandoned) {
    delete job;
  } else {
    job->finished = true;
    job->handle.resume();
  }
  return G_SOURCE_REMOVE;
}

async::Task<std::int64_t> Connection::execute(std::string sql, std::vector<Value> params) {
  auto job = [sql, params](Session& session) { return session.execute(sql, params); };
  co_return co_await run(std::move(job));
}

async::Task<std::vector<Row>> Connection::query(std::string sql, std::vector<Value> params) {
  auto job = [sql, params](Session& session) { return session.query(sql, params); };
  co_return co_await run(std::move(job));
}

async::Task<void> Connection::close() {
  // Runs as a queued job, so earlier jobs finish first; a later one finds no session and opens the
  // database anew.
  auto job = [this](Session&) { _session.reset(); };
  co_await run(std::move(job));
}

}  // namespace sqlite
