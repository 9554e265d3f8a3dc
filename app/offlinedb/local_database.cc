/*
 * Opens the offline SQLite file, brings its schema up to date and replaces it when it proves
 * damaged. Callers go through database(), which starts one opening and lets later callers wait on
 * the same shared Opening until finish() resumes them. Damage met while opening, by the quick
 * check in warmUp() or by a failed statement leads to _recreate(), which moves the old files
 * aside, migrates an empty database and copies readable rows across. _runOpening() and _repair()
 * hold their own Opening, so replacing _opening leaves earlier waiters with the outcome they were
 * waiting for.
 */
#include "offlinedb/local_database.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "offlinedb/schema.h"
#include "platform/async/gio_async.h"
#include "platform/files/private_files.h"
#include "ui/log/logger.h"
#include "ui/platform/app_directories.h"
#include "utils/assets/asset_bundle.h"
#include "utils/offline/offline_store.h"

namespace offlinedb {

namespace {
const ui::Logger& log() {
  static const ui::Logger logger("LocalDatabase");
  return logger;
}
}  // namespace

// The one opening, shared by the callers that arrive while it runs.
struct LocalDatabase::Opening {
  // Once this is true the outcome is settled, and callers that arrive later read it without
  // suspending.
  bool done = false;
  std::shared_ptr<OfflineDatabase> database;
  std::exception_ptr error;
  struct Waiter {
    std::coroutine_handle<> handle;
    // Set when the waiting coroutine is destroyed before the opening ends; its handle must not be
    // resumed after that.
    bool gone = false;
  };
  std::vector<std::shared_ptr<Waiter>> waiters;

  // done is set before anyone resumes, so a resumed caller that asks again does not queue. The
  // list is moved to a local because resumed code runs inside this loop and could otherwise touch
  // the vector being walked. gone is read just before each resume, since one waiter may destroy
  // another.
  void finish() {
    done = true;
    auto waiting = std::move(waiters);
    for (auto& waiter : waiting) {
      if (!waiter->gone) waiter->handle.resume();
    }
  }

