/*
 * Converts column values to their SQLite form and to readable text, compares and hashes column
 * maps, and fills new write records. The two conversions are chosen by overload on the C++ type,
 * while comparison and hashing work on the stored forms that come out of the first. The insert
 * factories only fill fields: a column they do not assign stays absent, and nothing here runs SQL.
 * The column map of a request attempt is built by hand, since it carries an SQL expression that a
 * write record's field cannot hold.
 */
#include "offlinedb/companions.h"

#include <functional>

#include "platform/json/json.h"

namespace offlinedb {

namespace detail {

// The cast selects the integer alternative of the value, so true is stored as 1 and false as 0.
sqlite::Value storedForm(bool value) { return static_cast<std::int64_t>(value ? 1 : 0); }
sqlite::Value storedForm(std::int64_t value) { return value; }
sqlite::Value storedForm(double value) { return value; }
sqlite::Value storedForm(const std::string& value) { return value; }
sqlite::Value storedForm(const Instant& value) { return instantToText(value); }
sqlite::Value storedForm(const Bytes& value) { return value; }
sqlite::Value storedForm(const boost::json::object& value) { return JsonMapConverter::toSql(value); }
// The text goes in as it stands, whereas a parsed JSON object above is written out by its
// converter.
sqlite::Value storedForm(const JsonObjectText& value) { return value.text(); }
sqlite::Value storedForm(const std::vector<std::int64_t>& value) { return IntListConverter::toSql(value); }
sqlite::Value storedForm(const std::vector<std::string>& value) { return StringListConverter::toSql(value); }
sqlite::Value storedForm(const StringMap& value) { return StringMapConverter::toSql(value); }
// Stored by name and not by number: reordering the enumerators leaves stored rows readable, but
// changing what operationName returns does not.
sqlite::Value storedForm(OfflineOperation value) { return std::string(operationName(value)); }

namespace {
// Shared layout for lists: the numbers 3 and 5 give "[3, 5]", and an empty list gives "[]". The
// item function turns one element into text.
template <typename List, typename Item>
std::string listText(const List& list, Item item) {
  std::string text = "[";
  for (const auto& element : list) {
    if (text.size() > 1) text += ", ";
    text += item(element);
  }
  return text + "]";
}
}  // namespace

std::string valueText(bool value) { return value ? "true" : "false"; }
std::string valueText(std::int64_t value) { return std::to_string(value); }
std::string valueText(double value) {
  std::string text;
  // Uses the JSON number writer because std::to_string would print 0.5 as 0.500000.
  json::appendReal(text, value);
  return text;
}
std::string valueText(const std::string& value) { return value; }
std::string valueText(const Instant& value) { return instantToText(value); }
std::string valueText(const Bytes& value) {
  // std::to_string promotes the byte to a number, so the bytes 0 and 255 print as "[0, 255]" and
  // not as raw characters.
  return listText(value, [](std::uint8_t byte) { return std::to_string(byte); });
}
std::string valueText(const boost::json::object& value) { return json::write(value); }
std::string valueText(const JsonObjectText& value) { return value.text(); }
std::string valueText(const std::vector<std::int64_t>& value) {
  return listText(value, [](std::int64_t number) { return std::to_string(number); });
}
std::string valueText(const std::vector<std::string>& value) {
  return listText(value, [](const std::string& text) { return text; });
}
std::string valueText(const StringMap& value) {
  std::string text = "{";
  for (const auto& [key, entry] : value) {
    // The opening brace alone is one character, and each entry adds at least the ": ", so only the
    // first entry goes without a separator.
    if (text.size() > 1) text += ", ";
    text += key + ": " + entry;
  }
  return text + "}";
}
std::string valueText(OfflineOperation value) { return std::string("OfflineOperation.") + operationName(value); }

// Compares position by position, so the same columns in another order count as different. Maps
// from toColumns() follow the table's column order, which makes this enough for write records.
bool sameColumns(const ColumnMap& a, const ColumnMap& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].first != b[i].first) return false;
    const auto* left = std::get_if<sqlite::Value>(&a[i].second);
    const auto* right = std::get_if<sqlite::Value>(&b[i].second);
    if (!left || !right) return false;  // write records hold values, never expressions
    // The kind of value counts as well as its content: the integer 1 and the real 1.0 are unequal.
    // A real that is NaN is unequal even to itself.
    if (*left != *right) return false;
  }
  return true;
}

