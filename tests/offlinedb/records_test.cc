/*
 * Tests the write records and row records of the offline tables, some in memory and some against a
 * file built from the migration scripts. A write record turns its given columns into name and
 * value pairs; the fixture checks the record and binds those pairs to an INSERT, and the tests
 * read the row back through its map function to compare, hash and print it. The last test sets the
 * database's own list of tables and indices against sqlite_master.
 */
#include <gtest/gtest.h>

#include "offline_db_support.h"
#include "offlinedb/companions.h"
#include "offlinedb/offline_database.h"
#include "offlinedb/schema.h"

namespace {

using namespace offlinedb;

// A whole second, so its text ends in .000Z; in JSON it appears as milliseconds, 1714564800000.
const Instant kNoon = Instant::utc(1714564800000000);  // 2024-05-01T12:00:00Z

class Records : public ::testing::Test {
 protected:
  void SetUp() override {
    session = sqlite::openDirect(dir.file("a.sqlite"));
    for (const auto& [version, script] : offline_test::sourceScripts()) {
      for (const auto& statement : OfflineDatabase::splitSqlStatements(script)) session->executeScript(statement);
    }
  }
  // Runs the check first, so an InvalidDataError leaves before any SQL is built. names, marks and
  // params grow together, so each mark binds the value of the column at its place: two columns
  // give (created_at, payload) and (?, ?).
  template <typename Write>
  void insert(const Write& write) {
    write.requireValid(true);
    std::string names, marks;
    std::vector<sqlite::Value> params;
    for (const auto& [name, value] : write.toColumns()) {
      names += (names.empty() ? "" : ", ") + name;
      marks += marks.empty() ? "?" : ", ?";
      // Throws std::bad_variant_access for an SQL expression, so this helper takes plain values
      // only.
      params.push_back(std::get<sqlite::Value>(value));
    }
    session->execute(std::string("INSERT INTO ") + Write::table().sqlName + " (" + names + ") VALUES (" + marks + ")",
                     params);
  }
  // Declared before session, so the connection is destroyed first and the directory object
  // outlives it.
  offline_test::TempDir dir;
  std::unique_ptr<sqlite::Session> session;
};

// A column is absent, NULL or a value. Here synced is absent and gets no entry, server_id is set
// to nullopt and comes out as NULL, and false becomes the integer 0. created_at leads although
// insert takes the client id first.
TEST(WriteRecords, holdOnlyTheirGivenColumnsInColumnOrderAndCompareByThem) {
  auto write = OfflineLearningSessionsCompanion::insert("c1", kNoon, boost::json::object{{"type", "exam"}});
  write.finishSynced = false;
  write.serverId = std::nullopt;
  ColumnMap expected = {{"created_at", sqlite::Value(std::string("2024-05-01T12:00:00.000Z"))},
                        {"client_id", sqlite::Value(std::string("c1"))},
                        {"server_id", sqlite::Value()},
                        {"payload", sqlite::Value(std::string("{\"type\":\"exam\"}"))},
                        {"finish_synced", sqlite::Value(std::int64_t{0})}};
  auto columns = write.toColumns();
  // The loop indexes both lists, so a difference in length has to stop the test here.
  ASSERT_EQ(columns.size(), expected.size());
  for (std::size_t i = 0; i < columns.size(); ++i) {
    EXPECT_EQ(columns[i].first, expected[i].first);
    EXPECT_EQ(std::get<sqlite::Value>(columns[i].second), std::get<sqlite::Value>(expected[i].second)) << columns[i].first;
  }

  // The same given columns make equal records, whatever was left absent; a NULL is not absent.
  auto same = OfflineLearningSessionsCompanion::insert("c1", kNoon, boost::json::object{{"type", "exam"}});
  same.serverId = std::nullopt;
  same.finishSynced = false;
  EXPECT_EQ(write, same);
  EXPECT_EQ(write.hash(), same.hash());
  auto withoutNull = OfflineLearningSessionsCompanion::insert("c1", kNoon, boost::json::object{{"type", "exam"}});
  withoutNull.finishSynced = false;
  EXPECT_FALSE(write == withoutNull);

  EXPECT_EQ(OfflineSavedQuestionsCompanion::insert(kNoon).toString(),
            "OfflineSavedQuestionsCompanion(synced: Value.absent(), version: Value.absent(), "
            "attempts: Value.absent(), lastError: Value.absent(), createdAt: Value(2024-05-01T12:00:00.000Z), "
            "questionId: Value.absent(), savedAt: Value.absent())");
}

// custom returns the column map itself, which can carry an SQL fragment. In an UPDATE, SQLite
// works out attempts + 1 from the stored value, so nobody has to read it first; nullopt writes
// NULL to last_error.
TEST(WriteRecords, theAttemptMapOfAQueuedRequestHoldsTheExpressionFirst) {
  auto map = OfflineRequestsCompanion::custom(SqlExpression{"attempts + 1"}, std::nullopt);
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map[0].first, "attempts");
  EXPECT_EQ(std::get<SqlExpression>(map[0].second).sql, "attempts + 1");
  EXPECT_EQ(map[1].first, "last_error");
  EXPECT_TRUE(sqlite::isNull(std::get<sqlite::Value>(map[1].second)));
}

