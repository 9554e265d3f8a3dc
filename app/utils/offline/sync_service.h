// The synchronisation service: carries the rows the offline store holds unsynchronised to the
// server, one pass at a time, through an HTTP client and endpoint table of its own. A pass walks
// the kinds in a fixed order, marks what the server accepted, records the error on a row it
// refused and stops as soon as a failure shows that the network or the server is not usable,
// asking for a later pass after a back-off. It never shows anything to the user.
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "models/models/catalog.h"
#include "offlinedb/schema.h"
#include "platform/async/async_lock.h"
#include "platform/async/clock.h"
#include "platform/async/task.h"
#include "platform/async/timer.h"
#include "platform/http/http_client.h"
#include "provider/api_base/api_provider_base.h"
#include "utils/offline/offline_store.h"
#include "utils/offline/sync_host.h"

namespace offline {

// Stamps the one request that SyncApi::send runs: writes carry its request id (a fresh one when
// it has none) and its try number; every request carries the pass's cancellation and the
// receive time-out.
class CustomDioSyncInterceptor : public http::Interceptor {
 public:
  async::Task<std::optional<http::Response>> onRequest(std::shared_ptr<http::Request> request) override;

  std::optional<std::string> requestId;
  std::int64_t attempts = 0;
  async::Duration receiveTimeout{0};
  std::shared_ptr<http::Cancellation> cancellation;
};

struct SyncSettings {
  // Empty: the configured API addresses.
  std::vector<std::string> baseUrls;
  // A server that accepts the connection and never answers gives the request up after this.
  async::Duration receiveTimeout = std::chrono::seconds(120);
  // The longest wait of sign-out for a pass before it stops it.
  async::Duration signOutBound = std::chrono::seconds(15);
};

// The service's own endpoint table: every operation of the provider's, sent through a client
// without response cache or offline queue, whose answers tell nobody.
class SyncApi : public api_base::ApiProviderBase {
 public:
  explicit SyncApi(const SyncSettings& settings);

  CustomDioSyncInterceptor& interceptor() { return *_interceptor; }

  // Runs one endpoint call with the row's attempts (and request id), resetting them afterwards
  // whether the call succeeded or failed; a failure passes on unchanged.
  template <typename T>
  async::Task<T> send(std::function<async::Task<T>()> call, std::int64_t attempts,
                      std::optional<std::string> requestId = std::nullopt) {
    _interceptor->requestId = std::move(requestId);
    _interceptor->attempts = attempts;
    Reset reset{_interceptor.get()};
    if constexpr (std::is_void_v<T>) {
      co_await call();
    } else {
      co_return co_await call();
    }
  }

 private:
  struct Reset {
    CustomDioSyncInterceptor* interceptor;
    ~Reset() {
      interceptor->requestId.reset();
      interceptor->attempts = 0;
    }
  };
  std::shared_ptr<CustomDioSyncInterceptor> _interceptor;
};

// Ends a pass early; no retry when `retryAfter` is none (the service was stopped).
struct SyncAborted : std::runtime_error {
  SyncAborted(std::string reason, std::optional<async::Duration> retryAfter)
      : std::runtime_error(reason), reason(std::move(reason)), retryAfter(retryAfter) {}
  std::string reason;
  std::optional<async::Duration> retryAfter;
};

// The goal-change row as the request body of the goal.
struct LocalGoalChangePatch {
  static std::shared_ptr<models::V2StudentGoalPatch> toPatch(const offlinedb::LocalGoalChange& row);
};

class SyncService {
 public:
  static constexpr async::Duration kDefaultDelay = std::chrono::seconds(2);
  static constexpr async::Duration kBusyDelay = std::chrono::seconds(5);
  static constexpr async::Duration kServerRetry = std::chrono::seconds(180);
  static constexpr async::Duration kRowErrorRetry = std::chrono::seconds(600);
  static constexpr std::int64_t kServerErrorAttempts = 5;
  static constexpr std::size_t kAnswerBatch = 100;

  // The settings of the program: the configured addresses and receive time-out.
  static SyncSettings defaultSettings();

  // Asks for a pass after `delay`; an earlier pending request stays.
  void schedule(async::Duration delay = kDefaultDelay);
  // Runs a pass now, or asks for one in 5 s when a pass is running.
  async::Task<void> sync();
  // Ends a running pass at its next check and cancels its request in flight; drops the timer.
  void stop();
  // Sign-out and the clearing of local data: gives the unsynchronised rows one pass (or lets the
  // running one end) within the bound, then stops the service. When this returns no pass holds
  // the store, so it can be emptied.
  async::Task<void> finishForSignOut();

  bool isRunning() const { return _lock.isLocked(); }
  std::optional<async::MonotonicTime> dueAt() const { return _dueAt; }
  SyncApi& api() { return *_api; }

  // The program builds one at start, over its data provider, and attaches it; tests build
  // their own and attach them when the host is to reach them.
  SyncService(SyncHost& host, SyncSettings settings, async::Clock& clock);
  // An attached service leaves its host's hooks empty.
  ~SyncService();
  SyncService(const SyncService&) = delete;
  SyncService& operator=(const SyncService&) = delete;
  // Becomes the host's scheduler and its sign-out's last pass.
  void attachToHost();

