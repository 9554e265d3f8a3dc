#include "offlinedb/schema.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "models/records/errors.h"
#include "platform/json/json.h"

namespace offlinedb {

namespace {

// Civil date of a day count since 1970-01-01 (Howard Hinnant's algorithm).
void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += (m <= 2);
}

std::string digitsOf(std::int64_t micros) {
  std::int64_t days = micros >= 0 ? micros / 86'400'000'000 : -((-micros + 86'399'999'999) / 86'400'000'000);
  std::int64_t rest = micros - days * 86'400'000'000;
  std::int64_t y;
  unsigned m, d;
  civilFromDays(days, y, m, d);
  auto seconds = rest / 1'000'000;
  auto fraction = rest % 1'000'000;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02lld:%02lld:%02lld.%03lld", static_cast<long long>(y), m, d,
                static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
                static_cast<long long>(seconds % 60), static_cast<long long>(fraction / 1000));
  std::string text = buffer;
  if (fraction % 1000 != 0) {
    std::snprintf(buffer, sizeof buffer, "%03lld", static_cast<long long>(fraction % 1000));
    text += buffer;
  }
  return text;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Where a trailing zone offset ([blank] +-HH[[:]MM]) begins, after a time of day; npos if none.
std::size_t offsetStart(const std::string& text) {
  std::size_t n = text.size();
  for (std::size_t length : {6u, 5u, 3u}) {  // +HH:MM, +HHMM, +HH
    if (n < length + 11) continue;
    std::size_t at = n - length;
    char sign = text[at];
    if (sign != '+' && sign != '-') continue;
    bool ok = isDigit(text[at + 1]) && isDigit(text[at + 2]);
    if (length == 6) ok = ok && text[at + 3] == ':' && isDigit(text[at + 4]) && isDigit(text[at + 5]);
    if (length == 5) ok = ok && isDigit(text[at + 3]) && isDigit(text[at + 4]);
    // The sign must follow a time of day, not be a hyphen of the date.
    if (ok && text.find_first_of("T ", 8) < at) return at;
  }
  return std::string::npos;
}

}  // namespace

std::string instantToText(const Instant& instant) {
  if (instant.isUtc) return digitsOf(instant.micros) + "Z";
  std::int64_t offset = records::utcToLocalMicros(instant.micros) - instant.micros;
  if (offset % 60'000'000 != 0) throw std::invalid_argument("an offset of seconds cannot be stored");
  std::int64_t minutes = offset / 60'000'000;
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, " %c%02lld:%02lld", minutes < 0 ? '-' : '+',
                static_cast<long long>(std::llabs(minutes) / 60), static_cast<long long>(std::llabs(minutes) % 60));
  return digitsOf(instant.micros + offset) + buffer;
}

Instant instantFromText(const std::string& text) {
  try {
    if (offsetStart(text) != std::string::npos) {
      Instant read = records::parseIso8601(text);
      return Instant::local(read.micros);
    }
    bool zoned = !text.empty() && (text.back() == 'Z' || text.back() == 'z');
    Instant read = records::parseIso8601(zoned ? text : text + "Z");
    return Instant::utc(read.micros);
  } catch (const records::FormatError&) {
    throw ReadError("not an instant: \"" + text + "\"");
  }
}

const char* operationName(OfflineOperation operation) {
  switch (operation) {
    case OfflineOperation::create:
      return "create";
    case OfflineOperation::update:
      return "update";
    case OfflineOperation::remove:
      return "delete";
  }
  return "create";
}

OfflineOperation operationFromName(const std::string& name) {
  if (name == "create") return OfflineOperation::create;
  if (name == "update") return OfflineOperation::update;
  if (name == "delete") return OfflineOperation::remove;
  throw ReadError("unknown operation \"" + name + "\"");
}

std::string compactJson(const boost::json::value& value) { return json::write(value); }

JsonObjectText::JsonObjectText(const boost::json::object& object) : _text(json::write(object)) {}
JsonObjectText::JsonObjectText(std::initializer_list<std::pair<boost::json::string_view, boost::json::value_ref>> entries)
    : _text(json::write(boost::json::object(entries))) {}

namespace {

boost::json::value parseJson(const std::string& text) {
  try {
    return json::parse(text);
  } catch (const json::ParseError& error) {
    throw ReadError("not JSON: " + error.reason());
  }
}

}  // namespace

std::string JsonMapConverter::toSql(const boost::json::object& value) { return compactJson(value); }
boost::json::object JsonMapConverter::fromSql(const std::string& text) {
  auto value = parseJson(text);
  if (!value.is_object()) throw ReadError("stored JSON is not an object");
  return std::move(value.as_object());
}

