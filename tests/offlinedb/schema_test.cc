/*
 * Checks the rules by which values pass between C++ and SQLite: the text form of instants, the
 * JSON converters, the column check before a write, and the splitting of scripts into statements.
 * The conversions run without a file. The fixture builds a file from the migration scripts for
 * each of its tests and compares it with the table descriptors and row readers, so scripts,
 * descriptors and readers have to change together.
 */
#include "offlinedb/schema.h"

#include <gtest/gtest.h>

#include "offline_db_support.h"

namespace {

using namespace offlinedb;

// Seconds are rounded down, not towards zero: one microsecond before 1970 is second 59 of the
// previous day plus 999999. A fraction of 250000 microseconds prints as .250, while 250123 needs
// all six digits.
TEST(InstantText, writesUtcWithMillisecondsAndMicrosecondsOnlyWhenNotZero) {
  struct Case {
    std::int64_t micros;
    const char* text;
  } cases[] = {
      {1714551330250123, "2024-05-01T08:15:30.250123Z"},
      {1714551330250000, "2024-05-01T08:15:30.250Z"},
      {0, "1970-01-01T00:00:00.000Z"},
      {-1, "1969-12-31T23:59:59.999999Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(instantToText(Instant::utc(c.micros)), c.text);
    EXPECT_EQ(instantFromText(c.text).micros, c.micros) << c.text;
  }
}

// The offset changes the isUtc mark, while micros counts from the same UTC origin either way:
// 10:15:30 at +02:00 is 08:15:30 UTC, the instant of the plain text.
TEST(InstantText, readsTextWithoutZoneAsUtcAndTextWithAnOffsetAsLocal) {
  Instant plain = instantFromText("2024-05-01 08:15:30");
  EXPECT_TRUE(plain.isUtc);
  EXPECT_EQ(instantToText(plain), "2024-05-01T08:15:30.000Z");
  Instant offset = instantFromText("2024-05-01T10:15:30.000 +02:00");
  EXPECT_FALSE(offset.isUtc);
  EXPECT_EQ(offset.micros, plain.micros);
  EXPECT_THROW(instantFromText("yesterday"), ReadError);
}

TEST(Converters, readStoredStructuresAsTheSchemaSays) {
  // Fractions are cut towards zero, so 2.9 gives 2 and -2.9 gives -2; a number inside a string is
  // refused, not parsed.
  EXPECT_EQ(IntListConverter::fromSql("[1,2.9,-2.9]"), (std::vector<std::int64_t>{1, 2, -2}));
  EXPECT_THROW(IntListConverter::fromSql("[\"1\"]"), ReadError);
  // Values that are not strings become text: 5 turns into "5" and null into the word null, so the
  // key is kept.
  auto data = StringMapConverter::fromSql("{\"a\":5,\"b\":null,\"c\":\"x\"}");
  EXPECT_EQ(data, (StringMap{{"a", "5"}, {"b", "null"}, {"c", "x"}}));
  EXPECT_THROW(JsonMapConverter::fromSql("[1]"), ReadError);
  EXPECT_THROW(JsonMapConverter::fromSql("{"), ReadError);
  // Keys keep their insertion order, z before a, and ü is written as UTF-8 rather than escaped.
  EXPECT_EQ(JsonMapConverter::toSql(boost::json::object{{"z", 1}, {"a", "ü"}}), "{\"z\":1,\"a\":\"ü\"}");
  EXPECT_THROW(operationFromName("upsert"), ReadError);
  EXPECT_STREQ(operationName(OfflineOperation::remove), "delete");
}

// The last argument says whether the map is for an insert. A missing required column is a problem
// there, while an update may name just the columns it changes. A NULL given for a required column
// is refused although the column is present.
TEST(WriteCheck, refusesNullsInRequiredColumnsAndMissingRequiredValuesButLeavesConvertedOnes) {
  ColumnMap noCreatedAt = {{"client_id", sqlite::Value(std::string("a"))}};
  auto problems = validateIntegrity(tables::learningSession, noCreatedAt, true);
  ASSERT_EQ(problems.size(), 1u);  // payload is converted, so only createdAt is missing
  EXPECT_EQ(problems[0].rfind("createdAt:", 0), 0u);
  EXPECT_TRUE(validateIntegrity(tables::learningSession, noCreatedAt, false).empty());
  ColumnMap nullKey = {{"client_id", sqlite::Value()}, {"created_at", sqlite::Value(std::string("x"))}};
  EXPECT_EQ(validateIntegrity(tables::learningSession, nullKey, true).size(), 1u);
  // The result of an expression is known only to SQLite, so the check lets it through.
  ColumnMap expression = {{"attempts", SqlExpression{"attempts + 1"}}};
  EXPECT_TRUE(validateIntegrity(tables::offlineRequest, expression, false).empty());
  EXPECT_THROW(requireValid(tables::logbookEntryTrack,
                            {{"entry_id", sqlite::Value(std::string("e"))},
                             {"created_at", sqlite::Value(std::string("2024-01-01T00:00:00.000Z"))}},
                            true),
               InvalidDataError);
  // saved_question's key is SQLite's row id: an insert may leave it out.
  EXPECT_TRUE(validateIntegrity(tables::savedQuestion, {{"created_at", sqlite::Value(std::string("x"))}}, true).empty());
}

// The file the scripts build, read back through the row readers.
class StoredRows : public ::testing::Test {
 protected:
  void SetUp() override {
    session = sqlite::openDirect(dir.file("a.sqlite"));
    for (const auto& [version, script] : offline_test::sourceScripts()) {
      for (const auto& statement : OfflineDatabase::splitSqlStatements(script)) session->executeScript(statement);
    }
  }
  offline_test::TempDir dir;
  std::unique_ptr<sqlite::Session> session;
};

TEST_F(StoredRows, theScriptsCreateTheFourteenTablesAndTenIndices) {
  std::vector<std::string> tablesFound, indices;
  // The LIKE drops SQLite's own objects, such as the automatic indices behind keys; store_owner
  // and answer_batch have no descriptor and are left out by name. rowid order is creation order,
  // so the scripts must create the tables in the order allTables lists them.
  for (const auto& row : session->query("SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' "
                                        "AND name NOT IN ('store_owner', 'answer_batch') ORDER BY rowid")) {
    (std::get<std::string>(row[0]) == "table" ? tablesFound : indices).push_back(std::get<std::string>(row[1]));
  }
  std::vector<std::string> expected;
  for (const auto* table : allTables()) expected.push_back(table->sqlName);
  EXPECT_EQ(tablesFound, expected);
  EXPECT_EQ(indices.size(), 10u);
  // Every column of every descriptor exists, in the descriptor's order.
  for (const auto* table : allTables()) {
    auto columns = session->query(std::string("SELECT name, \"notnull\" FROM pragma_table_info('") + table->sqlName + "')");
    ASSERT_EQ(columns.size(), table->columns.size()) << table->sqlName;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      EXPECT_EQ(std::get<std::string>(columns[i][0]), table->columns[i].sqlName);
      // question_id is left out of the NULL comparison in any table that has it; its name and
      // place are still checked.
      if (std::string(table->columns[i].sqlName) != "question_id") {
        EXPECT_EQ(std::get<std::int64_t>(columns[i][1]) == 0, table->columns[i].nullable) << table->columns[i].sqlName;
      }
    }
  }
}

TEST_F(StoredRows, defaultsChecksAndReadsFollowTheStoredForms) {
  // synced and view_seconds are left out to get their defaults.
  session->execute(
      "INSERT INTO resource_view (created_at, client_id, resource_id, language_id) VALUES "
      "('2024-05-01 08:15:30', 'v', 'r', 'de')");
  auto view = mapResourceView(session->query("SELECT * FROM resource_view").at(0));
  EXPECT_EQ(view.viewSeconds, 0.0);
  EXPECT_FALSE(view.synced);
  EXPECT_EQ(instantToText(view.createdAt), "2024-05-01T08:15:30.000Z");
  EXPECT_THROW(session->execute("UPDATE resource_view SET synced = 2"), sqlite::Error);
  // A boolean SQLite let through by other means reads as true.
  session->execute("PRAGMA ignore_check_constraints = 1");
  session->execute("UPDATE resource_view SET synced = 2");
  EXPECT_TRUE(mapResourceView(session->query("SELECT * FROM resource_view").at(0)).synced);
  session->execute("PRAGMA ignore_check_constraints = 0");
  EXPECT_THROW(session->execute("INSERT INTO notification_topic (created_at, topic) VALUES ('x', 't')"), sqlite::Error);
  session->execute(
      "INSERT INTO goal_change (created_at, id, percentage, target_date, notification_weekdays, exam_model_ids) "
      "VALUES ('2024-01-01T00:00:00.000Z', 'goal', 80, '2024-06-01T00:00:00.000Z', '[\"mon\"]', '[1,2.9]')");
  auto goal = mapGoalChange(session->query("SELECT * FROM goal_change").at(0));
  EXPECT_EQ(goal.percentage, 80.0);  // an INTEGER widens
  EXPECT_EQ(goal.examModelIds, (std::vector<std::int64_t>{1, 2}));
}

// A semicolon ends a statement only at the end of its line, so in the fourth case the trailing
// comment keeps both SELECTs together. Comment and blank lines between statements are dropped, a
// carriage return does not hide the semicolon, and a last statement without one is still returned.
TEST(SplitSqlStatements, splitsOnlyAtLinesEndingInASemicolon) {
  struct Case {
    const char* script;
    std::vector<std::string> statements;
  } cases[] = {
      {"CREATE TABLE a (x);\n-- comment\n\nCREATE TABLE b (y);\n", {"CREATE TABLE a (x);", "CREATE TABLE b (y);"}},
      {"CREATE TABLE a (\n  x INTEGER\n);\n", {"CREATE TABLE a (\n  x INTEGER\n);"}},
      {"SELECT 1;\r\nSELECT 2\nFROM t", {"SELECT 1;", "SELECT 2\nFROM t"}},
      {"SELECT 1; -- one\nSELECT 2;", {"SELECT 1; -- one\nSELECT 2;"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(OfflineDatabase::splitSqlStatements(c.script), c.statements) << c.script;
}

}  // namespace