// Mixes name, kind and content of each column, in order, so maps that sameColumns finds equal also
// hash equal. An empty map hashes to 0.
std::size_t hashColumns(const ColumnMap& columns) {
  std::size_t hash = 0;
  // The running hash is shifted into each step, so the result depends on the order of the parts.
  auto mix = [&hash](std::size_t part) { hash ^= part + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2); };
  for (const auto& [name, write] : columns) {
    mix(std::hash<std::string>()(name));
    // Throws std::bad_variant_access for a column holding an SQL expression, where sameColumns
    // would return false. Only maps of plain values belong here.
    const auto& value = std::get<sqlite::Value>(write);
    // The kind goes in before the content because a text and a blob of the same bytes have the
    // same content hash. A NULL matches none of the cases below and adds only this index.
    mix(value.index());
    if (auto* integer = std::get_if<std::int64_t>(&value)) mix(std::hash<std::int64_t>()(*integer));
    if (auto* real = std::get_if<double>(&value)) mix(std::hash<double>()(*real));
    if (auto* text = std::get_if<std::string>(&value)) mix(std::hash<std::string>()(*text));
    if (auto* blob = std::get_if<Bytes>(&value)) {
      // Views the blob's bytes as characters to hash them without a copy. The length is passed
      // along, so zero bytes inside the blob count too.
      mix(std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(blob->data()), blob->size())));
    }
  }
  return hash;
}

}  // namespace detail

// Gives three columns; the sync state, server id and finish columns stay absent, so a new row gets
// the table's defaults for them.
OfflineLearningSessionsCompanion OfflineLearningSessionsCompanion::insert(std::string clientId, Instant createdAt,
                                                                          JsonObjectText payload) {
  OfflineLearningSessionsCompanion write;
  write.clientId = std::move(clientId);
  write.createdAt = createdAt;
  write.payload = std::move(payload);
  return write;
}

// The session's client id is not among the parameters; an answer that belongs to a session needs
// learningSessionClientId set before the write.
OfflineQuestionAnswersCompanion OfflineQuestionAnswersCompanion::insert(std::string clientId, Instant createdAt,
                                                                        JsonObjectText payload) {
  OfflineQuestionAnswersCompanion write;
  write.clientId = std::move(clientId);
  write.createdAt = createdAt;
  write.payload = std::move(payload);
  return write;
}

namespace {
// One body for the three logbook tables, whose required columns are the same. Write needs the
// fields of LogbookWriteColumns; serverId and the columns of a single table, such as signatures,
// are left to the caller.
template <typename Write>
Write logbookInsert(std::string clientId, Instant createdAt, OfflineOperation operation, JsonObjectText payload,
                    Instant updatedAt) {
  Write write;
  write.clientId = std::move(clientId);
  write.createdAt = createdAt;
  write.operation = operation;
  write.payload = std::move(payload);
  write.updatedAt = updatedAt;
  return write;
}
}  // namespace

// The explicit template argument picks the record type, since it cannot be deduced from the
// parameters.
OfflineLogbookCarsCompanion OfflineLogbookCarsCompanion::insert(std::string clientId, Instant createdAt,
                                                                OfflineOperation operation, JsonObjectText payload,
                                                                Instant updatedAt) {
  return logbookInsert<OfflineLogbookCarsCompanion>(std::move(clientId), createdAt, operation, std::move(payload),
                                                    updatedAt);
}

OfflineLogbookCompanionsCompanion OfflineLogbookCompanionsCompanion::insert(std::string clientId, Instant createdAt,
                                                                            OfflineOperation operation,
                                                                            JsonObjectText payload, Instant updatedAt) {
  return logbookInsert<OfflineLogbookCompanionsCompanion>(std::move(clientId), createdAt, operation, std::move(payload),
                                                          updatedAt);
}

OfflineLogbookEntriesCompanion OfflineLogbookEntriesCompanion::insert(std::string clientId, Instant createdAt,
                                                                      OfflineOperation operation, JsonObjectText payload,
                                                                      Instant updatedAt) {
  return logbookInsert<OfflineLogbookEntriesCompanion>(std::move(clientId), createdAt, operation, std::move(payload),
                                                       updatedAt);
}

// Leaves questionId absent, in which case SQLite would choose the row id itself. A caller that
// means a particular question must set it before the write.
OfflineSavedQuestionsCompanion OfflineSavedQuestionsCompanion::insert(Instant createdAt) {
  OfflineSavedQuestionsCompanion write;
  write.createdAt = createdAt;
  return write;
}

