// The local-first store: every write of the student goes to a row of the offline database
// first; the synchronisation service pushes the rows that are not synchronised and marks them,
// the data provider overlays them on what it fetches. All state lives in the rows.
#pragma once

#include <boost/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "offlinedb/offline_database.h"
#include "offlinedb/schema.h"
#include "platform/async/clock.h"
#include "platform/async/task.h"

namespace offline {

using offlinedb::Bytes;
using offlinedb::Instant;
using offlinedb::OfflineOperation;

enum class SyncEntity {
  learningSession,
  questionAnswer,
  logbookCar,
  logbookCompanion,
  logbookEntry,
  savedQuestion,
  resourceView,
  goalChange,
  logbookSignature,
  notificationRead,
  notificationTopic,
  offlineRequest,
};
const char* syncEntityName(SyncEntity entity);

enum class LogbookTable { car, companion, entry };
const char* logbookTableName(LogbookTable table);

// One logbook row as the store returns it; the fields a table lacks stay empty.
struct LogbookRowData {
  LogbookTable table = LogbookTable::car;
  std::string clientId;
  std::optional<std::string> serverId;
  OfflineOperation operation = OfflineOperation::create;
  boost::json::object payload;
  bool synced = false;
  std::int64_t attempts = 0;
  std::int64_t version = 0;
  std::optional<std::string> carClientId;
  std::optional<std::string> companionClientId;
  std::optional<Bytes> signatureApplication;
  std::optional<Bytes> signatureStudent;
  std::optional<Bytes> signatureCompanion;
};

// The optional columns of a logbook save; each left out is written as NULL.
struct LogbookRowExtras {
  std::optional<std::string> serverId;
  std::optional<std::string> carClientId;
  std::optional<std::string> companionClientId;
  std::optional<Bytes> signatureApplication;
  std::optional<Bytes> signatureStudent;
  std::optional<Bytes> signatureCompanion;
};

// Texts of at most 2000 UTF-16 code units stay whole; longer ones keep their first 2000.
std::optional<std::string> truncateError(const std::optional<std::string>& text);

class OfflineStore {
 public:
  using Opener = std::function<async::Task<std::shared_ptr<offlinedb::OfflineDatabase>>()>;

  // Set by the database warm-up once it succeeded; cleared when it or an opening fails.
  static inline bool enabled = false;
  static inline Opener databaseOpener;
  static bool isAvailable() { return enabled && static_cast<bool>(databaseOpener); }

  // The program builds one and hands it to the provider; tests build their own on their clocks.
  explicit OfflineStore(async::Clock& clock = async::defaultClock()) : _clock(&clock) {}
  // For the callers not handed one yet: the offline request queue and the signature pictures.
  static OfflineStore& instance();
  // The clock of "now" in the rows.
  void setClock(async::Clock& clock) { _clock = &clock; }

  // Across tables. A failure the server answered with an error status counts as one of the row's
  // attempts, which also gives its next push a new request id; one it did not answer that way (an
  // unreadable or id-less 2xx, a fault of the row's own data) only leaves its text, so the next
  // push is the same request and a server that applied it knows the repetition.
  enum class CountsAsAttempt { yes, no };
  async::Task<void> recordError(SyncEntity entity, std::string key, std::string error,
                                CountsAsAttempt counts = CountsAsAttempt::yes);
  async::Task<void> pruneSynced();
  async::Task<bool> hasUnsyncedData();
  async::Task<void> clearAll();

  // The student whose rows the file holds. `claimOwner` records the student when the file has
  // no owner yet and returns whether the rows belong to that student; rows of another owner
  // must never be pushed or replayed with this student's sign-in.
  async::Task<std::optional<std::string>> ownerStudentId();
  async::Task<bool> claimOwner(std::string studentId);

  // Learning sessions and answers.
  // Payloads: a record's JSON object, as toJsonText() writes it (offlinedb::JsonObjectText::ofText) or as a value.
  async::Task<void> insertLearningSession(std::string clientId, offlinedb::JsonObjectText payload);
  async::Task<std::vector<offlinedb::LocalLearningSession>> unsyncedLearningSessions();
  async::Task<void> markLearningSessionSynced(std::string clientId, std::string serverId);
  async::Task<std::optional<offlinedb::LocalLearningSession>> learningSessionByAnyID(std::string id);
  async::Task<void> markLearningSessionFinished(std::string clientId, Instant finishedAt);
  async::Task<std::vector<offlinedb::LocalLearningSession>> unsyncedLearningSessionFinishes();
  async::Task<void> markLearningSessionFinishSynced(std::string clientId);
  async::Task<void> insertQuestionAnswer(std::string clientId, std::optional<std::string> sessionClientId,
                                         offlinedb::JsonObjectText payload);
  async::Task<std::vector<offlinedb::LocalQuestionAnswer>> unsyncedQuestionAnswers();
  async::Task<std::vector<offlinedb::LocalQuestionAnswer>> allQuestionAnswers();
  async::Task<std::int64_t> unsyncedQuestionAnswerCount();
  async::Task<void> markQuestionAnswersSynced(std::vector<std::string> clientIds);
  async::Task<void> deleteQuestionAnswers(std::vector<std::string> clientIds);

