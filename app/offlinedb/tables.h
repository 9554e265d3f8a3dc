// One descriptor per table, declared once: each column's SQL name bound to its field in the row
// record and in the write record, and whether an insert must give it. The column's kind and
// nullability follow from the row field's type (an optional is nullable). The readers, the
// writes, the JSON and text forms, equality and the runtime `TableDescriptor`s are all made
// from these lists (tables.cc); the migration scripts among the assets stay the schema itself,
// and a test holds the two together.
#pragma once

#include <boost/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "offlinedb/companions.h"
#include "offlinedb/schema.h"

namespace offlinedb {

template <typename T>
inline constexpr bool isOptionalField = false;
template <typename T>
inline constexpr bool isOptionalField<std::optional<T>> = true;

template <typename T>
struct PlainField {
  using type = T;
};
template <typename T>
struct PlainField<std::optional<T>> {
  using type = T;
};

// The kind a field of type T is stored as.
template <typename T>
constexpr ValueKind kindOfField() {
  using P = typename PlainField<T>::type;
  if constexpr (std::is_same_v<P, std::string>) return ValueKind::text;
  else if constexpr (std::is_same_v<P, bool>) return ValueKind::boolean;
  else if constexpr (std::is_same_v<P, std::int64_t>) return ValueKind::integer;
  else if constexpr (std::is_same_v<P, double>) return ValueKind::real;
  else if constexpr (std::is_same_v<P, Instant>) return ValueKind::instant;
  else if constexpr (std::is_same_v<P, Bytes>) return ValueKind::bytes;
  else return ValueKind::converted;
}

// A write record's field holds the row field's type, except that an object column is written
// from its compact text.
template <typename RowField, typename WriteField>
inline constexpr bool writesField = std::is_same_v<RowField, WriteField> || (std::is_same_v<RowField, boost::json::object> &&
                                                                             std::is_same_v<WriteField, JsonObjectText>);

enum class OnInsert { optional, required };

// One column: SQL name, field name, the row record's member, the write record's member.
template <typename Row, typename Write, typename T, typename W>
struct Column {
  using Field = T;
  static constexpr ValueKind kind = kindOfField<T>();
  static constexpr bool nullable = isOptionalField<T>;

