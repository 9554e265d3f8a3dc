// The student's operations of the data provider: the student with the goal and topic changes
// laid over it, the school's colours, the goal, languages, sign-in and the small lists of the
// forms; notifications with their read marks; the feature switches of the school.
#include <boost/json/serialize.hpp>

#include <algorithm>
#include <cmath>

#include "platform/http/failure.h"
#include "platform/http/uuid.h"
#include "intl/intl_localizations.h"
#include "provider/api/api_provider.h"
#include "provider/api/read_apply.h"
#include "provider/auth/auth_token.h"
#include "ui/log/logger.h"
#include "ui/preferences/preference.h"
#include "utils/network/dio.h"

namespace provider {

using offline::OfflineStore;

namespace {

// Both preferences hold a scheme as JSON text. _applyStudent writes or removes them for each
// student it takes in, so a school without a white label also clears what an earlier one left.
const ui::StringPreference kWhiteLabelLight("white_label_color_scheme_light");
const ui::StringPreference kWhiteLabelDark("white_label_color_scheme_dark");

// An overlay error ends here as a debug line: _applyStudent and _applyNotifications then go on
// with the fetched data, so trouble with the local rows does not turn a good fetch into a failed
// one.
void logOverlayFailure(const std::exception& error) {
  ui::Logger().debug(std::string("offline overlay failed: ") + error.what());
}

// The UI language; the provider also runs where the localisation is not set up (the benchmark,
// the exam computer's first start), and there the language is German.
std::string uiLanguageCode() {
  try {
    return intl::IntlLocalizations::locale().languageCode;
  } catch (const std::logic_error&) {
    return "de";
  }
}

void switchUiLanguage(const std::string& code) {
  try {
    // A std::logic_error leaves the language as it was and the caller carries on; _applyStudent
    // still has the colours to set after this call.
    intl::IntlLocalizations::setLocale(intl::Locale(code));
  } catch (const std::logic_error& error) {
    ui::Logger().debug(std::string("language not switched: ") + error.what());
  }
}

// The preference mirrors the scheme; the write is not waited for.
async::Task<void> storeScheme(const ui::StringPreference& preference, std::optional<std::string> text) {
  // This runs as a spawned task with nobody awaiting it, so errors have to be caught here. The
  // text comes by value because the task can outlive mirrorScheme; the preference is only a
  // reference and must outlive the write, which the constants at the top of this namespace do.
  try {
    if (text) {
      co_await preference.set(std::move(*text));
    } else {
      co_await preference.remove();
    }
  } catch (const std::exception& error) {
    ui::Logger().debug(std::string("colour scheme not stored: ") + error.what());
  }
}

// The JSON is made before the task starts, so a later change to the scheme cannot alter what gets
// stored. A null scheme leaves the text empty, and storeScheme then removes the preference instead
// of writing it.
void mirrorScheme(const ui::StringPreference& preference, const std::shared_ptr<models::V2ColorScheme>& scheme) {
  std::optional<std::string> text;
  if (scheme) text = scheme->toJsonText();
  async::spawn(storeScheme(preference, std::move(text)));
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}
bool contains(const std::vector<std::int64_t>& list, std::int64_t item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// Brings a stored row into the shape of a request, so that applyGoalPatch serves both a fresh
// change by the student and one read back from the store.
models::V2StudentGoalPatch patchOf(const offlinedb::LocalGoalChange& row) {
  models::V2StudentGoalPatch patch;
  patch.percentage = row.percentage;
  patch.targetDate = row.targetDate;
  patch.selectedNotificationWeekdays = row.notificationWeekdays;
  patch.currentlyStudyingExamModelIDs = row.examModelIds;
  return patch;
}

// Only the days and exam models the goal itself lists are compared. If the goal has day A selected
// and day B not, a patch naming A and an unlisted C still counts as equal, while a patch naming B
// does not. This fits applyGoalPatch, which cannot add C either: a goal it has just patched always
// compares equal.
bool goalEquals(const models::V2Goal& goal, const models::V2StudentGoalPatch& patch) {
  if (goal.percentage != patch.percentage || goal.targetDate.micros != patch.targetDate.micros) return false;
  for (const auto& day : goal.notificationWeekdays) {
    if (day->selected != contains(patch.selectedNotificationWeekdays, day->weekday)) return false;
  }
  for (const auto& setting : goal.examModelSettings) {
    if (setting->currentlyStudying != contains(patch.currentlyStudyingExamModelIDs, setting->examModelID)) return false;
  }
  return true;
}

// Lists switch off what the patch does not name; nothing is added.
void applyGoalPatch(models::V2Goal& goal, const models::V2StudentGoalPatch& patch) {
  goal.percentage = patch.percentage;
  goal.targetDate = patch.targetDate;
  // The entries are held through pointers, so the const loop variable still changes the goal's own
  // days, and whoever shares the goal sees the change.
  for (const auto& day : goal.notificationWeekdays)
    day->selected = contains(patch.selectedNotificationWeekdays, day->weekday);
  for (const auto& setting : goal.examModelSettings) {
    setting->currentlyStudying = contains(patch.currentlyStudyingExamModelIDs, setting->examModelID);
  }
}

// The row's data is a filter: each of its keys must be in the notification with the same value,
// and further keys of the notification do not matter. A row with a=1 matches a notification with
// a=1, b=2 but not one with only b=2. A row without data matches every notification of its topic.
bool matchesRead(const models::V2Notification& notification, const offlinedb::LocalNotificationRead& row) {
  if (notification.notificationTopic != row.topic) return false;
  for (const auto& [key, value] : row.data) {
    const auto* found = notification.data.find(key);
    if (!found || *found != value) return false;
  }
  return true;
}

// The coroutine frame holds its own share of the request, so the patch stays alive during the
// write. The true is the result _offlineFirst passes on; patchV2StudentGoal tests it to decide
// whether the server still has to be asked.
async::Task<bool> storeGoalChange(OfflineStore& store, std::shared_ptr<models::V2StudentGoalPatch> request) {
  co_await store.saveGoalChange(request->currentlyStudyingExamModelIDs, request->selectedNotificationWeekdays,
                                request->targetDate, request->percentage);
  co_return true;
}

async::Task<bool> storeNotificationRead(OfflineStore& store, std::string topic,
                                        std::shared_ptr<models::V2NotificationReadPatch> request) {
  offlinedb::StringMap data;
  // These pairs come back later as row.data, which matchesRead compares with the fetched
  // notifications.
  for (const auto& entry : request->data) data.push_back(entry);
  co_await store.insertNotificationRead(topic, std::move(data));
  co_return true;
}

async::Task<bool> storeTopic(OfflineStore& store, std::string topic, bool subscribed) {
  co_await store.saveNotificationTopic(topic, subscribed);
  co_return true;
}

}  // namespace

// ---- student

async::Task<std::shared_ptr<models::V2Student>> ApiProvider::getV2Student() {
  using Student = std::shared_ptr<models::V2Student>;
  // The base class is named explicitly because a plain getV2Student() would call this method again
  // without end. The other reads in this file do the same.
  auto fetch = [this]() -> async::Task<Student> { return ApiProviderBase::getV2Student(); };
  std::function<async::Task<void>(Student)> apply = [this](Student fetched) { return _applyStudent(std::move(fetched)); };
  auto guardedRead = fetchNotifyListeners<Student>(fetch, apply, Part::student);
  co_return co_await std::move(guardedRead);
}

async::Task<void> ApiProvider::_applyStudent(std::shared_ptr<models::V2Student> fetched) {
  // The student and the fetched object are one and the same from here on, so the overlays below
  // show in the member without a second assignment. The overlays wait on the store, so during
  // those waits the member already holds the new student with the pending changes not yet laid
  // over it.
  student = fetched;
  try {
    // Goal and topics share one try block: if the goal step throws, the topic step is skipped for
    // this fetch, and the rest of the method still runs.
    co_await _applyPendingGoalPatch(fetched);
    co_await _applyPendingNotificationTopics(fetched);
  } catch (const std::exception& error) {
    logOverlayFailure(error);
  }
  questionCalculator.setDrivingSchool(fetched->drivingSchool);
  switchUiLanguage(fetched->languageID);
  // No school and a school without a white label both end in null schemes, which clear the members
  // and the stored preferences alike.
  std::shared_ptr<models::V2WhiteLabel> whiteLabel = fetched->drivingSchool ? fetched->drivingSchool->whiteLabel : nullptr;
  whiteLabelLightScheme = whiteLabel ? whiteLabel->lightColorScheme : nullptr;
  whiteLabelDarkScheme = whiteLabel ? whiteLabel->darkColorScheme : nullptr;
  mirrorScheme(kWhiteLabelLight, whiteLabelLightScheme);
  mirrorScheme(kWhiteLabelDark, whiteLabelDarkScheme);
}

// Lays the locally stored goal change over the fetched goal, or drops the row once it has served
// its purpose. Without a store or without a goal there is nothing to do.
async::Task<void> ApiProvider::_applyPendingGoalPatch(std::shared_ptr<models::V2Student> fetched) {
  if (!OfflineStore::isAvailable() || !fetched->goal) co_return;
  auto row = co_await offlineStore().goalChange();
  if (!row) co_return;
  auto patch = patchOf(*row);
  // Being synced is not enough to drop the row, since the fetched answer may still show the old
  // goal. Say the row has 80 percent and the server answers 50: synced or not, the row stays and
  // 80 is shown. Only when a synced row meets an answer with 80 and an otherwise equal goal is it
  // deleted.
  if (row->synced && goalEquals(*fetched->goal, patch)) {
    co_await offlineStore().deleteGoalChange();
  } else {
    applyGoalPatch(*fetched->goal, patch);
  }
}

async::Task<std::shared_ptr<models::V2Student>> ApiProvider::patchV2StudentGoal(
    std::shared_ptr<models::V2StudentGoalPatch> request) {
  if (OfflineStore::isAvailable() && student) {
    // The change is made in place and the listeners are told before the first wait, so the
    // interface follows at once. A student without a goal shows no change here, but the request is
    // still written to the store.
    if (student->goal) applyGoalPatch(*student->goal, *request);
    tellListeners(Part::student);
    auto write = [this, request] { return storeGoalChange(offlineStore(), request); };
    std::function<void(const bool&)> after = [this](const bool&) { _schedule(); };
    auto localWrite = _offlineFirst<bool>(write, after);
    // The member is read after the wait, so the caller gets the student held at that moment, which
    // may be a newer object than the one patched above.
    if (co_await std::move(localWrite)) co_return student;
  }
  // Reached without a store, without a student, or when the local write did not take place; the
  // change then goes straight to the server.
  co_return co_await ApiProviderBase::patchV2StudentGoal(request);
}

// ---- languages

async::Task<records::List<models::V2Language>> ApiProvider::getV2Languages() {
  using Languages = records::List<models::V2Language>;
  auto fetch = [this]() -> async::Task<Languages> { return ApiProviderBase::getV2Languages(); };
  std::function<async::Task<void>(Languages)> apply = [this](Languages list) { return assign(&languages, std::move(list)); };
  auto guardedRead = fetchNotifyListeners<Languages>(fetch, apply);
  co_return co_await std::move(guardedRead);
}

// Looks for the UI language, then German, then takes the first entry. With the UI in "fr", a list
// of en and de gives de, and a list of en and tr gives en. The result is null only while the list
// is empty, so callers must check it.
std::shared_ptr<models::V2Language> ApiProvider::language() const {
  const std::string code = uiLanguageCode();
  for (const auto& item : languages) {
    if (item->id == code) return item;
  }
  for (const auto& item : languages) {
    if (item->id == "de") return item;
  }
  return languages.empty() ? nullptr : languages[0];
}

async::Task<records::List<models::V2QuestionCatalog>> ApiProvider::patchV2StudentLanguage(
    std::shared_ptr<models::V2StudentLanguagePatch> request) {
  // The program switches at once; a change the server did not take and the offline queue did not
  // keep switches back, so the program never shows a language the server does not hold. A queued
  // change stays: its replay gives the server the new language.
  const std::shared_ptr<models::V2Student> changed = student;
  // The former values must be copied before the assignments below overwrite them in the same
  // student object; they are what a refused change goes back to.
  const std::optional<std::string> formerLanguage = student ? std::optional(student->languageID) : std::nullopt;
  const std::optional<std::string> formerSecondary = student ? student->secondaryLanguageID : std::nullopt;
  std::string formerUi = "de";
  try {
    formerUi = intl::IntlLocalizations::locale().languageCode;
  } catch (const std::logic_error&) {
    // No texts loaded (a program part without them): switchUiLanguage does nothing either.
  }
  const std::int64_t generation = dataGeneration;
  if (student) {
    student->languageID = request->languageID;
    student->secondaryLanguageID = request->secondaryLanguageID;
  }
  switchUiLanguage(request->languageID);
  tellListeners(Part::student);
  using Catalogs = records::List<models::V2QuestionCatalog>;
  auto fetch = [this, request]() -> async::Task<Catalogs> { return ApiProviderBase::patchV2StudentLanguage(request); };
  std::function<async::Task<void>(Catalogs)> apply = [this](Catalogs catalogs) {
    return _applyCatalogs(std::move(catalogs), true);
  };
  auto guardedRead = fetchNotifyListeners<Catalogs>(fetch, apply, Part::learning);
  // tryAwait hands the failure over as a value, so the switch back can be decided first and the
  // exception thrown on afterwards.
  auto [catalogs, failure] = co_await async::tryAwait(std::move(guardedRead));
  if (!failure) co_return std::move(catalogs);
  // Example for the check below: the student goes from "de" to "en" and the request fails without
  // being queued, so "de" comes back. If a second call has set "fr" meanwhile, the student no
  // longer holds "en", and this call leaves everything alone.
  const bool queued = network::CustomDioOfflineQueueInterceptor::isQueued(failure);
  // Only the change this call made goes back: not after a sign-out, nor over a later change.
  if (!queued && dataGeneration == generation && student == changed &&
      (!student ||
       (student->languageID == request->languageID && student->secondaryLanguageID == request->secondaryLanguageID))) {
    if (student && formerLanguage) {
      student->languageID = *formerLanguage;
      student->secondaryLanguageID = formerSecondary;
    }
    // Without a student there is no former language to read, so the UI language noted at the start
    // is used.
    switchUiLanguage(formerLanguage.value_or(formerUi));
    tellListeners(Part::student);
  }
  // The caller gets the exception in every failed case, also when the change is queued and the new
  // language stays.
  std::rethrow_exception(failure);
}

async::Task<void> ApiProvider::patchV2StudentLanguagePreferred(std::string languageCode) {
  // Acts only while the student is on plain German with no second language, so a choice already
  // made is not overwritten.
  if (!student || student->languageID != "de" || student->secondaryLanguageID) co_return;
  auto request = std::make_shared<models::V2StudentLanguagePatch>();
  request->languageID = "de";
  for (const auto& item : languages) {
    if (item->id != languageCode) continue;
    // A language the exam is offered in becomes the main one; any other goes beside German as the
    // secondary one. A supported "tr" gives tr alone, an unsupported one gives de with tr as
    // secondary. A code not found in the list leaves the request at de alone, and it is still
    // sent, so the languages should be loaded before this call.
    if (item->supportedExamLanguage) {
      request->languageID = item->id;
    } else {
      request->secondaryLanguageID = item->id;
    }
    break;
  }
  co_await patchV2StudentLanguage(request);
}

// Goes through language() and not the bare UI code, so the key is one of the offered languages
// whenever the list is loaded.
std::string ApiProvider::_languageKey() const {
  auto current = language();
  return current ? current->id : "de";
}

std::optional<std::string> ApiProvider::localize(const records::OrderedMap<std::string, std::string>& values) const {
  // The order is current language, German, nothing. An empty result means the map has neither, and
  // the caller has to handle that.
  if (const auto* found = values.find(_languageKey())) return *found;
  if (const auto* found = values.find("de")) return *found;
  return std::nullopt;
}

// Null and empty lists both give no text. Unlike localize, the fallback is the first entry
// whatever its language: with tr and en in the list and de as key, the Turkish text is returned.
std::optional<std::string> ApiProvider::localizeOld(const records::List<schemas::Localization>* values) const {
  if (!values || values->empty()) return std::nullopt;
  const std::string key = _languageKey();
  for (const auto& item : *values) {
    if (item->languageID == key) return item->value;
  }
  return (*values)[0]->value;
}

// ---- sign-in and the forms' lists

async::Task<std::shared_ptr<models::V2AuthToken>> ApiProvider::postV2AuthAuthToken(
    std::shared_ptr<models::V2AuthPost> request) {
  // The exchange uses the ticket up: it is a command (network/command.h), so an answer lost on
  // the way is asked for again under the same request id and the server answers from its ledger
  // instead of refusing the used ticket.
  auto token = co_await ApiProviderBase::postV2AuthAuthToken(std::move(request));
  // An answer without a token ("{}", a null token) is a failed exchange, never a sign-in.
  if (!token || token->token.empty()) throw network::ParseTypeError("the sign-in answer carries no token");
  // The token goes to the keyring, never to the preferences file.
  co_await setAuthToken(token->token);
  // Told only after the token has been set, so a listener that reacts with a request of its own
  // finds the sign-in complete.
  tellListeners();
  co_return token;
}

async::Task<std::shared_ptr<models::V2StudentEducation>> ApiProvider::getV2StudentEducation() {
  using Education = std::shared_ptr<models::V2StudentEducation>;
  auto fetch = [this]() -> async::Task<Education> { return ApiProviderBase::getV2StudentEducation(); };
  std::function<async::Task<void>(Education)> apply = [this](Education read) { return assign(&education, std::move(read)); };
  auto guardedRead = fetchNotifyListeners<Education>(fetch, apply, Part::education);
  // The failure is taken as a value so that the loading flag goes down on both outcomes; thrown
  // directly, it would skip the next line and leave the forms loading.
  auto [result, failure] = co_await async::tryAwait(std::move(guardedRead));
  educationLoading = false;
  if (failure) std::rethrow_exception(failure);
  co_return result;
}

// This list and the two after it are taken over as fetched, replacing the former list whole; no
// local changes are laid over them.
async::Task<records::List<models::V2Nationality>> ApiProvider::getV2StudentVestragonNationalities() {
  using List = records::List<models::V2Nationality>;
  auto fetch = [this]() -> async::Task<List> { return ApiProviderBase::getV2StudentVestragonNationalities(); };
  std::function<async::Task<void>(List)> apply = [this](List list) { return assign(&nationalities, std::move(list)); };
  auto guardedRead = fetchNotifyListeners<List>(fetch, apply);
  co_return co_await std::move(guardedRead);
}

async::Task<records::List<models::V2Salutation>> ApiProvider::getV2StudentVestragonSalutations() {
  using List = records::List<models::V2Salutation>;
  auto fetch = [this]() -> async::Task<List> { return ApiProviderBase::getV2StudentVestragonSalutations(); };
  std::function<async::Task<void>(List)> apply = [this](List list) { return assign(&salutations, std::move(list)); };
  auto guardedRead = fetchNotifyListeners<List>(fetch, apply);
  co_return co_await std::move(guardedRead);
}

async::Task<records::List<models::V2FeedbackOptionCategory>> ApiProvider::getV2StudentFeedbackOptionCategories() {
  using List = records::List<models::V2FeedbackOptionCategory>;
  auto fetch = [this]() -> async::Task<List> { return ApiProviderBase::getV2StudentFeedbackOptionCategories(); };
  std::function<async::Task<void>(List)> apply = [this](List list) {
    return assign(&feedbackOptionCategories, std::move(list));
  };
  auto guardedRead = fetchNotifyListeners<List>(fetch, apply);
  co_return co_await std::move(guardedRead);
}

// ---- notifications

async::Task<records::List<models::V2Notification>> ApiProvider::getV2StudentNotifications() {
  using List = records::List<models::V2Notification>;
  auto fetch = [this]() -> async::Task<List> { return ApiProviderBase::getV2StudentNotifications(); };
  std::function<async::Task<void>(List)> apply = [this](List list) { return _applyNotifications(std::move(list)); };
  auto guardedRead = fetchNotifyListeners<List>(fetch, apply);
  co_return co_await std::move(guardedRead);
}

async::Task<void> ApiProvider::_applyNotifications(records::List<models::V2Notification> list) {
  try {
    // The list is passed by reference and filtered in place. If a later row fails, what earlier
    // rows removed stays removed, and the list is still taken over below.
    co_await _applyPendingNotificationReads(list);
  } catch (const std::exception& error) {
    logOverlayFailure(error);
  }
  setNotifications(std::move(list));
}

async::Task<void> ApiProvider::_applyPendingNotificationReads(records::List<models::V2Notification>& list) {
  if (!OfflineStore::isAvailable()) co_return;
  auto rows = co_await offlineStore().notificationReads();
  // Each row filters what the rows before it left over, so the final list lacks everything that
  // any row marks as read.
  for (const auto& row : rows) {
    records::List<models::V2Notification> kept;
    bool matched = false;
    for (const auto& notification : list) {
      if (matchesRead(*notification, row)) {
        matched = true;
      } else {
        kept.push_back(notification);
      }
    }
    // A synced row is kept as long as the server still sends a notification it matches; deleting
    // it earlier would let that notification reappear. An unsynced row stays even without a match,
    // because the server has yet to hear of it.
    if (row.synced && !matched) {
      co_await offlineStore().deleteNotificationRead(row.clientId);  // the server dropped them
    }
    list = std::move(kept);
  }
}

async::Task<records::List<models::V2Notification>> ApiProvider::patchV2StudentNotificationsRead(
    std::string topic, std::shared_ptr<models::V2NotificationReadPatch> request) {
  using List = records::List<models::V2Notification>;
  auto write = [this, topic, request] { return storeNotificationRead(offlineStore(), topic, request); };
  std::function<void(const bool&)> after = [this](const bool&) { _schedule(); };
  auto localWrite = _offlineFirst<bool>(write, after);
  // The held list is returned as it is: this path takes nothing out of it. clearNotifications
  // therefore removes the topic's entries itself before it calls here.
  if (co_await std::move(localWrite)) co_return notifications;
  auto fetch = [this, topic, request]() -> async::Task<List> {
    return ApiProviderBase::patchV2StudentNotificationsRead(topic, request);
  };
  std::function<async::Task<void>(List)> apply = [this](List list) { return assign(&notifications, std::move(list)); };
  auto guardedRead = fetchNotifyListeners<List>(fetch, apply);
  co_return co_await std::move(guardedRead);
}

async::Task<void> ApiProvider::clearNotifications(std::string topic,
                                                  std::function<async::Task<void>(std::string id)> removeShown) {
  if (clearingNotificationTopics.count(topic)) co_return;
  records::List<models::V2Notification> ofTopic, others;
  for (const auto& notification : notifications) {
    (notification->notificationTopic == topic ? ofTopic : others).push_back(notification);
  }
  // Leaves before the topic is marked, so a call with nothing to clear does not block a later one.
  if (ofTopic.empty()) co_return;
  // Marked before the first wait, so a second clearing meanwhile sends no second mark.
  clearingNotificationTopics.insert(topic);
  if (removeShown) {
    // The loop runs over ofTopic, a copy of its own, because the member list can be replaced while
    // removeShown is awaited.
    for (const auto& notification : ofTopic) co_await removeShown(notification->id);
  }
  records::List<models::V2Notification> left;
  // The member is filtered afresh after those waits, so a list that arrived meanwhile is kept,
  // minus this topic.
  for (const auto& notification : notifications) {
    if (notification->notificationTopic != topic) left.push_back(notification);
  }
  notifications = std::move(left);
  tellListeners();
  // The lambda takes its values as parameters and captures nothing: the closure is a temporary
  // that is gone after this statement, while parameters live in the coroutine's frame until it
  // ends.
  async::spawn([](ApiProvider* self, std::string topic, async::LivenessGuard alive) -> async::Task<void> {
    try {
      // The patch is sent with no data filled in, which stands for the whole topic: matchesRead
      // then has no key to compare.
      co_await self->patchV2StudentNotificationsRead(topic, std::make_shared<models::V2NotificationReadPatch>());
    } catch (const std::exception& error) {
      ui::Logger().debug(std::string("clearing notifications failed: ") + error.what());
    }
    // The provider may be gone after the wait, so the guard is asked before its set is touched.
    // The mark is lifted after success and failure alike; otherwise the topic could not be cleared
    // again.
    if (alive) self->clearingNotificationTopics.erase(topic);
  }(this, topic, _liveness.guard()));
}

// ---- topic subscriptions

async::Task<std::shared_ptr<models::V2NotificationTopic>> ApiProvider::putV2StudentNotificationTopicSubscription(
    std::string topic) {
  return _changeTopic(std::move(topic), true);
}

async::Task<std::shared_ptr<models::V2NotificationTopic>> ApiProvider::deleteV2StudentNotificationTopicSubscription(
    std::string topic) {
  return _changeTopic(std::move(topic), false);
}

// Switches the topic in the held student first, then writes it locally, and turns to the server
// only if the local write did not take place.
async::Task<std::shared_ptr<models::V2NotificationTopic>> ApiProvider::_changeTopic(std::string topic, bool subscribed) {
  std::shared_ptr<models::V2NotificationTopic> cached;
  if (student) {
    for (const auto& item : student->notificationTopics) {
      if (item->topic != topic) continue;
      // Kept as the later answer: it is the student's own entry, already carrying the new state.
      cached = item;
      item->subscribed = subscribed;
      break;
    }
  }
  tellListeners(Part::student);
  auto write = [this, topic, subscribed] { return storeTopic(offlineStore(), topic, subscribed); };
  std::function<void(const bool&)> after = [this](const bool&) { _schedule(); };
  auto localWrite = _offlineFirst<bool>(write, after);
  if (!co_await std::move(localWrite)) {
    if (subscribed) co_return co_await ApiProviderBase::putV2StudentNotificationTopicSubscription(topic);
    co_return co_await ApiProviderBase::deleteV2StudentNotificationTopicSubscription(topic);
  }
  if (cached) co_return cached;
  // A topic the student does not list still needs a non-null answer, so one is made with the
  // topic's name as its designation. It is not added to the student.
  auto made = std::make_shared<models::V2NotificationTopic>();
  made->topic = topic;
  made->designation = topic;
  made->subscribed = subscribed;
  co_return made;
}

// The same rule as for the goal, applied per topic: a stored "subscribed" wins over a fetched "not
// subscribed" whether synced or not, and the row is deleted once it is synced and the server
// agrees.
async::Task<void> ApiProvider::_applyPendingNotificationTopics(std::shared_ptr<models::V2Student> fetched) {
  if (!OfflineStore::isAvailable()) co_return;
  auto rows = co_await offlineStore().notificationTopicChanges();
  for (const auto& row : rows) {
    std::shared_ptr<models::V2NotificationTopic> match;
    for (const auto& item : fetched->notificationTopics) {
      if (item->topic == row.topic) {
        match = item;
        break;
      }
    }
    // A row whose topic the fetched student lacks is neither applied nor deleted; it waits for an
    // answer that lists the topic.
    if (!match) continue;
    if (row.synced && row.subscribed == match->subscribed) {
      co_await offlineStore().deleteNotificationTopicChange(row.topic);
    } else {
      match->subscribed = row.subscribed;
    }
  }
}

// ---- feature switches

bool ApiProvider::isFeatureEnabled(const MappedFeature& feature) const {
  // Without a student or a school every feature counts as off, so before the first student is
  // loaded nothing is switched on.
  if (!student || !student->drivingSchool) return false;
  const auto& list = student->drivingSchool->features;
  if (std::find(list.begin(), list.end(), feature.path) == list.end()) return false;
  if (!feature.restriction) return true;
  // Only the student side decides from the school's list; an employee switch is never on here.
  return *feature.restriction == MappedFeatureRestriction::student;
}

bool ApiProvider::isAnyFeatureEnabled(const std::vector<MappedFeature>& list) const {
  // An empty list gives false.
  return std::any_of(list.begin(), list.end(), [this](const MappedFeature& item) { return isFeatureEnabled(item); });
}

bool ApiProvider::isReviewDialogEnabled() const { return isFeatureEnabled(features::reviewDialog); }

async::Task<bool> ApiProvider::shouldShowFeedbackDialog() {
  co_return !co_await hasEventLogEntry("feedback_dialog_appeared");
}

async::Task<bool> ApiProvider::hasEventLogEntry(std::string event) {
  try {
    // The answer itself is not used: that the call returns at all means there is an entry.
    co_await ApiProviderBase::getV2StudentEventLogEntryLastOccurrence(event);
    co_return true;
  } catch (const http::RequestFailure& failure) {
    // Only 404 is a clear no. Any other status leaves this handler and reaches the final return,
    // as do the other exceptions.
    if (failure.status() == 404) co_return false;
  } catch (const std::exception&) {
    // Any other failure leaves it unknown, answered below.
  }
  // Unknown counts as seen: the dialog is offered only after the server said there is none.
  co_return true;
}

std::string formatLearningTime(std::int64_t minutes) {
  using intl::intl;
  if (minutes < 60) return std::to_string(minutes) + " " + (minutes == 1 ? intl("Minute") : intl("Minuten"));
  // From an hour on, time is rounded to the nearest quarter. 67 minutes are 4.47 quarters, so 4,
  // shown as "1 Stunde"; 68 are 4.53, so 5, shown as "1¼ Stunden"; 119 round up to 8, shown as "2
  // Stunden". Rounding in quarters before splitting off the hours lets that carry happen by
  // itself.
  const auto quarters = static_cast<std::int64_t>(std::llround(static_cast<double>(minutes) / 15.0));
  const std::int64_t hours = quarters / 4;
  static const char* const kFractions[] = {"", "¼ ", "½ ", "¾ "};
  const std::int64_t rest = quarters % 4;
  // Each fraction brings its own trailing space, so none is added here. The hours are at least 1,
  // since this point is reached only from 60 minutes up.
  if (rest != 0) return std::to_string(hours) + kFractions[rest] + intl("Stunden");
  return std::to_string(hours) + " " + (hours == 1 ? intl("Stunde") : intl("Stunden"));
}

bool isSameDate(const records::Instant& a, const records::Instant& b) {
  auto dayOf = [](const records::Instant& instant) {
    // Each instant is read in its own frame: a UTC one gives its UTC day, any other its local day.
    // One moment at 23:30 UTC on 1 May, given once as UTC and once as local in a zone two hours
    // ahead, yields 1 May and 2 May and so counts as different dates.
    return records::civilDateOfMicros(instant.isUtc ? instant.micros : records::utcToLocalMicros(instant.micros));
  };
  const auto left = dayOf(a), right = dayOf(b);
  return left.year == right.year && left.month == right.month && left.day == right.day;
}

// Flattens the lessons in the order of the courses and skips courses that came without any. The
// lessons are shared, not copied, so linking changes the callers' objects too; the courses must be
// kept alive elsewhere for as long as the link back is needed.
records::List<schemas::CourseLesson> getCourseLessonsWithCoursePopulated(const records::List<schemas::Course>& courses) {
  records::List<schemas::CourseLesson> lessons;
  for (const auto& course : courses) {
    if (!course->edges.courseLessons) continue;
    for (const auto& lesson : *course->edges.courseLessons) {
      lesson->edges.course.link(course);  // the course owns its lessons; the way back is weak
      lessons.push_back(lesson);
    }
  }
  return lessons;
}

}  // namespace provider