  struct Awaiter {
    std::shared_ptr<Opening> opening;
    std::shared_ptr<Waiter> waiter;
    // The waiter is shared with the vector, so the flag outlives this awaiter. await_resume()
    // drops it, which leaves work here only when the frame is torn down while still suspended.
    ~Awaiter() {
      if (waiter) waiter->gone = true;
    }
    bool await_ready() const noexcept { return opening->done; }
    void await_suspend(std::coroutine_handle<> handle) {
      waiter = std::make_shared<Waiter>();
      waiter->handle = handle;
      opening->waiters.push_back(waiter);
    }
    std::shared_ptr<OfflineDatabase> await_resume() {
      waiter.reset();
      if (opening->error) std::rethrow_exception(opening->error);
      return opening->database;
    }
  };
};

LocalDatabase::LocalDatabase() : _loader(&LocalDatabase::migrationScriptsFromAssets), _clock(&async::defaultClock()) {}

// Like the other setters, this touches no file: it drops the current opening, and the new value
// counts from the next database() call.
void LocalDatabase::setDirectory(std::string directory) {
  _directory = std::move(directory);
  reset();
}
void LocalDatabase::setScriptLoader(OfflineDatabase::ScriptLoader loader) {
  _loader = std::move(loader);
  reset();
}
void LocalDatabase::setClock(async::Clock& clock) {
  _clock = &clock;
  reset();
}
// A running opening is not cancelled: its coroutine and its waiters hold their own references and
// still get its result.
void LocalDatabase::reset() { _opening.reset(); }
void LocalDatabase::setMemoryOnly(bool memoryOnly) {
  _memoryOnly = memoryOnly;
  reset();
}

// Creates the directory if needed, even though the method is const. g_build_filename allocates the
// string, so it is copied and then released with g_free.
std::string LocalDatabase::databasePath() const {
  std::string directory = _directory.empty() ? ui::applicationSupportDirectory() : _directory;
  files::makePrivateDirectory(directory);
  gchar* path = g_build_filename(directory.c_str(), kFileName, nullptr);
  std::string result = path;
  g_free(path);
  return result;
}

async::Task<void> LocalDatabase::warmUp() {
  // Installed before the first attempt, so the store has an opener even when this warm up fails.
  // The guard is captured beside this because the static opener can outlive the object.
  offline::OfflineStore::databaseOpener = [this, alive = _liveness.guard()] {
    if (!alive) throw std::logic_error("OfflineStore: its local database is gone");
    return database();
  };
  try {
    auto db = co_await database();
    auto rows = co_await db->connection().query("SELECT version FROM schema_migrations");
    if (rows.empty()) throw std::logic_error("no migrations applied - offline database unusable");
    // Damage inside a table leaves the header intact and shows only when that table is read; the
    // quick check reads every page once at start.
    std::string damage;
    try {
      auto check = co_await db->connection().query("PRAGMA quick_check");
      // SQLite answers a passed check with the single text "ok"; otherwise the first row describes
      // a problem. An empty damage string therefore means that the check passed, and a missing or
      // non-text answer counts as damage.
      const std::string* verdict = check.empty() ? nullptr : std::get_if<std::string>(&check.front()[0]);
      if (!verdict) damage = "no answer";
      else if (*verdict != "ok") damage = *verdict;
    } catch (const std::exception& error) {
      if (!looksCorrupt(error)) throw;
      damage = error.what();
    }
    if (!damage.empty()) {
      std::string reason = "quick check: " + damage;
      // db still refers to the damaged file after this, so it is fetched again. If another repair
      // is already running, _repair() returns at once and database() waits for that one; if the
      // repair failed, database() starts a new opening.
      co_await _repair(this, db, std::move(reason));
      db = co_await database();
    }
    offline::OfflineStore::enabled = true;
    co_await _importLegacyRequestQueue();
  } catch (const std::exception& error) {
    offline::OfflineStore::enabled = false;
    log().debug(std::string("LocalDatabase: warm up failed, offline store disabled: ") + error.what());
  }
}

async::Task<std::shared_ptr<OfflineDatabase>> LocalDatabase::database() {
  // The opening is stored before its work is spawned, so a caller arriving meanwhile joins it
  // rather than opening the file a second time.
  if (!_opening) {
    _opening = std::make_shared<Opening>();
    async::spawn(_runOpening(this, _opening));
  }
  // Named, not a temporary: GCC 12 destroys some temporaries of a co_await expression twice.
  Opening::Awaiter waiting{_opening, nullptr};
  co_return co_await waiting;
}

async::Task<void> LocalDatabase::_runOpening(LocalDatabase* self, std::shared_ptr<Opening> opening) {
  // Taken before the first suspension, because self may be destroyed while the opening runs and is
  // touched afterwards only if the guard still holds.
  const auto alive = self->_liveness.guard();
  try {
    opening->database = co_await self->_open();
  } catch (...) {
    opening->error = std::current_exception();
    offline::OfflineStore::enabled = false;
    // Forgetting the failed opening lets the next database() call try again. The comparison spares
    // a newer opening that a reset or repair has put in its place; those already waiting still
    // receive the error through their own reference.
    if (alive && self->_opening == opening) self->_opening.reset();
  }
  opening->finish();
}

async::Task<std::shared_ptr<OfflineDatabase>> LocalDatabase::_open() {
  std::string reason;
  try {
    co_return co_await _openAndMigrate();
  } catch (const std::exception& error) {
    // An in-memory database has no file to move aside, so its errors pass straight to the caller.
    if (_memoryOnly || !looksCorrupt(error)) throw;
    reason = error.what();
  }
  // C++ does not allow co_await inside a handler, so the reason is carried out of the catch block
  // and the work is done here.
  co_return co_await _recreate(reason);
}

async::Task<std::shared_ptr<OfflineDatabase>> LocalDatabase::_recreate(std::string reason) {
  log().debug("LocalDatabase: corrupt database, recreating: " + reason);
  std::string stamp = instantToText(Instant::utc(_clock->wallNow()));
  // Keeps colons out of the file name: a time such as 12:30:05 becomes 12-30-05.
  std::replace(stamp.begin(), stamp.end(), ':', '-');
  std::string path = databasePath();
  auto moved = [path, stamp] { return moveAside(path, stamp); };
  std::string aside = co_await async::runOnWorker(std::move(moved));
  // Runs only after the move succeeded, so the fresh database never opens on the damaged file. It
  // skips the damage handling of _open(), so a second corruption error ends the attempt instead of
  // looping.
  auto db = co_await _openAndMigrate();
  // An empty name means there was no main file, hence nothing to salvage. The copy needs the
  // migrated tables, so it comes after the opening.
  if (!aside.empty()) {
    log().debug("LocalDatabase: damaged file kept as " + aside);
    auto salvage = [aside](sqlite::Session& session) { return salvageRows(session, aside); };
    const std::int64_t kept = co_await db->connection().run(std::move(salvage));
    log().debug("LocalDatabase: " + std::to_string(kept) + " rows of the damaged file kept");
  }
  co_return db;
}

void LocalDatabase::noticeFailure(const std::shared_ptr<OfflineDatabase>& database, const std::exception_ptr& failure) {
  if (_memoryOnly || !failure) return;
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    // The repair runs in the background and takes the message as its own string, since the
    // exception is gone once this handler ends.
    if (looksCorrupt(error)) async::spawn(_repair(this, database, error.what()));
  } catch (...) {
    // Only a database error can tell of a damaged file; any other failure is its caller's to report.
  }
}

