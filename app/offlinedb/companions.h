// The write records of the offline database, one per table: for every column (and `rowid` where
// the table keeps SQLite's hidden row id) either nothing or a given value. Only the given
// columns reach the statement, so SQLite applies the defaults of the others. `insert` takes the
// columns a new row must have; every other column stays absent unless set afterwards.
#pragma once

#include <boost/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "offlinedb/schema.h"

namespace offlinedb {

// One column of a write record: absent, or given. A nullable column's value type is an optional,
// and a given empty optional writes NULL.
template <typename T>
class WriteValue {
 public:
  // Absent by default, so a new write record gives no columns until its fields are assigned.
  WriteValue() = default;
  // Anything a T is made of is a given value: `serverId = std::nullopt` gives NULL.
  template <typename U>
  requires(!std::is_same_v<std::remove_cvref_t<U>, WriteValue> && std::is_constructible_v<T, U>) WriteValue(U&& value)
      : _value(T(std::forward<U>(value))) {}  // NOLINT(google-explicit-constructor)
  // Takes a column back out of the statement. On a nullable column this differs from assigning
  // std::nullopt, which keeps the column in and writes NULL.
  static WriteValue absent() { return {}; }

  // Also true for a given NULL, so on a nullable column it does not say whether there is a value
  // inside.
  bool present() const { return _value.has_value(); }
  // Call only when present() is true; reading an absent value is undefined behaviour.
  const T& value() const { return *_value; }

 private:
  // On a nullable column this is an optional inside an optional: outer empty leaves the column
  // out, outer filled with an empty inner writes NULL. The constructor builds the T first, so that
  // std::nullopt lands in the inner one.
  std::optional<T> _value;
};

namespace detail {

// The argument's exact C++ type picks the overload. A string literal would become a bool before a
// std::string, and a plain int is ambiguous between bool, 64-bit integer and double, so pass the
// column's own type.
sqlite::Value storedForm(bool value);
sqlite::Value storedForm(std::int64_t value);
sqlite::Value storedForm(double value);
sqlite::Value storedForm(const std::string& value);
sqlite::Value storedForm(const Instant& value);
sqlite::Value storedForm(const Bytes& value);
sqlite::Value storedForm(const boost::json::object& value);
sqlite::Value storedForm(const JsonObjectText& value);
sqlite::Value storedForm(const std::vector<std::int64_t>& value);
sqlite::Value storedForm(const std::vector<std::string>& value);
sqlite::Value storedForm(const StringMap& value);
sqlite::Value storedForm(OfflineOperation value);
// Must stay below the plain overloads: for inner types such as std::string or std::int64_t, the
// call inside finds only those declared before it. An empty optional becomes SQL NULL, and one
// holding 5 is stored just like a plain 5.
template <typename T>
sqlite::Value storedForm(const std::optional<T>& value) {
  return value ? storedForm(*value) : sqlite::Value();
}

// These texts are for reading and differ from the stored forms: true shows as "true" but is stored
// as 1, and an operation shows with an "OfflineOperation." prefix but is stored without it.
std::string valueText(bool value);
std::string valueText(std::int64_t value);
std::string valueText(double value);
std::string valueText(const std::string& value);
std::string valueText(const Instant& value);
std::string valueText(const Bytes& value);
std::string valueText(const boost::json::object& value);
std::string valueText(const JsonObjectText& value);
std::string valueText(const std::vector<std::int64_t>& value);
std::string valueText(const std::vector<std::string>& value);
std::string valueText(const StringMap& value);
std::string valueText(OfflineOperation value);
// Kept below the plain overloads for the same lookup reason as storedForm. A text column holding
// the word null prints the same as an empty optional, so the result cannot be parsed back.
template <typename T>
std::string valueText(const std::optional<T>& value) {
  return value ? valueText(*value) : "null";
}

// Takes maps of plain values only, as toColumns() makes them; an SQL expression in a column makes
// it throw.
std::size_t hashColumns(const ColumnMap& columns);
// Returns false as soon as a column holds an SQL expression on either side.
bool sameColumns(const ColumnMap& a, const ColumnMap& b);

// Made from the table's descriptor (tables.h), for each write record.
template <typename Write>
ColumnMap writeColumns(const Write& write);
template <typename Write>
std::string writeText(const Write& write);

}  // namespace detail

// What every write record offers; the columns and their order are the table's descriptor's,
// `rowid` last where the record has one. `table()` is its runtime descriptor.
template <typename Derived>
class WriteRecord {
 public:
  // SQL column name to stored value, the given columns only, in column order.
  ColumnMap toColumns() const { return detail::writeColumns(self()); }
  // "OfflineSavedQuestionsCompanion(synced: Value.absent(), version: Value(1), ...)".
  std::string toString() const { return detail::writeText(self()); }
  // Equal when the same columns are given with equal stored values, whatever the absent ones.
  bool operator==(const Derived& other) const { return detail::sameColumns(toColumns(), other.toColumns()); }
  // Agrees with operator==, as both start from toColumns(): equal records have equal hashes. The
  // column map is built anew on each call, so keep the result when it is needed repeatedly.
  std::size_t hash() const { return detail::hashColumns(toColumns()); }

