// The JSON, text and equality forms of the row records, from one list of fields per record.
#include "offlinedb/schema.h"

#include <functional>

#include "offlinedb/companions.h"

#include "platform/json/json.h"

namespace offlinedb {

namespace {

// Each record lists its fields in column order as (name, member pointer); every form below walks
// that one list.
template <typename Row, typename F>
void syncFields(F& f) {
  // These five open the JSON object and the text of a record that has them, because its visit
  // calls syncFields before naming its own fields. The pointers name members inherited from
  // SyncableRow, and row.*member still reads them through the derived record.
  f("synced", &Row::synced);
  f("version", &Row::version);
  f("attempts", &Row::attempts);
  f("lastError", &Row::lastError);
  f("createdAt", &Row::createdAt);
}

// Ten fields for the three logbook rows: the five sync fields, then the five that
// LocalLogbookRowColumns adds. A member added to that struct must be listed here too, or equality,
// JSON and text all pass over it.
template <typename Row, typename F>
void logbookFields(F& f) {
  syncFields<Row>(f);
  f("clientId", &Row::clientId);
  f("serverId", &Row::serverId);
  f("operation", &Row::operation);
  f("payload", &Row::payload);
  f("updatedAt", &Row::updatedAt);
}

// Has no body here, so a record type without a specialization below stops the build instead of
// yielding an empty form.
template <typename Row>
struct Fields;

template <>
struct Fields<LocalLearningSession> {
  using R = LocalLearningSession;
  static constexpr const char* name = "LocalLearningSession";
  template <typename F>
  static void visit(F f) {
    // The visitor arrives by value and is handed on by reference, so one copy sees all fields of
    // the record. Since visit returns nothing, results reach the caller only through what the
    // visitor captured by reference.
    syncFields<R>(f);
    f("clientId", &R::clientId);
    f("serverId", &R::serverId);
    f("payload", &R::payload);
    f("finishedAt", &R::finishedAt);
    f("finishSynced", &R::finishSynced);
  }
};
template <>
struct Fields<LocalQuestionAnswer> {
  using R = LocalQuestionAnswer;
  static constexpr const char* name = "LocalQuestionAnswer";
  template <typename F>
  static void visit(F f) {
    syncFields<R>(f);
    f("clientId", &R::clientId);
    f("learningSessionClientId", &R::learningSessionClientId);
    f("payload", &R::payload);
  }
};
template <>
struct Fields<LocalSavedQuestion> {
  using R = LocalSavedQuestion;
  static constexpr const char* name = "LocalSavedQuestion";
  template <typename F>
  static void visit(F f) {
    syncFields<R>(f);
    f("questionId", &R::questionId);
    f("savedAt", &R::savedAt);
  }
};
template <>
struct Fields<LocalResourceView> {
  using R = LocalResourceView;
  static constexpr const char* name = "LocalResourceView";
  template <typename F>
  static void visit(F f) {
    syncFields<R>(f);
    f("clientId", &R::clientId);
    f("resourceId", &R::resourceId);
    f("languageId", &R::languageId);
    f("viewSeconds", &R::viewSeconds);
  }
};
template <>
struct Fields<LocalGoalChange> {
  using R = LocalGoalChange;
  static constexpr const char* name = "LocalGoalChange";
  template <typename F>
  static void visit(F f) {
    syncFields<R>(f);
    f("id", &R::id);
    f("percentage", &R::percentage);
    f("targetDate", &R::targetDate);
    f("notificationWeekdays", &R::notificationWeekdays);
    f("examModelIds", &R::examModelIds);
  }
};
template <>
struct Fields<LocalNotificationRead> {
  using R = LocalNotificationRead;
  static constexpr const char* name = "LocalNotificationRead";
  template <typename F>
  static void visit(F f) {
    syncFields<R>(f);
    f("clientId", &R::clientId);
    f("topic", &R::topic);
    // An ordered list of pairs, so equality depends on order: (a, 1), (b, 2) is not equal to (b,
    // 2), (a, 1).
    f("data", &R::data);
  }
};
template <>
struct Fields<LocalNotificationTopic> {
  using R = LocalNotificationTopic;
  static constexpr const char* name = "LocalNotificationTopic";
  template <typename F>
  static void visit(F f) {
    syncFields<R>(f);
    f("topic", &R::topic);
    f("subscribed", &R::subscribed);
  }
};
template <>
struct Fields<LocalLogbookCar> {
  using R = LocalLogbookCar;
  static constexpr const char* name = "LocalLogbookCar";
  template <typename F>
  static void visit(F f) {
    logbookFields<R>(f);
  }
};
template <>
struct Fields<LocalLogbookCompanion> {
  using R = LocalLogbookCompanion;
  static constexpr const char* name = "LocalLogbookCompanion";
  template <typename F>
  static void visit(F f) {
    logbookFields<R>(f);
    // An absent signature and an empty one stay apart: no value becomes null in the JSON form, a
    // blob without bytes becomes an empty array.
    f("signatureApplication", &R::signatureApplication);
  }
};
template <>
struct Fields<LocalLogbookEntry> {
  using R = LocalLogbookEntry;
  static constexpr const char* name = "LocalLogbookEntry";
  template <typename F>
  static void visit(F f) {
    logbookFields<R>(f);
    f("carClientId", &R::carClientId);
    f("companionClientId", &R::companionClientId);
    f("signatureStudent", &R::signatureStudent);
    f("signatureCompanion", &R::signatureCompanion);
  }
};
template <>
struct Fields<LocalLogbookSignature> {
  using R = LocalLogbookSignature;
  static constexpr const char* name = "LocalLogbookSignature";
  template <typename F>
  static void visit(F f) {
    syncFields<R>(f);
    f("kind", &R::kind);
    f("signature", &R::signature);
  }
};
template <>
struct Fields<LocalLogbookEntryTrack> {
  using R = LocalLogbookEntryTrack;
  static constexpr const char* name = "LocalLogbookEntryTrack";
  template <typename F>
  static void visit(F f) {
    // This row does not derive from SyncableRow, so syncFields would not compile for it; createdAt
    // is a member of its own.
    f("entryId", &R::entryId);
    f("dataPoints", &R::dataPoints);
    f("createdAt", &R::createdAt);
  }
};
template <>
struct Fields<LocalLogbookSignatureImage> {
  using R = LocalLogbookSignatureImage;
  static constexpr const char* name = "LocalLogbookSignatureImage";
  template <typename F>
  static void visit(F f) {
    f("url", &R::url);
    // The JSON form holds one array element per byte, so a picture of 100,000 bytes makes an array
    // of 100,000 numbers, and hashRow builds it as well.
    f("bytes", &R::bytes);
    f("createdAt", &R::createdAt);
  }
};
template <>
struct Fields<LocalOfflineRequest> {
  using R = LocalOfflineRequest;
  static constexpr const char* name = "LocalOfflineRequest";
  template <typename F>
  static void visit(F f) {
    // The request has attempts, lastError and createdAt but neither synced nor version, so its
    // fields are listed singly, in the order of the struct.
    f("requestId", &R::requestId);
    f("method", &R::method);
    f("path", &R::path);
    f("headers", &R::headers);
    f("queryParameters", &R::queryParameters);
    f("body", &R::body);
    f("attempts", &R::attempts);
    f("lastError", &R::lastError);
    f("createdAt", &R::createdAt);
  }
};

// ---- one value in each form

boost::json::value jsonOf(bool value) { return value; }
boost::json::value jsonOf(std::int64_t value) { return value; }
boost::json::value jsonOf(double value) { return value; }
boost::json::value jsonOf(const std::string& value) { return boost::json::string(value); }
// Integer division drops the microseconds toward zero: 1,500 gives 1 and -1,500 gives -1. Whether
// the instant was UTC or local is lost here as well.
boost::json::value jsonOf(const Instant& value) { return value.micros / 1000; }
boost::json::value jsonOf(const Bytes& value) { return boost::json::array(value.begin(), value.end()); }
boost::json::value jsonOf(const boost::json::object& value) { return value; }
boost::json::value jsonOf(const std::vector<std::int64_t>& value) {
  return boost::json::array(value.begin(), value.end());
}
boost::json::value jsonOf(const std::vector<std::string>& value) {
  boost::json::array array;
  for (const auto& text : value) array.emplace_back(text);
  return array;
}
// A key that occurs twice keeps its first position and takes its last text: (a, 1), (b, 2), (a, 3)
// becomes {"a":"3","b":"2"}.
boost::json::value jsonOf(const StringMap& value) {
  boost::json::object object;
  for (const auto& [key, text] : value) object[key] = text;
  return object;
}
boost::json::value jsonOf(OfflineOperation value) { return boost::json::string(operationName(value)); }
// Must stay below the overloads for single values. For a standard type such as std::string,
// argument-dependent lookup does not search this namespace, so only overloads declared above this
// template are found.
template <typename T>
boost::json::value jsonOf(const std::optional<T>& value) {
  return value ? jsonOf(*value) : boost::json::value(nullptr);
}

using detail::valueText;

// The same moment as a UTC and as a local instant counts as different. As a plain function it is
// preferred to the template below when both match equally well.
bool sameValue(const Instant& a, const Instant& b) { return a.micros == b.micros && a.isUtc == b.isUtc; }
template <typename T>
bool sameValue(const T& a, const T& b) {
  return a == b;
}
// Sends the content of an optional instant back to the Instant overload above; the general
// template would use the == of std::optional and skip that rule. Two absent values are equal, an
// absent and a present one are not.
template <typename T>
bool sameValue(const std::optional<T>& a, const std::optional<T>& b) {
  if (!a || !b) return !a && !b;
  return sameValue(*a, *b);
}

template <typename Row>
bool sameRow(const Row& a, const Row& b) {
  bool same = true;
  // Once one field differs, the && skips the remaining comparisons, though the visit still runs
  // through the list. A member missing from Fields is not compared at all.
  Fields<Row>::visit([&](const char*, auto member) { same = same && sameValue(a.*member, b.*member); });
  return same;
}

}  // namespace

// Entries appear in the order of the visit, since a Boost.JSON object keeps insertion order. The
// jsonOf overload is chosen at compile time from the member's type, so a field of a new type needs
// an overload of its own.
template <typename Row>
boost::json::object toJson(const Row& row) {
  boost::json::object object;
  Fields<Row>::visit([&](const char* name, auto member) { object[name] = jsonOf(row.*member); });
  return object;
}

template <typename Row>
std::string toString(const Row& row) {
  std::string text = std::string(Fields<Row>::name) + "(";
  bool first = true;
  Fields<Row>::visit([&](const char* name, auto member) {
    // The flag lives outside the visitor and is captured by reference, so the separator goes
    // before each field but the first and none trails at the end.
    if (!first) text += ", ";
    first = false;
    text += std::string(name) + ": " + valueText(row.*member);
  });
  return text + ")";
}

// The JSON form holds every field; instants lose their zone kind and microseconds there, which
// only makes more rows share a hash, never two equal rows differ in it.
template <typename Row>
std::size_t hashRow(const Row& row) {
  // The row is turned into its whole JSON text for each call, so the cost grows with payloads and
  // blobs. The result of std::hash is only dependable within one run of the program and must not
  // be stored.
  return std::hash<std::string>()(json::write(toJson(row)));
}

// The header only declares the three templates, so each record needs its instantiations here or
// callers elsewhere fail to link. The equality operator is defined here because sameRow and Fields
// are visible in this source file alone. The last line ends in a function body, so uses take no
// semicolon.
#define TAVIK_ROW_RECORD(Row)                                                    \
  template boost::json::object toJson<Row>(const Row&);                         \
  template std::string toString<Row>(const Row&);                               \
  template std::size_t hashRow<Row>(const Row&);                                \
  bool Row::operator==(const Row& other) const { return sameRow(*this, other); }

// A new record needs its Fields specialization above and a line in this list.
TAVIK_ROW_RECORD(LocalLearningSession)
TAVIK_ROW_RECORD(LocalQuestionAnswer)
TAVIK_ROW_RECORD(LocalSavedQuestion)
TAVIK_ROW_RECORD(LocalResourceView)
TAVIK_ROW_RECORD(LocalGoalChange)
TAVIK_ROW_RECORD(LocalNotificationRead)
TAVIK_ROW_RECORD(LocalNotificationTopic)
TAVIK_ROW_RECORD(LocalLogbookCar)
TAVIK_ROW_RECORD(LocalLogbookCompanion)
TAVIK_ROW_RECORD(LocalLogbookEntry)
TAVIK_ROW_RECORD(LocalLogbookSignature)
TAVIK_ROW_RECORD(LocalLogbookEntryTrack)
TAVIK_ROW_RECORD(LocalLogbookSignatureImage)
TAVIK_ROW_RECORD(LocalOfflineRequest)

#undef TAVIK_ROW_RECORD

}  // namespace offlinedb