std::string IntListConverter::toSql(const std::vector<std::int64_t>& value) {
  boost::json::array array(value.begin(), value.end());
  return compactJson(array);
}
std::vector<std::int64_t> IntListConverter::fromSql(const std::string& text) {
  auto value = parseJson(text);
  if (!value.is_array()) throw ReadError("stored JSON is not a list");
  std::vector<std::int64_t> result;
  for (const auto& element : value.as_array()) {
    if (element.is_int64()) {
      result.push_back(element.as_int64());
    } else if (element.is_uint64()) {
      result.push_back(static_cast<std::int64_t>(element.as_uint64()));
    } else if (element.is_double()) {
      result.push_back(static_cast<std::int64_t>(std::trunc(element.as_double())));
    } else {
      throw ReadError("list element is not a number");
    }
  }
  return result;
}

std::string StringListConverter::toSql(const std::vector<std::string>& value) {
  boost::json::array array;
  for (const auto& text : value) array.emplace_back(text);
  return compactJson(array);
}
std::vector<std::string> StringListConverter::fromSql(const std::string& text) {
  auto value = parseJson(text);
  if (!value.is_array()) throw ReadError("stored JSON is not a list");
  std::vector<std::string> result;
  for (const auto& element : value.as_array()) {
    if (!element.is_string()) throw ReadError("list element is not a text");
    result.emplace_back(element.as_string());
  }
  return result;
}

std::string StringMapConverter::toSql(const StringMap& value) {
  boost::json::object object;
  for (const auto& [key, text] : value) object[key] = text;
  return compactJson(object);
}
StringMap StringMapConverter::fromSql(const std::string& text) {
  auto value = parseJson(text);
  if (!value.is_object()) throw ReadError("stored JSON is not an object");
  StringMap result;
  for (const auto& entry : value.as_object()) {
    const auto& element = entry.value();
    result.emplace_back(std::string(entry.key()),
                        element.is_string() ? std::string(element.as_string()) : compactJson(element));
  }
  return result;
}

const ColumnDefinition* TableDescriptor::columnByField(const std::string& field) const {
  for (const auto& column : columns) {
    if (field == column.fieldName) return &column;
  }
  return nullptr;
}

std::vector<std::string> validateIntegrity(const TableDescriptor& table, const ColumnMap& columns, bool isInsert) {
  std::vector<std::string> problems;
  for (const auto& column : table.columns) {
    if (column.kind == ValueKind::converted) continue;
    const ColumnWrite* given = nullptr;
    for (const auto& entry : columns) {
      if (entry.first == column.sqlName) given = &entry.second;
    }
    if (given) {
      auto* value = std::get_if<sqlite::Value>(given);
      if (value && sqlite::isNull(*value) && !column.nullable) {
        problems.push_back(std::string(column.fieldName) + ": This column is not nullable");
      }
    } else if (isInsert && column.requiredOnInsert) {
      problems.push_back(std::string(column.fieldName) + ": This value was required, but isn't present");
    }
  }
  return problems;
}

void requireValid(const TableDescriptor& table, const ColumnMap& columns, bool isInsert) {
  auto problems = validateIntegrity(table, columns, isInsert);
  if (problems.empty()) return;
  std::string message = std::string("Invalid data for ") + table.sqlName + ":";
  for (const auto& problem : problems) message += "\n\u2022 " + problem;
  throw InvalidDataError(message);
}

