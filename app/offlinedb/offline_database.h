// The offline database over its connection: the migration runner that shapes the file from the
// SQL scripts among the assets, and the opening that runs it before the first statement.
#pragma once

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/async/clock.h"
#include "platform/async/task.h"
#include "offlinedb/schema.h"
#include "platform/sqlite/sqlite.h"

namespace offlinedb {

// An index on `synced` of a syncable table, with the statement the migration scripts run.
struct IndexDefinition {
  const char* name;
  const char* createStatement;
};
using SchemaEntity = std::variant<const TableDescriptor*, const IndexDefinition*>;

class OfflineDatabase {
 public:
  // Version (the script's file name without ".sql") to script text.
  using Scripts = std::map<std::string, std::string>;
  using ScriptLoader = std::function<async::Task<Scripts>()>;

  OfflineDatabase(std::shared_ptr<sqlite::Connection> connection, ScriptLoader loadMigrationScripts,
                  async::Clock& clock = async::defaultClock());

  sqlite::Connection& connection() const { return *_connection; }

  // Told of every job that failed through runChecked; the local database that opened the file
  // sets it, to repair damage a statement meets. Without one a failure only goes to the caller.
  using FailureReporter =
      std::function<void(const std::shared_ptr<OfflineDatabase>& database, const std::exception_ptr& failure)>;
  void setFailureReporter(FailureReporter reporter) { _reportFailure = std::move(reporter); }
  const FailureReporter& failureReporter() const { return _reportFailure; }
  async::Clock& clock() const { return _clock; }

  // The schema the file holds: fourteen tables, then the ten indices on `synced`.
  const TableDescriptor& offlineLearningSessions() const { return tables::learningSession; }
  const TableDescriptor& offlineQuestionAnswers() const { return tables::questionAnswer; }
  const TableDescriptor& offlineLogbookCars() const { return tables::logbookCar; }
  const TableDescriptor& offlineLogbookCompanions() const { return tables::logbookCompanion; }
  const TableDescriptor& offlineLogbookEntries() const { return tables::logbookEntry; }
  const TableDescriptor& offlineSavedQuestions() const { return tables::savedQuestion; }
  const TableDescriptor& offlineResourceViews() const { return tables::resourceView; }
  const TableDescriptor& offlineGoalChanges() const { return tables::goalChange; }
  const TableDescriptor& offlineLogbookSignatures() const { return tables::logbookSignature; }
  const TableDescriptor& offlineNotificationReads() const { return tables::notificationRead; }
  const TableDescriptor& offlineNotificationTopics() const { return tables::notificationTopic; }
  const TableDescriptor& offlineLogbookEntryTracks() const { return tables::logbookEntryTrack; }
  const TableDescriptor& offlineLogbookSignatureImages() const { return tables::logbookSignatureImage; }
  const TableDescriptor& offlineRequests() const { return tables::offlineRequest; }
  const IndexDefinition& learningSessionSynced() const;
  const IndexDefinition& questionAnswerSynced() const;
  const IndexDefinition& logbookCarSynced() const;
  const IndexDefinition& logbookCompanionSynced() const;
  const IndexDefinition& logbookEntrySynced() const;
  const IndexDefinition& savedQuestionSynced() const;
  const IndexDefinition& resourceViewSynced() const;
  const IndexDefinition& logbookSignatureSynced() const;
  const IndexDefinition& notificationReadSynced() const;
  const IndexDefinition& notificationTopicSynced() const;
  std::vector<SchemaEntity> allSchemaEntities() const;
  std::vector<const TableDescriptor*> allTables() const;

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
  FailureReporter _reportFailure;
};

}  // namespace offlinedb