// The language id comes before the resource id, the reverse of the field order. Both are strings,
// so swapped arguments would compile.
OfflineResourceViewsCompanion OfflineResourceViewsCompanion::insert(std::string clientId, Instant createdAt,
                                                                    std::string languageId, std::string resourceId) {
  OfflineResourceViewsCompanion write;
  write.clientId = std::move(clientId);
  write.createdAt = createdAt;
  write.languageId = std::move(languageId);
  write.resourceId = std::move(resourceId);
  return write;
}

// Both lists count as given even when empty, so an empty list is written out instead of leaving
// the column to its default.
OfflineGoalChangesCompanion OfflineGoalChangesCompanion::insert(std::string id, Instant createdAt, double percentage,
                                                                Instant targetDate,
                                                                std::vector<std::string> notificationWeekdays,
                                                                std::vector<std::int64_t> examModelIds) {
  OfflineGoalChangesCompanion write;
  write.id = std::move(id);
  write.createdAt = createdAt;
  write.percentage = percentage;
  write.targetDate = targetDate;
  write.notificationWeekdays = std::move(notificationWeekdays);
  write.examModelIds = std::move(examModelIds);
  return write;
}

OfflineLogbookSignaturesCompanion OfflineLogbookSignaturesCompanion::insert(Instant createdAt, std::string kind,
                                                                            Bytes signature) {
  OfflineLogbookSignaturesCompanion write;
  write.createdAt = createdAt;
  write.kind = std::move(kind);
  write.signature = std::move(signature);
  return write;
}

// An empty data map is still a given value and goes into the statement.
OfflineNotificationReadsCompanion OfflineNotificationReadsCompanion::insert(std::string clientId, Instant createdAt,
                                                                            StringMap data, std::string topic) {
  OfflineNotificationReadsCompanion write;
  write.clientId = std::move(clientId);
  write.createdAt = createdAt;
  write.data = std::move(data);
  write.topic = std::move(topic);
  return write;
}

// Takes the flag explicitly, so false is written as 0 and does not depend on the column's default.
OfflineNotificationTopicsCompanion OfflineNotificationTopicsCompanion::insert(Instant createdAt, bool subscribed,
                                                                              std::string topic) {
  OfflineNotificationTopicsCompanion write;
  write.createdAt = createdAt;
  write.subscribed = subscribed;
  write.topic = std::move(topic);
  return write;
}

// The points come before the entry id and both are strings, so the compiler cannot notice a swap.
OfflineLogbookEntryTracksCompanion OfflineLogbookEntryTracksCompanion::insert(Instant createdAt, std::string dataPoints,
                                                                              std::string entryId) {
  OfflineLogbookEntryTracksCompanion write;
  write.createdAt = createdAt;
  write.dataPoints = std::move(dataPoints);
  write.entryId = std::move(entryId);
  return write;
}

OfflineLogbookSignatureImagesCompanion OfflineLogbookSignatureImagesCompanion::insert(Bytes bytes, Instant createdAt,
                                                                                      std::string url) {
  OfflineLogbookSignatureImagesCompanion write;
  write.bytes = std::move(bytes);
  write.createdAt = createdAt;
  write.url = std::move(url);
  return write;
}

// Leaves body, attempts and lastError absent. A request with a body needs it assigned to the
// returned record before the write.
OfflineRequestsCompanion OfflineRequestsCompanion::insert(std::string requestId, std::string method, std::string path,
                                                          boost::json::object headers, boost::json::object queryParameters,
                                                          Instant createdAt) {
  OfflineRequestsCompanion write;
  write.requestId = std::move(requestId);
  write.method = std::move(method);
  write.path = std::move(path);
  write.headers = std::move(headers);
  write.queryParameters = std::move(queryParameters);
  write.createdAt = createdAt;
  return write;
}

// Both columns are in the map at all times, so an attempt without an error overwrites an earlier
// error with NULL. The map holds an expression, so it must not go to hashColumns, and sameColumns
// finds it unequal even to itself.
ColumnMap OfflineRequestsCompanion::custom(SqlExpression attempts, std::optional<std::string> lastError) {
  return {{"attempts", std::move(attempts)}, {"last_error", sqlText(lastError)}};
}

}  // namespace offlinedb