  const char* sqlName;
  const char* fieldName;
  T Row::*row;
  WriteValue<W> Write::*write;
  bool requiredOnInsert;
};

// The members may be those of a base (the sync columns of SyncableRow and SyncWriteColumns).
template <typename Row, typename Write, typename RowOwner, typename T, typename WriteOwner, typename W>
constexpr Column<Row, Write, T, W> column(const char* sqlName, const char* fieldName, T RowOwner::*row,
                                          WriteValue<W> WriteOwner::*write, OnInsert onInsert) {
  static_assert(std::is_base_of_v<RowOwner, Row> && std::is_base_of_v<WriteOwner, Write>);
  static_assert(writesField<T, W>, "the write record's field must hold the row field's type");
  return {sqlName, fieldName, row, write, onInsert == OnInsert::required};
}

// Each table's descriptor: `RowTable<Row>` names its write record, SQL name, key column and
// columns in the schema's order; a table is syncable when its rows are SyncableRows.
template <typename Row>
struct RowTable;

#define TAVIK_COLUMN(sqlName, field, onInsert) column<R, W>(sqlName, #field, &R::field, &W::field, OnInsert::onInsert)

// The five columns every syncable table begins with.
template <typename R, typename W>
constexpr auto syncColumns() {
  return std::tuple{TAVIK_COLUMN("synced", synced, optional), TAVIK_COLUMN("version", version, optional),
                    TAVIK_COLUMN("attempts", attempts, optional), TAVIK_COLUMN("last_error", lastError, optional),
                    TAVIK_COLUMN("created_at", createdAt, required)};
}

// The five columns the logbook tables continue with.
template <typename R, typename W>
constexpr auto logbookColumns() {
  return std::tuple_cat(syncColumns<R, W>(), std::tuple{TAVIK_COLUMN("client_id", clientId, required),
                                                        TAVIK_COLUMN("server_id", serverId, optional),
                                                        TAVIK_COLUMN("operation", operation, required),
                                                        TAVIK_COLUMN("payload", payload, required),
                                                        TAVIK_COLUMN("updated_at", updatedAt, required)});
}

// What names a table: its SQL name, its key column, the row record's name.
struct TableNames {
  const char* sqlName;
  const char* keyColumn;
  const char* rowName;
};

template <typename Row, typename WriteRecord>
struct TableOf {
  using R = Row;
  using W = WriteRecord;
  using Write = WriteRecord;
};

template <>
struct RowTable<LocalLearningSession> : TableOf<LocalLearningSession, OfflineLearningSessionsCompanion> {
  static constexpr TableNames names{"learning_session", "client_id", "LocalLearningSession"};
  static constexpr auto columns = std::tuple_cat(syncColumns<R, W>(),
                                                 std::tuple{TAVIK_COLUMN("client_id", clientId, required),
                                                            TAVIK_COLUMN("server_id", serverId, optional),
                                                            TAVIK_COLUMN("payload", payload, required),
                                                            TAVIK_COLUMN("finished_at", finishedAt, optional),
                                                            TAVIK_COLUMN("finish_synced", finishSynced, optional)});
};

template <>
struct RowTable<LocalQuestionAnswer> : TableOf<LocalQuestionAnswer, OfflineQuestionAnswersCompanion> {
  static constexpr TableNames names{"question_answer", "client_id", "LocalQuestionAnswer"};
  static constexpr auto columns = std::tuple_cat(syncColumns<R, W>(),
                                                 std::tuple{TAVIK_COLUMN("client_id", clientId, required),
                                                            TAVIK_COLUMN("learning_session_client_id",
                                                                         learningSessionClientId, optional),
                                                            TAVIK_COLUMN("payload", payload, required)});
};

template <>
struct RowTable<LocalLogbookCar> : TableOf<LocalLogbookCar, OfflineLogbookCarsCompanion> {
  static constexpr TableNames names{"logbook_car", "client_id", "LocalLogbookCar"};
  static constexpr auto columns = logbookColumns<R, W>();
};

template <>
struct RowTable<LocalLogbookCompanion> : TableOf<LocalLogbookCompanion, OfflineLogbookCompanionsCompanion> {
  static constexpr TableNames names{"logbook_companion", "client_id", "LocalLogbookCompanion"};
  static constexpr auto columns = std::tuple_cat(logbookColumns<R, W>(),
                                                 std::tuple{
                                                     TAVIK_COLUMN("signature_application", signatureApplication, optional)});
};

template <>
struct RowTable<LocalLogbookEntry> : TableOf<LocalLogbookEntry, OfflineLogbookEntriesCompanion> {
  static constexpr TableNames names{"logbook_entry", "client_id", "LocalLogbookEntry"};
  static constexpr auto columns =
      std::tuple_cat(logbookColumns<R, W>(), std::tuple{TAVIK_COLUMN("car_client_id", carClientId, optional),
                                                        TAVIK_COLUMN("companion_client_id", companionClientId, optional),
                                                        TAVIK_COLUMN("signature_student", signatureStudent, optional),
                                                        TAVIK_COLUMN("signature_companion", signatureCompanion, optional)});
};

// The question id is SQLite's row id: an insert may leave it out.
template <>
struct RowTable<LocalSavedQuestion> : TableOf<LocalSavedQuestion, OfflineSavedQuestionsCompanion> {
  static constexpr TableNames names{"saved_question", "question_id", "LocalSavedQuestion"};
  static constexpr auto columns = std::tuple_cat(syncColumns<R, W>(),
                                                 std::tuple{TAVIK_COLUMN("question_id", questionId, optional),
                                                            TAVIK_COLUMN("saved_at", savedAt, optional)});
};

template <>
struct RowTable<LocalResourceView> : TableOf<LocalResourceView, OfflineResourceViewsCompanion> {
  static constexpr TableNames names{"resource_view", "client_id", "LocalResourceView"};
  static constexpr auto columns = std::tuple_cat(syncColumns<R, W>(),
                                                 std::tuple{TAVIK_COLUMN("client_id", clientId, required),
                                                            TAVIK_COLUMN("resource_id", resourceId, required),
                                                            TAVIK_COLUMN("language_id", languageId, required),
                                                            TAVIK_COLUMN("view_seconds", viewSeconds, optional)});
};

template <>
struct RowTable<LocalGoalChange> : TableOf<LocalGoalChange, OfflineGoalChangesCompanion> {
  static constexpr TableNames names{"goal_change", "id", "LocalGoalChange"};
  static constexpr auto columns = std::tuple_cat(
      syncColumns<R, W>(), std::tuple{TAVIK_COLUMN("id", id, required), TAVIK_COLUMN("percentage", percentage, required),
                                      TAVIK_COLUMN("target_date", targetDate, required),
                                      TAVIK_COLUMN("notification_weekdays", notificationWeekdays, required),
                                      TAVIK_COLUMN("exam_model_ids", examModelIds, required)});
};

template <>
struct RowTable<LocalLogbookSignature> : TableOf<LocalLogbookSignature, OfflineLogbookSignaturesCompanion> {
  static constexpr TableNames names{"logbook_signature", "kind", "LocalLogbookSignature"};
  static constexpr auto columns = std::tuple_cat(syncColumns<R, W>(),
                                                 std::tuple{TAVIK_COLUMN("kind", kind, required),
                                                            TAVIK_COLUMN("signature", signature, required)});
};

template <>
struct RowTable<LocalNotificationRead> : TableOf<LocalNotificationRead, OfflineNotificationReadsCompanion> {
  static constexpr TableNames names{"notification_read", "client_id", "LocalNotificationRead"};
  static constexpr auto columns = std::tuple_cat(syncColumns<R, W>(),
                                                 std::tuple{TAVIK_COLUMN("client_id", clientId, required),
                                                            TAVIK_COLUMN("topic", topic, required),
                                                            TAVIK_COLUMN("data", data, required)});
};

template <>
struct RowTable<LocalNotificationTopic> : TableOf<LocalNotificationTopic, OfflineNotificationTopicsCompanion> {
  static constexpr TableNames names{"notification_topic", "topic", "LocalNotificationTopic"};
  static constexpr auto columns = std::tuple_cat(syncColumns<R, W>(),
                                                 std::tuple{TAVIK_COLUMN("topic", topic, required),
                                                            TAVIK_COLUMN("subscribed", subscribed, required)});
};

template <>
struct RowTable<LocalLogbookEntryTrack> : TableOf<LocalLogbookEntryTrack, OfflineLogbookEntryTracksCompanion> {
  static constexpr TableNames names{"logbook_entry_track", "entry_id", "LocalLogbookEntryTrack"};
  static constexpr auto columns = std::tuple{TAVIK_COLUMN("entry_id", entryId, required),
                                             TAVIK_COLUMN("data_points", dataPoints, required),
                                             TAVIK_COLUMN("created_at", createdAt, required)};
};

template <>
struct RowTable<LocalLogbookSignatureImage> : TableOf<LocalLogbookSignatureImage, OfflineLogbookSignatureImagesCompanion> {
  static constexpr TableNames names{"logbook_signature_image", "url", "LocalLogbookSignatureImage"};
  static constexpr auto columns = std::tuple{TAVIK_COLUMN("url", url, required), TAVIK_COLUMN("bytes", bytes, required),
                                             TAVIK_COLUMN("created_at", createdAt, required)};
};

template <>
struct RowTable<LocalOfflineRequest> : TableOf<LocalOfflineRequest, OfflineRequestsCompanion> {
  static constexpr TableNames names{"offline_request", "request_id", "LocalOfflineRequest"};
  static constexpr auto columns = std::tuple{TAVIK_COLUMN("request_id", requestId, required),
                                             TAVIK_COLUMN("method", method, required),
                                             TAVIK_COLUMN("path", path, required),
                                             TAVIK_COLUMN("headers", headers, required),
                                             TAVIK_COLUMN("query_parameters", queryParameters, required),
                                             TAVIK_COLUMN("body", body, optional),
                                             TAVIK_COLUMN("attempts", attempts, optional),
                                             TAVIK_COLUMN("last_error", lastError, optional),
                                             TAVIK_COLUMN("created_at", createdAt, required)};
};

#undef TAVIK_COLUMN

// Reads a result row into its table's row record: every column by its SQL name, prefixed with
// "<prefix>." when one is given (the map… functions of schema.h).
template <typename Row>
Row readRow(const sqlite::Row& row, const std::string& prefix = {});

// The row records of the fourteen tables, in the schema's order.
template <typename... Rows>
struct RowList {
  template <typename F>
  static void each(F&& f) {
    (f(static_cast<Rows*>(nullptr)), ...);
  }
};
using AllRows = RowList<LocalLearningSession, LocalQuestionAnswer, LocalLogbookCar, LocalLogbookCompanion, LocalLogbookEntry,
                        LocalSavedQuestion, LocalResourceView, LocalGoalChange, LocalLogbookSignature, LocalNotificationRead,
                        LocalNotificationTopic, LocalLogbookEntryTrack, LocalLogbookSignatureImage, LocalOfflineRequest>;

}  // namespace offlinedb