namespace tables {

namespace {
using K = ValueKind;
std::vector<ColumnDefinition> withSync(std::vector<ColumnDefinition> own) {
  std::vector<ColumnDefinition> columns = {
      {"synced", "synced", K::boolean, false, false},     {"version", "version", K::integer, false, false},
      {"attempts", "attempts", K::integer, false, false}, {"last_error", "lastError", K::text, true, false},
      {"created_at", "createdAt", K::instant, false, true},
  };
  columns.insert(columns.end(), own.begin(), own.end());
  return columns;
}
std::vector<ColumnDefinition> withLogbook(std::vector<ColumnDefinition> own) {
  std::vector<ColumnDefinition> columns = {
      {"client_id", "clientId", K::text, false, true},      {"server_id", "serverId", K::text, true, false},
      {"operation", "operation", K::converted, false, true}, {"payload", "payload", K::converted, false, true},
      {"updated_at", "updatedAt", K::instant, false, true},
  };
  columns.insert(columns.end(), own.begin(), own.end());
  return withSync(columns);
}
}  // namespace

const TableDescriptor learningSession{"learning_session", "client_id",
                                      withSync({{"client_id", "clientId", K::text, false, true},
                                                {"server_id", "serverId", K::text, true, false},
                                                {"payload", "payload", K::converted, false, true},
                                                {"finished_at", "finishedAt", K::instant, true, false},
                                                {"finish_synced", "finishSynced", K::boolean, false, false}}),
                                      true};
const TableDescriptor questionAnswer{
    "question_answer", "client_id",
    withSync({{"client_id", "clientId", K::text, false, true},
              {"learning_session_client_id", "learningSessionClientId", K::text, true, false},
              {"payload", "payload", K::converted, false, true}}),
    true};
const TableDescriptor logbookCar{"logbook_car", "client_id", withLogbook({}), true};
const TableDescriptor logbookCompanion{
    "logbook_companion", "client_id",
    withLogbook({{"signature_application", "signatureApplication", K::bytes, true, false}}), true};
const TableDescriptor logbookEntry{"logbook_entry", "client_id",
                                   withLogbook({{"car_client_id", "carClientId", K::text, true, false},
                                                {"companion_client_id", "companionClientId", K::text, true, false},
                                                {"signature_student", "signatureStudent", K::bytes, true, false},
                                                {"signature_companion", "signatureCompanion", K::bytes, true, false}}),
                                   true};
const TableDescriptor savedQuestion{"saved_question", "question_id",
                                    withSync({{"question_id", "questionId", K::integer, false, false},
                                              {"saved_at", "savedAt", K::instant, true, false}}),
                                    true};
const TableDescriptor resourceView{"resource_view", "client_id",
                                   withSync({{"client_id", "clientId", K::text, false, true},
                                             {"resource_id", "resourceId", K::text, false, true},
                                             {"language_id", "languageId", K::text, false, true},
                                             {"view_seconds", "viewSeconds", K::real, false, false}}),
                                   true};
const TableDescriptor goalChange{"goal_change", "id",
                                 withSync({{"id", "id", K::text, false, true},
                                           {"percentage", "percentage", K::real, false, true},
                                           {"target_date", "targetDate", K::instant, false, true},
                                           {"notification_weekdays", "notificationWeekdays", K::converted, false, true},
                                           {"exam_model_ids", "examModelIds", K::converted, false, true}}),
                                 true};
const TableDescriptor logbookSignature{"logbook_signature", "kind",
                                       withSync({{"kind", "kind", K::text, false, true},
                                                 {"signature", "signature", K::bytes, false, true}}),
                                       true};
const TableDescriptor notificationRead{"notification_read", "client_id",
                                       withSync({{"client_id", "clientId", K::text, false, true},
                                                 {"topic", "topic", K::text, false, true},
                                                 {"data", "data", K::converted, false, true}}),
                                       true};
const TableDescriptor notificationTopic{"notification_topic", "topic",
                                        withSync({{"topic", "topic", K::text, false, true},
                                                  {"subscribed", "subscribed", K::boolean, false, true}}),
                                        true};
const TableDescriptor logbookEntryTrack{"logbook_entry_track",
                                        "entry_id",
                                        {{"entry_id", "entryId", K::text, false, true},
                                         {"data_points", "dataPoints", K::text, false, true},
                                         {"created_at", "createdAt", K::instant, false, true}},
                                        false};
const TableDescriptor logbookSignatureImage{"logbook_signature_image",
                                            "url",
                                            {{"url", "url", K::text, false, true},
                                             {"bytes", "bytes", K::bytes, false, true},
                                             {"created_at", "createdAt", K::instant, false, true}},
                                            false};
const TableDescriptor offlineRequest{"offline_request",
                                     "request_id",
                                     {{"request_id", "requestId", K::text, false, true},
                                      {"method", "method", K::text, false, true},
                                      {"path", "path", K::text, false, true},
                                      {"headers", "headers", K::converted, false, true},
                                      {"query_parameters", "queryParameters", K::converted, false, true},
                                      {"body", "body", K::text, true, false},
                                      {"attempts", "attempts", K::integer, false, false},
                                      {"last_error", "lastError", K::text, true, false},
                                      {"created_at", "createdAt", K::instant, false, true}},
                                     false};

}  // namespace tables

const std::vector<const TableDescriptor*>& allTables() {
  using namespace tables;
  static const std::vector<const TableDescriptor*> all = {
      &learningSession, &questionAnswer,   &logbookCar,       &logbookCompanion,  &logbookEntry,
      &savedQuestion,   &resourceView,     &goalChange,       &logbookSignature,  &notificationRead,
      &notificationTopic, &logbookEntryTrack, &logbookSignatureImage, &offlineRequest};
  return all;
}