TEST_F(Records, aMissingRequiredColumnIsRefusedBeforeSqlButAMissingPayloadReachesSqlite) {
  OfflineLearningSessionsCompanion noCreatedAt;
  noCreatedAt.clientId = "c1";
  noCreatedAt.payload = boost::json::object{};
  try {
    insert(noCreatedAt);
    FAIL() << "the write was not refused";
  } catch (const InvalidDataError& error) {
    std::string message = error.what();
    // The message holds the refused record in its printed form, and a bullet with the name of the
    // field at fault.
    EXPECT_NE(message.find("OfflineLearningSessionsCompanion(synced: Value.absent()"), std::string::npos) << message;
    EXPECT_NE(message.find("\u2022 createdAt: "), std::string::npos) << message;
  }
  EXPECT_TRUE(session->query("SELECT * FROM learning_session").empty());

  // payload has a converter, so the check leaves it to SQLite's NOT NULL.
  OfflineLearningSessionsCompanion noPayload;
  noPayload.clientId = "c1";
  noPayload.createdAt = kNoon;
  EXPECT_THROW(insert(noPayload), sqlite::Error);

  // saved_question's key is the row id: an insert without it gets the next one.
  insert(OfflineSavedQuestionsCompanion::insert(kNoon));
  auto saved = mapSavedQuestion(session->query("SELECT * FROM saved_question").at(0));
  EXPECT_EQ(saved.questionId, 1);
  EXPECT_FALSE(saved.savedAt.has_value());
}

TEST_F(Records, rowRecordsShowTheirFieldsByNameAndCompareByContent) {
  auto write = OfflineLogbookCompanionsCompanion::insert("k1", kNoon, OfflineOperation::remove, {}, kNoon);
  write.signatureApplication = Bytes{1, 2, 3};
  insert(write);
  // Queries again on each call, so two results are separate objects and can be equal only by their
  // content.
  auto read = [&] { return mapLogbookCompanion(session->query("SELECT * FROM logbook_companion").at(0)); };
  auto row = read();

  // clang-format off
  boost::json::object expected = {
      {"synced", false},      {"version", 0},          {"attempts", 0},
      {"lastError", nullptr}, {"createdAt", 1714564800000}, {"clientId", "k1"},
      {"serverId", nullptr},  {"operation", "delete"}, {"payload", boost::json::object{}},
      {"updatedAt", 1714564800000}, {"signatureApplication", boost::json::array{1, 2, 3}}};
  // clang-format on
  auto json = toJson(row);
  EXPECT_EQ(json, expected);
  // Boost.JSON compares objects without regard to key order, so the order is checked on its own.
  std::vector<std::string> keys;
  for (const auto& entry : json) keys.emplace_back(entry.key());
  std::vector<std::string> expectedKeys;
  for (const auto& entry : expected) expectedKeys.emplace_back(entry.key());
  EXPECT_EQ(keys, expectedKeys);

  EXPECT_EQ(toString(row),
            "LocalLogbookCompanion(synced: false, version: 0, attempts: 0, lastError: null, "
            "createdAt: 2024-05-01T12:00:00.000Z, clientId: k1, serverId: null, operation: OfflineOperation.delete, "
            "payload: {}, updatedAt: 2024-05-01T12:00:00.000Z, signatureApplication: [1, 2, 3])");

  // Two reads of one stored row are equal; bytes and instants count by content and zone kind.
  auto again = read();
  EXPECT_EQ(row, again);
  EXPECT_EQ(hashRow(row), hashRow(again));
  again.signatureApplication = Bytes{1, 2, 4};
  EXPECT_FALSE(row == again);
  again = read();
  // The same microseconds, but marked local: the zone kind alone makes the rows differ.
  again.updatedAt = Instant::local(kNoon.micros);
  EXPECT_FALSE(row == again);
}

TEST_F(Records, theDatabaseListsItsTablesThenTheIndicesTheScriptsCreate) {
  // This database points at another file and gets no scripts, so its lists cannot come from a
  // migrated schema; the queries below go to the fixture's file.
  OfflineDatabase database(std::make_shared<sqlite::Connection>(dir.file("unused.sqlite")), offline_test::loaderOf({}));
  auto entities = database.allSchemaEntities();
  // Fourteen tables at 0 to 13, then ten indices at 14 to 23.
  ASSERT_EQ(entities.size(), 24u);
  EXPECT_EQ(std::get<const TableDescriptor*>(entities.front()), &database.offlineLearningSessions());
  EXPECT_EQ(std::get<const TableDescriptor*>(entities[13]), &database.offlineRequests());
  EXPECT_EQ(database.allTables().size(), 14u);
  for (std::size_t i = 14; i < entities.size(); ++i) {
    const auto* index = std::get<const IndexDefinition*>(entities[i]);
    auto stored = session->query("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ?",
                                 {std::string(index->name)});
    ASSERT_EQ(stored.size(), 1u) << index->name;
    // sqlite_master keeps the spacing inside a CREATE INDEX text, so a script and its index
    // definition have to change together, layout included.
    EXPECT_EQ(std::get<std::string>(stored[0][0]), index->createStatement);
  }
  EXPECT_STREQ(database.notificationTopicSynced().name, "notification_topic_synced");
}

}  // namespace
