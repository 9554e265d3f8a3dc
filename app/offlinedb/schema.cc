/*
 * Turns column values into the text SQLite stores and back, and checks a write against its table's
 * columns. Instants are split into calendar digits by integer arithmetic and read back through the
 * records parser, while structured columns go through compact JSON. Text that does not parse, or
 * has the wrong JSON shape, is reported as ReadError. A write is checked by collecting its
 * problems first and throwing them together. The table lists at the end depend on each other: the
 * syncable one is cut from the front of the full one.
 */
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
  // Moves day 0 to 1 March of year 0, so that a leap day falls at the end of a counted year. For
  // 1970-01-01, z is 0 and becomes 719468: era 4, day 135080 of the era, year 369 of it, day 306
  // of that year, month index 10, which gives 1 January.
  z += 719468;
  // Rounds down for negative counts, where plain division would round toward zero: -1 gives era
  // -1, not 0, and keeps doe from going negative.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  // January and February end the counted year that began the March before, so they belong to the
  // next calendar year: 1969 becomes 1970 in the case above.
  y += (m <= 2);
}

std::string digitsOf(std::int64_t micros) {
  // Rounds down so that the rest of the day is never negative. One microsecond before 1970 gives
  // day -1 and a rest of 86,399,999,999, printed as 1969-12-31T23:59:59.999999.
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
  // The fraction has three digits or six: 250,000 microseconds print as .250, and 250,123 get 123
  // appended.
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
    // Demands that the sign sit at index 11 or later, past a ten-character date and its separator,
    // so the "-01" ending 2024-05-01 is not taken for an offset. In "2024-05-01T08:15:30 +02:00"
    // the sign is at 20 and the T at 10.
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
  // The stored offset has only hours and minutes, so one with odd seconds is refused rather than
  // rounded, which would shift the moment on reading.
  if (offset % 60'000'000 != 0) throw std::invalid_argument("an offset of seconds cannot be stored");
  std::int64_t minutes = offset / 60'000'000;
  char buffer[16];
  // The sign is written apart and both parts use the absolute value: -90 minutes gives -01:30,
  // where signed division would leave a minus in the minutes too.
  std::snprintf(buffer, sizeof buffer, " %c%02lld:%02lld", minutes < 0 ? '-' : '+',
                static_cast<long long>(std::llabs(minutes) / 60), static_cast<long long>(std::llabs(minutes) % 60));
  return digitsOf(instant.micros + offset) + buffer;
}

Instant instantFromText(const std::string& text) {
  try {
    if (offsetStart(text) != std::string::npos) {
      Instant read = records::parseIso8601(text);
      // Only the moment is handed on, not the offset read from the text; instantToText works out
      // the offset anew when the instant is written.
      return Instant::local(read.micros);
    }
    bool zoned = !text.empty() && (text.back() == 'Z' || text.back() == 'z');
    // The added Z makes a text without a zone read as UTC.
    Instant read = records::parseIso8601(zoned ? text : text + "Z");
    return Instant::utc(read.micros);
  } catch (const records::FormatError&) {
    throw ReadError("not an instant: \"" + text + "\"");
  }
}

const char* operationName(OfflineOperation operation) {
  switch (operation) {
    case OfflineOperation::create: return "create";
    case OfflineOperation::update: return "update";
    // The stored word differs from the enumerator's name, and operationFromName expects the same
    // word, so the two functions must change together.
    case OfflineOperation::remove: return "delete";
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

// The text is fixed at construction; later changes to the object do not reach it.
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
  // The object is a part of the local value, so without the move it would be copied.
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
      // A fraction is cut toward zero: 3.9 gives 3 and -3.9 gives -3.
      result.push_back(static_cast<std::int64_t>(std::trunc(element.as_double())));
    } else {
      // One element of another kind, null included, fails the whole list.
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
    // A value that is not a string is kept as its JSON text, so 5 reads as "5" and true as "true".
    // Writing the map again stores them as strings.
    result.emplace_back(std::string(entry.key()),
                        element.is_string() ? std::string(element.as_string()) : compactJson(element));
  }
  return result;
}

const ColumnDefinition* TableDescriptor::columnByField(const std::string& field) const {
  for (const auto& column : columns) {
    if (field == column.fieldName) return &column;
  }
  // The search goes by field name, not SQL name, and an unknown name gives null, which callers
  // must test for. A found pointer points into the descriptor's own vector.
  return nullptr;
}

std::vector<std::string> validateIntegrity(const TableDescriptor& table, const ColumnMap& columns, bool isInsert) {
  std::vector<std::string> problems;
  for (const auto& column : table.columns) {
    if (column.kind == ValueKind::converted) continue;
    const ColumnWrite* given = nullptr;
    for (const auto& entry : columns) {
      // The scan does not stop at a match, so the last entry for a repeated column is the one
      // checked. Entries naming no column of the table go unreported.
      if (entry.first == column.sqlName) given = &entry.second;
    }
    if (given) {
      // An SqlExpression yields no value here and passes, since its result is known only when
      // SQLite runs it.
      auto* value = std::get_if<sqlite::Value>(given);
      if (value && sqlite::isNull(*value) && !column.nullable) {
        problems.push_back(std::string(column.fieldName) + ": This column is not nullable");
      }
    } else if (isInsert && column.requiredOnInsert) {
      // Updates may leave out columns, so a missing one counts only on an insert.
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

const std::vector<const TableDescriptor*>& allTables() {
  using namespace tables;
  // The first eleven entries must be the tables with sync columns, because syncableTables cuts by
  // position. The list holds addresses only, so building it reads none of the descriptors.
  static const std::vector<const TableDescriptor*> all = {&learningSession,       &questionAnswer,    &logbookCar,
                                                          &logbookCompanion,      &logbookEntry,      &savedQuestion,
                                                          &resourceView,          &goalChange,        &logbookSignature,
                                                          &notificationRead,      &notificationTopic, &logbookEntryTrack,
                                                          &logbookSignatureImage, &offlineRequest};
  return all;
}

const std::vector<const TableDescriptor*>& syncableTables() {
  // The syncable flag is not consulted. A new syncable table must go before logbookEntryTrack in
  // the list above, and the 11 must grow with it.
  static const std::vector<const TableDescriptor*> syncable(allTables().begin(), allTables().begin() + 11);
  return syncable;
}

}  // namespace offlinedb