async::Task<void> LocalDatabase::_repair(LocalDatabase* self, std::shared_ptr<OfflineDatabase> damaged, std::string reason) {
  // Only the opening that handed out this database is replaced, and only once: every caller from
  // now on waits for the repaired file.
  auto current = self->_opening;
  if (!current || !current->done || current->database != damaged) co_return;
  auto opening = std::make_shared<Opening>();
  // Installed before the first wait below. A second failure report for the same database then
  // finds an opening that is not done and returns, while new callers queue on it.
  self->_opening = opening;
  const auto alive = self->_liveness.guard();
  try {
    co_await damaged->close();
  } catch (...) {
    // A damaged file may fail its close too.
  }
  try {
    // The object may have gone during the close, so this is checked before self is used again.
    if (!alive) throw std::logic_error("the local database is gone");
    opening->database = co_await self->_recreate(std::move(reason));
  } catch (const std::exception& error) {
    opening->error = std::current_exception();
    offline::OfflineStore::enabled = false;
    log().debug(std::string("LocalDatabase: repair failed, offline store disabled: ") + error.what());
    if (alive && self->_opening == opening) self->_opening.reset();
  }
  opening->finish();
}

async::Task<std::shared_ptr<OfflineDatabase>> LocalDatabase::_openAndMigrate() {
  auto connection = std::make_shared<sqlite::Connection>(_memoryOnly ? std::string(":memory:") : databasePath());
  auto db = std::make_shared<OfflineDatabase>(connection, _loader, *_clock);
  // The database can outlive this object in the hands of its callers, so the reporter checks the
  // guard before using this.
  db->setFailureReporter([this, alive = _liveness.guard()](const std::shared_ptr<OfflineDatabase>& database,
                                                           const std::exception_ptr& failure) {
    if (alive) noticeFailure(database, failure);
  });
  // The failure is taken as a value so that the close can be awaited outside a handler; the
  // original failure is rethrown at the end.
  const auto failure = (co_await async::tryAwait(db->open())).error;
  if (!failure) co_return db;
  try {
    co_await db->close();
  } catch (...) {
    // A failing close says nothing new.
  }
  std::rethrow_exception(failure);
}

async::Task<void> LocalDatabase::_importLegacyRequestQueue() {
  // The earlier database layer does not exist on this platform, so there is nothing to find.
  log().debug("LocalDatabase: legacy queue import failed: no legacy request queue on this platform");
  co_return;
}

// The result code decides first; the text also catches errors of other types or codes. For example
// "database disk image is malformed" matches by its last word, in whatever case it is written.
bool LocalDatabase::looksCorrupt(const std::exception& error) {
  if (auto* failure = dynamic_cast<const sqlite::Error*>(&error)) {
    if (failure->primaryCode() == SQLITE_CORRUPT || failure->primaryCode() == SQLITE_NOTADB) return true;
  }
  std::string text = error.what();
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which
  // bytes above 127 have where char is signed.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text.find("malformed") != std::string::npos || text.find("not a database") != std::string::npos ||
         text.find("corrupt") != std::string::npos;
}

// The suffix goes before the companion's ending: "a.sqlite-wal" becomes
// "a.sqlite.corrupt-<stamp>-wal". SQLite looks for the log under the main file's name plus "-wal",
// so the moved set still belongs together when salvageRows() attaches it.
std::string LocalDatabase::moveAside(const std::string& path, const std::string& stamp) {
  std::string suffix = ".corrupt-" + stamp;
  std::string moved;
  for (const char* companion : {"", "-wal", "-shm", "-journal"}) {
    std::string from = path + companion;
    if (!g_file_test(from.c_str(), G_FILE_TEST_EXISTS)) continue;
    std::string to = path + suffix + companion;
    // A file that cannot be moved is neither deleted nor reused beside a fresh database.
    if (g_rename(from.c_str(), to.c_str()) != 0) throw std::runtime_error("cannot move aside " + from);
    if (*companion == '\0') moved = to;
  }
  return moved;
}

