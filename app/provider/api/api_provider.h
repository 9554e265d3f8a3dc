// The one app-wide data provider: the signed-in student, the caches of server data and the one
// learning state. Screens read its fields and are told once per main-loop turn when they
// changed; a screen that shows only some parts (learning state, student, chats, education) watches those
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
#include "models/schemas/core.h"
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
#include "utils/offline/sync_host.h"

namespace provider {

// A part of the provider's state that a screen can watch on its own.
class ProviderPart : public async::ChangeNotifier {
 public:
  void markChanged() { notifyListeners(); }
};

// The parts an operation changed, besides the provider as a whole.
enum class Part : unsigned { none = 0, learning = 1, student = 2, chats = 4, education = 8 };
constexpr Part operator|(Part a, Part b) { return Part(unsigned(a) | unsigned(b)); }
constexpr bool has(Part set, Part part) { return (unsigned(set) & unsigned(part)) != 0; }

enum class MappedFeatureRestriction { student, employee };

// A switch of the school's feature list, as the server names it.
struct MappedFeature {
  const char* path;
  std::optional<MappedFeatureRestriction> restriction;
};

namespace features {
using R = MappedFeatureRestriction;
inline constexpr MappedFeature nalvoriaLink{"/customer_specific/nalvoria_link", std::nullopt};
inline constexpr MappedFeature employeeAppointments{"/driving_school_tab/employees/appointments", R::employee};
inline constexpr MappedFeature students{"/driving_school_tab/students", R::student};
inline constexpr MappedFeature studentAppointments{"/driving_school_tab/students/appointments", R::student};
inline constexpr MappedFeature courseLessonAlternativeAppointments{
    "/driving_school_tab/students/appointments/course_lessons/show_alternative_appointments", R::student};
inline constexpr MappedFeature courseLessonEmployees{
    "/driving_school_tab/students/appointments/course_lessons/show_employees", R::student};
inline constexpr MappedFeature courseLessonEndTime{"/driving_school_tab/students/appointments/course_lessons/show_end_time",
                                                   R::student};
inline constexpr MappedFeature courseLessonLocation{"/driving_school_tab/students/appointments/course_lessons/show_location",
                                                    R::student};
inline constexpr MappedFeature courseLessonTopics{"/driving_school_tab/students/appointments/course_lessons/show_topics",
                                                  R::student};
inline constexpr MappedFeature drivingLessonBooking{"/driving_school_tab/students/appointments/driving_lessons/booking",
                                                    R::student};
inline constexpr MappedFeature drivingLessonEmployees{
    "/driving_school_tab/students/appointments/driving_lessons/show_employees", R::student};
inline constexpr MappedFeature drivingLessonLocation{
    "/driving_school_tab/students/appointments/driving_lessons/show_location", R::student};
inline constexpr MappedFeature drivingLessonTrack{"/driving_school_tab/students/appointments/driving_lessons/show_track",
                                                  R::student};
inline constexpr MappedFeature drivingLessonVehicles{
    "/driving_school_tab/students/appointments/driving_lessons/show_vehicles", R::student};
inline constexpr MappedFeature examEmployees{"/driving_school_tab/students/appointments/exams/show_employees", R::student};
inline constexpr MappedFeature examLocation{"/driving_school_tab/students/appointments/exams/show_location", R::student};
inline constexpr MappedFeature examVehicles{"/driving_school_tab/students/appointments/exams/show_vehicles", R::student};
inline constexpr MappedFeature messages{"/driving_school_tab/students/messages", R::student};
inline constexpr MappedFeature messagesEmailToSchool{"/driving_school_tab/students/messages/send_email_to_driving_school",
                                                     R::student};
inline constexpr MappedFeature feedbackDialog{"/tavik_app_feedback/feedback_dialog", R::student};
inline constexpr MappedFeature reviewDialog{"/tavik_app_feedback/review_dialog", R::student};
inline constexpr MappedFeature feedbackCourseLesson{"/feedback/course_lesson", R::student};
inline constexpr MappedFeature feedbackDrivingLesson{"/feedback/driving_lesson", R::student};
inline constexpr MappedFeature feedbackDrivingSchool{"/feedback/driving_school", R::student};
inline constexpr MappedFeature logbook{"/logbook", R::student};
inline constexpr MappedFeature logbookAdvancedCompanions{"/logbook/advanced_companions", R::student};
inline constexpr MappedFeature explanations{"/question_view/explanations", std::nullopt};
inline constexpr MappedFeature hints{"/question_view/hints", std::nullopt};
}  // namespace features

// Minutes of learning per day as the goal overview shows them: "45 Minuten", "1½ Stunden".
std::string formatLearningTime(std::int64_t minutes);

// The same calendar day, each instant read in its own zone (UTC or the device's); the time of
// day does not count.
bool isSameDate(const records::Instant& a, const records::Instant& b);

// The lessons of every course in order, each linked back to its course (in place), for the
// employee calendar.
records::List<schemas::CourseLesson> getCourseLessonsWithCoursePopulated(const records::List<schemas::Course>& courses);

// The employee part of a slots key: a decimal number, else none.
std::optional<std::int64_t> employeeKey(const std::optional<std::string>& employeeID);

// The image in `bytes` (any format the codec reads) encoded again as PNG; throws
// std::runtime_error("Failed to decode image from ByteData") for bytes that do not decode.
std::string multipartFilePngFromBytes(const std::string& bytes);

// The exam computer screens read before any exam-computer data arrived: empty id and name, a
// school without features and a learning algorithm of version 1.
std::shared_ptr<models::V2ExamComputer> placeholderExamComputer();

// A version-4 UUID in its 36-character form.
std::string newClientId();

class ApiProvider : public api_base::ApiProviderBase, public offline::SyncHost {
 public:
  using Clock = async::Clock;
  static constexpr std::chrono::milliseconds kDefaultSyncDelay{2000};
  static constexpr std::chrono::milliseconds kFinishSyncDelay{100};