const std::vector<const TableDescriptor*>& syncableTables() {
  static const std::vector<const TableDescriptor*> syncable(allTables().begin(), allTables().begin() + 11);
  return syncable;
}

namespace {

// Reads one result row's columns by SQL name, with the table's NULL rules.
class Reader {
 public:
  Reader(const sqlite::Row& row, const std::string& prefix, const char* table)
      : _row(row), _prefix(prefix.empty() ? "" : prefix + "."), _table(table) {}

  const sqlite::Value& raw(const char* column) const {
    const sqlite::Value* value = _row.find(_prefix + column);
    if (!value) throw ReadError(std::string("column ") + column + " missing from the result for " + _table);
    return *value;
  }
  bool isNull(const char* column) const { return sqlite::isNull(raw(column)); }
  [[noreturn]] void nullIn(const char* column) const {
    throw ReadError(std::string("NULL in the non-nullable column ") + _table + "." + column);
  }
  std::string text(const char* column) const {
    const auto& value = raw(column);
    if (auto* text = std::get_if<std::string>(&value)) return *text;
    if (sqlite::isNull(value)) nullIn(column);
    if (auto* integer = std::get_if<std::int64_t>(&value)) return std::to_string(*integer);
    if (auto* real = std::get_if<double>(&value)) return compactJson(*real);
    const auto& blob = std::get<Bytes>(value);
    return std::string(blob.begin(), blob.end());
  }
  std::optional<std::string> optText(const char* column) const {
    if (isNull(column)) return std::nullopt;
    return text(column);
  }
  std::int64_t integer(const char* column) const {
    const auto& value = raw(column);
    if (auto* integer = std::get_if<std::int64_t>(&value)) return *integer;
    if (auto* real = std::get_if<double>(&value)) return static_cast<std::int64_t>(*real);
    if (sqlite::isNull(value)) nullIn(column);
    throw ReadError(std::string("not an integer in ") + _table + "." + column);
  }
  double real(const char* column) const {
    const auto& value = raw(column);
    if (auto* real = std::get_if<double>(&value)) return *real;
    if (auto* integer = std::get_if<std::int64_t>(&value)) return static_cast<double>(*integer);
    if (sqlite::isNull(value)) nullIn(column);
    throw ReadError(std::string("not a number in ") + _table + "." + column);
  }
  bool boolean(const char* column) const { return integer(column) != 0; }
  Instant instant(const char* column) const { return instantFromText(text(column)); }
  std::optional<Instant> optInstant(const char* column) const {
    if (isNull(column)) return std::nullopt;
    return instant(column);
  }
  Bytes bytes(const char* column) const {
    const auto& value = raw(column);
    if (auto* blob = std::get_if<Bytes>(&value)) return *blob;
    if (auto* text = std::get_if<std::string>(&value)) return Bytes(text->begin(), text->end());
    if (sqlite::isNull(value)) nullIn(column);
    throw ReadError(std::string("not bytes in ") + _table + "." + column);
  }
  std::optional<Bytes> optBytes(const char* column) const {
    if (isNull(column)) return std::nullopt;
    return bytes(column);
  }
  void sync(SyncableRow& out) const {
    out.synced = boolean("synced");
    out.version = integer("version");
    out.attempts = integer("attempts");
    out.lastError = optText("last_error");
    out.createdAt = instant("created_at");
  }
  void logbook(LocalLogbookRowColumns& out) const {
    sync(out);
    out.clientId = text("client_id");
    out.serverId = optText("server_id");
    out.operation = operationFromName(text("operation"));
    out.payload = JsonMapConverter::fromSql(text("payload"));
    out.updatedAt = instant("updated_at");
  }

 private:
  const sqlite::Row& _row;
  std::string _prefix;
  const char* _table;
};

}  // namespace

LocalLearningSession mapLearningSession(const sqlite::Row& row, const std::string& prefix) {
  Reader r(row, prefix, "learning_session");
  LocalLearningSession out;
  r.sync(out);
  out.clientId = r.text("client_id");
  out.serverId = r.optText("server_id");
  out.payload = JsonMapConverter::fromSql(r.text("payload"));
  out.finishedAt = r.optInstant("finished_at");
  out.finishSynced = r.boolean("finish_synced");
  return out;
}

LocalQuestionAnswer mapQuestionAnswer(const sqlite::Row& row, const std::string& prefix) {
  Reader r(row, prefix, "question_answer");
  LocalQuestionAnswer out;
  r.sync(out);
  out.clientId = r.text("client_id");
  out.learningSessionClientId = r.optText("learning_session_client_id");
  out.payload = JsonMapConverter::fromSql(r.text("payload"));
  return out;
}

