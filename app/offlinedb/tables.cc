// What the tables' descriptors (tables.h) give: the runtime descriptors, the readers from a
// result row, the column maps and texts of the write records, the JSON and text forms of the row
// records and their equality. Nothing here names a column: every form walks the one list.
#include "offlinedb/tables.h"

#include <functional>

#include "platform/json/json.h"

namespace offlinedb {

namespace {

// The comma fold calls `f` once per column, left to right in the order the table declares them.
// Each column is a `Column` of its own type, so `f` has to be a generic callable; in exchange the
// member pointers keep their exact field types and overloads are picked at compile time.
template <typename Row, typename F>
void forEachColumn(F&& f) {
  std::apply([&](const auto&... column) { (f(column), ...); }, RowTable<Row>::columns);
}

// The row record a write record belongs to.
template <typename Write, typename... Rows>
struct RowOfWriteIn;
// The list is peeled one row at a time and the first row whose write record is `Write` wins.
// `std::conditional_t` names both alternatives, so the recursion runs down to the empty list even
// after a match.
template <typename Write, typename First, typename... Rest>
struct RowOfWriteIn<Write, First, Rest...> {
  using type = std::conditional_t<std::is_same_v<typename RowTable<First>::Write, Write>, First,
                                  typename RowOfWriteIn<Write, Rest...>::type>;
};
// Ends the recursion. For a write record that belongs to no listed row the result is `void`, and
// since `RowTable<void>` is never defined, walking its columns fails to compile instead of
// silently giving nothing.
template <typename Write>
struct RowOfWriteIn<Write> {
  using type = void;
};
template <typename Write, typename List>
struct RowOfWrite;
// Unpacks the `RowList` into a plain pack, so a row is found from its write record only if it is
// listed in `AllRows`.
template <typename Write, typename... Rows>
struct RowOfWrite<Write, RowList<Rows...>> : RowOfWriteIn<Write, Rows...> {};
template <typename Write>
using RowOf = typename RowOfWrite<Write, AllRows>::type;

// ---- the runtime descriptor

template <typename Row>
TableDescriptor describeTable() {
  // The column list starts empty and is filled below. Whether the table is syncable is taken from
  // the row's base class, not declared separately, so the two cannot disagree.
  TableDescriptor table{RowTable<Row>::names.sqlName,
                        RowTable<Row>::names.keyColumn,
                        {},
                        std::is_base_of_v<SyncableRow, Row>};
  forEachColumn<Row>([&](const auto& column) {
    using C = std::remove_cvref_t<decltype(column)>;
    // Kind and nullability are static members of the column's type, derived from the row field,
    // while the names and the insert rule are values held by the column.
    table.columns.push_back({column.sqlName, column.fieldName, C::kind, C::nullable, column.requiredOnInsert});
  });
  return table;
}

// ---- reading a result row

// Reads one result row's columns by SQL name, with the table's NULL rules.
class StoredRowReader {
 public:
  // A prefix `c` is kept as `c.`, so the column `version` is looked up as `c.version`; an empty
  // prefix adds no dot. The row is held by reference and the table name by pointer, so a reader
  // must not outlive either.
  StoredRowReader(const sqlite::Row& row, const std::string& prefix, const char* table)
      : _row(row), _prefix(prefix.empty() ? "" : prefix + "."), _table(table) {}

  void read(const char* column, std::string& out) const { out = text(column); }
  void read(const char* column, std::int64_t& out) const { out = integer(column); }
  void read(const char* column, double& out) const { out = real(column); }
  // Every nonzero integer reads as true. A real is cut to an integer first, so 0.5 becomes 0 and
  // reads as false.
  void read(const char* column, bool& out) const { out = integer(column) != 0; }
  void read(const char* column, Instant& out) const { out = instantFromText(text(column)); }
  void read(const char* column, Bytes& out) const { out = bytes(column); }
  void read(const char* column, OfflineOperation& out) const { out = operationFromName(text(column)); }
  // The converters are handed text only: a NULL in a column whose field is not optional throws in
  // `text` before `fromSql` is reached.
  void read(const char* column, boost::json::object& out) const { out = JsonMapConverter::fromSql(text(column)); }
  void read(const char* column, std::vector<std::int64_t>& out) const { out = IntListConverter::fromSql(text(column)); }
  void read(const char* column, std::vector<std::string>& out) const { out = StringListConverter::fromSql(text(column)); }
  void read(const char* column, StringMap& out) const { out = StringMapConverter::fromSql(text(column)); }
  // NULL is tested before the overload for the inner type runs, because that overload would throw
  // on it. A column missing from the result still throws here, through `raw`, so an absent column
  // is never mistaken for NULL.
  template <typename T>
  void read(const char* column, std::optional<T>& out) const {
    if (sqlite::isNull(raw(column))) {
      out.reset();
      return;
    }
    // May be uninitialised for a number or a bool, which is fine because `read` either assigns it
    // or throws. On a throw `out` keeps what it held.
    T value;
    read(column, value);
    out = std::move(value);
  }

