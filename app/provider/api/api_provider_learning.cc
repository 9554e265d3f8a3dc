// The learning operations of the data provider: sessions, answers, saved questions, resource
// views, and the progress and catalogue reads with the local rows laid over them.
#include <map>
#include <unordered_set>

#include "provider/api/api_provider.h"
#include "ui/log/logger.h"

namespace provider {

using offline::OfflineStore;

namespace {

// Shared by the overlay steps below, which catch, log here at debug level and go on. A failing
// local store therefore costs only the local marks: the server's data is still installed and the
// read itself succeeds.
void logOverlayFailure(const char* prefix, const std::exception& error) {
  ui::Logger().debug(std::string(prefix) + error.what());
}

// Collects the client ids the progress already holds. Answers with no client id or an empty one
// are left out, so they cannot match a local row. The set is a snapshot: after a suspension it has
// to be built again, as _mergeOfflineQuestionAnswers does.
std::unordered_set<std::string> knownAnswerIds(const models::V2QuestionProgress& progress) {
  std::unordered_set<std::string> ids;
  for (const auto& answer : progress.questionAnswers) {
    if (answer->clientID && !answer->clientID->empty()) ids.insert(*answer->clientID);
  }
  return ids;
}

}  // namespace

// ---- sessions

async::Task<std::shared_ptr<models::V2LearningSession>> ApiProvider::postV2StudentLearningSession(
    std::shared_ptr<models::V2StudentLearningSessionPut> request) {
  // The lambda hands back the member coroutine's task and is no coroutine itself. The request
  // pointer is copied into that coroutine's frame, so the task does not depend on the lambda
  // object staying alive. The same pattern is used for the other writes.
  auto write = [this, request]() -> async::Task<std::shared_ptr<models::V2LearningSession>> {
    return _storeLearningSession(request);
  };
  std::function<void(const std::shared_ptr<models::V2LearningSession>&)> after = [this](const auto&) { _schedule(); };
  auto localWrite = _offlineFirst<std::shared_ptr<models::V2LearningSession>>(write, after);
  auto local = co_await std::move(localWrite);
  // An empty optional means that no local session came out, and only then is the server asked. The
  // request object is shared with the local attempt, so a client id given there travels with the
  // network request too.
  if (local) co_return *local;
  co_return co_await ApiProviderBase::postV2StudentLearningSession(request);
}

// Stores the request as a row and builds the session that the server would otherwise have
// returned, copying the fields from the request.
async::Task<std::shared_ptr<models::V2LearningSession>> ApiProvider::_storeLearningSession(
    std::shared_ptr<models::V2StudentLearningSessionPut> request) {
  // The id is set before the request is turned into text, so the stored payload carries it. An id
  // the caller already gave is kept, which ties a repeated request to the same session.
  if (!request->clientID) request->clientID = newClientId();
  co_await offlineStore().insertLearningSession(*request->clientID,
                                                offlinedb::JsonObjectText::ofText(request->toJsonText()));
  auto session = std::make_shared<models::V2LearningSession>();
  // Until a server id is known the client id doubles as the session id. Callers can pass it back
  // when finishing the session or posting answers, where learningSessionByAnyID looks it up.
  session->id = *request->clientID;
  session->clientID = request->clientID;
  session->type = request->type;
  session->startedAt = request->startedAt;
  session->questions = request->questions;
  session->examModelIDs = request->examModelIDs;
  session->languageID = request->languageID;
  co_return session;
}

async::Task<void> ApiProvider::patchV2StudentLearningSessionFinish(
    std::string id, std::shared_ptr<models::V2StudentLearningSessionPatchEnd> request) {
  auto write = [this, id, request]() -> async::Task<bool> { return _storeLearningSessionFinish(id, request); };
  // A result of false means the store was reached but has no such session, so nothing was written
  // and there is nothing to push.
  std::function<void(const bool&)> after = [this](const bool& stored) {
    if (stored) _schedule(kFinishSyncDelay);
  };
  auto localWrite = _offlineFirst<bool>(write, after);
  auto local = co_await std::move(localWrite);
  // There are three outcomes: empty (no local write), false (no local row) and true (row marked).
  // Testing the optional alone would take false for success and skip the network call.
  if (local && *local) co_return;
  // A session the server made directly (no local row) is finished over the network.
  co_await ApiProviderBase::patchV2StudentLearningSessionFinish(id, request);
}

// The id may be the client's or the server's. The finish is recorded under the row's own client id
// whichever one the caller held, and false is returned without a write if no row matches.
async::Task<bool> ApiProvider::_storeLearningSessionFinish(
    std::string id, std::shared_ptr<models::V2StudentLearningSessionPatchEnd> request) {
  auto row = co_await offlineStore().learningSessionByAnyID(id);
  if (!row) co_return false;
  co_await offlineStore().markLearningSessionFinished(row->clientId, request->finishedAt);
  co_return true;
}

// ---- answers

async::Task<void> ApiProvider::postV2StudentQuestionAnswers(std::shared_ptr<models::V2QuestionAnswersPost> request) {
  // The whole operation runs under one catch: a standard exception is logged and does not reach
  // the caller, who cannot tell from the call whether the answers were stored.
  try {
    for (const auto& answer : request->answers) {
      // Ids must be in place before anything else happens: _storeAnswers dereferences them as row
      // keys, and the merge with a fetched progress recognises answers by them.
      if (!answer->clientID) answer->clientID = newClientId();
    }
    // Link each answer to its local session, so the push can send the server's id once known.
    auto link = [this, request]() -> async::Task<bool> { return _linkAnswersToSessions(request); };
    auto linkStep = _offlineFirst<bool>(link);
    // The result is ignored on purpose of the flow: without a link the answers simply keep the
    // session id they came with. The step has to come before storing, because it rewrites the ids
    // inside the shared request that is then serialised.
    co_await std::move(linkStep);

    // The calculator and the listeners get the answers before they are stored or sent, so the
    // shown progress does not wait for the disk or the network.
    questionCalculator.updateQuestionAnswersPost(*request);
    tellListeners(Part::learning);

    auto store = [this, request]() -> async::Task<std::int64_t> { return _storeAnswers(request); };
    // The count covers the unsynced answers of the whole store, not just this post. With 7 rows
    // waiting, a post of 2 gives 9 and schedules nothing, while a post of 3 gives 10 and starts a
    // sync.
    std::function<void(const std::int64_t&)> after = [this](const std::int64_t& waiting) {
      if (waiting >= 10) _schedule();
    };
    auto storeStep = _offlineFirst<std::int64_t>(store, after);
    auto stored = co_await std::move(storeStep);
    // The optional is tested, not the number in it: a stored count of 0 still means that the local
    // write took place and nothing needs sending from here.
    if (stored) co_return;
    co_await _sendAnswers(request);
  } catch (const std::exception& error) {
    ui::Logger().debug(std::string("postV2StudentQuestionAnswers: ") + error.what());
  }
}

// Works on the answers in place. Answers without a session id, or already linked by client id, are
// skipped, and those whose session has no local row stay as they are.
async::Task<bool> ApiProvider::_linkAnswersToSessions(std::shared_ptr<models::V2QuestionAnswersPost> request) {
  for (const auto& answer : request->answers) {
    if (!answer->learningSessionID || answer->learningSessionClientID) continue;
    auto row = co_await offlineStore().learningSessionByAnyID(*answer->learningSessionID);
    if (!row) continue;
    answer->learningSessionClientID = row->clientId;
    // The session id is overwritten with whatever server id the row has. If the caller had passed
    // the client id as session id, it no longer stands in the server's field, and the link is kept
    // by the client id set just above.
    answer->learningSessionID = row->serverId;
  }
  co_return true;
}

// Writes one row per answer and then counts what waits. It relies on the caller having given each
// answer a client id, since that is dereferenced without a check.
async::Task<std::int64_t> ApiProvider::_storeAnswers(std::shared_ptr<models::V2QuestionAnswersPost> request) {
  auto& store = offlineStore();
  for (const auto& answer : request->answers) {
    co_await store.insertQuestionAnswer(*answer->clientID, answer->learningSessionClientID,
                                        offlinedb::JsonObjectText::ofText(answer->toJsonText()));
  }
  co_return co_await store.unsyncedQuestionAnswerCount();
}

// Sends the answers directly and turns a failure into a kept request instead of an exception. Both
// the first attempt and retryKeptAnswerPosts come through here, so a request that fails again is
// kept again.
async::Task<void> ApiProvider::_sendAnswers(std::shared_ptr<models::V2QuestionAnswersPost> request) {
  const auto failure =
      (co_await async::tryAwait<std::exception>(ApiProviderBase::postV2StudentQuestionAnswers(request))).error;
  if (!failure) co_return;
  // Nothing else holds these answers: keep them for the next connectivity event.
  _keptAnswerPosts.push_back(request);
  try {
    // The failure is held as an exception pointer, so it has to be thrown once more to read its
    // message. The request has already been kept at this point.
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    ui::Logger().warning(std::string("Answers kept to send again later: ") + error.what());
  }
}

async::Task<void> ApiProvider::retryKeptAnswerPosts() {
  // The list is moved out first because _sendAnswers appends to the member on failure. Looping
  // over the member itself would change it while it is being iterated. If the second of three
  // requests fails, the member ends up holding just that one for the next retry.
  auto kept = std::move(_keptAnswerPosts);
  // A moved-from vector is valid but its contents are unspecified, so it is emptied explicitly.
  _keptAnswerPosts.clear();
  // Taken once before the loop and compared ahead of each request, since the data can change hands
  // while a send is awaited.
  const std::int64_t generation = dataGeneration;
  for (const auto& request : kept) {
    if (dataGeneration != generation) co_return;  // signed out meanwhile: the rest is dropped
    co_await _sendAnswers(request);
  }
}

// ---- saved questions

async::Task<void> ApiProvider::putV2StudentQuestionSave(std::int64_t questionId,
                                                        std::shared_ptr<models::V2SavedQuestionPut> request) {
  // The mark is shown at once and the earlier value remembered. The write comes after, and the
  // mark is taken back only if both the store and the server fail.
  auto previous = _markQuestionSaved(questionId, request->savedAt);
  std::optional<records::Instant> savedAt = request->savedAt;
  auto write = [this, questionId, savedAt]() -> async::Task<bool> { return _storeQuestionSave(questionId, savedAt); };
  std::function<void(const bool&)> after = [this](const bool&) { _schedule(); };
  auto localWrite = _offlineFirst<bool>(write, after);
  // Only the presence of a result matters here, since _storeQuestionSave gives no value other than
  // true.
  if (co_await std::move(localWrite)) co_return;
  // The error is caught as a value so that the mark can be reverted first. The same exception is
  // then passed on to the caller.
  const auto failure = (co_await async::tryAwait(ApiProviderBase::putV2StudentQuestionSave(questionId, request))).error;
  if (!failure) co_return;
  _revertQuestionSaved(questionId, savedAt, previous);
  std::rethrow_exception(failure);
}

async::Task<void> ApiProvider::deleteV2StudentQuestionSave(std::int64_t questionId) {
  auto previous = _markQuestionSaved(questionId, std::nullopt);
  // Removing a save is stored as a change with no time. That differs from having no row: when the
  // changes are laid over fetched data, such a row clears the mark.
  auto write = [this, questionId]() -> async::Task<bool> { return _storeQuestionSave(questionId, std::nullopt); };
  std::function<void(const bool&)> after = [this](const bool&) { _schedule(); };
  auto localWrite = _offlineFirst<bool>(write, after);
  if (co_await std::move(localWrite)) co_return;
  const auto failure = (co_await async::tryAwait(ApiProviderBase::deleteV2StudentQuestionSave(questionId))).error;
  if (!failure) co_return;
  _revertQuestionSaved(questionId, std::nullopt, previous);
  std::rethrow_exception(failure);
}

// Sets the mark on the indexed question and returns what was there before. An empty result means
// either that the question was not saved or that it is not in the index. The saved list is
// refreshed and the listeners are told in both cases.
std::optional<records::Instant> ApiProvider::_markQuestionSaved(std::int64_t questionId,
                                                                std::optional<records::Instant> savedAt) {
  std::optional<records::Instant> previous;
  auto found = questionCalculator.questionsByID().find(questionId);
  if (found != questionCalculator.questionsByID().end()) {
    previous = found->second->savedAt;
    found->second->savedAt = savedAt;
  }
  questionCalculator.updateSavedQuestions();
  tellListeners(Part::learning);
  return previous;
}

// Neither the store nor the server took the change: the mark goes back to what it was, unless a
// later press has changed it since.
void ApiProvider::_revertQuestionSaved(std::int64_t questionId, std::optional<records::Instant> setTo,
                                       std::optional<records::Instant> previous) {
  auto found = questionCalculator.questionsByID().find(questionId);
  if (found == questionCalculator.questionsByID().end()) return;
  auto& current = found->second->savedAt;
  // Two empty marks count as unchanged, as do two equal times. If this call set 5000000 micros and
  // a later press set 7000000, the values differ and the later press stands. When both have a
  // value, the comparison may dereference setTo safely because presence was compared first.
  const bool unchanged = current.has_value() == setTo.has_value() && (!current || current->micros == setTo->micros);
  if (!unchanged) return;
  current = previous;
  questionCalculator.updateSavedQuestions();
  tellListeners(Part::learning);
}

async::Task<bool> ApiProvider::_storeQuestionSave(std::int64_t questionId, std::optional<records::Instant> savedAt) {
  co_await offlineStore().saveQuestionSave(questionId, savedAt);
  co_return true;
}

// ---- learning resources

async::Task<void> ApiProvider::postV2StudentLearningResourcesView(
    std::string resourceId, std::shared_ptr<models::V2LearningResourceViewPost> request) {
  // The cached resource is marked before anything is stored or sent, so listeners see it as viewed
  // at once. An unknown id changes nothing here, but the view is still recorded.
  for (const auto& resource : learningResources) {
    if (resource->id != resourceId) continue;
    resource->viewed = true;
    break;
  }
  tellListeners();
  auto write = [this, resourceId, request]() -> async::Task<bool> { return _storeResourceView(resourceId, request); };
  std::function<void(const bool&)> after = [this](const bool&) { _schedule(); };
  auto localWrite = _offlineFirst<bool>(write, after);
  if (co_await std::move(localWrite)) co_return;
  auto fetch = [this, resourceId, request]() -> async::Task<bool> { return _sendResourceView(resourceId, request); };
  auto guardedRead = fetchNotifyListeners<bool>(fetch);
  co_await std::move(guardedRead);
}

async::Task<bool> ApiProvider::_storeResourceView(std::string resourceId,
                                                  std::shared_ptr<models::V2LearningResourceViewPost> request) {
  co_await offlineStore().insertResourceView(request->languageID, resourceId, request->time);
  co_return true;
}

// Awaits the base call and returns true, which gives fetchNotifyListeners<bool> a value to carry.
async::Task<bool> ApiProvider::_sendResourceView(std::string resourceId,
                                                 std::shared_ptr<models::V2LearningResourceViewPost> request) {
  co_await ApiProviderBase::postV2StudentLearningResourcesView(resourceId, request);
  co_return true;
}

async::Task<records::List<models::V2LearningResource>> ApiProvider::getV2StudentLearningResources() {
  using Resources = records::List<models::V2LearningResource>;
  auto fetch = [this]() -> async::Task<Resources> { return ApiProviderBase::getV2StudentLearningResources(); };
  // The fetched list goes through the overlay before it becomes the cached one, so views recorded
  // on this device do not disappear after a refresh.
  std::function<async::Task<void>(Resources)> apply = [this](Resources resources) {
    return _overlayResourceViews(std::move(resources));
  };
  auto guardedRead = fetchNotifyListeners<Resources>(fetch, apply);
  co_return co_await std::move(guardedRead);
}

async::Task<void> ApiProvider::_overlayResourceViews(records::List<models::V2LearningResource> resources) {
  if (OfflineStore::isAvailable()) {
    try {
      auto rows = co_await offlineStore().resourceViews();
      for (const auto& row : rows) {
        std::shared_ptr<models::V2LearningResource> match;
        for (const auto& resource : resources) {
          if (resource->id == row.resourceId) {
            match = resource;
            break;
          }
        }
        // A view of a resource that is not in the fetched list keeps its row, so it can still be
        // applied if the resource turns up in a later fetch.
        if (!match) continue;
        // The row is dropped only when it has been pushed and the fetched resource says viewed as
        // well. A pushed row facing a resource still shown as unviewed is kept, and the mark is
        // set from it.
        if (row.synced && match->viewed) {
          co_await offlineStore().deleteResourceView(row.clientId);
        } else {
          match->viewed = true;
        }
      }
    } catch (const std::exception& error) {
      logOverlayFailure("offline overlay failed: ", error);
    }
  }
  // Reached after a failed overlay or without a store too. The list is installed last, so the
  // cached one is not replaced while rows are still being read.
  learningResources = std::move(resources);
}

// ---- progress and catalogues

async::Task<std::shared_ptr<models::V2QuestionProgress>> ApiProvider::getV2StudentQuestionProgress() {
  using Progress = std::shared_ptr<models::V2QuestionProgress>;
  auto fetch = [this]() -> async::Task<Progress> { return ApiProviderBase::getV2StudentQuestionProgress(); };
  std::function<async::Task<void>(Progress)> apply = [this](Progress progress) {
    return _applyProgress(std::move(progress));
  };
  auto guardedRead = fetchNotifyListeners<Progress>(fetch, apply, Part::learning);
  co_return co_await std::move(guardedRead);
}

async::Task<void> ApiProvider::_applyProgress(std::shared_ptr<models::V2QuestionProgress> progress) {
  // Must come first: the merge stops unless this very progress object is the calculator's current
  // one, and it adds the local answers through the calculator.
  questionCalculator.setQuestionProgress(progress);
  try {
    co_await _mergeOfflineQuestionAnswers(progress);
  } catch (const std::exception& error) {
    logOverlayFailure("offline merge failed: ", error);
  }
  // With no catalogue questions loaded there is nothing to put answers or saved marks on. When
  // they are loaded, this runs after the merge so that local answers are included.
  if (!questionCalculator.catalogQuestions().empty()) {
    co_await questionCalculator.updateQuestionAnswers();
    co_await _applySavedQuestions();
  }
}

async::Task<void> ApiProvider::_mergeOfflineQuestionAnswers(std::shared_ptr<models::V2QuestionProgress> progress) {
  if (!OfflineStore::isAvailable()) co_return;
  auto rows = co_await offlineStore().allQuestionAnswers();
  // Another fetch may have installed a newer progress while the rows were read. The pointers are
  // compared, and a superseded progress is left alone.
  if (rows.empty() || questionCalculator.questionProgress() != progress) co_return;

  auto known = knownAnswerIds(*progress);
  std::vector<std::shared_ptr<models::V2QuestionAnswerPost>> pending;
  std::vector<std::string> taken;
  for (const auto& row : rows) {
    // An answer unknown to the server is merged whether or not its row is synced. A known answer
    // with a synced row lets the row go. A known answer whose row is not yet synced is neither
    // merged, which would count it twice, nor deleted.
    if (!known.count(row.clientId)) {
      pending.push_back(models::V2QuestionAnswerPost::fromJson(row.payload));
    } else if (row.synced) {
      taken.push_back(row.clientId);  // the server has it: the row is done
    }
  }
  co_await offlineStore().deleteQuestionAnswers(taken);
  // Checked a second time because the deletion was awaited and the progress may have been replaced
  // meanwhile.
  if (pending.empty() || questionCalculator.questionProgress() != progress) co_return;

  // Answers may have joined the progress during the deletion, so the ids are gathered afresh and
  // the pending ones filtered again. Answers without a usable client id cannot be compared and are
  // let through.
  known = knownAnswerIds(*progress);
  models::V2QuestionAnswersPost post;
  for (const auto& answer : pending) {
    if (!answer->clientID || answer->clientID->empty() || !known.count(*answer->clientID)) {
      post.answers.push_back(answer);
    }
  }
  if (post.answers.empty()) co_return;
  questionCalculator.updateQuestionAnswersPost(post);
  // Local answers can be older than some of the server's, so the merged list is put in date order,
  // oldest first.
  progress->questionAnswers.sort(
      [](const models::V2QuestionAnswer& a, const models::V2QuestionAnswer& b) { return a.date.micros < b.date.micros; });
}

async::Task<records::List<models::V2QuestionCatalog>> ApiProvider::getV2StudentQuestionCatalogs() {
  using Catalogs = records::List<models::V2QuestionCatalog>;
  auto fetch = [this]() -> async::Task<Catalogs> { return ApiProviderBase::getV2StudentQuestionCatalogs(); };
  std::function<async::Task<void>(Catalogs)> apply = [this](Catalogs catalogs) {
    return _applyCatalogs(std::move(catalogs), false);
  };
  auto guardedRead = fetchNotifyListeners<Catalogs>(fetch, apply, Part::learning);
  co_return co_await std::move(guardedRead);
}

async::Task<records::List<models::V2QuestionCatalog>> ApiProvider::patchV2StudentQuestionCatalog(std::int64_t catalogId,
                                                                                                 std::int64_t versionId) {
  // The choice is shown before the server confirms it. In the matching catalogue the chosen
  // version is selected and the others are deselected; the remaining catalogues are not touched.
  for (const auto& catalog : questionCatalogs) {
    if (catalog->id != catalogId) continue;
    for (const auto& version : catalog->versions) {
      version->selected = version->id == versionId;
      ui::Logger().debug("catalog " + std::to_string(catalogId) + " version " + std::to_string(version->id) +
                         " selected: " + (version->selected ? "true" : "false"));
    }
  }
  tellListeners(Part::learning);
  using Catalogs = records::List<models::V2QuestionCatalog>;
  auto fetch = [this, catalogId, versionId]() -> async::Task<Catalogs> {
    return ApiProviderBase::patchV2StudentQuestionCatalog(catalogId, versionId);
  };
  std::function<async::Task<void>(Catalogs)> apply = [this](Catalogs catalogs) {
    // Passing true has the answers computed again once the returned catalogues are indexed. The
    // plain catalogue read passes false.
    return _applyCatalogs(std::move(catalogs), true);
  };
  auto guardedRead = fetchNotifyListeners<Catalogs>(fetch, apply, Part::learning);
  co_return co_await std::move(guardedRead);
}

// The order matters: the saved marks are set on the questions of the new index, so indexing must
// be finished before they are applied, and the image filler is given that same new set of
// questions.
async::Task<void> ApiProvider::_applyCatalogs(records::List<models::V2QuestionCatalog> catalogs, bool recomputeAnswers) {
  questionCatalogs = catalogs;
  // A large catalogue is indexed in turns of the main loop, installed at once.
  co_await questionCalculator.updateCatalogInTurns(catalogs);
  co_await _applySavedQuestions();
  if (recomputeAnswers) co_await questionCalculator.updateQuestionAnswers();
  imageCacheFiller.cacheQuestionImages(questionCalculator.catalogQuestions());
}

// A choice exists as soon as one catalogue has two versions. With no catalogues, or one version in
// each, the answer is false.
bool ApiProvider::canDecideQuestionCatalogVersion() const {
  for (const auto& catalog : questionCatalogs) {
    if (catalog->versions.size() >= 2) return true;
  }
  return false;
}

// Works in two layers: the server's saved list sets or clears the mark on each catalogue question,
// then the local changes are laid on top. Without a progress the first layer clears all marks.
async::Task<void> ApiProvider::_applySavedQuestions() {
  std::map<std::int64_t, records::Instant> saved;
  if (const auto& progress = questionCalculator.questionProgress()) {
    // If a question is listed twice, the later entry overwrites the earlier one.
    for (const auto& entry : progress->savedQuestions) saved[entry->questionID] = entry->savedAt;
  }
  for (const auto& question : questionCalculator.catalogQuestions()) {
    auto found = saved.find(question->id);
    // Questions not in the list are cleared explicitly. Otherwise a save removed on another device
    // would stay visible here.
    question->savedAt = found == saved.end() ? std::nullopt : std::optional<records::Instant>(found->second);
  }
  try {
    co_await _applyPendingQuestionSaves();
  } catch (const std::exception& error) {
    logOverlayFailure("offline overlay failed: ", error);
  }
  // Runs after a failed overlay as well, so the saved list matches the marks whichever layers were
  // applied.
  questionCalculator.updateSavedQuestions();
}

async::Task<void> ApiProvider::_applyPendingQuestionSaves() {
  if (!OfflineStore::isAvailable()) co_return;
  auto rows = co_await offlineStore().savedQuestionChanges();
  if (rows.empty()) co_return;
  for (const auto& row : rows) {
    auto found = questionCalculator.questionsByID().find(row.questionId);
    // A change for a question outside the current catalogue keeps its row, which can then apply
    // once that question is loaded.
    if (found == questionCalculator.questionsByID().end()) continue;
    const auto& question = found->second;
    // Only being saved or not is compared, not the time: a local save at 5000000 micros and a
    // server save at 6000000 agree, and the synced row goes. An unsynced row, or a server state
    // that disagrees, lets the local change win.
    if (row.synced && question->savedAt.has_value() == row.savedAt.has_value()) {
      co_await offlineStore().deleteQuestionSave(row.questionId);
    } else {
      question->savedAt = row.savedAt;
    }
  }
  questionCalculator.updateSavedQuestions();
}

}  // namespace provider