  // Refuses the write before any SQL runs (InvalidDataError naming this record).
  void requireValid(bool isInsert) const;

 private:
  // The cast holds only when a struct names itself as the template argument. A copied declaration
  // that still names another record would be undefined behaviour.
  const Derived& self() const { return static_cast<const Derived&>(*this); }
};

// The five columns every syncable table begins with.
struct SyncWriteColumns {
  // The insert factories leave this and the next three fields absent, so new rows take the table's
  // defaults unless the caller assigns them.
  WriteValue<bool> synced;
  WriteValue<std::int64_t> version;
  WriteValue<std::int64_t> attempts;
  // In an update, absent keeps the stored error, while std::nullopt clears it to NULL.
  WriteValue<std::optional<std::string>> lastError;
  // The one sync column that each insert factory of the syncable tables asks for.
  WriteValue<Instant> createdAt;
};

// The five columns the logbook tables continue with.
struct LogbookWriteColumns : SyncWriteColumns {
  WriteValue<std::string> clientId;
  // The only one of these five that logbookInsert does not set; it stays absent until a caller
  // assigns it.
  WriteValue<std::optional<std::string>> serverId;
  WriteValue<OfflineOperation> operation;
  WriteValue<JsonObjectText> payload;
  WriteValue<Instant> updatedAt;
};

// Column fields come from the first base and the operations from the second, which reaches the
// fields through self(). The other syncable records follow the same pattern.
struct OfflineLearningSessionsCompanion : SyncWriteColumns, WriteRecord<OfflineLearningSessionsCompanion> {
  static constexpr const char* kName = "OfflineLearningSessionsCompanion";
  // Returns a reference to a shared descriptor and not a copy; requireValid() finds the table's
  // rules through it.
  static const TableDescriptor& table() { return tables::learningSession; }
  WriteValue<std::string> clientId;
  WriteValue<std::optional<std::string>> serverId;
  WriteValue<JsonObjectText> payload;
  // Has three states: absent leaves the column out, std::nullopt writes NULL, and an instant
  // writes its text form.
  WriteValue<std::optional<Instant>> finishedAt;
  // Separate from synced, so setting one does not change the other; insert sets neither.
  WriteValue<bool> finishSynced;
  // Left absent by insert, so SQLite assigns the row id. Giving it on an insert asks for that
  // exact id.
  WriteValue<std::int64_t> rowid;

  static OfflineLearningSessionsCompanion insert(std::string clientId, Instant createdAt, JsonObjectText payload);
};

struct OfflineQuestionAnswersCompanion : SyncWriteColumns, WriteRecord<OfflineQuestionAnswersCompanion> {
  static constexpr const char* kName = "OfflineQuestionAnswersCompanion";
  static const TableDescriptor& table() { return tables::questionAnswer; }
  WriteValue<std::string> clientId;
  // Refers to a session by a text id and not by a row id. Nullable, and not set by insert.
  WriteValue<std::optional<std::string>> learningSessionClientId;
  WriteValue<JsonObjectText> payload;
  WriteValue<std::int64_t> rowid;

  static OfflineQuestionAnswersCompanion insert(std::string clientId, Instant createdAt, JsonObjectText payload);
};

// Adds nothing but the row id to the logbook columns, so insert covers everything this table has
// of its own.
struct OfflineLogbookCarsCompanion : LogbookWriteColumns, WriteRecord<OfflineLogbookCarsCompanion> {
  static constexpr const char* kName = "OfflineLogbookCarsCompanion";
  static const TableDescriptor& table() { return tables::logbookCar; }
  WriteValue<std::int64_t> rowid;

  static OfflineLogbookCarsCompanion insert(std::string clientId, Instant createdAt, OfflineOperation operation,
                                            JsonObjectText payload, Instant updatedAt);
};

struct OfflineLogbookCompanionsCompanion : LogbookWriteColumns, WriteRecord<OfflineLogbookCompanionsCompanion> {
  static constexpr const char* kName = "OfflineLogbookCompanionsCompanion";
  static const TableDescriptor& table() { return tables::logbookCompanion; }
  // An empty Bytes is still a given value and not NULL; assign std::nullopt to write NULL.
  WriteValue<std::optional<Bytes>> signatureApplication;
  WriteValue<std::int64_t> rowid;