 private:
  // Gives a reference into the row itself, with no copy. The lookup uses the prefixed name, while
  // the error message names the column without its prefix.
  const sqlite::Value& raw(const char* column) const {
    const sqlite::Value* value = _row.find(_prefix + column);
    if (!value) throw ReadError(std::string("column ") + column + " missing from the result for " + _table);
    return *value;
  }
  [[noreturn]] void nullIn(const char* column) const {
    throw ReadError(std::string("NULL in the non-nullable column ") + _table + "." + column);
  }
  // Accepts every stored kind except NULL, since SQLite may hold a value of another type than the
  // column declares. The integer 42 reads as "42", and a blob's bytes become the string's
  // characters unchanged.
  std::string text(const char* column) const {
    const auto& value = raw(column);
    if (auto* text = std::get_if<std::string>(&value)) return *text;
    if (sqlite::isNull(value)) nullIn(column);
    if (auto* integer = std::get_if<std::int64_t>(&value)) return std::to_string(*integer);
    if (auto* real = std::get_if<double>(&value)) return compactJson(*real);
    // String, NULL, integer and real have been dealt with by now, so this must be a blob; for any
    // other alternative `std::get` would throw.
    const auto& blob = std::get<Bytes>(value);
    return std::string(blob.begin(), blob.end());
  }
  // A real loses its fraction toward zero: 3.9 reads as 3 and -3.9 as -3. Text is not parsed, so
  // even "12" throws a `ReadError`.
  std::int64_t integer(const char* column) const {
    const auto& value = raw(column);
    if (auto* integer = std::get_if<std::int64_t>(&value)) return *integer;
    if (auto* real = std::get_if<double>(&value)) return static_cast<std::int64_t>(*real);
    if (sqlite::isNull(value)) nullIn(column);
    throw ReadError(std::string("not an integer in ") + _table + "." + column);
  }
  // An integer is widened to a double, which is exact up to 2^53 in magnitude and may round beyond
  // that. Text throws, as it does for integers.
  double real(const char* column) const {
    const auto& value = raw(column);
    if (auto* real = std::get_if<double>(&value)) return *real;
    if (auto* integer = std::get_if<std::int64_t>(&value)) return static_cast<double>(*integer);
    if (sqlite::isNull(value)) nullIn(column);
    throw ReadError(std::string("not a number in ") + _table + "." + column);
  }
  // Text is accepted as its raw bytes, the mirror of `text` accepting a blob. Numbers are refused.
  Bytes bytes(const char* column) const {
    const auto& value = raw(column);
    if (auto* blob = std::get_if<Bytes>(&value)) return *blob;
    if (auto* text = std::get_if<std::string>(&value)) return Bytes(text->begin(), text->end());
    if (sqlite::isNull(value)) nullIn(column);
    throw ReadError(std::string("not bytes in ") + _table + "." + column);
  }

