// The offline database of the program: "tavik_offlinedb.sqlite" in the application-support
// directory, opened once on its own worker and shared by every caller, repaired when damaged,
// and warmed up at start, which enables the offline store only after it succeeded. The program
// builds one at start and hands it to those who switch or warm it; tests build their own.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "offlinedb/offline_database.h"
#include "platform/async/main_context.h"
#include "platform/async/task.h"

namespace assets {
class AssetBundle;
}

namespace offlinedb {

class LocalDatabase {
 public:
  static constexpr const char* kFileName = "tavik_offlinedb.sqlite";

  LocalDatabase();
  LocalDatabase(const LocalDatabase&) = delete;
  LocalDatabase& operator=(const LocalDatabase&) = delete;

  // Installs the store's opener (this database), opens and checks the database, enables the
  // store. Never fails: a failure leaves the store disabled and is logged.
  async::Task<void> warmUp();
  // The opened database; every caller shares the one opening. Fails when the opening fails,
  // and the next call opens again.
  async::Task<std::shared_ptr<OfflineDatabase>> database();

  // Whether an error means a damaged file: SQLite's CORRUPT and NOTADB codes, or a text that
  // says "malformed", "not a database" or "corrupt".
  static bool looksCorrupt(const std::exception& error);
  // Moves the file and its -wal, -shm and -journal companions aside under ".corrupt-<UTC>", so
  // that nothing unsynchronised is destroyed. Returns the new name of the main file.
  static std::string moveAside(const std::string& path, const std::string& stamp);
  // Copies into the fresh database every row of the damaged file (moved aside) that can still be
  // read, table by table, up to the first unreadable row of each; returns how many were kept.
  static std::int64_t salvageRows(sqlite::Session& fresh, const std::string& damagedPath);

  // Told of a failed statement: damage it met (SQLite's CORRUPT or NOTADB) is repaired like damage
  // at opening, once, and the callers from then on wait for the repaired file.
  void noticeFailure(const std::shared_ptr<OfflineDatabase>& database, const std::exception_ptr& failure);

  static async::Task<OfflineDatabase::Scripts> migrationScriptsFromAssets();
  static async::Task<OfflineDatabase::Scripts> migrationScriptsFrom(assets::AssetBundle* bundle);

  // For tests and embedders: where the file lies (default: the application-support directory),
  // where the scripts come from (default: the assets) and the clock. Each forgets the opening.
  void setDirectory(std::string directory);
  void setScriptLoader(OfflineDatabase::ScriptLoader loader);
  void setClock(async::Clock& clock);
  // Forgets the opening (the database stays open for those who hold it).
  void reset();
  // From the next opening on, the database lives in memory for the run only and no file is
  // made (public learning).
  void setMemoryOnly(bool memoryOnly);
  bool memoryOnly() const { return _memoryOnly; }

  std::string databasePath() const;

 private:
  struct Opening;
  async::Task<std::shared_ptr<OfflineDatabase>> _open();
  async::Task<std::shared_ptr<OfflineDatabase>> _openAndMigrate();
  // Moves the damaged file aside, opens a fresh one and keeps what can still be read.
  async::Task<std::shared_ptr<OfflineDatabase>> _recreate(std::string reason);
  static async::Task<void> _repair(LocalDatabase* self, std::shared_ptr<OfflineDatabase> damaged, std::string reason);
  async::Task<void> _importLegacyRequestQueue();
  static async::Task<void> _runOpening(LocalDatabase* self, std::shared_ptr<Opening> opening);

  std::shared_ptr<Opening> _opening;
  std::string _directory;
  OfflineDatabase::ScriptLoader _loader;
  async::Clock* _clock;
  bool _memoryOnly = false;
  // Openings and repairs still running when a test's database goes leave it alone.
  async::Liveness _liveness;
};

// Runs a job on the database as Connection::run does; a failure goes to the database's failure
// reporter (damage to the repair of its local database) and the job still fails.
namespace detail {
// The connection's run as a task, so that its outcome can be awaited as a value.
template <typename Job>
async::Task<std::invoke_result_t<Job, sqlite::Session&>> runOn(std::shared_ptr<OfflineDatabase> database, Job job) {
  if constexpr (std::is_void_v<std::invoke_result_t<Job, sqlite::Session&>>) {
    co_await database->connection().run(std::move(job));
  } else {
    co_return co_await database->connection().run(std::move(job));
  }
}
}  // namespace detail

template <typename Job>
async::Task<std::invoke_result_t<Job, sqlite::Session&>> runChecked(std::shared_ptr<OfflineDatabase> database, Job job) {
  auto outcome = co_await async::tryAwait(detail::runOn(database, std::move(job)));
  if (!outcome.error) {
    if constexpr (std::is_void_v<std::invoke_result_t<Job, sqlite::Session&>>) co_return;
    else co_return std::move(outcome.value);
  }
  if (const auto& report = database->failureReporter()) report(database, outcome.error);
  std::rethrow_exception(outcome.error);
}

}  // namespace offlinedb