  // Over the application client and the configured API addresses, made on the first request.
  explicit ApiProvider(Clock& clock = async::defaultClock());
  // Over a given executor (tests point it at a local server).
  ApiProvider(std::shared_ptr<network::DioParser> api, Clock& clock);
  ~ApiProvider() override;

  // The provider of the program, created on first use and never replaced.
  static ApiProvider& instance();

  // The offline store the provider's writes go to first and its reads overlay: its own on the
  // provider's clock until one is handed in (the program hands in its store at start).
  offline::OfflineStore& offlineStore() const override { return *_offlineStore; }
  void useOfflineStore(offline::OfflineStore& store) { _offlineStore = &store; }

  // Raised by sign-out and the clearing of local data, and by nothing else. A guarded read that
  // was in flight when it rose stores nothing. Use raiseDataGeneration, which also drops the
  // previous user's state.
  static inline std::int64_t dataGeneration = 0;
  // Adds 1 to dataGeneration and resets the user's fields and the learning state of every live
  // provider, so the next person on this computer never sees them; listeners are told.
  static void raiseDataGeneration();

  // What the synchronisation service reads; its scheduler is `scheduleSync` (SyncHost).
  std::optional<std::string> syncOwnerId() const override;
  std::shared_ptr<models::V2Logbook> cachedLogbook() const override { return logbook; }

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
  // The student's education (`education`), told by each read of it.
  ProviderPart educationState;

  // Tells the provider's listeners, and those of the parts named, once on the next turn.
  void tellListeners(Part parts = Part::none);

