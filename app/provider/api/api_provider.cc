/*
 * Clears every provider's user data when the data generation rises, and holds small helpers for
 * the offline store's synchronisation. Constructors and the destructor keep a shared set of live
 * providers; `raiseDataGeneration` walks it, and each provider empties its state, resets its
 * calculator and only then tells its listeners. Scheduling goes through the `scheduleSync`
 * callback, which must be set first.
 */
#include "provider/api/api_provider.h"

#include <glib.h>

#include <stdexcept>

#include "ui/log/logger.h"

namespace provider {

namespace {

// Every provider alive, so a rise of the data generation resets all of them.
std::set<ApiProvider*>& liveProviders() {
  // Built on first use, inside the first provider's constructor, so it also outlives any provider
  // with static lifetime.
  static std::set<ApiProvider*> providers;
  return providers;
}

}  // namespace

// Fills the whole chain down to the learning algorithm, so code following these pointers meets no
// null before real data arrives. Each call builds new objects.
std::shared_ptr<models::V2ExamComputer> placeholderExamComputer() {
  auto algorithm = std::make_shared<models::V2LearningAlgorithm>();
  algorithm->maxLevelUpAmount = 1;
  algorithm->maxLevelUpDurationDays = 1;
  algorithm->penaltyAmount = 1;
  algorithm->penaltyLockDays = 1;
  algorithm->implementationVersion = 1;
  algorithm->legacyForgetAnswersAfterDays = 1;
  algorithm->legacyGradesAmount = 1;
  algorithm->legacyGradesColorsLerp = 0.0;
  algorithm->legacyTimeDecayDurationDays = 1;
  auto school = std::make_shared<models::V2DrivingSchool>();
  school->learningAlgorithm = algorithm;
  auto computer = std::make_shared<models::V2ExamComputer>();
  computer->drivingSchool = school;
  return computer;
}

std::string newClientId() {
  gchar* id = g_uuid_string_random();
  // GLib hands over ownership of the buffer, so the text is copied before it is freed.
  std::string text = id;
  g_free(id);
  return text;
}

ApiProvider::ApiProvider(Clock& clock)
    : imageCacheFiller(clock), questionCalculator(clock), _clock(clock), _ownOfflineStore(clock) {
  liveProviders().insert(this);
}

ApiProvider::ApiProvider(std::shared_ptr<network::DioParser> api, Clock& clock)
    : ApiProviderBase(std::move(api)),
      imageCacheFiller(clock),
      questionCalculator(clock),
      _clock(clock),
      _ownOfflineStore(clock) {
  liveProviders().insert(this);
}

// Without this a later rise would call into a destroyed provider.
ApiProvider::~ApiProvider() { liveProviders().erase(this); }

ApiProvider& ApiProvider::instance() {
  static ApiProvider* provider = new ApiProvider;  // lives as long as the program
  return *provider;
}

void ApiProvider::raiseDataGeneration() {
  // Raised before the resets, so listeners they call already see the new generation.
  ++dataGeneration;
  for (auto* provider : liveProviders()) provider->_resetUserState();
}

void ApiProvider::_resetUserState() {
  student.reset();
  education.reset();
  notifications.clear();
  chats.clear();
  questionCatalogs.clear();
  logbook.reset();
  learningResources.clear();
  examComputer = placeholderExamComputer();
  openExamSessions.clear();
  startedExamSessionIDs.clear();
  educationLoading = true;
  bookingServices.reset();
  bookingSlots.clear();
  shop.reset();
  clearingNotificationTopics.clear();
  whiteLabelLightScheme.reset();
  whiteLabelDarkScheme.reset();
  colleagues.clear();
  user.reset();
  courses.clear();
  // Kept answer posts belong to the previous sign-in: its token is gone, so they cannot be sent.
  _keptAnswerPosts.clear();

  questionCalculator.setDrivingSchool(nullptr);
  questionCalculator.setQuestionProgress(nullptr);
  questionCalculator.updateCatalog({});
  // Started after school, progress and catalog have been cleared, so it does not begin with the
  // previous user's.
  async::spawn(questionCalculator.updateQuestionAnswers());
  tellListeners(Part::learning | Part::student | Part::chats | Part::education);
}

// The general listeners are told on every call; `parts` only selects which of the four states are
// marked as well.
void ApiProvider::tellListeners(Part parts) {
  notifyListeners();
  if (has(parts, Part::learning)) learningState.markChanged();
  if (has(parts, Part::student)) studentState.markChanged();
  if (has(parts, Part::chats)) chatsState.markChanged();
  if (has(parts, Part::education)) educationState.markChanged();
}

std::optional<std::string> ApiProvider::syncOwnerId() const {
  if (!student) return std::nullopt;
  return student->id;
}

void ApiProvider::_schedule(std::chrono::milliseconds delay) {
  // Inside `_runAfterStored` this exception is caught and logged, leaving the stored row in place.
  if (!scheduleSync) throw std::logic_error("no synchronisation service");
  scheduleSync(delay);
}

void ApiProvider::_logFallback(std::exception_ptr failure) {
  ui::Logger().debug("OfflineStore failed, falling back to network: " + async::reasonOf(failure));
}

void ApiProvider::_runAfterStored(const std::function<void()>& step) {
  try {
    step();
  } catch (const std::exception& error) {
    // The row is stored and will be pushed by a later pass; sending it as well would make two.
    ui::Logger().debug(std::string("OfflineStore: stored, but scheduling failed: ") + error.what());
  }
}

}  // namespace provider
