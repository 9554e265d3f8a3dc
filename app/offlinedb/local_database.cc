#include "offlinedb/local_database.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>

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
  bool done = false;
  std::shared_ptr<OfflineDatabase> database;
  std::exception_ptr error;
  struct Waiter {
    std::coroutine_handle<> handle;
    bool gone = false;
  };
  std::vector<std::shared_ptr<Waiter>> waiters;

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

LocalDatabase& LocalDatabase::instance() {
  static LocalDatabase* database = new LocalDatabase;  // never destroyed
  return *database;
}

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
void LocalDatabase::reset() { _opening.reset(); }
void LocalDatabase::setMemoryOnly(bool memoryOnly) {
  _memoryOnly = memoryOnly;
  reset();
}

std::string LocalDatabase::databasePath() const {
  std::string directory = _directory.empty() ? ui::applicationSupportDirectory() : _directory;
  files::makePrivateDirectory(directory);
  gchar* path = g_build_filename(directory.c_str(), kFileName, nullptr);
  std::string result = path;
  g_free(path);
  return result;
}

async::Task<void> LocalDatabase::warmUp() {
  offline::OfflineStore::databaseOpener = [] { return LocalDatabase::instance().database(); };
  try {
    auto db = co_await database();
    auto rows = co_await db->connection().query("SELECT version FROM schema_migrations");
    if (rows.empty()) throw std::logic_error("no migrations applied - offline database unusable");
    offline::OfflineStore::enabled = true;
    co_await _importLegacyRequestQueue();
  } catch (const std::exception& error) {
    offline::OfflineStore::enabled = false;
    log().debug(std::string("LocalDatabase: warm up failed, offline store disabled: ") + error.what());
  }
}

async::Task<std::shared_ptr<OfflineDatabase>> LocalDatabase::database() {
  if (!_opening) {
    _opening = std::make_shared<Opening>();
    async::spawn(_runOpening(this, _opening));
  }
  // Named, not a temporary: GCC 12 destroys some temporaries of a co_await expression twice.
  Opening::Awaiter waiting{_opening, nullptr};
  co_return co_await waiting;
}

async::Task<void> LocalDatabase::_runOpening(LocalDatabase* self, std::shared_ptr<Opening> opening) {
  try {
    opening->database = co_await self->_open();
  } catch (...) {
    opening->error = std::current_exception();
    offline::OfflineStore::enabled = false;
    if (self->_opening == opening) self->_opening.reset();
  }
  opening->finish();
}

async::Task<std::shared_ptr<OfflineDatabase>> LocalDatabase::_open() {
  std::exception_ptr failure;
  std::string reason;
  try {
    co_return co_await _openAndMigrate();
  } catch (const std::exception& error) {
    if (_memoryOnly || !looksCorrupt(error)) throw;
    failure = std::current_exception();
    reason = error.what();
  }
  log().debug("LocalDatabase: corrupt database, recreating: " + reason);
  std::string stamp = instantToText(Instant::utc(_clock->wallNow()));
  std::replace(stamp.begin(), stamp.end(), ':', '-');
  std::string path = databasePath();
  auto moved = [path, stamp] { return moveAside(path, stamp); };
  std::string aside = co_await async::runOnWorker(std::move(moved));
  if (!aside.empty()) log().debug("LocalDatabase: damaged file kept as " + aside);
  co_return co_await _openAndMigrate();
}

async::Task<std::shared_ptr<OfflineDatabase>> LocalDatabase::_openAndMigrate() {
  auto connection = std::make_shared<sqlite::Connection>(_memoryOnly ? std::string(":memory:") : databasePath());
  auto db = std::make_shared<OfflineDatabase>(connection, _loader, *_clock);
  std::exception_ptr failure;
  try {
    co_await db->open();
    co_return db;
  } catch (...) {
    failure = std::current_exception();
  }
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

bool LocalDatabase::looksCorrupt(const std::exception& error) {
  if (auto* failure = dynamic_cast<const sqlite::Error*>(&error)) {
    if (failure->primaryCode() == SQLITE_CORRUPT || failure->primaryCode() == SQLITE_NOTADB) return true;
  }
  std::string text = error.what();
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text.find("malformed") != std::string::npos || text.find("not a database") != std::string::npos ||
         text.find("corrupt") != std::string::npos;
}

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

async::Task<OfflineDatabase::Scripts> LocalDatabase::migrationScriptsFromAssets() {
  co_return co_await migrationScriptsFrom(&assets::rootBundle());
}

async::Task<OfflineDatabase::Scripts> LocalDatabase::migrationScriptsFrom(assets::AssetBundle* bundlePointer) {
  auto& bundle = *bundlePointer;
  OfflineDatabase::Scripts scripts;
  auto keys = co_await bundle.listAssetKeys();
  for (const auto& key : keys) {
    if (key.find("offlinedb/migrations/") == std::string::npos) continue;
    if (key.size() < 4 || key.compare(key.size() - 4, 4, ".sql") != 0) continue;
    std::string name = key.substr(key.rfind('/') + 1);
    std::string version = name.substr(0, name.size() - 4);
    scripts[version] = co_await bundle.loadString(key);
  }
  co_return scripts;
}

}  // namespace offlinedb