  // The guarded read: awaits `fetch` (its failure passes to the caller with nothing changed);
  // when no sign-out happened meanwhile, awaits `apply` with the result and tells listeners.
  // The result goes back to the caller in every case.
  template <typename T, typename Fetch>
  async::Task<T> fetchNotifyListeners(Fetch fetch, std::function<async::Task<void>(T)> apply = {}, Part parts = Part::none) {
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
  async::Task<void> patchV2StudentLearningSessionFinish(
      std::string id, std::shared_ptr<models::V2StudentLearningSessionPatchEnd> request) override;
  // Never fails for a failed upload: the answers count in the learning state at once, and a post
  // that failed with no store to keep it is kept here and sent again at the next connectivity
  // event.
  async::Task<void> postV2StudentQuestionAnswers(std::shared_ptr<models::V2QuestionAnswersPost> request) override;
  // Saving and unsaving mark the question at once; when neither the offline store nor the
  // server takes the change, the mark goes back and the failure reaches the caller.
  async::Task<void> putV2StudentQuestionSave(std::int64_t questionId,
                                             std::shared_ptr<models::V2SavedQuestionPut> request) override;
  async::Task<void> deleteV2StudentQuestionSave(std::int64_t questionId) override;
  async::Task<void> postV2StudentLearningResourcesView(std::string resourceId,
                                                       std::shared_ptr<models::V2LearningResourceViewPost> request) override;
  async::Task<records::List<models::V2LearningResource>> getV2StudentLearningResources() override;
  async::Task<std::shared_ptr<models::V2QuestionProgress>> getV2StudentQuestionProgress() override;
  async::Task<records::List<models::V2QuestionCatalog>> getV2StudentQuestionCatalogs() override;
  async::Task<records::List<models::V2QuestionCatalog>> patchV2StudentQuestionCatalog(std::int64_t catalogId,
                                                                                      std::int64_t versionId) override;
  bool canDecideQuestionCatalogVersion() const;

  // --- student, goal and settings ---
  async::Task<std::shared_ptr<models::V2Student>> getV2Student() override;
  // Local first while a student is loaded and the store is available: the returned student is
  // then the cached one with the goal changed; otherwise the server's (not stored in `student`).
  async::Task<std::shared_ptr<models::V2Student>> patchV2StudentGoal(
      std::shared_ptr<models::V2StudentGoalPatch> request) override;
  async::Task<records::List<models::V2Language>> getV2Languages() override;
  // The language of the UI among `languages`, else German, else the first; none for no list.
  std::shared_ptr<models::V2Language> language() const;
  // Switches the student's and the UI's language at once. When the change fails, it switches back
  // unless the offline queue kept the request (CustomDioOfflineQueueInterceptor::isQueued on the
  // failure), which will give the server the new language; the failure reaches the caller either way.
  async::Task<records::List<models::V2QuestionCatalog>> patchV2StudentLanguage(
      std::shared_ptr<models::V2StudentLanguagePatch> request) override;
  // After sign-in, with the UI's language when it is not German.
  async::Task<void> patchV2StudentLanguagePreferred(std::string languageCode);
  std::optional<std::string> localize(const records::OrderedMap<std::string, std::string>& values) const;
  std::optional<std::string> localizeOld(const records::List<schemas::Localization>* values) const;
  async::Task<std::shared_ptr<models::V2AuthToken>> postV2AuthAuthToken(
      std::shared_ptr<models::V2AuthPost> request) override;
  async::Task<std::shared_ptr<models::V2StudentEducation>> getV2StudentEducation() override;
  async::Task<records::List<models::V2Nationality>> getV2StudentVestragonNationalities() override;
  async::Task<records::List<models::V2Salutation>> getV2StudentVestragonSalutations() override;
  async::Task<records::List<models::V2FeedbackOptionCategory>> getV2StudentFeedbackOptionCategories() override;

  // --- notifications and topics ---
  async::Task<records::List<models::V2Notification>> getV2StudentNotifications() override;
  // Stores the list (the badge count has no counterpart on this desktop).
  void setNotifications(records::List<models::V2Notification> list) { notifications = std::move(list); }
  async::Task<records::List<models::V2Notification>> patchV2StudentNotificationsRead(
      std::string topic, std::shared_ptr<models::V2NotificationReadPatch> request) override;
  // Hides the cached notifications of a push topic and marks them read, one mark per topic at a
  // time. `removeShown` takes away the desktop notification shown for an id.
  async::Task<void> clearNotifications(std::string topic, std::function<async::Task<void>(std::string id)> removeShown = {});
  async::Task<std::shared_ptr<models::V2NotificationTopic>> putV2StudentNotificationTopicSubscription(
      std::string topic) override;
  async::Task<std::shared_ptr<models::V2NotificationTopic>> deleteV2StudentNotificationTopicSubscription(
      std::string topic) override;

  // --- shop, booking, chats, employee data, pictures ---
  async::Task<std::shared_ptr<models::V2StudentShop>> getV2StudentShop() override;
  async::Task<records::List<models::V2BookingService>> getV2StudentBookingServices() override;
  // Stored under (service id, employee id); an employee id that is not a decimal number counts as none.
  async::Task<std::shared_ptr<models::V2BookingSlots>> getV2StudentBookingServicesSlots(
      std::int64_t serviceId, std::optional<std::string> employeeID) override;
  // Restores services and slots from the response cache when nothing was read yet, then reads
  // them from the server. One at a time: a call while one runs waits for that one. Failures
  // are logged and end the preload.
  async::Task<void> preloadBooking();
  bool bookingPreloadRunning() const { return _bookingPreloadRunning; }
  async::Task<records::List<models::V2Chat>> getV2Chats() override;
  // The history goes to every cached chat with that receiver; it is returned in any case.
  async::Task<records::List<models::V2ChatMessage>> getV2ChatHistory(std::string partnerId) override;
  async::Task<std::shared_ptr<schemas::User>> getUser() override;
  // Not guarded: the list is stored whatever happened meanwhile.
  async::Task<records::List<schemas::Employee>> getEmployeeColleagues() override;
  async::Task<records::List<schemas::Course>> getUserCourses() override;
  async::Task<records::List<schemas::DrivingLesson>> getUserDrivingLessons() override;
  bool isEmployee() const;
  async::Task<std::shared_ptr<schemas::File>> uploadImage(std::string path);
  // Any image the codec reads, sent again as PNG.
  async::Task<std::shared_ptr<schemas::File>> uploadImageFromRam(std::string bytes);

  // --- exam computer ---
  // The exam mode installs this to keep the administrator password of the exam computer (the
  // empty text when its record has none) for the exit and cancel prompts.
  std::function<async::Task<void>(std::string password)> keepExamAdminPassword;
  async::Task<std::shared_ptr<models::V2ExamComputer>> getV2ExamComputer(std::string examComputerToken) override;
  async::Task<records::List<models::V2QuestionCatalog>> getV2ExamComputerQuestionCatalogs(
      std::string examComputerToken) override;
  async::Task<records::List<models::V2LearningSession>> getV2ExamComputerOpenLearningSessions(
      std::string examComputerToken) override;
  async::Task<void> patchV2ExamComputerStart(
      std::string sessionId, std::string examComputerToken,
      std::shared_ptr<models::V2ExamComputerLearningSessionPatchStart> request) override;

  // --- feature flags ---
  bool isFeatureEnabled(const MappedFeature& feature) const;
  bool isAnyFeatureEnabled(const std::vector<MappedFeature>& features) const;
  bool isReviewDialogEnabled() const;
  // The store-review dialog has no counterpart on this desktop.
  void showReviewDialog() const {}
  async::Task<bool> shouldShowFeedbackDialog();
  async::Task<bool> hasEventLogEntry(std::string event);

  // Called when the network comes back: sends the answer posts kept after a failure.
  async::Task<void> retryKeptAnswerPosts();
  std::size_t keptAnswerPostCount() const { return _keptAnswerPosts.size(); }

#include "provider/api/api_provider_logbook_members.h"  // the logbook: reads, writes, sync applications

 protected:
  // The offline-first write: none when the store is not available or `write` failed (logged),
  // and only then does the caller send the request itself. Once `write` has stored its row,
  // `after` (scheduling) may fail without the write counting as failed, so a stored row is
  // never also sent over the network.
  template <typename T, typename Write>
  async::Task<std::optional<T>> _offlineFirst(Write write, std::function<void(const T&)> after = {}) {
    if (!offline::OfflineStore::isAvailable()) co_return std::nullopt;
    auto [result, failure] = co_await async::tryAwait(write());
    if (failure) {
      _logFallback(failure);
      co_return std::nullopt;
    }
    if (after) _runAfterStored([&] { after(result); });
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
  async::Task<void> _applyStudent(std::shared_ptr<models::V2Student> fetched);
  async::Task<void> _applyPendingGoalPatch(std::shared_ptr<models::V2Student> fetched);
  async::Task<void> _applyPendingNotificationTopics(std::shared_ptr<models::V2Student> fetched);
  async::Task<void> _restoreBookingFromCache();
  async::Task<void> _applyNotifications(records::List<models::V2Notification> list);
  async::Task<void> _applyExamComputer(std::shared_ptr<models::V2ExamComputer> computer);
  async::Task<void> _applyExamCatalogs(records::List<models::V2QuestionCatalog> catalogs);
  async::Task<bool> _sendExamStart(std::string sessionId, std::string examComputerToken,
                                   std::shared_ptr<models::V2ExamComputerLearningSessionPatchStart> request);
  async::Task<void> _applyPendingNotificationReads(records::List<models::V2Notification>& list);
  async::Task<std::shared_ptr<models::V2NotificationTopic>> _changeTopic(std::string topic, bool subscribed);
  std::string _languageKey() const;
  async::Task<bool> _sendResourceView(std::string resourceId, std::shared_ptr<models::V2LearningResourceViewPost> request);
  // The local writes: they touch only the offline store.
  async::Task<std::shared_ptr<models::V2LearningSession>> _storeLearningSession(
      std::shared_ptr<models::V2StudentLearningSessionPut> request);
  async::Task<bool> _storeLearningSessionFinish(std::string id,
                                                std::shared_ptr<models::V2StudentLearningSessionPatchEnd> request);
  async::Task<bool> _linkAnswersToSessions(std::shared_ptr<models::V2QuestionAnswersPost> request);
  async::Task<std::int64_t> _storeAnswers(std::shared_ptr<models::V2QuestionAnswersPost> request);
  async::Task<bool> _storeQuestionSave(std::int64_t questionId, std::optional<records::Instant> savedAt);
  // Sets the mark in the learning state at once; returns the one it replaced.
  std::optional<records::Instant> _markQuestionSaved(std::int64_t questionId, std::optional<records::Instant> savedAt);
  void _revertQuestionSaved(std::int64_t questionId, std::optional<records::Instant> setTo,
                            std::optional<records::Instant> previous);
  async::Task<bool> _storeResourceView(std::string resourceId, std::shared_ptr<models::V2LearningResourceViewPost> request);

  Clock& _clock;
  offline::OfflineStore _ownOfflineStore;
  offline::OfflineStore* _offlineStore = &_ownOfflineStore;
  bool _bookingPreloadRunning = false;
  async::AsyncLock _bookingPreloadLock;
  std::vector<std::shared_ptr<models::V2QuestionAnswersPost>> _keptAnswerPosts;
  async::Liveness _liveness;
};

}  // namespace provider
