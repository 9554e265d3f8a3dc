/*
 * Pushes rows recorded offline to the server, then downloads entry tracks and signature images for
 * the offline logbook. schedule arms one timer that starts sync; _runPass takes the lock and _pass
 * runs the steps in a fixed order. A push step reads the waiting rows, sends them through _api
 * under a request id that survives unanswered tries, and marks them in the store afterwards.
 * Failures either end the pass as SyncAborted, which carries the retry delay, or are recorded on
 * the row while the others continue. stop raises the generation and cancels the request in flight;
 * the _ensureAlive checks between awaits then end the pass.
 */
#include "utils/offline/sync_service.h"

#include <algorithm>
#include <set>

#include "models/models/communication.h"
#include "models/models/learning.h"
#include "models/models/logbook.h"
#include "models/models/account.h"
#include "platform/http/uuid.h"
#include "platform/json/json.h"
#include "provider/api/api_provider.h"  // multipartFilePngFromBytes only: the provider is reached through SyncHost
#include "provider/api/logbook_forms.h"
#include "provider/api/signature_image_cache.h"
#include "ui/log/logger.h"
#include "utils/env/environment.h"
#include "utils/network/dio.h"
#include "utils/offline/pending_rows.h"

namespace offline {

namespace {

using namespace std::chrono_literals;

void log(const std::string& text) { ui::Logger().debug("SyncService: " + text); }

// A create is done only when the server named the record it made: an answer without an id
// (an empty object, a proxy's "{}") leaves the row pending, so nothing later refers to "".
template <typename Record>
const std::string& createdId(const std::shared_ptr<Record>& record) {
  // Callers evaluate createdId as an argument of the store's mark call, so a throw here happens
  // before anything is marked.
  if (!record) throw network::ParseTypeError("type 'Null' is not a subtype of the expected result");
  if (record->id.empty()) throw std::runtime_error("the server's answer to the create carries no id");
  // The reference points into the record, so the caller has to keep its shared_ptr alive until the
  // store call has finished.
  return record->id;
}

// An empty id counts as none. The logbook and finish pushes test this before they dereference
// row.serverId.
bool hasServerId(const std::optional<std::string>& id) { return id && !id->empty(); }

// The request id of one try of a row: the same for every send of the row's content until the
// server answered it with an error status (its attempts grow, recordError), so a send whose answer
// never came or did not read (a cut connection, a program ended while waiting, a 2xx without the
// created id) goes again under the same id and the server, which recognises a repetition by that
// id alone, stores the row once. `stamp` tells
// apart rows whose key is no random client id (a saved question, the goal).
std::string tryId(SyncEntity entity, std::string_view key, std::int64_t version, std::int64_t attempts,
                  std::int64_t stamp = 0) {
  // Has to stay fixed: with another namespace, rows that are still pending would get new ids, and
  // a repeated send would no longer be recognised as the same request.
  static constexpr const char* kNamespace = "8f1d3b52-6c0e-4a79-b2d4-5e9a7c3f1b60";
  std::string name = syncEntityName(entity);
  name += ' ';
  name += key;
  // For key "abc create", version 2 and attempts 1 the name ends in "abc create 2 1 0". Once the
  // row's attempts become 2 it ends in "abc create 2 2 0", which gives another UUID. Equal inputs
  // give the same id, even after a restart.
  for (const std::int64_t part : {version, attempts, stamp}) name += ' ' + std::to_string(part);
  return http::uuidV5(kNamespace, name);
}

// Keeps absent and empty apart: no bytes at all stay nullopt, while an empty byte list becomes an
// empty string.
std::optional<std::string> asText(const std::optional<offlinedb::Bytes>& bytes) {
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

SyncEntity entityOf(LogbookTable table) {
  switch (table) {
    case LogbookTable::car: return SyncEntity::logbookCar;
    case LogbookTable::companion: return SyncEntity::logbookCompanion;
    case LogbookTable::entry: return SyncEntity::logbookEntry;
  }
  // Reached only with a value outside the three enumerators. The switch has no default, so a
  // compiler that warns about unhandled enumerators can point here when a table is added.
  return SyncEntity::logbookCar;
}

network::Multipart entryFormData(const LogbookRowData& row) {
  return provider::logbookForm(json::write(row.payload), {{"signature_student", asText(row.signatureStudent)},
                                                          {"signature_companion", asText(row.signatureCompanion)}});
}

network::Multipart companionFormData(const LogbookRowData& row) {
  return provider::logbookForm(json::write(row.payload), {{"signature_application", asText(row.signatureApplication)}});
}

}  // namespace

// Rethrows the stored exception to sort it by type. A RequestFailure alone fills in status,
// abortsRun, reason and transport; for other errors these keep their defaults and just the text is
// set. The pointer must not be null, since rethrowing a null exception_ptr is undefined, so
// callers test it first.
SyncFailure describeSyncFailure(const std::exception_ptr& error) {
  SyncFailure out;
  try {
    std::rethrow_exception(error);
  } catch (const http::RequestFailure& failure) {
    out.text = failure.what();
    out.requestFailure = true;
    out.status = failure.status();
    out.abortsRun = abortsRun(failure);
    out.reason = std::string(http::failureKindName(failure.kind()));
    // The reason ends up in the log line of an aborted pass: the kind's name alone, or followed by
    // the status, as in "<kind> 503".
    if (out.status) out.reason += " " + std::to_string(*out.status);
    // Transport means that no answer came at all. _handleRowError then uses the growing delay
    // instead of the fixed kServerRetry.
    out.transport = !out.status && isTransportKind(failure.kind());
  } catch (const std::exception& e) {
    out.text = e.what();
  } catch (...) {
    out.text = "unknown error";
  }
  return out;
}

namespace {

// A finish, a delete or a withdrawal whose target the server no longer knows has nothing left to
// do: its 404 counts as done.
template <typename T>
async::Task<void> unlessGone(async::Task<T> send) {
  // The failure is taken as a value and inspected. Any result of T is dropped, so a caller learns
  // only that the request is settled, not whether the target was still there.
  const auto outcome = co_await async::tryAwait(std::move(send));
  const auto sent = outcome.error;
  if (sent && !describeSyncFailure(sent).hasStatus(404)) std::rethrow_exception(sent);
}

// A stopped run goes on unwinding: a step keeps only its own failures.
void passOnAbort(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const SyncAborted&) {
    // A bare throw keeps the original SyncAborted with its reason and retryAfter, which _runPass
    // reads to schedule the next pass.
    throw;
  } catch (...) {
    return;  // the step's own failure, kept by the caller
  }
}

}  // namespace

// Unknown is included, so a failure without a status that could not be classified also ends the
// pass instead of being blamed on the row.
bool isTransportKind(http::FailureKind kind) {
  using K = http::FailureKind;
  return kind == K::ConnectionError || kind == K::ConnectionTimeout || kind == K::SendTimeout || kind == K::ReceiveTimeout ||
         kind == K::BadCertificate || kind == K::Unknown;
}

// Separates trouble that would hit the following rows as well from trouble with one row. A timeout
// without a status, a 401, a 403 and a 503 give true; a 404 or a 422 gives false. A transport kind
// that does carry a status is judged by that status.
bool abortsRun(const http::RequestFailure& failure) {
  if (isTransportKind(failure.kind()) && !failure.status()) return true;
  const auto status = failure.status();
  return status && (*status == 401 || *status == 403 || *status >= 500);
}

// Stamps each request of the sync client with the interceptor's current values. Requests other
// than GET also get an id and a try number: attempts 0 is sent as retry 1. Without a set requestId
// a random one is used, and a repeated send could then not be matched to the first.
async::Task<std::optional<http::Response>> CustomDioSyncInterceptor::onRequest(std::shared_ptr<http::Request> request) {
  if (request->method != "GET") {
    request->headers.set("X-Request-ID", requestId ? *requestId : http::uuidV4());
    request->headers.set("X-Request-Retry", std::to_string(attempts + 1));
  }
  request->receiveTimeout = receiveTimeout;
  // _runPass puts a new token here for each pass, so that stop can cut off the request in flight.
  request->cancellation = cancellation;
  co_return std::nullopt;
}

// The client and _interceptor share one interceptor object; values set later through interceptor()
// therefore apply to requests the client sends from then on.
SyncApi::SyncApi(const SyncSettings& settings) : _interceptor(std::make_shared<CustomDioSyncInterceptor>()) {
  _interceptor->receiveTimeout = settings.receiveTimeout;
  auto client = network::buildBaseDio();
  client->addInterceptor(_interceptor);
  // Base URLs in the settings replace the app's own endpoints entirely; the two lists are not
  // merged.
  std::vector<std::string> bases = settings.baseUrls.empty() ? network::requestStamps().apiEndpoints() : settings.baseUrls;
  replaceApi(std::make_shared<network::DioParser>(std::move(client), std::move(bases)));
}

std::shared_ptr<models::V2StudentGoalPatch> LocalGoalChangePatch::toPatch(const offlinedb::LocalGoalChange& row) {
  auto patch = std::make_shared<models::V2StudentGoalPatch>();
  patch->percentage = row.percentage;
  patch->targetDate = row.targetDate;
  patch->selectedNotificationWeekdays = row.notificationWeekdays;
  patch->currentlyStudyingExamModelIDs = row.examModelIds;
  return patch;
}

// ---- life

SyncService::SyncService(SyncHost& host, SyncSettings settings, async::Clock& clock)
    : _host(host),
      _api(std::make_unique<SyncApi>(settings)),
      _offlineStore(host.offlineStore()),
      _clock(clock),
      _settings(std::move(settings)),
      _timer(clock) {}

SyncService::~SyncService() {
  // A service that was not attached must leave the host's hooks alone, as they may belong to
  // another one. An attached service clears them because they capture this. The host therefore has
  // to outlive the service.
  if (!_attached) return;
  _host.scheduleSync = nullptr;
  _host.finishSyncForSignOut = nullptr;
}

void SyncService::attachToHost() {
  // Both hooks hold a bare this pointer; the destructor relies on this flag to know that it must
  // remove them.
  _attached = true;
  _host.scheduleSync = [this](std::chrono::milliseconds delay) { schedule(delay); };
  _host.finishSyncForSignOut = [this] { return finishForSignOut(); };
}

SyncSettings SyncService::defaultSettings() {
  SyncSettings settings;
  settings.receiveTimeout = std::chrono::seconds(env::backgroundReceiveTimeoutSeconds());
  return settings;
}

// ---- scheduling

void SyncService::schedule(async::Duration delay) {
  if (!OfflineStore::isAvailable()) return;
  const async::MonotonicTime due = _clock.now() + delay;
  // One timer serves all callers and the earliest due time wins. With a pass due in 30 s, a call
  // with 60 s changes nothing, while a call with 5 s cancels the timer and arms it again for 5 s.
  if (_timer.isActive() && _dueAt && *_dueAt <= due) return;
  _timer.cancel();
  _dueAt = due;
  _timer.start(delay, [this] {
    // Cleared before the pass starts, so that a due time already past cannot make a later schedule
    // call return early.
    _dueAt.reset();
    async::spawn(sync());
  });
}

async::Task<void> SyncService::sync() {
  if (!OfflineStore::isAvailable()) co_return;
  // Two passes at once would read and send the same pending rows. The call is not queued on the
  // lock but put off by kBusyDelay, so rows recorded after the running pass read its tables still
  // get a pass soon.
  if (_lock.isLocked()) {
    schedule(kBusyDelay);
    co_return;
  }
  co_await _runPass();
}

void SyncService::stop() {
  // The running pass keeps the generation it started with, so its next _ensureAlive throws. stop
  // does not wait for that; whoever needs the store to be free must take the lock afterwards, as
  // finishForSignOut does.
  ++_generation;
  _timer.cancel();
  _dueAt.reset();
  if (_cancellation) _cancellation->cancel();
}

// Gives waiting rows one last pass within signOutBound and returns only once no pass holds the
// lock. A pass that is already running is not followed by a second one; it is waited for, and
// stopped when the bound is reached.
async::Task<void> SyncService::finishForSignOut() {
  // At the bound the pass is stopped, which also cancels its request in flight.
  async::Timer bound(_clock);
  bound.start(_settings.signOutBound, [this] { stop(); });
  if (OfflineStore::isAvailable() && !_lock.isLocked()) {
    bool pending = false;
    // A store that cannot be read must not block the sign-out: the error is logged and pending
    // stays false.
    try {
      pending = co_await _offlineStore.hasUnsyncedData();
    } catch (const std::exception& error) {
      log(std::string("failed: ") + error.what());
    }
    // The state is tested again because the query above suspended. Another pass may have taken the
    // lock meanwhile, or the bound may have fired; a pass begun after that would adopt the new
    // generation and no timer would be left to stop it.
    if (pending && bound.isActive() && !_lock.isLocked()) co_await _runPass();
  }
  {
    // A pass that ran already ends at its next check; the store is free once it let go.
    auto guard = co_await _lock.lock();
  }
  bound.cancel();
  // The last pass may have armed the timer for a retry when it failed. This clears it, so that no
  // retry fires after the sign-out.
  stop();
}

// ---- the pass

void SyncService::_ensureAlive() const {
  // The missing retryAfter makes _runPass end without scheduling anything: a stopped pass must not
  // start itself again.
  if (!_alive()) throw SyncAborted("stopped", std::nullopt);
}

async::Duration SyncService::_nextTransportRetry() {
  // The delays are 30, 60, 120, 240, 480 and 960 seconds. From the sixth failure in a row on, n
  // stays at 5 and the delay at 960 seconds. _pass sets the counter back to 0 when it gets
  // through.
  const int n = std::clamp(_transportFailures, 0, 5);
  ++_transportFailures;
  return std::chrono::seconds(30) * (1 << n);
}

async::Task<void> SyncService::_runPass() {
  auto guard = co_await _lock.lock();
  // These fields describe the one running pass and are set only with the lock held, since an
  // earlier pass may use them until it lets go.
  _hadRowErrors = false;
  _runGeneration = _generation;
  _cancellation = std::make_shared<http::Cancellation>();
  _api->interceptor().cancellation = _cancellation;
  bool aborted = false;
  try {
    co_await _pass();
  } catch (const SyncAborted& abort) {
    aborted = true;
    log("aborted (" + abort.reason + ") - retrying later");
    // The generation is checked here too, because a stop may arrive while the abort unwinds;
    // arming the timer then would undo the stop.
    if (abort.retryAfter && _alive()) schedule(*abort.retryAfter);
  } catch (const std::exception& error) {
    log(std::string("failed: ") + error.what());
  }
  // An aborted pass has already chosen its own delay above, so row errors ask for a retry only
  // when the pass was not aborted.
  if (!aborted && _hadRowErrors && _alive()) schedule(kRowErrorRetry);
  // The token belongs to this pass alone. Kept on, a cancelled one would also apply to the next
  // request made through this client.
  _api->interceptor().cancellation.reset();
  _cancellation.reset();
}

async::Task<void> SyncService::_pass() {
  // The file's rows belong to the student who recorded them; they never go out under the
  // sign-in of another (nor while it is unknown who is signed in).
  const auto owner = co_await _offlineStore.ownerStudentId();
  _ensureAlive();
  // A store with no recorded owner passes this test. With another student signed in, nothing is
  // sent, and the pass is tried again after kServerRetry.
  if (owner && _host.syncOwnerId() != *owner) throw SyncAborted("another owner", kServerRetry);
  // The order of the steps matters. Sessions go first because answers and finishes need the server
  // id that the create returns; an answer whose session is still unsynced is held back until a
  // later pass.
  co_await _step("learning sessions", _syncLearningSessions());
  co_await _step("answers", _syncAnswers());
  co_await _step("finishes", _syncFinishes());
  // Cars and companions go before entries, since _dependenciesSynced holds back an entry whose car
  // or companion has no server id yet. In this order all three can go out in one pass.
  co_await _step("cars", _syncLogbookTable(LogbookTable::car));
  co_await _step("companions", _syncLogbookTable(LogbookTable::companion));
  co_await _step("entries", _syncLogbookTable(LogbookTable::entry));
  co_await _step("signatures", _syncLogbookSignatures());
  co_await _step("saved questions", _syncSavedQuestions());
  co_await _step("resource views", _syncResourceViews());
  co_await _step("goal", _syncGoalChange());
  co_await _step("notification reads", _syncNotificationReads());
  co_await _step("notification topics", _syncNotificationTopics());
  // The downloads follow the pushes, so a slow or failing download does not delay recorded work.
  co_await _step("tracks", _downloadMissingEntryTracks());
  co_await _step("signature images", _downloadMissingSignatureImages());
  co_await _step("pruning", _offlineStore.pruneSynced());
  _ensureAlive();
  // Reached only when no step aborted the pass. Row errors do not prevent it: the next transport
  // failure starts again at 30 seconds.
  _transportFailures = 0;
}

async::Task<void> SyncService::_step(const char* name, async::Task<void> step) {
  const auto failure = (co_await async::tryAwait(std::move(step))).error;
  if (!failure) co_return;
  passOnAbort(failure);
  // A step that failed for its own reasons (a table the database cannot read) keeps none of the
  // others from going; the pass counts as one with errors and is tried again later.
  _ensureAlive();
  _hadRowErrors = true;
  log(std::string(name) + " failed: " + describeSyncFailure(failure).text);
}

// Guards one row's push. Success returns, an abort travels on to _runPass, and a failure of the
// row itself goes to _handleRowError, after which the caller's loop continues with the next row.
// The key is taken by value so that the coroutine owns it across suspensions.
async::Task<void> SyncService::_pushRow(SyncEntity entity, std::string key, std::int64_t attempts, async::Task<void> push) {
  _ensureAlive();
  // C++ allows no co_await inside a catch block, so the failure is taken out as a value and
  // _handleRowError is awaited afterwards.
  const auto failure = (co_await async::tryAwait(std::move(push))).error;
  if (!failure) co_return;
  passOnAbort(failure);
  co_await _handleRowError(entity, std::move(key), failure, attempts);
}

// Decides whether a failure ends the pass or stays with the row. It throws SyncAborted in the
// first case, so code after a call to it runs only when the remaining rows may continue.
async::Task<void> SyncService::_handleRowError(SyncEntity entity, std::string key, std::exception_ptr error,
                                               std::int64_t attempts) {
  // A request cut off by a stop is no error of the row.
  _ensureAlive();
  const SyncFailure failure = describeSyncFailure(error);
  // A server error goes on the row only once it persisted through kServerErrorAttempts passes.
  if (failure.abortsRun && (!failure.status || *failure.status < 500 || attempts < kServerErrorAttempts)) {
    throw SyncAborted(failure.reason, failure.transport ? _nextTransportRetry() : kServerRetry);
  }
  log(std::string(syncEntityName(entity)) + " " + key + " failed: " + failure.text);
  _hadRowErrors = true;
  // Counting an attempt also changes what tryId returns, so the next send goes out under a new
  // request id. A failure that is not counted keeps the id, and the server can recognise the
  // repetition.
  co_await _offlineStore.recordError(entity, key, failure.text,
                                     failure.answeredWithError() ? OfflineStore::CountsAsAttempt::yes
                                                                 : OfflineStore::CountsAsAttempt::no);
}

// ---- learning

async::Task<void> SyncService::_syncLearningSessions() {
  auto rows = co_await _offlineStore.unsyncedLearningSessions();
  // A failing row does not end the loop; only an abort leaves it. The other steps that push row by
  // row rely on _pushRow in the same way.
  for (const auto& row : rows)
    co_await _pushRow(SyncEntity::learningSession, row.clientId, row.attempts, _pushLearningSession(row));
}

async::Task<void> SyncService::_pushLearningSession(offlinedb::LocalLearningSession row) {
  // A payload that cannot be read throws here, before anything is sent, and _pushRow records that
  // on the row.
  auto put = models::V2StudentLearningSessionPut::fromJson(row.payload);
  std::function<async::Task<std::shared_ptr<models::V2LearningSession>>()> call = [this, put] {
    return _api->postV2StudentLearningSession(put);
  };
  const std::string requestId = tryId(SyncEntity::learningSession, row.clientId, row.version, row.attempts);
  auto session = co_await _api->send(std::move(call), row.attempts, requestId);
  // A stop during the send ends the push here, with the row still unsynced. Version and attempts
  // are unchanged, so a later pass repeats the request under the same id. The other pushes check
  // at the same point, between the answer and the write to the store.
  _ensureAlive();
  co_await _offlineStore.markLearningSessionSynced(row.clientId, createdId(session));
}

// Sends the waiting answers in batches instead of row by row. Each answer first gets the server id
// of its session, then a batch left over from an earlier pass is settled, and the rest is cut into
// new batches.
async::Task<void> SyncService::_syncAnswers() {
  auto rows = co_await _offlineStore.unsyncedQuestionAnswers();
  if (rows.empty()) co_return;
  // Per session client id: its server id ("" when none is known), or none while the session
  // waits to be pushed.
  std::map<std::string, std::optional<std::string>> sessions;
  std::vector<PendingAnswer> sending;
  sending.reserve(rows.size());
  for (auto& row : rows) {
    if (row.learningSessionClientId) {
      auto known = sessions.find(*row.learningSessionClientId);
      // Many answers share a session, so the store is asked once per session and the result is
      // kept in the map.
      if (known == sessions.end()) {
        auto session = co_await _offlineStore.learningSessionByAnyID(*row.learningSessionClientId);
        // Three outcomes: a synced session with an id gives that id; an unknown session, or a
        // synced one without an id, gives ""; a session still waiting to be pushed leaves nullopt.
        std::optional<std::string> value;
        // A session marked synchronised without a server id (an older file) is sent as none.
        if (!session || session->synced) value = session && session->serverId ? *session->serverId : std::string();
        known = sessions.emplace(*row.learningSessionClientId, value).first;
      }
      // The answer stays unsynced without an error and is picked up again by a later pass, once
      // its session has been pushed.
      if (!known->second) continue;
      // Set on the payload in memory just before sending. With "" the payload goes as it was
      // recorded.
      if (!known->second->empty()) row.payload["learning_session_id"] = *known->second;
    }
    sending.push_back({std::move(row.clientId), row.attempts, std::move(row.payload)});
  }
  rows.clear();
  _ensureAlive();
  // A batch whose answer never came goes first, whole and under its request id, while all of its
  // answers still wait; when some were marked meanwhile, its record is stale.
  if (auto pending = co_await pendingAnswerBatch()) {
    std::map<std::string, std::size_t> index;
    for (std::size_t i = 0; i < sending.size(); ++i) index.emplace(sending[i].clientId, i);
    // An empty record does not count as whole. Otherwise one missing id is enough: the answer may
    // have been marked already, or it was held back above.
    bool whole = !pending->clientIds.empty();
    for (const auto& id : pending->clientIds) whole = whole && index.count(id);
    if (whole) {
      std::vector<PendingAnswer> batch, rest;
      std::vector<bool> member(sending.size(), false);
      // Membership is noted before anything is moved, because a moved-from answer no longer has a
      // reliable client id to compare. With a, b, c, d waiting and a record of c, a, the batch
      // becomes c, a and the rest b, d.
      for (const auto& id : pending->clientIds) member[index.at(id)] = true;
      // Follows the order of the record, not of the table, so that the repeated request lists its
      // answers as the first one did.
      for (const auto& id : pending->clientIds) batch.push_back(std::move(sending[index.at(id)]));
      for (std::size_t i = 0; i < sending.size(); ++i)
        if (!member[i]) rest.push_back(std::move(sending[i]));
      sending = std::move(rest);
      _ensureAlive();
      co_await _sendAnswerBatch(std::move(batch), pending->requestId);
    } else {
      // Drops the stale record; those of its answers that still wait go out in the new batches
      // below.
      co_await endAnswerBatch();
    }
  }
  for (std::size_t start = 0; start < sending.size(); start += kAnswerBatch) {
    _ensureAlive();
    // The last batch may be shorter: five answers with a batch size of two would give the ranges 0
    // to 2, 2 to 4 and 4 to 5, the end not included.
    const std::size_t end = std::min(sending.size(), start + kAnswerBatch);
    std::vector<PendingAnswer> batch(std::make_move_iterator(sending.begin() + static_cast<std::ptrdiff_t>(start)),
                                     std::make_move_iterator(sending.begin() + static_cast<std::ptrdiff_t>(end)));
    co_await _sendAnswerBatch(std::move(batch), std::nullopt);
  }
}

async::Task<void> SyncService::_postAnswerBatch(std::shared_ptr<models::V2QuestionAnswersPost> post,
                                                std::vector<std::string> ids, std::int64_t attempts,
                                                std::optional<std::string> requestId, bool& sent) {
  std::function<async::Task<void>()> call = [this, post] { return _api->postV2StudentQuestionAnswers(post); };
  co_await _api->send(std::move(call), attempts, requestId);
  // Tells the caller whether a later failure came from the request or from the store work after
  // it. The reference is valid because the caller's frame, which holds the flag, waits for this
  // coroutine.
  sent = true;
  _ensureAlive();
  // The answers are marked before the record ends. If the program ends in between, the next pass
  // finds the record stale and drops it. The other way round, answers already delivered would go
  // out again under a new id.
  co_await _offlineStore.markQuestionAnswersSynced(ids);
  co_await endAnswerBatch();
}

async::Task<void> SyncService::_sendAnswerBatch(std::vector<PendingAnswer> batch, std::optional<std::string> requestId) {
  auto post = std::make_shared<models::V2QuestionAnswersPost>();
  std::int64_t attempts = 0;
  std::vector<std::string> ids;
  for (auto& answer : batch) {
    // Carries the error out of the catch block, where the co_await on _handleRowError would not be
    // allowed.
    std::exception_ptr unreadable;
    try {
      post->answers.push_back(models::V2QuestionAnswerPost::fromJson(answer.payload));
    } catch (...) {
      unreadable = std::current_exception();
    }
    if (unreadable) {
      // One unreadable answer gets the error on its own row and is left out, so it cannot keep the
      // rest of the batch from going.
      co_await _handleRowError(SyncEntity::questionAnswer, answer.clientId, unreadable, answer.attempts);
      continue;
    }
    // The batch counts as tried as often as its most tried answer: attempts of 0, 2 and 1 give 2.
    // This value goes into the send and, on failure, into the error handling of each answer.
    attempts = std::max(attempts, answer.attempts);
    ids.push_back(answer.clientId);
  }
  // With nothing readable left there is no request to make, and no batch is recorded.
  if (ids.empty()) co_return;
  // The batch is recorded before it leaves; one that lost an answer goes under a new id.
  if (!requestId || ids.size() != batch.size()) requestId = http::uuidV4();
  // Named, not a temporary: GCC 12 destroys some temporaries of a co_await expression twice.
  AnswerBatch record{*requestId, ids};
  // Has to finish before the send. If the program ended while waiting for the answer without this
  // record, the next pass could not repeat the request under its id.
  co_await beginAnswerBatch(std::move(record));
  _ensureAlive();
  bool sent = false;
  const auto failure = (co_await async::tryAwait(_postAnswerBatch(post, ids, attempts, requestId, sent))).error;
  if (!failure) co_return;
  passOnAbort(failure);
  // Refused by the server, the batch is settled and its answers go in a new request; otherwise it
  // stays recorded and goes again as it is.
  // Without an answer, or with a gateway's 5xx, the server may have applied it: the next try must
  // be the same request.
  if (!sent && describeSyncFailure(failure).refusedByServer()) co_await endAnswerBatch();
  // The whole batch shares one failure. If it is of the kind that ends the pass, the first call
  // throws and no answer is changed; otherwise the error is recorded on each of them.
  for (const auto& id : ids) co_await _handleRowError(SyncEntity::questionAnswer, id, failure, attempts);
}

async::Task<void> SyncService::_syncFinishes() {
  auto rows = co_await _offlineStore.unsyncedLearningSessionFinishes();
  for (const auto& row : rows) co_await _pushRow(SyncEntity::learningSession, row.clientId, row.attempts, _pushFinish(row));
}

async::Task<void> SyncService::_pushFinish(offlinedb::LocalLearningSession row) {
  // Without the server's id there is nothing to address: a 404 there would be no success.
  if (!hasServerId(row.serverId) || !row.finishedAt) co_return;
  auto patch = std::make_shared<models::V2StudentLearningSessionPatchEnd>();
  patch->finishedAt = *row.finishedAt;
  const std::string serverId = *row.serverId;
  std::function<async::Task<void>()> call = [this, serverId, patch] {
    return _api->patchV2StudentLearningSessionFinish(serverId, patch);
  };
  // The suffix keeps this id apart from the one of the session's create, which uses the same
  // entity and client id and may have the same version and attempts.
  const std::string requestId = tryId(SyncEntity::learningSession, row.clientId + " finish", row.version, row.attempts);
  // The server no longer knows the session: nothing is left to finish.
  co_await unlessGone(_api->send(std::move(call), row.attempts, requestId));
  _ensureAlive();
  // Also reached after a 404, so a finish for a session the server has dropped is not sent again
  // and again.
  co_await _offlineStore.markLearningSessionFinishSynced(row.clientId);
}

// ---- logbook rows

async::Task<void> SyncService::_syncLogbookTable(LogbookTable table) {
  auto rows = co_await _offlineStore.logbookRows(table, true);
  for (const auto& row : rows) co_await _pushRow(entityOf(table), row.clientId, row.attempts, _pushLogbookRow(table, row));
}

async::Task<void> SyncService::_pushLogbookRow(LogbookTable table, LogbookRowData row) {
  // No switch here: with its awaits in the cases of a switch this coroutine crashed under GCC 12.
  // An update or a delete without the server's id has nothing to address yet.
  if (row.operation != OfflineOperation::create && !hasServerId(row.serverId)) co_return;
  // Deletes are handled before the dependency check: removing an entry need not wait until its car
  // or companion has been pushed.
  if (row.operation == OfflineOperation::remove) {
    co_await _syncLogbookDelete(table, row);
    co_return;
  }
  const bool ready = co_await _dependenciesSynced(row);
  // Not being ready is no error: nothing is recorded, the attempts do not grow, and the row is
  // looked at again in a later pass.
  if (!ready) co_return;
  _ensureAlive();
  if (row.operation == OfflineOperation::create) co_await _syncLogbookCreate(table, row);
  else co_await _syncLogbookUpdate(table, row);
}

async::Task<bool> SyncService::_dependenciesSynced(LogbookRowData row) {
  const std::pair<LogbookTable, std::optional<std::string>> refs[] = {{LogbookTable::car, row.carClientId},
                                                                      {LogbookTable::companion, row.companionClientId}};
  for (const auto& [table, id] : refs) {
    if (!id) continue;
    auto referred = co_await _offlineStore.logbookRowByAnyID(table, *id);
    // A reference that is not in the store does not hold the row back. One that is found must be
    // synced and have a server id: an entry with a synced car and an unsynced companion waits.
    // Rows that refer to neither are ready at once.
    if (referred && (!referred->synced || !hasServerId(referred->serverId))) co_return false;
  }
  co_return true;
}

// The three cases follow one pattern: build the body, send it, store the server's id, then tell
// the host. If the answer has no id, createdId throws before the last two steps and the row stays
// pending.
async::Task<void> SyncService::_syncLogbookCreate(LogbookTable table, LogbookRowData row) {
  const std::string clientId = row.clientId;
  switch (table) {
    case LogbookTable::entry: {
      auto form = entryFormData(row);
      std::function<async::Task<std::shared_ptr<models::V2LogbookEntry>>()> call = [this, form] {
        return _api->postV2StudentLogbookEntry(form);
      };
      // The operation is part of the key, so that the create, update and delete of one row cannot
      // share a request id.
      const std::string requestId = tryId(entityOf(table), clientId + " create", row.version, row.attempts);
      auto entry = co_await _api->send(std::move(call), row.attempts, requestId);
      _ensureAlive();
      // Passes on the version that was read before the send, since the row can be edited while the
      // request is under way.
      co_await _offlineStore.markLogbookRowSynced(table, clientId, row.version, createdId(entry));
      _ensureAlive();
      // The host is told only after the store knows the server id, and not at all if the pass was
      // stopped in between.
      co_await _host.applyOfflineLogbookEntrySynced(clientId, entry);
      break;
    }
    case LogbookTable::companion: {
      auto form = companionFormData(row);
      std::function<async::Task<std::shared_ptr<models::V2LogbookCompanion>>()> call = [this, form] {
        return _api->postV2StudentLogbookCompanion(form);
      };
      const std::string requestId = tryId(entityOf(table), clientId + " create", row.version, row.attempts);
      auto companion = co_await _api->send(std::move(call), row.attempts, requestId);
      _ensureAlive();
      co_await _offlineStore.markLogbookRowSynced(table, clientId, row.version, createdId(companion));
      _ensureAlive();
      co_await _host.applyOfflineLogbookCompanionSynced(clientId, companion);
      break;
    }
    case LogbookTable::car: {
      // Cars have no signatures, so they go as a plain model and not as a multipart form.
      auto put = models::V2LogbookCarPut::fromJson(row.payload);
      std::function<async::Task<std::shared_ptr<models::V2LogbookCar>>()> call = [this, put] {
        return _api->postV2StudentLogbookCar(put);
      };
      const std::string requestId = tryId(entityOf(table), clientId + " create", row.version, row.attempts);
      auto car = co_await _api->send(std::move(call), row.attempts, requestId);
      _ensureAlive();
      co_await _offlineStore.markLogbookRowSynced(table, clientId, row.version, createdId(car));
      _ensureAlive();
      co_await _host.applyOfflineLogbookCarSynced(clientId, car);
      break;
    }
  }
}

async::Task<void> SyncService::_sendLogbookUpdate(LogbookTable table, LogbookRowData row) {
  // Relies on _pushLogbookRow having checked hasServerId for operations other than create;
  // dereferencing an empty optional would be undefined.
  const std::string serverId = *row.serverId;
  switch (table) {
    case LogbookTable::entry: {
      auto form = entryFormData(row);
      std::function<async::Task<std::shared_ptr<models::V2LogbookEntry>>()> call = [this, serverId, form] {
        return _api->patchV2StudentLogbookEntry(serverId, form);
      };
      const std::string requestId = tryId(entityOf(table), row.clientId + " update", row.version, row.attempts);
      co_await _api->send(std::move(call), row.attempts, requestId);
      break;
    }
    case LogbookTable::companion: {
      auto form = companionFormData(row);
      std::function<async::Task<std::shared_ptr<models::V2LogbookCompanion>>()> call = [this, serverId, form] {
        return _api->patchV2StudentLogbookCompanion(serverId, form);
      };
      const std::string requestId = tryId(entityOf(table), row.clientId + " update", row.version, row.attempts);
      co_await _api->send(std::move(call), row.attempts, requestId);
      break;
    }
    case LogbookTable::car: {
      auto put = models::V2LogbookCarPut::fromJson(row.payload);
      std::function<async::Task<std::shared_ptr<models::V2LogbookCar>>()> call = [this, serverId, put] {
        return _api->patchV2StudentLogbookCar(serverId, put);
      };
      const std::string requestId = tryId(entityOf(table), row.clientId + " update", row.version, row.attempts);
      co_await _api->send(std::move(call), row.attempts, requestId);
      break;
    }
  }
}

async::Task<void> SyncService::_syncLogbookUpdate(LogbookTable table, LogbookRowData row) {
  co_await unlessGone(_sendLogbookUpdate(table, row));
  _ensureAlive();
  // No new server id is passed, since the row already has one. After a 404 the local row stays and
  // is marked synced too.
  co_await _offlineStore.markLogbookRowSynced(table, row.clientId, row.version);
}

async::Task<void> SyncService::_sendLogbookDelete(LogbookTable table, LogbookRowData row) {
  const std::string serverId = *row.serverId;
  // Computed once ahead of the switch, because the three tables need the same id and differ only
  // in the call.
  const std::string requestId = tryId(entityOf(table), row.clientId + " delete", row.version, row.attempts);
  switch (table) {
    case LogbookTable::entry: {
      std::function<async::Task<std::shared_ptr<models::V2LogbookEntry>>()> call = [this, serverId] {
        return _api->deleteV2StudentLogbookEntry(serverId);
      };
      co_await _api->send(std::move(call), row.attempts, requestId);
      break;
    }
    case LogbookTable::companion: {
      std::function<async::Task<std::shared_ptr<models::V2LogbookCompanion>>()> call = [this, serverId] {
        return _api->deleteV2StudentLogbookCompanion(serverId);
      };
      co_await _api->send(std::move(call), row.attempts, requestId);
      break;
    }
    case LogbookTable::car: {
      std::function<async::Task<void>()> call = [this, serverId] { return _api->deleteV2StudentLogbookCar(serverId); };
      co_await _api->send(std::move(call), row.attempts, requestId);
      break;
    }
  }
}

async::Task<void> SyncService::_syncLogbookDelete(LogbookTable table, LogbookRowData row) {
  co_await unlessGone(_sendLogbookDelete(table, row));
  _ensureAlive();
  // The local row goes only after the server has confirmed the delete or answered 404. Removed
  // earlier, the pending delete would be lost if the request failed.
  co_await _offlineStore.deleteLogbookRow(table, row.clientId);
}

async::Task<void> SyncService::_syncLogbookSignatures() {
  auto rows = co_await _offlineStore.logbookSignatures(true);
  for (const auto& row : rows)
    co_await _pushRow(SyncEntity::logbookSignature, row.kind, row.attempts, _pushLogbookSignature(row));
}

async::Task<void> SyncService::_pushLogbookSignature(offlinedb::LocalLogbookSignature row) {
  auto form = provider::multipartForm({}, {{"signature", provider::multipartFilePngFromBytes(
                                                             std::string(row.signature.begin(), row.signature.end()))}});
  // Any kind other than "applicant" is sent as the parent's signature.
  const bool applicant = row.kind == "applicant";
  std::function<async::Task<std::shared_ptr<models::V2Logbook>>()> call = [this, form, applicant] {
    return applicant ? _api->patchV2StudentLogbookApplicantSignature(form)
                     : _api->patchV2StudentLogbookParentSignature(form);
  };
  // The key is just the kind, which a later signature uses again. The creation time keeps the new
  // one from getting the id of an earlier request, which the server would take for a repetition.
  const std::string requestId = tryId(SyncEntity::logbookSignature, row.kind, row.version, row.attempts,
                                      row.createdAt.micros);
  co_await _api->send(std::move(call), row.attempts, requestId);
  _ensureAlive();
  co_await _offlineStore.markLogbookSignatureSynced(row.kind, row.version);
}

// ---- saved questions, views, goal, notifications

async::Task<void> SyncService::_syncSavedQuestions() {
  auto rows = co_await _offlineStore.savedQuestionChanges(true);
  for (const auto& row : rows) {
    const std::string key = std::to_string(row.questionId);
    co_await _pushRow(SyncEntity::savedQuestion, key, row.attempts, _pushSavedQuestion(row));
  }
}

async::Task<void> SyncService::_pushSavedQuestion(offlinedb::LocalSavedQuestion row) {
  const std::int64_t questionId = row.questionId;
  const std::string requestId = tryId(SyncEntity::savedQuestion, std::to_string(questionId), row.version, row.attempts,
                                      row.createdAt.micros);
  // A set savedAt means the question is to be saved, a missing one that the save is to be
  // withdrawn. A 404 settles only the withdrawal; for a save it is an error of the row.
  if (row.savedAt) {
    auto put = std::make_shared<models::V2SavedQuestionPut>();
    put->savedAt = *row.savedAt;
    std::function<async::Task<void>()> call = [this, questionId, put] {
      return _api->putV2StudentQuestionSave(questionId, put);
    };
    co_await _api->send(std::move(call), row.attempts, requestId);
  } else {
    std::function<async::Task<void>()> call = [this, questionId] { return _api->deleteV2StudentQuestionSave(questionId); };
    co_await unlessGone(_api->send(std::move(call), row.attempts, requestId));
  }
  _ensureAlive();
  co_await _offlineStore.markQuestionSaveSynced(questionId, row.version);
}

async::Task<void> SyncService::_syncResourceViews() {
  auto rows = co_await _offlineStore.resourceViews(true);
  for (const auto& row : rows)
    co_await _pushRow(SyncEntity::resourceView, row.clientId, row.attempts, _pushResourceView(row));
}

// The request id here is the client id itself, without version or attempts, so it also stays the
// same after the server answered with an error.
async::Task<void> SyncService::_pushResourceView(offlinedb::LocalResourceView row) {
  auto post = std::make_shared<models::V2LearningResourceViewPost>();
  post->time = row.viewSeconds;
  post->languageID = row.languageId;
  const std::string resourceId = row.resourceId;
  std::function<async::Task<void>()> call = [this, resourceId, post] {
    return _api->postV2StudentLearningResourcesView(resourceId, post);
  };
  // The view's own id: the server recognises a view it has already counted.
  co_await _api->send(std::move(call), row.attempts, row.clientId);
  _ensureAlive();
  co_await _offlineStore.markResourceViewSynced(row.clientId);
}

async::Task<void> SyncService::_syncGoalChange() {
  auto row = co_await _offlineStore.goalChange(true);
  // There is at most one pending goal change, hence the fixed key.
  if (row) co_await _pushRow(SyncEntity::goalChange, "goal", row->attempts, _pushGoalChange(*row));
}

async::Task<void> SyncService::_pushGoalChange(offlinedb::LocalGoalChange row) {
  auto patch = LocalGoalChangePatch::toPatch(row);
  std::function<async::Task<std::shared_ptr<models::V2Student>>()> call = [this, patch] {
    return _api->patchV2StudentGoal(patch);
  };
  // With a fixed key, version and creation time are what tell one goal change from the next.
  const std::string requestId = tryId(SyncEntity::goalChange, "goal", row.version, row.attempts, row.createdAt.micros);
  co_await _api->send(std::move(call), row.attempts, requestId);
  _ensureAlive();
  co_await _offlineStore.markGoalChangeSynced(row.version);
}

async::Task<void> SyncService::_syncNotificationReads() {
  auto rows = co_await _offlineStore.notificationReads(true);
  for (const auto& row : rows)
    co_await _pushRow(SyncEntity::notificationRead, row.clientId, row.attempts, _pushNotificationRead(row));
}

async::Task<void> SyncService::_pushNotificationRead(offlinedb::LocalNotificationRead row) {
  auto patch = std::make_shared<models::V2NotificationReadPatch>();
  for (const auto& [key, value] : row.data) patch->data.set(key, value);
  const std::string topic = row.topic;
  std::function<async::Task<records::List<models::V2Notification>>()> call = [this, topic, patch] {
    return _api->patchV2StudentNotificationsRead(topic, patch);
  };
  // No stamp is needed here: the row has its own client id, unlike saved questions or topics,
  // whose keys come back with later changes.
  const std::string requestId = tryId(SyncEntity::notificationRead, row.clientId, row.version, row.attempts);
  co_await _api->send(std::move(call), row.attempts, requestId);
  _ensureAlive();
  co_await _offlineStore.markNotificationReadSynced(row.clientId);
}

async::Task<void> SyncService::_syncNotificationTopics() {
  auto rows = co_await _offlineStore.notificationTopicChanges(true);
  for (const auto& row : rows)
    co_await _pushRow(SyncEntity::notificationTopic, row.topic, row.attempts, _pushNotificationTopic(row));
}

async::Task<void> SyncService::_pushNotificationTopic(offlinedb::LocalNotificationTopic row) {
  const std::string topic = row.topic;
  const std::string requestId = tryId(SyncEntity::notificationTopic, topic, row.version, row.attempts, row.createdAt.micros);
  // As with saved questions, a 404 is accepted only when unsubscribing, where nothing is left to
  // remove.
  if (row.subscribed) {
    std::function<async::Task<std::shared_ptr<models::V2NotificationTopic>>()> call = [this, topic] {
      return _api->putV2StudentNotificationTopicSubscription(topic);
    };
    co_await _api->send(std::move(call), row.attempts, requestId);
  } else {
    std::function<async::Task<std::shared_ptr<models::V2NotificationTopic>>()> call = [this, topic] {
      return _api->deleteV2StudentNotificationTopicSubscription(topic);
    };
    co_await unlessGone(_api->send(std::move(call), row.attempts, requestId));
  }
  _ensureAlive();
  co_await _offlineStore.markNotificationTopicSynced(topic, row.version);
}

// ---- downloads for the offline logbook

async::Task<void> SyncService::_downloadEntryTrack(std::string id) {
  auto points = co_await _api->getV2StudentLogbookEntryDataPoints(id);
  _ensureAlive();
  // Builds the JSON array by hand, appending each point's text to one string. No points give "[]",
  // two give "[p,q]", so a track without points is stored as a valid empty list.
  std::string list = "[";
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i) list += ',';
    records::appendText(list, *points.ptr(i));
  }
  list += ']';
  co_await _offlineStore.saveEntryTrackText(id, std::move(list));
}

