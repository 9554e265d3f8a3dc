// Every table's descriptor against the schema the migration scripts create in a real file, and a
// row written through its write record and read back through its reader: one walk over the
// fourteen tables.
#include "offlinedb/tables.h"

#include <gtest/gtest.h>

#include <cctype>

#include "offline_db_support.h"
#include "offlinedb/offline_database.h"

namespace {

using namespace offlinedb;

class TableDescriptors : public ::testing::Test {
 protected:
  void SetUp() override {
    session = sqlite::openDirect(dir.file("tables.sqlite"));
    for (const auto& [version, script] : offline_test::sourceScripts()) {
      for (const auto& statement : OfflineDatabase::splitSqlStatements(script)) session->executeScript(statement);
    }
  }

  // What the file says of a table's columns, in their order.
  struct StoredColumn {
    std::string name, type;
    bool notNull, hasDefault, primaryKey;
  };
  std::vector<StoredColumn> storedColumns(const char* table) {
    std::vector<StoredColumn> columns;
    for (const auto& row : session->query("SELECT name, type, \"notnull\", dflt_value IS NOT NULL, pk "
                                          "FROM pragma_table_info(?) ORDER BY cid",
                                          {std::string(table)})) {
      columns.push_back({std::get<std::string>(row[0]), std::get<std::string>(row[1]), std::get<std::int64_t>(row[2]) != 0,
                         std::get<std::int64_t>(row[3]) != 0, std::get<std::int64_t>(row[4]) != 0});
    }
    return columns;
  }

  // The write's given columns as the store writes them, then the one row read back.
  template <typename Write>
  sqlite::Row writeAndReadBack(const Write& write) {
    std::string names, marks;
    std::vector<sqlite::Value> params;
    for (const auto& [name, value] : write.toColumns()) {
      names += (names.empty() ? "\"" : ", \"") + name + "\"";
      marks += marks.empty() ? "?" : ", ?";
      params.push_back(std::get<sqlite::Value>(value));
    }
    const std::string table = Write::table().sqlName;
    session->execute("DELETE FROM " + table);
    session->execute("INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")", params);
    auto rows = session->query("SELECT * FROM " + table);
    if (rows.size() != 1) throw std::logic_error("expected one row in " + table);
    return rows.front();
  }

