// The one app-wide data provider: the signed-in student, the caches of server data and the one
// learning state. Screens read its fields and are told once per main-loop turn when they
// changed; a screen that shows only one part (learning state, student, chats) watches that part
// and is not rebuilt for the others. Writes of the student go to the offline store first and are
// pushed later by the synchronisation service; reads are guarded against a sign-out meanwhile.
// Everything runs on the main loop.
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "models/models/account.h"
#include "models/models/booking.h"
#include "models/models/catalog.h"
#include "models/models/communication.h"
#include "models/models/education.h"
#include "models/models/learning.h"
#include "models/models/logbook.h"
#include "models/schemas/core_users.h"
#include "models/schemas/staff.h"
#include "models/schemas/students.h"
#include "platform/async/async_lock.h"
#include "platform/async/change_notifier.h"
#include "platform/async/task.h"
#include "provider/api_base/api_provider_base.h"
#include "provider/api/image_cache_filler.h"
#include "utils/learning_algorithm/question_calculator.h"
#include "utils/offline/offline_store.h"

namespace provider {

// A part of the provider's state that a screen can watch on its own.
class ProviderPart : public async::ChangeNotifier {
 public:
  void markChanged() { notifyListeners(); }
};

// The parts an operation changed, besides the provider as a whole.
enum class Part : unsigned { none = 0, learning = 1, student = 2, chats = 4 };
constexpr Part operator|(Part a, Part b) { return Part(unsigned(a) | unsigned(b)); }
constexpr bool has(Part set, Part part) { return (unsigned(set) & unsigned(part)) != 0; }

// The exam computer screens read before any exam-computer data arrived: empty id and name, a
// school without features and a learning algorithm of version 1.
std::shared_ptr<models::V2ExamComputer> placeholderExamComputer();

// A version-4 UUID in its 36-character form.
std::string newClientId();

class ApiProvider : public api_base::ApiProviderBase {
 public:
  using Clock = async::Clock;
  using Schedule = std::function<void(std::chrono::milliseconds delay)>;
  static constexpr std::chrono::milliseconds kDefaultSyncDelay{2000};
  static constexpr std::chrono::milliseconds kFinishSyncDelay{100};

  // Over the application client and the configured API addresses, made on the first request.
  explicit ApiProvider(Clock& clock = async::defaultClock());
  // Over a given executor (tests point it at a local server).
  ApiProvider(std::shared_ptr<network::DioParser> api, Clock& clock);
  ~ApiProvider() override;

  // The provider of the program, created on first use and never replaced.
  static ApiProvider& instance();

  // Raised by sign-out and the clearing of local data, and by nothing else. A guarded read that
  // was in flight when it rose stores nothing. Use raiseDataGeneration, which also drops the
  // previous user's state.
  static inline std::int64_t dataGeneration = 0;
  // Adds 1 to dataGeneration and resets the user's fields and the learning state of every live
  // provider, so the next person on this computer never sees them; listeners are told.
  static void raiseDataGeneration();

  // The synchronisation service installs its scheduler here when it is created.
  Schedule scheduleSync;

  // --- state, in declaration order ---
  ImageCacheFiller imageCacheFiller;
  learning_algorithm::QuestionCalculator questionCalculator;
  std::shared_ptr<models::V2Student> student;
  std::shared_ptr<models::V2StudentEducation> education;
  records::List<models::V2Notification> notifications;
  records::List<models::V2Chat> chats;
  records::List<models::V2QuestionCatalog> questionCatalogs;
  records::List<models::V2Language> languages;
  std::shared_ptr<models::V2Logbook> logbook;
  records::List<models::V2LearningResource> learningResources;
  std::shared_ptr<models::V2ExamComputer> examComputer = placeholderExamComputer();
  records::List<models::V2LearningSession> openExamSessions;
  std::set<std::string> startedExamSessionIDs;
  records::List<models::V2Nationality> nationalities;
  records::List<models::V2Salutation> salutations;
  async::AsyncLock logbookLock;
  bool educationLoading = true;
  std::optional<records::List<models::V2BookingService>> bookingServices;
  std::map<std::pair<std::int64_t, std::optional<std::int64_t>>, std::shared_ptr<models::V2BookingSlots>> bookingSlots;
  std::shared_ptr<models::V2StudentShop> shop;
  records::List<models::V2FeedbackOptionCategory> feedbackOptionCategories;
  std::set<std::string> clearingNotificationTopics;
  std::shared_ptr<models::V2ColorScheme> whiteLabelLightScheme;
  std::shared_ptr<models::V2ColorScheme> whiteLabelDarkScheme;
  records::List<schemas::Employee> colleagues;
  std::shared_ptr<schemas::User> user;
  records::List<schemas::Course> courses;

  // Watchable parts.
  ProviderPart learningState;
  ProviderPart studentState;
  ProviderPart chatsState;

  // Tells the provider's listeners, and those of the parts named, once on the next turn.
  void tellListeners(Part parts = Part::none);