  static OfflineLogbookCompanionsCompanion insert(std::string clientId, Instant createdAt, OfflineOperation operation,
                                                  JsonObjectText payload, Instant updatedAt);
};

struct OfflineLogbookEntriesCompanion : LogbookWriteColumns, WriteRecord<OfflineLogbookEntriesCompanion> {
  static constexpr const char* kName = "OfflineLogbookEntriesCompanion";
  static const TableDescriptor& table() { return tables::logbookEntry; }
  // This and the next field are independent and nullable. Since insert sets neither, an entry that
  // refers to a car or a companion needs them assigned afterwards.
  WriteValue<std::optional<std::string>> carClientId;
  WriteValue<std::optional<std::string>> companionClientId;
  // The two signatures are separate columns, so an update can give one and leave the stored other
  // untouched.
  WriteValue<std::optional<Bytes>> signatureStudent;
  WriteValue<std::optional<Bytes>> signatureCompanion;
  WriteValue<std::int64_t> rowid;

  static OfflineLogbookEntriesCompanion insert(std::string clientId, Instant createdAt, OfflineOperation operation,
                                               JsonObjectText payload, Instant updatedAt);
};

// The question id is SQLite's row id itself: no separate rowid field.
struct OfflineSavedQuestionsCompanion : SyncWriteColumns, WriteRecord<OfflineSavedQuestionsCompanion> {
  static constexpr const char* kName = "OfflineSavedQuestionsCompanion";
  static const TableDescriptor& table() { return tables::savedQuestion; }
  // Assign it before inserting a particular question, because insert does not take it.
  WriteValue<std::int64_t> questionId;
  // In an update, std::nullopt removes the stored time, while leaving the field absent keeps it.
  WriteValue<std::optional<Instant>> savedAt;

  static OfflineSavedQuestionsCompanion insert(Instant createdAt);
};

struct OfflineResourceViewsCompanion : SyncWriteColumns, WriteRecord<OfflineResourceViewsCompanion> {
  static constexpr const char* kName = "OfflineResourceViewsCompanion";
  static const TableDescriptor& table() { return tables::resourceView; }
  WriteValue<std::string> clientId;
  WriteValue<std::string> resourceId;
  WriteValue<std::string> languageId;
  // Not a parameter of insert, so a measured duration must be assigned before the write or the
  // table's default applies.
  WriteValue<double> viewSeconds;
  WriteValue<std::int64_t> rowid;

  static OfflineResourceViewsCompanion insert(std::string clientId, Instant createdAt, std::string languageId,
                                              std::string resourceId);
};

struct OfflineGoalChangesCompanion : SyncWriteColumns, WriteRecord<OfflineGoalChangesCompanion> {
  static constexpr const char* kName = "OfflineGoalChangesCompanion";
  static const TableDescriptor& table() { return tables::goalChange; }
  WriteValue<std::string> id;
  WriteValue<double> percentage;
  WriteValue<Instant> targetDate;
  // The whole list is converted into a single column value, so giving it replaces the stored list
  // and cannot add one day to it.
  WriteValue<std::vector<std::string>> notificationWeekdays;
  // Also one column value for the whole list, but made by the integer list converter.
  WriteValue<std::vector<std::int64_t>> examModelIds;
  WriteValue<std::int64_t> rowid;

  static OfflineGoalChangesCompanion insert(std::string id, Instant createdAt, double percentage, Instant targetDate,
                                            std::vector<std::string> notificationWeekdays,
                                            std::vector<std::int64_t> examModelIds);
};

struct OfflineLogbookSignaturesCompanion : SyncWriteColumns, WriteRecord<OfflineLogbookSignaturesCompanion> {
  static constexpr const char* kName = "OfflineLogbookSignaturesCompanion";
  static const TableDescriptor& table() { return tables::logbookSignature; }
  WriteValue<std::string> kind;
  // Not nullable, unlike the signature columns of the entries and companions: this record cannot
  // write NULL here.
  WriteValue<Bytes> signature;
  WriteValue<std::int64_t> rowid;

  static OfflineLogbookSignaturesCompanion insert(Instant createdAt, std::string kind, Bytes signature);
};

struct OfflineNotificationReadsCompanion : SyncWriteColumns, WriteRecord<OfflineNotificationReadsCompanion> {
  static constexpr const char* kName = "OfflineNotificationReadsCompanion";
  static const TableDescriptor& table() { return tables::notificationRead; }
  WriteValue<std::string> clientId;
  WriteValue<std::string> topic;
  // The whole map becomes one column value, so a change to one entry means giving the full map
  // again.
  WriteValue<StringMap> data;
  WriteValue<std::int64_t> rowid;