namespace {

// Table names cannot be bound as parameters, so they are quoted as identifiers with inner quotes
// doubled: a"b becomes "a""b".
std::string quoted(const std::string& name) {
  std::string out = "\"";
  for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// Text and blobs are copied by byte count, which keeps embedded zero bytes. The copy is needed
// because SQLite's pointers become invalid at the next step or finalize.
sqlite::Value columnValue(sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER: return sqlite3_column_int64(statement, column);
    case SQLITE_FLOAT: return sqlite3_column_double(statement, column);
    case SQLITE_TEXT:
      return std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                         static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
    case SQLITE_BLOB: {
      const auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(statement, column));
      return sqlite::Blob(data, data + sqlite3_column_bytes(statement, column));
    }
    default: return std::monostate{};
  }
}

}  // namespace

std::int64_t LocalDatabase::salvageRows(sqlite::Session& fresh, const std::string& damagedPath) {
  try {
    fresh.execute("ATTACH DATABASE ? AS damaged", {damagedPath});
  } catch (const sqlite::Error&) {
    return 0;  // not even the header reads
  }
  std::int64_t kept = 0;
  std::vector<std::string> tables;
  // The list comes from the fresh database, so tables unknown to the current schema are left
  // behind. schema_migrations is excluded because the fresh file has recorded its own migrations.
  for (const auto& row : fresh.query("SELECT name FROM main.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                                     "AND name != 'schema_migrations'"))
    tables.push_back(std::get<std::string>(row[0]));
  for (const auto& table : tables) {
    sqlite3_stmt* statement = nullptr;
    // The damaged file has the columns of its own migrations; a table it lacks is skipped.
    if (sqlite3_prepare_v2(fresh.handle(), ("SELECT * FROM damaged." + quoted(table)).c_str(), -1, &statement, nullptr) !=
        SQLITE_OK) {
      sqlite3_finalize(statement);
      continue;
    }
    const int columns = sqlite3_column_count(statement);
    // Three columns give "VALUES (?,?,?)", matched by position. OR IGNORE passes over a row whose
    // key is already present, for instance one that a migration inserted.
    std::string insert = "INSERT OR IGNORE INTO main." + quoted(table) + " VALUES (";
    for (int i = 0; i < columns; ++i) insert += i ? ",?" : "?";
    insert += ")";
    std::vector<std::vector<sqlite::Value>> rows;
    // Stepped by hand so that a read error simply ends the loop, like the normal end of the table,
    // and the rows read before it are kept.
    while (sqlite3_step(statement) == SQLITE_ROW) {
      std::vector<sqlite::Value> values;
      for (int i = 0; i < columns; ++i) values.push_back(columnValue(statement, i));
      rows.push_back(std::move(values));
    }
    // Finalized before writing starts and well before the DETACH, which SQLite refuses while a
    // statement still reads the attached file.
    sqlite3_finalize(statement);
    try {
      // One transaction per table, so a failure costs that table's rows and the loop goes on with
      // the next.
      fresh.transaction([&] {
        for (const auto& values : rows) kept += fresh.execute(insert, values);
      });
    } catch (const sqlite::Error& error) {
      log().debug("LocalDatabase: rows of " + table + " not kept: " + error.what());
    }
  }
  try {
    fresh.execute("DETACH DATABASE damaged");
  } catch (const sqlite::Error&) {
    // The rows are kept already; a damaged file that will not detach goes with the old file.
  }
  return kept;
}

async::Task<OfflineDatabase::Scripts> LocalDatabase::migrationScriptsFromAssets() {
  co_return co_await migrationScriptsFrom(&assets::rootBundle());
}

async::Task<OfflineDatabase::Scripts> LocalDatabase::migrationScriptsFrom(assets::AssetBundle* bundlePointer) {
  auto& bundle = *bundlePointer;
  OfflineDatabase::Scripts scripts;
  auto keys = co_await bundle.listAssetKeys();
  for (const auto& key : keys) {
    if (key.find("offlinedb/migrations/") == std::string::npos) continue;
    // The length test comes first because size() - 4 would wrap around for a shorter key.
    if (key.size() < 4 || key.compare(key.size() - 4, 4, ".sql") != 0) continue;
    std::string name = key.substr(key.rfind('/') + 1);
    // The file name without ".sql" is the version: "offlinedb/migrations/0001_a.sql" gives
    // "0001_a". Directories are not part of it, so of two keys with the same file name the later
    // one listed wins.
    std::string version = name.substr(0, name.size() - 4);
    scripts[version] = co_await bundle.loadString(key);
  }
  co_return scripts;
}

}  // namespace offlinedb