  // Saved questions, resource views, the goal and notifications.
  async::Task<void> saveQuestionSave(std::int64_t questionId, std::optional<Instant> savedAt);
  async::Task<std::vector<offlinedb::LocalSavedQuestion>> savedQuestionChanges(bool onlyUnsynced = false);
  async::Task<void> markQuestionSaveSynced(std::int64_t questionId, std::int64_t version);
  async::Task<void> deleteQuestionSave(std::int64_t questionId);
  async::Task<offlinedb::LocalResourceView> insertResourceView(std::string languageId, std::string resourceId,
                                                               double seconds);
  async::Task<std::vector<offlinedb::LocalResourceView>> resourceViews(bool onlyUnsynced = false);
  async::Task<void> markResourceViewSynced(std::string clientId);
  async::Task<void> deleteResourceView(std::string clientId);
  async::Task<void> saveGoalChange(std::vector<std::int64_t> examModelIds, std::vector<std::string> weekdays,
                                   Instant targetDate, double percentage);
  async::Task<std::optional<offlinedb::LocalGoalChange>> goalChange(bool onlyUnsynced = false);
  async::Task<void> markGoalChangeSynced(std::int64_t version);
  async::Task<void> deleteGoalChange();
  async::Task<offlinedb::LocalNotificationRead> insertNotificationRead(std::string topic, offlinedb::StringMap data);
  async::Task<std::vector<offlinedb::LocalNotificationRead>> notificationReads(bool onlyUnsynced = false);
  async::Task<void> markNotificationReadSynced(std::string clientId);
  async::Task<void> deleteNotificationRead(std::string clientId);
  async::Task<void> saveNotificationTopic(std::string topic, bool subscribed);
  async::Task<std::vector<offlinedb::LocalNotificationTopic>> notificationTopicChanges(bool onlyUnsynced = false);
  async::Task<void> markNotificationTopicSynced(std::string topic, std::int64_t version);
  async::Task<void> deleteNotificationTopicChange(std::string topic);

  // Logbook rows.
  async::Task<LogbookRowData> saveLogbookRow(LogbookTable table, std::string clientId, OfflineOperation operation,
                                             offlinedb::JsonObjectText payload, LogbookRowExtras extras = {});
  async::Task<std::vector<LogbookRowData>> logbookRows(LogbookTable table, bool onlyUnsynced = false);
  async::Task<std::optional<LogbookRowData>> logbookRowByAnyID(LogbookTable table, std::string id);
  async::Task<void> markLogbookRowSynced(LogbookTable table, std::string clientId, std::int64_t version,
                                         std::optional<std::string> serverId = std::nullopt);
  async::Task<void> deleteLogbookRow(LogbookTable table, std::string clientId);
  async::Task<void> saveLogbookSignature(std::string kind, Bytes png);
  async::Task<std::vector<offlinedb::LocalLogbookSignature>> logbookSignatures(bool onlyUnsynced = false);
  async::Task<void> markLogbookSignatureSynced(std::string kind, std::int64_t version);
  async::Task<void> deleteLogbookSignature(std::string kind);
  async::Task<void> saveEntryTrack(std::string entryId, boost::json::array points);
  // The same from the points' JSON list text, as the records write it (toJsonText), stored as it is.
  async::Task<void> saveEntryTrackText(std::string entryId, std::string pointsText);
  async::Task<std::optional<std::vector<boost::json::object>>> entryTrack(std::string entryId);
  async::Task<std::set<std::string>> entryTrackIDs();
  async::Task<void> deleteEntryTrack(std::string entryId);
  async::Task<void> saveSignatureImage(std::string url, Bytes bytes);
  async::Task<std::optional<Bytes>> signatureImage(std::string url);
  async::Task<std::set<std::string>> signatureImageUrls();
  async::Task<void> deleteSignatureImages(std::vector<std::string> urls);
  async::Task<void> pruneSignatureImages(std::set<std::string> keep);

  // The offline request queue.
  async::Task<void> saveOfflineRequest(std::optional<std::string> body, boost::json::object headers, std::string method,
                                       std::string path, boost::json::object queryParameters, std::string requestId);
  async::Task<std::vector<offlinedb::LocalOfflineRequest>> offlineRequests();
  async::Task<void> deleteOfflineRequest(std::string requestId);
  async::Task<void> recordOfflineRequestAttempt(std::string requestId, std::optional<std::string> error = std::nullopt);

 private:
  async::Task<std::shared_ptr<offlinedb::OfflineDatabase>> _db();
  std::string _now() const;
  Instant _nowInstant() const;
  async::Clock* _clock;
};

}  // namespace offline