  const sqlite::Row& _row;
  std::string _prefix;
  const char* _table;
};

// ---- the forms of a row record

boost::json::value jsonOf(bool value) { return value; }
boost::json::value jsonOf(std::int64_t value) { return value; }
boost::json::value jsonOf(double value) { return value; }
boost::json::value jsonOf(const std::string& value) { return boost::json::string(value); }
// Milliseconds, by integer division toward zero: 1,234,567 microseconds give 1234, and the last
// 567 are lost.
boost::json::value jsonOf(const Instant& value) { return value.micros / 1000; }
// One JSON number per byte, not an encoded string.
boost::json::value jsonOf(const Bytes& value) { return boost::json::array(value.begin(), value.end()); }
boost::json::value jsonOf(const boost::json::object& value) { return value; }
boost::json::value jsonOf(const std::vector<std::int64_t>& value) { return boost::json::array(value.begin(), value.end()); }
boost::json::value jsonOf(const std::vector<std::string>& value) {
  boost::json::array array;
  for (const auto& text : value) array.emplace_back(text);
  return array;
}
boost::json::value jsonOf(const StringMap& value) {
  boost::json::object object;
  for (const auto& [key, text] : value) object[key] = text;
  return object;
}
boost::json::value jsonOf(OfflineOperation value) { return boost::json::string(operationName(value)); }
// Has to stay below the other overloads: for types such as `std::string` or `std::int64_t`, the
// call inside finds only what is declared before this template.
template <typename T>
boost::json::value jsonOf(const std::optional<T>& value) {
  return value ? jsonOf(*value) : boost::json::value(nullptr);
}

// The same moment held once as UTC and once not counts as different. This overload is preferred to
// the generic template below, also for an instant inside an optional.
bool sameValue(const Instant& a, const Instant& b) { return a.micros == b.micros && a.isUtc == b.isUtc; }
template <typename T>
bool sameValue(const T& a, const T& b) {
  return a == b;
}
template <typename T>
bool sameValue(const std::optional<T>& a, const std::optional<T>& b) {
  // Two empty optionals are equal and an empty one never equals a filled one. Past this line both
  // hold a value, so dereferencing them is valid.
  if (!a || !b) return !a && !b;
  return sameValue(*a, *b);
}

template <typename Row>
bool sameRow(const Row& a, const Row& b) {
  bool same = true;
  // The fold cannot stop early, but once `same` is false the `&&` skips the remaining comparisons.
  forEachColumn<Row>([&](const auto& column) { same = same && sameValue(a.*column.row, b.*column.row); });
  return same;
}

// ---- the forms of a write record

// Each field of a write record with its SQL and field names, `rowid` last where it has one.
template <typename Write, typename F>
void forEachWriteField(const Write& write, F&& f) {
  // `f` receives the field still in its wrapper, whether present or absent, and decides itself
  // what absence means.
  forEachColumn<RowOf<Write>>([&](const auto& column) { f(column.sqlName, column.fieldName, write.*column.write); });
  // `rowid` is in no table's column list, so it is added here for just those write records that
  // have such a member.
  if constexpr (requires { write.rowid; }) f("rowid", "rowid", write.rowid);
}

}  // namespace

namespace tables {
// These are filled at program start, in the order written. Code that runs during another source
// file's static initialisation cannot count on them being ready.
const TableDescriptor learningSession = describeTable<LocalLearningSession>();
const TableDescriptor questionAnswer = describeTable<LocalQuestionAnswer>();
const TableDescriptor logbookCar = describeTable<LocalLogbookCar>();
const TableDescriptor logbookCompanion = describeTable<LocalLogbookCompanion>();
const TableDescriptor logbookEntry = describeTable<LocalLogbookEntry>();
const TableDescriptor savedQuestion = describeTable<LocalSavedQuestion>();
const TableDescriptor resourceView = describeTable<LocalResourceView>();
const TableDescriptor goalChange = describeTable<LocalGoalChange>();
const TableDescriptor logbookSignature = describeTable<LocalLogbookSignature>();
const TableDescriptor notificationRead = describeTable<LocalNotificationRead>();
const TableDescriptor notificationTopic = describeTable<LocalNotificationTopic>();
const TableDescriptor logbookEntryTrack = describeTable<LocalLogbookEntryTrack>();
const TableDescriptor logbookSignatureImage = describeTable<LocalLogbookSignatureImage>();
const TableDescriptor offlineRequest = describeTable<LocalOfflineRequest>();
}  // namespace tables

template <typename Row>
Row readRow(const sqlite::Row& row, const std::string& prefix) {
  StoredRowReader reader(row, prefix, RowTable<Row>::names.sqlName);
  Row out;
  // The first column that is missing or breaks its NULL rule throws out of the walk, so a caller
  // gets a complete record or none.
  forEachColumn<Row>([&](const auto& column) { reader.read(column.sqlName, out.*column.row); });
  return out;
}

template <typename Row>
boost::json::object toJson(const Row& row) {
  boost::json::object object;
  // Keys are the field names, not the SQL ones: `last_error` appears as `lastError`. An empty
  // optional is written as null, so its key is still there.
  forEachColumn<Row>([&](const auto& column) { object[column.fieldName] = jsonOf(row.*column.row); });
  return object;
}

template <typename Row>
std::string toString(const Row& row) {
  std::string text = std::string(RowTable<Row>::names.rowName) + "(";
  bool first = true;
  forEachColumn<Row>([&](const auto& column) {
    if (!first) text += ", ";
    first = false;
    text += std::string(column.fieldName) + ": " + detail::valueText(row.*column.row);
  });
  return text + ")";
}

// The JSON form holds every field; instants lose their zone kind and microseconds there, which
// only makes more rows share a hash, never two equal rows differ in it.
template <typename Row>
std::size_t hashRow(const Row& row) {
  return std::hash<std::string>()(json::write(toJson(row)));
}

namespace detail {

template <typename Write>
ColumnMap writeColumns(const Write& write) {
  ColumnMap columns;
  forEachWriteField(write, [&](const char* sqlName, const char*, const auto& field) {
    // An absent field gets no entry at all, whereas a present field holding an empty optional
    // does, which keeps "leave this column alone" apart from "set it to NULL". `value()` is read
    // only after `present()` has said yes.
    if (field.present()) columns.emplace_back(sqlName, storedForm(field.value()));
  });
  return columns;
}

// Unlike `writeColumns`, this lists absent fields too, as `Value.absent()`, so the text shows
// every field of the record.
template <typename Write>
std::string writeText(const Write& write) {
  std::string text = std::string(Write::kName) + "(";
  bool first = true;
  forEachWriteField(write, [&](const char*, const char* fieldName, const auto& field) {
    if (!first) text += ", ";
    first = false;
    text += std::string(fieldName) + ": " +
            (field.present() ? "Value(" + valueText(field.value()) + ")" : std::string("Value.absent()"));
  });
  return text + ")";
}

}  // namespace detail

// The template bodies exist only in this file, so each record needs these explicit instantiations
// for other files to link against. The macro also defines the record's `map…` function and its
// equality, and has to come after all the templates it instantiates.
#define TAVIK_ROW_TABLE_FORMS(Record, mapName)                                                               \
  template Record readRow<Record>(const sqlite::Row&, const std::string&);                                   \
  Record mapName(const sqlite::Row& row, const std::string& prefix) { return readRow<Record>(row, prefix); } \
  bool Record::operator==(const Record& other) const { return sameRow(*this, other); }                       \
  template boost::json::object toJson<Record>(const Record&);                                                \
  template std::string toString<Record>(const Record&);                                                      \
  template std::size_t hashRow<Record>(const Record&);                                                       \
  template ColumnMap detail::writeColumns<RowTable<Record>::Write>(const RowTable<Record>::Write&);          \
  template std::string detail::writeText<RowTable<Record>::Write>(const RowTable<Record>::Write&);

// One line per record of `AllRows`. A new table needs its line here as well as its `RowTable`, its
// place in `AllRows` and its constant in `tables`; without this line, uses elsewhere compile but
// do not link.
TAVIK_ROW_TABLE_FORMS(LocalLearningSession, mapLearningSession)
TAVIK_ROW_TABLE_FORMS(LocalQuestionAnswer, mapQuestionAnswer)
TAVIK_ROW_TABLE_FORMS(LocalLogbookCar, mapLogbookCar)
TAVIK_ROW_TABLE_FORMS(LocalLogbookCompanion, mapLogbookCompanion)
TAVIK_ROW_TABLE_FORMS(LocalLogbookEntry, mapLogbookEntry)
TAVIK_ROW_TABLE_FORMS(LocalSavedQuestion, mapSavedQuestion)
TAVIK_ROW_TABLE_FORMS(LocalResourceView, mapResourceView)
TAVIK_ROW_TABLE_FORMS(LocalGoalChange, mapGoalChange)
TAVIK_ROW_TABLE_FORMS(LocalLogbookSignature, mapLogbookSignature)
TAVIK_ROW_TABLE_FORMS(LocalNotificationRead, mapNotificationRead)
TAVIK_ROW_TABLE_FORMS(LocalNotificationTopic, mapNotificationTopic)
TAVIK_ROW_TABLE_FORMS(LocalLogbookEntryTrack, mapLogbookEntryTrack)
TAVIK_ROW_TABLE_FORMS(LocalLogbookSignatureImage, mapLogbookSignatureImage)
TAVIK_ROW_TABLE_FORMS(LocalOfflineRequest, mapOfflineRequest)

#undef TAVIK_ROW_TABLE_FORMS

}  // namespace offlinedb
