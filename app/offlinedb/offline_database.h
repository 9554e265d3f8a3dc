// The offline database over its connection: the migration runner that shapes the file from the
// SQL scripts among the assets, and the opening that runs it before the first statement.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/async/clock.h"
#include "platform/async/task.h"
#include "platform/sqlite/sqlite.h"

namespace offlinedb {

class OfflineDatabase {
 public:
  // Version (the script's file name without ".sql") to script text.
  using Scripts = std::map<std::string, std::string>;
  using ScriptLoader = std::function<async::Task<Scripts>()>;

  OfflineDatabase(std::shared_ptr<sqlite::Connection> connection, ScriptLoader loadMigrationScripts,
                  async::Clock& clock = async::defaultClock());

  sqlite::Connection& connection() const { return *_connection; }
  async::Clock& clock() const { return _clock; }

  // Opens the file (creating it when missing), applies the pending migrations, then runs
  // "SELECT 1". Throws what failed; the caller closes.
  async::Task<void> open();
  // Creates schema_migrations when missing and applies every script whose version it lacks, in
  // plain text order of the versions, each in its own transaction.
  async::Task<void> applyPendingMigrations();
  async::Task<void> close();

  // Splits a script into statements at lines whose last visible character is ";"; blank lines
  // and lines starting with "--" are skipped. Nothing else is interpreted.
  static std::vector<std::string> splitSqlStatements(const std::string& script);

 private:
  std::shared_ptr<sqlite::Connection> _connection;
  ScriptLoader _loadMigrationScripts;
  async::Clock& _clock;
};

}  // namespace offlinedb