  // The guarded read: awaits `fetch` (its failure passes to the caller with nothing changed);
  // when no sign-out happened meanwhile, awaits `apply` with the result and tells listeners.
  // The result goes back to the caller in every case.
  template <typename T, typename Fetch>
  async::Task<T> fetchNotifyListeners(Fetch fetch, std::function<async::Task<void>(T)> apply = {},
                                      Part parts = Part::none) {
    const std::int64_t generation = dataGeneration;
    T result = co_await fetch();
    if (dataGeneration == generation) {
      if (apply) {
        auto applying = apply(result);
        co_await std::move(applying);
      }
      tellListeners(parts);
    }
    co_return result;
  }

  // --- learning ---
  async::Task<std::shared_ptr<models::V2LearningSession>> postV2StudentLearningSession(
      std::shared_ptr<models::V2StudentLearningSessionPut> request) override;
  async::Task<void> patchV2StudentLearningSessionFinish(std::string id,
                                                        std::shared_ptr<models::V2StudentLearningSessionPatchEnd> request) override;
  // Never fails for a failed upload: the answers count in the learning state at once, and a post
  // that failed with no store to keep it is kept here and sent again at the next connectivity
  // event.
  async::Task<void> postV2StudentQuestionAnswers(std::shared_ptr<models::V2QuestionAnswersPost> request) override;
  async::Task<void> putV2StudentQuestionSave(std::int64_t questionId, std::shared_ptr<models::V2SavedQuestionPut> request) override;
  async::Task<void> deleteV2StudentQuestionSave(std::int64_t questionId) override;
  async::Task<void> postV2StudentLearningResourcesView(std::string resourceId,
                                                       std::shared_ptr<models::V2LearningResourceViewPost> request) override;
  async::Task<records::List<models::V2LearningResource>> getV2StudentLearningResources() override;
  async::Task<std::shared_ptr<models::V2QuestionProgress>> getV2StudentQuestionProgress() override;
  async::Task<records::List<models::V2QuestionCatalog>> getV2StudentQuestionCatalogs() override;
  async::Task<records::List<models::V2QuestionCatalog>> patchV2StudentQuestionCatalog(std::int64_t catalogId,
                                                                                      std::int64_t versionId) override;
  bool canDecideQuestionCatalogVersion() const;

  // Called when the network comes back: sends the answer posts kept after a failure.
  async::Task<void> retryKeptAnswerPosts();
  std::size_t keptAnswerPostCount() const { return _keptAnswerPosts.size(); }

 protected:
  // The offline-first write: none when the store is not available or `write` failed (logged),
  // and only then does the caller send the request itself. Once `write` has stored its row,
  // `after` (scheduling) may fail without the write counting as failed, so a stored row is
  // never also sent over the network.
  template <typename T, typename Write>
  async::Task<std::optional<T>> _offlineFirst(Write write, std::function<void(const T&)> after = {}) {
    if (!offline::OfflineStore::isAvailable()) co_return std::nullopt;
    std::optional<T> result;
    std::exception_ptr failure;
    try {
      result = co_await write();
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      _logFallback(failure);
      co_return std::nullopt;
    }
    if (after) _runAfterStored([&] { after(*result); });
    co_return result;
  }

  void _schedule(std::chrono::milliseconds delay = kDefaultSyncDelay);

 private:
  void _logFallback(std::exception_ptr failure);
  void _runAfterStored(const std::function<void()>& step);
  void _resetUserState();
  async::Task<void> _mergeOfflineQuestionAnswers(std::shared_ptr<models::V2QuestionProgress> progress);
  async::Task<void> _applySavedQuestions();
  async::Task<void> _applyPendingQuestionSaves();
  async::Task<void> _overlayResourceViews(records::List<models::V2LearningResource> resources);
  async::Task<void> _applyCatalogs(records::List<models::V2QuestionCatalog> catalogs, bool recomputeAnswers);
  async::Task<void> _sendAnswers(std::shared_ptr<models::V2QuestionAnswersPost> request);
  async::Task<void> _applyProgress(std::shared_ptr<models::V2QuestionProgress> progress);
  async::Task<bool> _sendResourceView(std::string resourceId, std::shared_ptr<models::V2LearningResourceViewPost> request);
  // The local writes: they touch only the offline store.
  static async::Task<std::shared_ptr<models::V2LearningSession>> _storeLearningSession(
      std::shared_ptr<models::V2StudentLearningSessionPut> request);
  static async::Task<bool> _storeLearningSessionFinish(std::string id,
                                                       std::shared_ptr<models::V2StudentLearningSessionPatchEnd> request);
  static async::Task<bool> _linkAnswersToSessions(std::shared_ptr<models::V2QuestionAnswersPost> request);
  static async::Task<std::int64_t> _storeAnswers(std::shared_ptr<models::V2QuestionAnswersPost> request);
  static async::Task<bool> _storeQuestionSave(std::int64_t questionId, std::optional<records::Instant> savedAt);
  static async::Task<bool> _storeResourceView(std::string resourceId,
                                              std::shared_ptr<models::V2LearningResourceViewPost> request);

  Clock& _clock;
  std::vector<std::shared_ptr<models::V2QuestionAnswersPost>> _keptAnswerPosts;
  async::Liveness _liveness;
};

}  // namespace provider