async::Task<void> SyncService::_downloadMissingEntryTracks() {
  auto logbook = _host.cachedLogbook();
  if (!logbook || logbook->entries.empty()) co_return;
  auto stored = co_await _offlineStore.entryTrackIDs();
  const auto entries = logbook->entries.toVector();
  for (const auto& entry : entries) {
    _ensureAlive();
    // Entries without a track, and those whose track is already stored, cost no request.
    if (!entry->hasDataPoints || stored.count(entry->id)) continue;
    const std::string id = entry->id;
    // A failed download is neither written to a row nor counted as a row error. The track remains
    // missing in the store, so a later pass asks for it again.
    const auto failure = (co_await async::tryAwait(_downloadEntryTrack(id))).error;
    if (!failure) continue;
    passOnAbort(failure);
    _ensureAlive();
    const SyncFailure described = describeSyncFailure(failure);
    // Without network or a usable server the rest would fail alike.
    if (described.abortsRun) co_return;
    log("track download for entry " + id + " failed: " + described.text);
  }
}

async::Task<void> SyncService::_downloadMissingSignatureImages() {
  auto logbook = _host.cachedLogbook();
  if (!logbook) co_return;
  // A stop during the downloads ends the pass as stopped.
  co_await provider::SignatureImageCache::instance().prefetch(provider::signatureImageUrls(*logbook),
                                                              [this] { _ensureAlive(); });
}

}  // namespace offline
