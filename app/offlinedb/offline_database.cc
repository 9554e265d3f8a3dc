/*
 * Brings a connection's schema up to date and describes the tables and indices it should hold.
 * open() records applied versions in schema_migrations, runs the scripts not listed there one by
 * one, each in its own transaction, and then sends a trivial query. Scripts come from the injected
 * loader and are cut into statements by splitSqlStatements() before they go to the connection. The
 * schema lists are separate from that path and only hand out pointers and references to static
 * definitions.
 */
#include "offlinedb/offline_database.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "offlinedb/schema.h"

namespace offlinedb {

OfflineDatabase::OfflineDatabase(std::shared_ptr<sqlite::Connection> connection, ScriptLoader loadMigrationScripts,
                                 async::Clock& clock)
    : _connection(std::move(connection)), _loadMigrationScripts(std::move(loadMigrationScripts)), _clock(clock) {}

namespace {
// The accessors below pick entries by position, so a new index belongs at the end with its own
// accessor; inserting one earlier would shift the results of those after it.
const IndexDefinition kIndices[] = {
    {"learning_session_synced", "CREATE INDEX learning_session_synced ON learning_session (synced)"},
    {"question_answer_synced", "CREATE INDEX question_answer_synced ON question_answer (synced)"},
    {"logbook_car_synced", "CREATE INDEX logbook_car_synced ON logbook_car (synced)"},
    {"logbook_companion_synced", "CREATE INDEX logbook_companion_synced ON logbook_companion (synced)"},
    {"logbook_entry_synced", "CREATE INDEX logbook_entry_synced ON logbook_entry (synced)"},
    {"saved_question_synced", "CREATE INDEX saved_question_synced ON saved_question (synced)"},
    {"resource_view_synced", "CREATE INDEX resource_view_synced ON resource_view (synced)"},
    {"logbook_signature_synced", "CREATE INDEX logbook_signature_synced ON logbook_signature (synced)"},
    {"notification_read_synced", "CREATE INDEX notification_read_synced ON notification_read (synced)"},
    {"notification_topic_synced", "CREATE INDEX notification_topic_synced ON notification_topic (synced)"},
};
}  // namespace

const IndexDefinition& OfflineDatabase::learningSessionSynced() const { return kIndices[0]; }
const IndexDefinition& OfflineDatabase::questionAnswerSynced() const { return kIndices[1]; }
const IndexDefinition& OfflineDatabase::logbookCarSynced() const { return kIndices[2]; }
const IndexDefinition& OfflineDatabase::logbookCompanionSynced() const { return kIndices[3]; }
const IndexDefinition& OfflineDatabase::logbookEntrySynced() const { return kIndices[4]; }
const IndexDefinition& OfflineDatabase::savedQuestionSynced() const { return kIndices[5]; }
const IndexDefinition& OfflineDatabase::resourceViewSynced() const { return kIndices[6]; }
const IndexDefinition& OfflineDatabase::logbookSignatureSynced() const { return kIndices[7]; }
const IndexDefinition& OfflineDatabase::notificationReadSynced() const { return kIndices[8]; }
const IndexDefinition& OfflineDatabase::notificationTopicSynced() const { return kIndices[9]; }

std::vector<SchemaEntity> OfflineDatabase::allSchemaEntities() const {
  std::vector<SchemaEntity> entities;
  for (const auto* table : offlinedb::allTables()) entities.emplace_back(table);
  // The loop variable must stay a reference: the address kept in the entity is that of the static
  // entry, while a copy would be gone after each turn.
  for (const auto& index : kIndices) entities.emplace_back(&index);
  return entities;
}

// The namespace qualifier is needed, as the bare name would call this method itself without end.
std::vector<const TableDescriptor*> OfflineDatabase::allTables() const { return offlinedb::allTables(); }

async::Task<void> OfflineDatabase::open() {
  co_await applyPendingMigrations();
  co_await _connection->query("SELECT 1");
}

async::Task<void> OfflineDatabase::close() { co_await _connection->close(); }

async::Task<void> OfflineDatabase::applyPendingMigrations() {
  auto readApplied = [](sqlite::Session& session) {
    session.execute(
        "CREATE TABLE IF NOT EXISTS schema_migrations(version TEXT NOT NULL PRIMARY KEY, applied_at TEXT NOT NULL)");
    std::set<std::string> applied;
    for (const auto& row : session.query("SELECT version FROM schema_migrations")) {
      if (auto* text = std::get_if<std::string>(&row[0])) applied.insert(*text);
    }
    return applied;
  };
  std::set<std::string> applied = co_await _connection->run(std::move(readApplied));

  // Versions run in text order, where "10" comes before "9", so numbers in file names need leading
  // zeros to the same width.
  Scripts scripts = co_await _loadMigrationScripts();
  // Checked even when the file is already fully migrated, so an empty script set always fails the
  // opening.
  if (scripts.empty()) throw std::logic_error("no offline database migrations found - are the assets bundled?");

  // std::map keeps the versions in byte order: plain text order.
  for (const auto& [version, script] : scripts) {
    if (applied.count(version)) continue;
    std::string appliedAt = instantToText(Instant::utc(_clock.wallNow()));
    // The job owns copies of the version, statements and time, so it does not depend on the loop's
    // variables.
    auto apply = [version = version, statements = splitSqlStatements(script), appliedAt](sqlite::Session& session) {
      // The script and its record commit together. If the third statement fails, the first two are
      // undone and the version stays unrecorded, so the next opening tries it again; versions
      // committed earlier remain.
      session.execute("BEGIN");
      try {
        for (const auto& statement : statements) session.executeScript(statement);
        session.execute("INSERT INTO schema_migrations (version, applied_at) VALUES (?, ?)", {version, appliedAt});
        session.execute("COMMIT");
      } catch (...) {
        // SQLite may already have rolled back by itself after some errors, in which case this
        // ROLLBACK fails too.
        try {
          session.execute("ROLLBACK");
        } catch (const sqlite::Error&) {
          // The script's own failure is the one to report.
        }
        throw;
      }
    };
    co_await _connection->run(std::move(apply));
  }
}

// Works by lines, not by SQL grammar: a statement ends where a line's last non-blank character is
// ';'. "A; B;" on one line stays one piece, and a ';' followed by a comment does not end a
// statement. Scripts must keep inner semicolons, as in a trigger body, off line ends.
std::vector<std::string> OfflineDatabase::splitSqlStatements(const std::string& script) {
  auto trim = [](const std::string& text) {
    const char* blanks = " \t\r\n\f\v";
    auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
  };
  std::vector<std::string> statements;
  std::string current;
  std::size_t start = 0;
  // The bound includes size() so that a last line without a newline is read. For "a\nb" start goes
  // 0, 2, 4 and the loop ends, since 4 exceeds the size of 3.
  while (start <= script.size()) {
    auto end = script.find('\n', start);
    if (end == std::string::npos) end = script.size();
    std::string line = script.substr(start, end - start);
    start = end + 1;
    std::string trimmed = trim(line);
    if (trimmed.empty() || trimmed.rfind("--", 0) == 0) continue;
    current += line;
    // The newline is put back because it ends a trailing "--" comment, which would otherwise
    // swallow the next line.
    current += '\n';
    if (trimmed.back() == ';') {
      statements.push_back(trim(current));
      current.clear();
    }
  }
  // A last statement without a closing semicolon is still kept.
  std::string rest = trim(current);
  if (!rest.empty()) statements.push_back(rest);
  return statements;
}

}  // namespace offlinedb
