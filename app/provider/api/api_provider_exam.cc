// The exam computer's reads: its own record, its catalogues, its open sessions and the start of
// one. Nothing of an exam computer goes to the offline store.
#include "provider/api/api_provider.h"
#include "ui/log/logger.h"

namespace provider {

namespace {

// Each public method here pairs a request to the base class with a step that stores its reply, and
// gives both to fetchNotifyListeners. That awaits the request, runs the storing step only if
// dataGeneration has not moved meanwhile, and then tells the listeners. The storing steps change
// the provider's fields, and the catalogue step also feeds the question calculator and the image
// cache. A failed request skips the storing and reaches the caller.
async::Task<void> store(records::List<models::V2LearningSession>* field, records::List<models::V2LearningSession> value) {
  *field = std::move(value);
  co_return;
}

async::Task<void> addTo(std::set<std::string>* ids, std::string id) {
  // A set, so starting the same session twice leaves one entry.
  ids->insert(std::move(id));
  co_return;
}

}  // namespace

async::Task<void> ApiProvider::_applyExamComputer(std::shared_ptr<models::V2ExamComputer> computer) {
  // The kept record never holds the password in clear; the exam mode keeps only its digest.
  std::string password = computer->adminPassword.value_or("");
  // The password is copied out above before this clears it. The caller's result points to the same
  // object, so it loses the password too.
  computer->adminPassword.reset();
  examComputer = computer;
  // The keeper is optional, and calling an empty std::function would throw. Listeners are told
  // only once it has finished.
  if (keepExamAdminPassword) co_await keepExamAdminPassword(std::move(password));
}

async::Task<void> ApiProvider::_applyExamCatalogs(records::List<models::V2QuestionCatalog> catalogs) {
  questionCatalogs = catalogs;
  questionCalculator.updateCatalog(catalogs);
  std::string ids;
  // Ids 3 and 7 are logged as [3, 7], an empty list as [].
  for (const auto& catalog : catalogs) ids += (ids.empty() ? "" : ", ") + std::to_string(catalog->id);
  ui::Logger().debug("exam computer catalogues: [" + ids + "]");
  // Must follow updateCatalog, because the questions are read back from the calculator.
  imageCacheFiller.cacheQuestionImages(questionCalculator.catalogQuestions());
  co_return;
}

async::Task<bool> ApiProvider::_sendExamStart(std::string sessionId, std::string examComputerToken,
                                              std::shared_ptr<models::V2ExamComputerLearningSessionPatchStart> request) {
  co_await ApiProviderBase::patchV2ExamComputerStart(sessionId, examComputerToken, request);
  // The guarded read needs a value to hold, which a void task cannot give. A failed request throws
  // above, so false is never returned.
  co_return true;
}

async::Task<std::shared_ptr<models::V2ExamComputer>> ApiProvider::getV2ExamComputer(std::string examComputerToken) {
  using Computer = std::shared_ptr<models::V2ExamComputer>;
  auto fetch = [this, examComputerToken]() -> async::Task<Computer> {
    // The qualified name skips virtual dispatch; a plain call would come back to this override and
    // recurse without end.
    return ApiProviderBase::getV2ExamComputer(examComputerToken);
  };
  std::function<async::Task<void>(Computer)> apply = [this](Computer computer) {
    return _applyExamComputer(std::move(computer));
  };
  auto guardedRead = fetchNotifyListeners<Computer>(fetch, apply);
  co_return co_await std::move(guardedRead);
}

async::Task<records::List<models::V2QuestionCatalog>> ApiProvider::getV2ExamComputerQuestionCatalogs(
    std::string examComputerToken) {
  using Catalogs = records::List<models::V2QuestionCatalog>;
  auto fetch = [this, examComputerToken]() -> async::Task<Catalogs> {
    return ApiProviderBase::getV2ExamComputerQuestionCatalogs(examComputerToken);
  };
  // No saved questions and no answers on an exam computer; the catalogue update is not awaited.
  std::function<async::Task<void>(Catalogs)> apply = [this](Catalogs catalogs) {
    return _applyExamCatalogs(std::move(catalogs));
  };
  // The calculator changed, so watchers of learningState are told as well as the provider's own
  // listeners.
  auto guardedRead = fetchNotifyListeners<Catalogs>(fetch, apply, Part::learning);
  co_return co_await std::move(guardedRead);
}

async::Task<records::List<models::V2LearningSession>> ApiProvider::getV2ExamComputerOpenLearningSessions(
    std::string examComputerToken) {
  using Sessions = records::List<models::V2LearningSession>;
  auto fetch = [this, examComputerToken]() -> async::Task<Sessions> {
    return ApiProviderBase::getV2ExamComputerOpenLearningSessions(examComputerToken);
  };
  std::function<async::Task<void>(Sessions)> apply = [this](Sessions sessions) {
    // Replaces the whole list, so a session missing from the new reply disappears.
    return store(&openExamSessions, std::move(sessions));
  };
  auto guardedRead = fetchNotifyListeners<Sessions>(fetch, apply);
  co_return co_await std::move(guardedRead);
}

async::Task<void> ApiProvider::patchV2ExamComputerStart(
    std::string sessionId, std::string examComputerToken,
    std::shared_ptr<models::V2ExamComputerLearningSessionPatchStart> request) {
  auto fetch = [this, sessionId, examComputerToken, request] {
    return _sendExamStart(sessionId, examComputerToken, request);
  };
  // The flag carries nothing; reaching this step already means the request succeeded, so a failed
  // start leaves no id behind.
  std::function<async::Task<void>(bool)> apply = [this, sessionId](bool) {
    return addTo(&startedExamSessionIDs, sessionId);
  };
  auto guardedRead = fetchNotifyListeners<bool>(fetch, apply);
  co_await std::move(guardedRead);
}

}  // namespace provider