LocalSavedQuestion mapSavedQuestion(const sqlite::Row& row, const std::string& prefix) {
  Reader r(row, prefix, "saved_question");
  LocalSavedQuestion out;
  r.sync(out);
  out.questionId = r.integer("question_id");
  out.savedAt = r.optInstant("saved_at");
  return out;
}

LocalResourceView mapResourceView(const sqlite::Row& row, const std::string& prefix) {
  Reader r(row, prefix, "resource_view");
  LocalResourceView out;
  r.sync(out);
  out.clientId = r.text("client_id");
  out.resourceId = r.text("resource_id");
  out.languageId = r.text("language_id");
  out.viewSeconds = r.real("view_seconds");
  return out;
}

LocalGoalChange mapGoalChange(const sqlite::Row& row, const std::string& prefix) {
  Reader r(row, prefix, "goal_change");
  LocalGoalChange out;
  r.sync(out);
  out.id = r.text("id");
  out.percentage = r.real("percentage");
  out.targetDate = r.instant("target_date");
  out.notificationWeekdays = StringListConverter::fromSql(r.text("notification_weekdays"));
  out.examModelIds = IntListConverter::fromSql(r.text("exam_model_ids"));
  return out;
}

LocalNotificationRead mapNotificationRead(const sqlite::Row& row, const std::string& prefix) {
  Reader r(row, prefix, "notification_read");
  LocalNotificationRead out;
  r.sync(out);
  out.clientId = r.text("client_id");
  out.topic = r.text("topic");
  out.data = StringMapConverter::fromSql(r.text("data"));
  return out;
}

LocalNotificationTopic mapNotificationTopic(const sqlite::Row& row, const std::string& prefix) {
  Reader r(row, prefix, "notification_topic");
  LocalNotificationTopic out;
  r.sync(out);
  out.topic = r.text("topic");
  out.subscribed = r.boolean("subscribed");
  return out;
}

LocalLogbookCar mapLogbookCar(const sqlite::Row& row, const std::string& prefix) {
  Reader r(row, prefix, "logbook_car");
  LocalLogbookCar out;
  r.logbook(out);
  return out;
}

LocalLogbookCompanion mapLogbookCompanion(const sqlite::Row& row, const std::string& prefix) {
  Reader r(row, prefix, "logbook_companion");
  LocalLogbookCompanion out;
  r.logbook(out);
  out.signatureApplication = r.optBytes("signature_application");
  return out;
}

LocalLogbookEntry mapLogbookEntry(const sqlite::Row& row, const std::string& prefix) {
  Reader r(row, prefix, "logbook_entry");
  LocalLogbookEntry out;
  r.logbook(out);
  out.carClientId = r.optText("car_client_id");
  out.companionClientId = r.optText("companion_client_id");
  out.signatureStudent = r.optBytes("signature_student");
  out.signatureCompanion = r.optBytes("signature_companion");
  return out;
}

LocalLogbookSignature mapLogbookSignature(const sqlite::Row& row, const std::string& prefix) {
  Reader r(row, prefix, "logbook_signature");
  LocalLogbookSignature out;
  r.sync(out);
  out.kind = r.text("kind");
  out.signature = r.bytes("signature");
  return out;
}

LocalLogbookEntryTrack mapLogbookEntryTrack(const sqlite::Row& row, const std::string& prefix) {
  Reader r(row, prefix, "logbook_entry_track");
  return {r.text("entry_id"), r.text("data_points"), r.instant("created_at")};
}

LocalLogbookSignatureImage mapLogbookSignatureImage(const sqlite::Row& row, const std::string& prefix) {
  Reader r(row, prefix, "logbook_signature_image");
  return {r.text("url"), r.bytes("bytes"), r.instant("created_at")};
}

LocalOfflineRequest mapOfflineRequest(const sqlite::Row& row, const std::string& prefix) {
  Reader r(row, prefix, "offline_request");
  LocalOfflineRequest out;
  out.requestId = r.text("request_id");
  out.method = r.text("method");
  out.path = r.text("path");
  out.headers = JsonMapConverter::fromSql(r.text("headers"));
  out.queryParameters = JsonMapConverter::fromSql(r.text("query_parameters"));
  out.body = r.optText("body");
  out.attempts = r.integer("attempts");
  out.lastError = r.optText("last_error");
  out.createdAt = r.instant("created_at");
  return out;
}

}  // namespace offlinedb