 private:
  async::Task<void> _runPass();
  async::Task<void> _pass();
  // Runs one step of the pass; only an abort ends the pass from there.
  async::Task<void> _step(const char* name, async::Task<void> step);
  void _ensureAlive() const;
  bool _alive() const { return _runGeneration == _generation; }
  // The one frame of every row's push: `push` (not started yet) sends the row and marks it
  // synchronised. An abort ends the pass; any other failure goes to _handleRowError.
  async::Task<void> _pushRow(SyncEntity entity, std::string key, std::int64_t attempts, async::Task<void> push);
  // Either throws SyncAborted, or records the error on the row and returns.
  async::Task<void> _handleRowError(SyncEntity entity, std::string key, std::exception_ptr error, std::int64_t attempts);
  async::Duration _nextTransportRetry();

  async::Task<void> _syncLearningSessions();
  async::Task<void> _syncAnswers();
  struct PendingAnswer {
    std::string clientId;
    std::int64_t attempts;
    boost::json::object payload;
  };
  async::Task<void> _sendAnswerBatch(std::vector<PendingAnswer> batch, std::optional<std::string> requestId);
  // The batch sent under its request id and settled; `sent` says whether the server took it.
  async::Task<void> _postAnswerBatch(std::shared_ptr<models::V2QuestionAnswersPost> post, std::vector<std::string> ids,
                                     std::int64_t attempts, std::optional<std::string> requestId, bool& sent);
  async::Task<void> _syncFinishes();
  async::Task<void> _syncLogbookTable(LogbookTable table);
  async::Task<bool> _dependenciesSynced(LogbookRowData row);
  async::Task<void> _syncLogbookCreate(LogbookTable table, LogbookRowData row);
  async::Task<void> _syncLogbookUpdate(LogbookTable table, LogbookRowData row);
  async::Task<void> _sendLogbookUpdate(LogbookTable table, LogbookRowData row);
  async::Task<void> _syncLogbookDelete(LogbookTable table, LogbookRowData row);
  async::Task<void> _sendLogbookDelete(LogbookTable table, LogbookRowData row);
  async::Task<void> _syncLogbookSignatures();
  async::Task<void> _syncSavedQuestions();
  async::Task<void> _syncResourceViews();
  async::Task<void> _syncGoalChange();
  async::Task<void> _syncNotificationReads();
  async::Task<void> _syncNotificationTopics();
  // One row each, run inside _pushRow.
  async::Task<void> _pushLearningSession(offlinedb::LocalLearningSession row);
  async::Task<void> _pushFinish(offlinedb::LocalLearningSession row);
  async::Task<void> _pushLogbookRow(LogbookTable table, LogbookRowData row);
  async::Task<void> _pushLogbookSignature(offlinedb::LocalLogbookSignature row);
  async::Task<void> _pushSavedQuestion(offlinedb::LocalSavedQuestion row);
  async::Task<void> _pushResourceView(offlinedb::LocalResourceView row);
  async::Task<void> _pushGoalChange(offlinedb::LocalGoalChange row);
  async::Task<void> _pushNotificationRead(offlinedb::LocalNotificationRead row);
  async::Task<void> _pushNotificationTopic(offlinedb::LocalNotificationTopic row);
  async::Task<void> _downloadMissingEntryTracks();
  // One entry's track fetched and stored as the text it came as.
  async::Task<void> _downloadEntryTrack(std::string id);
  async::Task<void> _downloadMissingSignatureImages();

  SyncHost& _host;
  std::unique_ptr<SyncApi> _api;
  async::AsyncLock _lock;
  OfflineStore& _offlineStore;
  async::Clock& _clock;
  SyncSettings _settings;
  async::Timer _timer;
  std::optional<async::MonotonicTime> _dueAt;
  std::int64_t _generation = 0;
  std::int64_t _runGeneration = 0;
  bool _hadRowErrors = false;
  int _transportFailures = 0;
  std::shared_ptr<http::Cancellation> _cancellation;
  bool _attached = false;
};

// Whether a failure of the HTTP client stops a pass: the transport kinds, 401, 403 and 5xx.
bool abortsRun(const http::RequestFailure& failure);
bool isTransportKind(http::FailureKind kind);

// What a failed push says, read once from the exception: the text logged and recorded on the
// row, and for a failure of the HTTP client its status and whether it stops the pass.
struct SyncFailure {
  std::string text;
  bool requestFailure = false;
  std::optional<int> status;
  // abortsRun; `reason` is then the kind's name and the status ("badResponse 503").
  bool abortsRun = false;
  std::string reason;
  // No answer came, for a transport reason: the pass backs off longer each time.
  bool transport = false;

  bool hasStatus(int wanted) const { return status == wanted; }
  // The server answered with an error status. Only then may the row's next push be a new request:
  // after any other failure (no answer, an unreadable or id-less 2xx) the server may hold the row.
  bool answeredWithError() const { return status && (*status < 200 || *status >= 300); }
  // The server itself refused (an error status below 500), so it will not apply the request later.
  bool refusedByServer() const { return answeredWithError() && *status < 500; }
};
SyncFailure describeSyncFailure(const std::exception_ptr& error);

}  // namespace offline
