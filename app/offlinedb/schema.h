// The offline database's tables as the program sees them: stored forms of values (instants as
// UTC text, booleans 0/1, structured values as compact JSON), the runtime descriptor of each
// table, the row records read back, and the check of a write before any SQL runs. The columns
// of each table are declared once, in tables.h; the descriptors, readers and forms here are made
// from that list.
#pragma once

#include <boost/json.hpp>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "models/records/instant.h"
#include "platform/sqlite/sqlite.h"

namespace offlinedb {

using records::Instant;
using Bytes = sqlite::Blob;

// A stored value that cannot be read back as its column's kind.
class ReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A write refused before it reached SQLite (a NULL in a column that is not nullable, a required
// column missing from an insert).
class InvalidDataError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Instants as text: UTC as 2024-05-01T08:15:30.250123Z (microseconds only when not zero); a
// local instant as the same digits without Z, a blank and its offset (+02:00).
std::string instantToText(const Instant& instant);
// A text ending in a zone offset reads as a local instant with that offset; any other text
// reads as UTC. Throws ReadError on text that is no instant.
Instant instantFromText(const std::string& text);

enum class OfflineOperation { create, update, remove };
const char* operationName(OfflineOperation operation);
OfflineOperation operationFromName(const std::string& name);  // ReadError on other names

// The converters of structured columns.
struct JsonMapConverter {
  static std::string toSql(const boost::json::object& value);
  static boost::json::object fromSql(const std::string& text);
};
struct IntListConverter {
  static std::string toSql(const std::vector<std::int64_t>& value);
  static std::vector<std::int64_t> fromSql(const std::string& text);
};
struct StringListConverter {
  static std::string toSql(const std::vector<std::string>& value);
  static std::vector<std::string> fromSql(const std::string& text);
};
using StringMap = std::vector<std::pair<std::string, std::string>>;  // in the object's order
struct StringMapConverter {
  static std::string toSql(const StringMap& value);
  static StringMap fromSql(const std::string& text);
};

// Compact JSON text: no white space, keys in the object's order.
std::string compactJson(const boost::json::value& value);

// The value of a JSON object column as it is stored: its compact text, written once. Made from an
// object, or from a text that already is one (a record's toJsonText()), which is stored as it is.
class JsonObjectText {
 public:
  JsonObjectText() : _text("{}") {}
  JsonObjectText(const boost::json::object& object);  // NOLINT(google-explicit-constructor)
  // As an object is written in place: {{"key", value}, …}.
  JsonObjectText(std::initializer_list<std::pair<boost::json::string_view, boost::json::value_ref>> entries);
  static JsonObjectText ofText(std::string text) {
    JsonObjectText out;
    out._text = std::move(text);
    return out;
  }
  const std::string& text() const { return _text; }

 private:
  std::string _text;
};

enum class ValueKind { text, integer, real, boolean, instant, bytes, converted };

struct ColumnDefinition {
  const char* sqlName;
  const char* fieldName;
  ValueKind kind;
  bool nullable;
  bool requiredOnInsert;
};

struct TableDescriptor {
  const char* sqlName;
  const char* keyColumn;
  std::vector<ColumnDefinition> columns;
  bool syncable;
  const ColumnDefinition* columnByField(const std::string& field) const;
};

// An SQL expression in place of a value (attempts + 1).
struct SqlExpression {
  std::string sql;
};
using ColumnWrite = std::variant<sqlite::Value, SqlExpression>;
using ColumnMap = std::vector<std::pair<std::string, ColumnWrite>>;  // SQL name to value, in column order

// The problems of a write, "field: problem" per line; empty when it may proceed. Converted
// columns are not checked.
std::vector<std::string> validateIntegrity(const TableDescriptor& table, const ColumnMap& columns, bool isInsert);
// Throws InvalidDataError listing the problems.
void requireValid(const TableDescriptor& table, const ColumnMap& columns, bool isInsert);

// The fourteen tables, in the schema's order (made from tables.h).
namespace tables {
extern const TableDescriptor learningSession, questionAnswer, logbookCar, logbookCompanion, logbookEntry, savedQuestion,
    resourceView, goalChange, logbookSignature, notificationRead, notificationTopic, logbookEntryTrack,
    logbookSignatureImage, offlineRequest;
}
const std::vector<const TableDescriptor*>& allTables();
// The eleven tables with sync columns, in the order pruning and the unsynchronised test walk.
const std::vector<const TableDescriptor*>& syncableTables();

// The common sync columns.
struct SyncableRow {
  bool synced = false;
  std::int64_t version = 0;
  std::int64_t attempts = 0;
  std::optional<std::string> lastError;
  Instant createdAt;
};

struct LocalLearningSession : SyncableRow {
  std::string clientId;
  std::optional<std::string> serverId;
  boost::json::object payload;
  std::optional<Instant> finishedAt;
  bool finishSynced = false;
  bool operator==(const LocalLearningSession& other) const;
};
struct LocalQuestionAnswer : SyncableRow {
  std::string clientId;
  std::optional<std::string> learningSessionClientId;
  boost::json::object payload;
  bool operator==(const LocalQuestionAnswer& other) const;
};
struct LocalSavedQuestion : SyncableRow {
  std::int64_t questionId = 0;
  std::optional<Instant> savedAt;
  bool operator==(const LocalSavedQuestion& other) const;
};
struct LocalResourceView : SyncableRow {
  std::string clientId;
  std::string resourceId;
  std::string languageId;
  double viewSeconds = 0;
  bool operator==(const LocalResourceView& other) const;
};
struct LocalGoalChange : SyncableRow {
  std::string id;
  double percentage = 0;
  Instant targetDate;
  std::vector<std::string> notificationWeekdays;
  std::vector<std::int64_t> examModelIds;
  bool operator==(const LocalGoalChange& other) const;
};
struct LocalNotificationRead : SyncableRow {
  std::string clientId;
  std::string topic;
  StringMap data;
  bool operator==(const LocalNotificationRead& other) const;
};
struct LocalNotificationTopic : SyncableRow {
  std::string topic;
  bool subscribed = false;
  bool operator==(const LocalNotificationTopic& other) const;
};
struct LocalLogbookRowColumns : SyncableRow {
  std::string clientId;
  std::optional<std::string> serverId;
  OfflineOperation operation = OfflineOperation::create;
  boost::json::object payload;
  Instant updatedAt;
};
struct LocalLogbookCar : LocalLogbookRowColumns {
  bool operator==(const LocalLogbookCar& other) const;
};
struct LocalLogbookCompanion : LocalLogbookRowColumns {
  std::optional<Bytes> signatureApplication;
  bool operator==(const LocalLogbookCompanion& other) const;
};
struct LocalLogbookEntry : LocalLogbookRowColumns {
  std::optional<std::string> carClientId;
  std::optional<std::string> companionClientId;
  std::optional<Bytes> signatureStudent;
  std::optional<Bytes> signatureCompanion;
  bool operator==(const LocalLogbookEntry& other) const;
};
struct LocalLogbookSignature : SyncableRow {
  std::string kind;
  Bytes signature;
  bool operator==(const LocalLogbookSignature& other) const;
};
struct LocalLogbookEntryTrack {
  std::string entryId;
  std::string dataPoints;
  Instant createdAt;
  bool operator==(const LocalLogbookEntryTrack& other) const;
};
struct LocalLogbookSignatureImage {
  std::string url;
  Bytes bytes;
  Instant createdAt;
  bool operator==(const LocalLogbookSignatureImage& other) const;
};
struct LocalOfflineRequest {
  std::string requestId;
  std::string method;
  std::string path;
  boost::json::object headers;
  boost::json::object queryParameters;
  std::optional<std::string> body;
  std::int64_t attempts = 0;
  std::optional<std::string> lastError;
  Instant createdAt;
  bool operator==(const LocalOfflineRequest& other) const;
};

// The forms of a row record. `toJson`: one entry per field in field order, keyed by the field
// name; instants as integer milliseconds since 1970, bytes as arrays of byte values, an
// operation by its name, an absent value as null. `toString`: "LocalSavedQuestion(synced:
// false, version: 1, ...)". Equality (the records' operator==) compares every field by content,
// instants by moment and kind of zone; `hashRow` agrees with it.
template <typename Row>
boost::json::object toJson(const Row& row);
template <typename Row>
std::string toString(const Row& row);
template <typename Row>
std::size_t hashRow(const Row& row);

// Reading result rows (`map`): every column of the table by its SQL name, prefixed with
// "<prefix>." when one is given. A NULL in a column that is not nullable, or a converted text
// that does not decode, fails the read with ReadError.
LocalLearningSession mapLearningSession(const sqlite::Row& row, const std::string& prefix = {});
LocalQuestionAnswer mapQuestionAnswer(const sqlite::Row& row, const std::string& prefix = {});
LocalSavedQuestion mapSavedQuestion(const sqlite::Row& row, const std::string& prefix = {});
LocalResourceView mapResourceView(const sqlite::Row& row, const std::string& prefix = {});
LocalGoalChange mapGoalChange(const sqlite::Row& row, const std::string& prefix = {});
LocalNotificationRead mapNotificationRead(const sqlite::Row& row, const std::string& prefix = {});
LocalNotificationTopic mapNotificationTopic(const sqlite::Row& row, const std::string& prefix = {});
LocalLogbookCar mapLogbookCar(const sqlite::Row& row, const std::string& prefix = {});
LocalLogbookCompanion mapLogbookCompanion(const sqlite::Row& row, const std::string& prefix = {});
LocalLogbookEntry mapLogbookEntry(const sqlite::Row& row, const std::string& prefix = {});
LocalLogbookSignature mapLogbookSignature(const sqlite::Row& row, const std::string& prefix = {});
LocalLogbookEntryTrack mapLogbookEntryTrack(const sqlite::Row& row, const std::string& prefix = {});
LocalLogbookSignatureImage mapLogbookSignatureImage(const sqlite::Row& row, const std::string& prefix = {});
LocalOfflineRequest mapOfflineRequest(const sqlite::Row& row, const std::string& prefix = {});

// Stored forms for binding.
inline sqlite::Value sqlText(const std::optional<std::string>& text) {
  return text ? sqlite::Value(*text) : sqlite::Value();
}
inline sqlite::Value sqlInstant(const Instant& instant) { return instantToText(instant); }
inline sqlite::Value sqlInstant(const std::optional<Instant>& instant) {
  return instant ? sqlite::Value(instantToText(*instant)) : sqlite::Value();
}

}  // namespace offlinedb