  static OfflineNotificationReadsCompanion insert(std::string clientId, Instant createdAt, StringMap data,
                                                  std::string topic);
};

struct OfflineNotificationTopicsCompanion : SyncWriteColumns, WriteRecord<OfflineNotificationTopicsCompanion> {
  static constexpr const char* kName = "OfflineNotificationTopicsCompanion";
  static const TableDescriptor& table() { return tables::notificationTopic; }
  WriteValue<std::string> topic;
  // Stored as 1 or 0. Absent is different from false: it leaves the column out of the statement.
  WriteValue<bool> subscribed;
  WriteValue<std::int64_t> rowid;

  static OfflineNotificationTopicsCompanion insert(Instant createdAt, bool subscribed, std::string topic);
};

// Has no sync columns, so it declares createdAt itself and carries no version, attempt count or
// error.
struct OfflineLogbookEntryTracksCompanion : WriteRecord<OfflineLogbookEntryTracksCompanion> {
  static constexpr const char* kName = "OfflineLogbookEntryTracksCompanion";
  static const TableDescriptor& table() { return tables::logbookEntryTrack; }
  WriteValue<std::string> entryId;
  // A plain string that is stored unchanged: neither this type nor storedForm looks at its format.
  WriteValue<std::string> dataPoints;
  WriteValue<Instant> createdAt;
  WriteValue<std::int64_t> rowid;

  static OfflineLogbookEntryTracksCompanion insert(Instant createdAt, std::string dataPoints, std::string entryId);
};

// Also without sync columns; insert gives every column except the row id.
struct OfflineLogbookSignatureImagesCompanion : WriteRecord<OfflineLogbookSignatureImagesCompanion> {
  static constexpr const char* kName = "OfflineLogbookSignatureImagesCompanion";
  static const TableDescriptor& table() { return tables::logbookSignatureImage; }
  WriteValue<std::string> url;
  WriteValue<Bytes> bytes;
  WriteValue<Instant> createdAt;
  WriteValue<std::int64_t> rowid;

  static OfflineLogbookSignatureImagesCompanion insert(Bytes bytes, Instant createdAt, std::string url);
};

// Declares attempts, lastError and createdAt itself instead of using SyncWriteColumns, because it
// has no synced or version column.
struct OfflineRequestsCompanion : WriteRecord<OfflineRequestsCompanion> {
  static constexpr const char* kName = "OfflineRequestsCompanion";
  static const TableDescriptor& table() { return tables::offlineRequest; }
  WriteValue<std::string> requestId;
  WriteValue<std::string> method;
  WriteValue<std::string> path;
  // Held as a parsed object and turned into its stored form only when the columns are made.
  WriteValue<boost::json::object> headers;
  WriteValue<boost::json::object> queryParameters;
  // Absent and NULL are distinct here too: insert leaves the body out, and assigning std::nullopt
  // writes NULL.
  WriteValue<std::optional<std::string>> body;
  // Takes a fixed number only. Counting up from the stored value needs an SQL expression, which
  // goes through custom().
  WriteValue<std::int64_t> attempts;
  WriteValue<std::optional<std::string>> lastError;
  WriteValue<Instant> createdAt;
  WriteValue<std::int64_t> rowid;

  // Headers and query parameters have the same type, as do the three leading strings, so the
  // compiler does not catch arguments in the wrong order.
  static OfflineRequestsCompanion insert(std::string requestId, std::string method, std::string path,
                                         boost::json::object headers, boost::json::object queryParameters,
                                         Instant createdAt);
  // The raw column map of a recorded attempt: `attempts` as the given SQL expression, then
  // `last_error` (NULL for none).
  static ColumnMap custom(SqlExpression attempts, std::optional<std::string> lastError);
};

// Collects the problems first and throws once, so the caller sees all of them together. Two
// problems give a heading line that ends in a colon, then two lines that each begin with a bullet.
// It returns quietly when there are none, and it does not change the record.
template <typename Derived>
void WriteRecord<Derived>::requireValid(bool isInsert) const {
  // Checks the stored forms and not the C++ fields, so absent columns are simply missing from the
  // map. isInsert is passed on and must match the statement that follows.
  auto problems = validateIntegrity(Derived::table(), toColumns(), isInsert);
  if (problems.empty()) return;
  // toString() puts the record's name and its columns into the message, so the text can be long
  // when a payload is given.
  std::string message = "Invalid data for " + toString() + ":";
  for (const auto& problem : problems) message += "\n\u2022 " + problem;
  throw InvalidDataError(message);
}

}  // namespace offlinedb