  offline_test::TempDir dir;
  std::unique_ptr<sqlite::Session> session;
};

std::string snakeCase(const std::string& field) {
  std::string out;
  for (char c : field) {
    if (std::isupper(static_cast<unsigned char>(c))) {
      out += '_';
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else {
      out += c;
    }
  }
  return out;
}

const char* sqlTypeOf(ValueKind kind) {
  switch (kind) {
    case ValueKind::integer:
    case ValueKind::boolean: return "INTEGER";
    case ValueKind::real: return "REAL";
    case ValueKind::bytes: return "BLOB";
    default: return "TEXT";  // text, instants, JSON, operations
  }
}

// A value of each field type that differs per column (n), and from the column's default.
template <typename T>
struct Sample;
template <>
struct Sample<std::string> {
  static std::string of(int n, const char* column) { return std::string(column) + "-ü-" + std::to_string(n); }
};
template <>
struct Sample<bool> {
  static bool of(int, const char*) { return true; }
};
template <>
struct Sample<std::int64_t> {
  static std::int64_t of(int n, const char*) { return 9'000'000'000 + n; }
};
template <>
struct Sample<double> {
  static double of(int n, const char*) { return n + 0.25; }
};
template <>
struct Sample<Instant> {
  // Microseconds, so the stored text carries all six digits.
  static Instant of(int n, const char*) { return Instant::utc(1714551330250123 + n * 1'000'000LL); }
};
template <>
struct Sample<Bytes> {
  static Bytes of(int n, const char*) { return {0, static_cast<std::uint8_t>(n), 255}; }
};
template <>
struct Sample<boost::json::object> {
  static boost::json::object of(int n, const char* column) {
    return {{"column", column}, {"n", n}, {"nested", boost::json::array{1.5, nullptr}}};
  }
};
template <>
struct Sample<std::vector<std::string>> {
  static std::vector<std::string> of(int, const char* column) { return {column, "\"quoted\""}; }
};
template <>
struct Sample<std::vector<std::int64_t>> {
  static std::vector<std::int64_t> of(int n, const char*) { return {n, -n, 9'007'199'254'740'993}; }
};
template <>
struct Sample<StringMap> {
  static StringMap of(int, const char* column) { return {{"z", column}, {"a", "second"}}; }
};
template <>
struct Sample<OfflineOperation> {
  static OfflineOperation of(int, const char*) { return OfflineOperation::remove; }
};
template <typename T>
struct Sample<std::optional<T>> {
  static std::optional<T> of(int n, const char* column) { return Sample<T>::of(n, column); }
};

template <typename Row, typename F>
void forEachColumnOf(F&& f) {
  std::apply([&](const auto&... column) { (f(column), ...); }, RowTable<Row>::columns);
}

TEST_F(TableDescriptors, everyTableMatchesTheMigratedSchemaAndReadsBackWhatItsWriteRecordWrote) {
  std::size_t tableIndex = 0;
  AllRows::each([&]<typename Row>(Row*) {
    using Table = RowTable<Row>;
    using Write = typename Table::Write;
    const std::string table = Table::names.sqlName;
    SCOPED_TRACE(table);

    // The tables are listed in the schema's order, and the write record names its own table.
    ASSERT_LT(tableIndex, allTables().size());
    EXPECT_EQ(allTables()[tableIndex++]->sqlName, table);
    EXPECT_EQ(Write::table().sqlName, table);

    // Names, order, types, NULL rules, defaults and the key against the file.
    auto stored = storedColumns(Table::names.sqlName);
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(Write::table().syncable, stored.front().name == "synced");
    std::size_t index = 0;
    forEachColumnOf<Row>([&](const auto& column) {
      using Column = std::remove_cvref_t<decltype(column)>;
      SCOPED_TRACE(column.sqlName);
      ASSERT_LT(index, stored.size());
      const StoredColumn& file = stored[index++];
      EXPECT_EQ(file.name, column.sqlName);
      EXPECT_EQ(snakeCase(column.fieldName), column.sqlName);
      EXPECT_EQ(file.type, sqlTypeOf(Column::kind));
      EXPECT_EQ(!file.notNull, Column::nullable);
      // An insert must give what is NOT NULL without a default, except the alias of the row id.
      bool rowIdAlias = file.primaryKey && file.type == "INTEGER";
      EXPECT_EQ(column.requiredOnInsert, file.notNull && !file.hasDefault && !rowIdAlias);
      EXPECT_EQ(file.primaryKey, std::string(column.sqlName) == Table::names.keyColumn);
    });
    EXPECT_EQ(index, stored.size()) << "columns of the file the descriptor lacks";

    // Only the given columns reach the statement: each field alone gives its one column.
    EXPECT_TRUE(Write().toColumns().empty());
    int n = 0;
    forEachColumnOf<Row>([&](const auto& column) {
      using Field = typename std::remove_cvref_t<decltype(column)>::Field;
      Write one;
      one.*column.write = Sample<Field>::of(++n, column.sqlName);
      auto columns = one.toColumns();
      ASSERT_EQ(columns.size(), 1u) << column.sqlName;
      EXPECT_EQ(columns[0].first, column.sqlName);
    });

    // Every field given, then every nullable one NULL: read back equal to what was written.
    for (bool nulls : {false, true}) {
      SCOPED_TRACE(nulls ? "nullable fields NULL" : "every field given");
      Write write;
      Row expected;
      n = 0;
      forEachColumnOf<Row>([&](const auto& column) {
        using Column = std::remove_cvref_t<decltype(column)>;
        using Field = typename Column::Field;
        Field value = Sample<Field>::of(++n, column.sqlName);
        if constexpr (Column::nullable) {
          if (nulls) value.reset();
        }
        write.*column.write = value;
        expected.*column.row = value;
      });
      write.requireValid(true);
      Row read = readRow<Row>(writeAndReadBack(write));
      EXPECT_EQ(read, expected) << toString(read) << "\n" << toString(expected);
      EXPECT_EQ(hashRow(read), hashRow(expected));
    }
  });
  EXPECT_EQ(tableIndex, allTables().size());
}

}  // namespace
