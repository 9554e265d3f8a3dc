/*
 * Checks how a provider combines what a server answers with what a local store holds for one
 * student: goal, read marks, topic switches, languages, sign-in token and features. A test runs a
 * provider call to its end, then compares the provider's fields, the rows of the store and the
 * writes the server recorded. Stored changes override the server's data; their row leaves the
 * store once it is marked synchronised and the server's data agrees. Server faults carry a count
 * of requests, so a call after a failed one can succeed. The last tests need no provider and check
 * date, course and duration helpers.
 */
#include <glib.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "intl/intl_config.h"
#include "intl/intl_localizations.h"
#include "platform/json/json.h"
#include "provider_fixture.h"
#include "ui/preferences/preference.h"
#include "ui/preferences/secret_store.h"

namespace {

using namespace provider;
using namespace provider_test;
using offline::OfflineStore;

// The provider with preferences in a file of its own and secrets held in memory.
class Student : public Provider {
 protected:
  // The order matters: the directory must exist and the old file be gone before the path is handed
  // over, and init runs to its end before a test body touches a preference.
  Student() {
    // The process id keeps test processes running side by side apart. Tests within one process get
    // the same path.
    auto dir = std::filesystem::temp_directory_path() / ("provider-prefs-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // An earlier test of this process may have left its values at this path. Removing a file that
    // does not exist is no error.
    std::filesystem::remove(dir / "prefs.json");
    secrets = std::make_shared<ui::MemorySecretStore>();
    ui::Preference::resetForTesting({(dir / "prefs.json").string(), secrets});
    run(ui::Preference::init());
  }

  // Keeps the order of the recorded writes, so a test can compare a whole sequence and not only a
  // count.
  std::vector<std::string> writtenPaths() const {
    std::vector<std::string> paths;
    for (const auto& entry : server.writes()) paths.push_back(std::string(entry.at("path").as_string()));
    return paths;
  }

  // Shared with the preferences, so a test can look directly at what was put away as a secret.
  std::shared_ptr<ui::MemorySecretStore> secrets;
};

// Turns a goal, whose lists carry a flag on each entry, into a patch, which names just the entries
// switched on. An entry missing from the patch therefore means off: monday on and sunday off
// becomes {"monday"}. The tests use it both to build a patch equal to the server's goal and to
// read a merged goal back for comparison.
models::V2StudentGoalPatch patchFrom(const models::V2Goal& goal) {
  models::V2StudentGoalPatch patch;
  patch.percentage = goal.percentage;
  patch.targetDate = goal.targetDate;
  for (const auto& day : goal.notificationWeekdays)
    if (day->selected) patch.selectedNotificationWeekdays.push_back(day->weekday);
  for (const auto& setting : goal.examModelSettings)
    if (setting->currentlyStudying) patch.currentlyStudyingExamModelIDs.push_back(setting->examModelID);
  return patch;
}

// Writes to the store directly and not through the provider, so a test decides alone when a row
// exists and when it counts as synchronised. The exam models come before the weekdays in the
// argument list; swapping arguments here would change what is stored.
void storeGoal(OfflineStore& store, const models::V2StudentGoalPatch& patch) {
  run(store.saveGoalChange(patch.currentlyStudyingExamModelIDs, patch.selectedNotificationWeekdays, patch.targetDate,
                           patch.percentage));
}

// Runs the main loop once the read has ended, so that work queued there is done before the
// preferences are looked at.
TEST_F(Student, theStudentReadStoresTheSchoolsColoursAndMirrorsThemInThePreferences) {
  auto fetched = run(provider.getV2Student());
  pumpMainLoop();
  // Compares pointers: the caller gets the very object the provider holds, not an equal copy.
  ASSERT_EQ(provider.student, fetched);
  ASSERT_TRUE(provider.whiteLabelLightScheme);
  ASSERT_TRUE(provider.whiteLabelDarkScheme);
  EXPECT_EQ(provider.questionCalculator.drivingSchool(), fetched->drivingSchool);
  // The preference holds the scheme as JSON text. Parsing it back and comparing a colour keeps the
  // check independent of how the text is laid out.
  auto light = ui::StringPreference("white_label_color_scheme_light").value();
  ASSERT_TRUE(light.has_value());
  auto restored = models::V2ColorScheme::fromJson(json::parse(*light).as_object());
  EXPECT_EQ(restored->primary, provider.whiteLabelLightScheme->primary);
  EXPECT_TRUE(ui::StringPreference("white_label_color_scheme_dark").value().has_value());
}

// Takes one goal row through its states. The server's own goal stays the same throughout, since
// nothing here is pushed; agreement is reached by storing the server's values locally.
TEST_F(Student, aStoredGoalOverridesTheFetchedOneUntilTheServerAgreesAfterItsPush) {
  // Read while the store has no goal change, so this is the server's goal without any override.
  auto serverGoal = patchFrom(*run(provider.getV2Student())->goal);

  // Unsynchronised, it overrides; weekdays and exam models it does not name are switched off.
  models::V2StudentGoalPatch local = serverGoal;
  local.percentage = 0.75;
  // One weekday and an empty list of exam models: the merged goal must show exactly these, so
  // entries the server had switched on have to be switched off and not merely left alone.
  local.selectedNotificationWeekdays = {"sunday"};
  local.currentlyStudyingExamModelIDs = {};
  storeGoal(store(), local);
  auto goal = run(provider.getV2Student())->goal;
  EXPECT_DOUBLE_EQ(goal->percentage, 0.75);
  EXPECT_EQ(patchFrom(*goal).selectedNotificationWeekdays, std::vector<std::string>{"sunday"});
  EXPECT_TRUE(patchFrom(*goal).currentlyStudyingExamModelIDs.empty());

  // Synchronised but differing, it still overrides and stays.
  run(store().markGoalChangeSynced(run(store().goalChange())->version));
  EXPECT_DOUBLE_EQ(run(provider.getV2Student())->goal->percentage, 0.75);
  EXPECT_TRUE(run(store().goalChange()).has_value());

  // Synchronised and equal to the server's goal: done, the row goes.
  storeGoal(store(), serverGoal);
  run(store().markGoalChangeSynced(run(store().goalChange())->version));
  EXPECT_DOUBLE_EQ(run(provider.getV2Student())->goal->percentage, serverGoal.percentage);
  // The percentage alone could not show this, because the override and the server now give the
  // same value.
  EXPECT_FALSE(run(store().goalChange()).has_value());
}

// The same call takes two ways. With no student loaded there is nothing to show the change on, and
// it is written to the server; with one loaded it changes that student, is stored and schedules a
// synchronisation.
TEST_F(Student, aGoalChangeIsVisibleAtOnceStoredAndNotSentWhileAStudentIsLoaded) {
  // Without a student the change goes to the server.
  auto patch = std::make_shared<models::V2StudentGoalPatch>();
  patch->percentage = 0.8;
  // The value is in microseconds, so it stands for 1.8 billion seconds.
  patch->targetDate = records::Instant::utc(1'800'000'000'000'000);
  patch->selectedNotificationWeekdays = {"monday"};
  patch->currentlyStudyingExamModelIDs = {101};
  run(provider.patchV2StudentGoal(patch));
  EXPECT_EQ(writtenPaths(), std::vector<std::string>{"v2/student/goal"});
  // Sending the patch does not load a student as a side effect.
  EXPECT_FALSE(provider.student);

  run(provider.getV2Student());
  patch->percentage = 0.6;
  auto returned = run(provider.patchV2StudentGoal(patch));
  // The caller receives the loaded student itself, already carrying the new percentage.
  EXPECT_EQ(returned, provider.student);
  EXPECT_DOUBLE_EQ(provider.student->goal->percentage, 0.6);
  // The push is left to the scheduled synchronisation, asked for with a delay of two seconds.
  EXPECT_EQ(scheduled.back(), std::chrono::milliseconds(2000));
  auto row = run(store().goalChange());
  ASSERT_TRUE(row.has_value());
  EXPECT_DOUBLE_EQ(row->percentage, 0.6);
  EXPECT_EQ(row->examModelIds, std::vector<std::int64_t>{101});
  // Still the single write made before the student was loaded; the second patch added none.
  EXPECT_EQ(writtenPaths().size(), 1u);
}

TEST_F(Student, thePreferredLanguageBecomesMainOrSecondaryOnlyForAGermanOnlyStudent) {
  // Loaded first because the outcome depends on what the provider knows of a code: whether it is
  // in the list at all and whether it is an exam language.
  run(provider.getV2Languages());
  // The first two fields set up the student, code is the preferred language, and the rest is
  // expected: whether a write goes out and which main and secondary language the student has
  // afterwards.
  struct Case {
    const char* studentLanguage;
    std::optional<std::string> studentSecondary;
    const char* code;
    bool sent;
    const char* main;
    std::optional<std::string> secondary;
  };
  // clang-format off
  const Case cases[] = {
      {"en", std::nullopt, "tr", false, "en", std::nullopt},  // chose a language already
      {"de", "hr", "tr", false, "de", "hr"},
      {"de", std::nullopt, "tr", true, "de", "tr"},           // not an exam language
      {"de", std::nullopt, "hr", true, "hr", std::nullopt},   // an exam language
      {"de", std::nullopt, "xx", true, "de", std::nullopt},   // unknown: sent unchanged
  };
  // clang-format on
  std::size_t sent = 0;
  // The server's writes add up over the cases, so they are compared with a running total: 0, 0, 1,
  // 2, 3.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.studentLanguage) + " " + c.code);
    // A new student for each case, so no languages set by the case before carry over.
    provider.student = std::make_shared<models::V2Student>();
    provider.student->languageID = c.studentLanguage;
    provider.student->secondaryLanguageID = c.studentSecondary;
    run(provider.patchV2StudentLanguagePreferred(c.code));
    if (c.sent) ++sent;
    EXPECT_EQ(writtenPaths().size(), sent);
    EXPECT_EQ(provider.student->languageID, c.main);
    EXPECT_EQ(provider.student->secondaryLanguageID, c.secondary);
  }
  // The server's catalogues in the new language reach the learning state.
  EXPECT_FALSE(provider.questionCatalogs.empty());
  EXPECT_FALSE(provider.questionCalculator.catalogQuestions().empty());
}

// Both lookups try the current language first, then German. They differ when neither is there: the
// map gives nothing, the list gives its first entry.
TEST_F(Student, serverTextsFallBackToGermanAndThenToNothingOrTheFirstEntry) {
  using Map = records::OrderedMap<std::string, std::string>;
  auto language = [](const char* id) {
    auto item = std::make_shared<models::V2Language>();
    item->id = id;
    return item;
  };
  Map both;
  both.set("en", "Hello");
  both.set("de", "Hallo");
  Map neither;
  neither.set("sl", "Zdravo");
  EXPECT_EQ(provider.localize(both), "Hallo");  // no languages: German
  provider.languages.push_back(language("en"));
  EXPECT_EQ(provider.language()->id, "en");  // the UI's language is not among them: the first
  EXPECT_EQ(provider.localize(both), "Hello");
  // The map has only "sl" while the language is "en" and the fallback "de", so nothing is returned
  // although there is a text.
  EXPECT_EQ(provider.localize(neither), std::nullopt);

  auto entry = [](const char* languageId, const char* value) {
    auto item = std::make_shared<schemas::Localization>();
    item->languageID = languageId;
    item->value = value;
    return item;
  };
  // Neither "en" nor "de" is present, so the first entry, "Zdravo", is taken. Once "en" is
  // appended it wins from the last place: a match counts more than the position.
  records::List<schemas::Localization> list{entry("sl", "Zdravo"), entry("hr", "Bok")};
  EXPECT_EQ(provider.localizeOld(&list), "Zdravo");
  list.push_back(entry("en", "Hello"));
  EXPECT_EQ(provider.localizeOld(&list), "Hello");
  records::List<schemas::Localization> empty;
  // An empty list has no first entry to fall back on, and a null list is accepted and treated the
  // same way.
  EXPECT_EQ(provider.localizeOld(&empty), std::nullopt);
  EXPECT_EQ(provider.localizeOld(nullptr), std::nullopt);
}

TEST_F(Student, theSignInTokenGoesToTheKeyringNotThePreferencesFile) {
  auto request = std::make_shared<models::V2AuthPost>();
  request->ticket = server_test::kFreshTicket;
  auto token = run(provider.postV2AuthAuthToken(request));
  ASSERT_FALSE(token->token.empty());
  // The stored secret must be the same token the caller received.
  EXPECT_EQ(secrets->items().at("auth_token"), token->token);
}

// An answer without a token is a failed exchange, whatever its status; an answer lost on the way
// is asked for again under the same request id, so the server answers from its ledger and the used
// ticket is not refused.
TEST_F(Student, aTicketExchangeWithoutATokenFailsAndALostAnswerIsAskedForAgain) {
  auto request = std::make_shared<models::V2AuthPost>();
  request->ticket = server_test::kFreshTicket;
  // The field is missing, null or empty. Each answer has status 200, so the failure must come from
  // looking at the token, and no secret may be left behind.
  for (const char* body : {"{}", R"({"token": null})", R"({"token": ""})"}) {
    SCOPED_TRACE(body);
    server.setFault({{"route", "postV2AuthAuthToken"}, {"status", 200}, {"body", json::parse(body)}, {"times", 1}});
    EXPECT_ANY_THROW(run(provider.postV2AuthAuthToken(request)));
    EXPECT_EQ(secrets->items().count("auth_token"), 0u);
  }
  // The server carries out the exchange but its answer is dropped, so the ticket is used up while
  // the client knows nothing of it.
  server.setFault({{"route", "postV2AuthAuthToken"}, {"drop", true}, {"apply", true}, {"times", 1}});
  auto token = run(provider.postV2AuthAuthToken(request));
  ASSERT_TRUE(token);
  EXPECT_FALSE(token->token.empty());
  EXPECT_EQ(secrets->items().at("auth_token"), token->token);
  const auto exchanges = server.writes();
  // One write and one counted duplicate together show that the repeated request was recognised and
  // not carried out a second time. The three answers without a token recorded no write either.
  ASSERT_EQ(exchanges.size(), 1u);
  EXPECT_EQ(server.counters().at("duplicatesByRoute").at("postV2AuthAuthToken").to_number<int>(), 1);
}

// The loading flag is true before any read has started. A failed read must clear it too, or
// whoever waits on it would wait for ever; education itself stays empty until a read succeeds.
TEST_F(Student, educationStopsLoadingWhenItsFirstReadEndsAlsoInFailure) {
  EXPECT_TRUE(provider.educationLoading);
  server.setFault({{"route", "getV2StudentEducation"}, {"status", 503}, {"times", 1}});
  EXPECT_ANY_THROW(run(provider.getV2StudentEducation()));
  EXPECT_FALSE(provider.educationLoading);
  EXPECT_FALSE(provider.education);
  run(provider.getV2StudentEducation());
  EXPECT_TRUE(provider.education);
}

// ---- notifications and topics

std::size_t countOfTopic(const records::List<models::V2Notification>& list, const std::string& topic) {
  return std::count_if(list.begin(), list.end(), [&](const auto& item) { return item->notificationTopic == topic; });
}

TEST_F(Student, readMarksHideTheirNotificationsUntilTheServerDropsThem) {
  // Read before there are any marks, this list is the measure for the later counts.
  auto all = run(provider.getV2StudentNotifications());
  const std::size_t chats = countOfTopic(all, "chat");
  // With at least two chats, hiding the whole topic can be told from hiding a single notification.
  ASSERT_GE(chats, 2u);
  ASSERT_GE(countOfTopic(all, "learn_reminder"), 1u);

  auto& store = this->store();
  // A mark without further fields covers its whole topic. The mark made further down adds a title
  // and so covers just notifications that carry it.
  auto everyChat = run(store.insertNotificationRead("chat", {}));
  run(provider.getV2StudentNotifications());
  EXPECT_EQ(countOfTopic(provider.notifications, "chat"), 0u);
  EXPECT_EQ(provider.notifications.size(), all.size() - chats);

  // Pushed, but the server still lists them: they stay hidden and the row stays.
  run(store.markNotificationReadSynced(everyChat.clientId));
  run(provider.getV2StudentNotifications());
  EXPECT_EQ(countOfTopic(provider.notifications, "chat"), 0u);
  EXPECT_EQ(run(store.notificationReads()).size(), 1u);

  // A pushed mark that matches nothing the server lists is done.
  auto gone = run(store.insertNotificationRead("learn_reminder", {{"title", "nicht mehr da"}}));
  run(store.markNotificationReadSynced(gone.clientId));
  run(provider.getV2StudentNotifications());
  // The title matches none of the reminders, so none of them may be hidden even though the topic
  // is the same.
  EXPECT_EQ(countOfTopic(provider.notifications, "learn_reminder"), countOfTopic(all, "learn_reminder"));
  auto rows = run(store.notificationReads());
  // The chat mark outlives this read because the server still lists chats; dropping it would make
  // them show up again.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].clientId, everyChat.clientId);
}

TEST_F(Student, clearingATopicSendsOneReadMarkAndTheCachedListStaysAsItWas) {
  run(provider.getV2StudentNotifications());
  const std::size_t before = provider.notifications.size();
  std::vector<std::string> removed;
  // A coroutine lambda reads its captures from the lambda object, so it is a named local that
  // outlives the calls using it.
  auto removeShown = [&removed](std::string id) -> async::Task<void> {
    removed.push_back(id);
    co_return;
  };
  run(provider.clearNotifications("chat", removeShown));
  run(provider.clearNotifications("chat", removeShown));  // the first mark is still under way
  while (!provider.clearingNotificationTopics.empty()) g_main_context_iteration(nullptr, TRUE);
  EXPECT_EQ(countOfTopic(provider.notifications, "chat"), 0u);
  // The ids handed to the callback match the number of entries that left the cached list, so the
  // second call did not report them again.
  EXPECT_EQ(removed.size(), before - provider.notifications.size());
  EXPECT_EQ(run(store().notificationReads()).size(), 1u);

  run(provider.clearNotifications("presentation_vote", removeShown));  // nothing cached: nothing sent
  EXPECT_EQ(run(store().notificationReads()).size(), 1u);

  // With the store, marking read gives back the cached list unchanged.
  auto patch = std::make_shared<models::V2NotificationReadPatch>();
  auto returned = run(provider.patchV2StudentNotificationsRead("learn_reminder", patch));
  EXPECT_EQ(returned.size(), provider.notifications.size());
  // The marks exist as rows in the store; none of the calls in this test wrote to the server.
  EXPECT_EQ(server.writes().size(), 0u);
}

TEST_F(Student, topicChangesShowAtOnceAndOverrideTheServerUntilItAgrees) {
  run(provider.getV2Student());
  // The designation equals the topic's name here, and the returned topic is already subscribed.
  auto made = run(provider.putV2StudentNotificationTopicSubscription("update_notification"));
  EXPECT_EQ(made->topic, "update_notification");
  EXPECT_EQ(made->designation, "update_notification");
  EXPECT_TRUE(made->subscribed);
  auto chat = run(provider.deleteV2StudentNotificationTopicSubscription("chat"));
  // The returned topic is the object inside the loaded student, so the change shows there at once.
  // The index relies on chat being second in the server's list.
  EXPECT_EQ(chat, provider.student->notificationTopics[1]);
  EXPECT_FALSE(chat->subscribed);
  EXPECT_EQ(server.writes().size(), 0u);

  auto& store = this->store();
  // Finds a topic by name. A missing one is recorded as a failure, because the false returned for
  // it would otherwise satisfy a check that expects an unsubscribed topic.
  auto topicOf = [this](const std::string& name) {
    for (const auto& item : provider.student->notificationTopics)
      if (item->topic == name) return item->subscribed;
    ADD_FAILURE() << name;
    return false;
  };
  // Unsynchronised: overrides the server's flag.
  run(provider.getV2Student());
  EXPECT_FALSE(topicOf("chat"));
  // Synchronised and the server agrees (still subscribed to learn reminders): the row goes.
  run(store.saveNotificationTopic("learn_reminder", true));
  for (const auto& row : run(store.notificationTopicChanges()))
    if (row.topic == "learn_reminder") run(store.markNotificationTopicSynced(row.topic, row.version));
  run(provider.getV2Student());
  EXPECT_TRUE(topicOf("learn_reminder"));
  std::vector<std::string> left;
  for (const auto& row : run(store.notificationTopicChanges())) left.push_back(row.topic);
  // Sorted because the order of the rows is not what is checked. The two names left were never
  // marked as synchronised, so their rows must remain.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"chat", "update_notification"}));
}

// ---- feature switches

TEST_F(Student, featuresReadTheSchoolsListOfTheLoadedStudent) {
  EXPECT_FALSE(provider.isFeatureEnabled(features::hints));  // no student: everything off
  EXPECT_FALSE(provider.isFeatureEnabled(features::logbook));
  run(provider.getV2Student());
  EXPECT_TRUE(provider.isFeatureEnabled(features::hints));
  EXPECT_TRUE(provider.isFeatureEnabled(features::logbook));
  EXPECT_FALSE(provider.isFeatureEnabled(features::reviewDialog));  // not listed
  EXPECT_FALSE(provider.isReviewDialogEnabled());
  EXPECT_FALSE(provider.isFeatureEnabled(features::employeeAppointments));  // listed, but not for a student
  // Asking for any of no features gives false. In the next check one feature is off, so the other
  // alone decides.
  EXPECT_FALSE(provider.isAnyFeatureEnabled({}));
  EXPECT_TRUE(provider.isAnyFeatureEnabled({features::reviewDialog, features::messages}));
}

// Only a definite "not found" permits the dialog. A server error leaves the question open and
// counts as no, so a user is not asked again because of an outage.
TEST_F(Student, theFeedbackDialogIsOfferedOnlyAfterTheServerSaysItNeverAppeared) {
  EXPECT_TRUE(run(provider.shouldShowFeedbackDialog()));  // 404: never appeared
  EXPECT_TRUE(run(provider.hasEventLogEntry("onboarding_finished")));
  server.setFault({{"route", "getV2StudentEventLogEntryLastOccurrence"}, {"status", 500}, {"times", 1}});
  EXPECT_FALSE(run(provider.shouldShowFeedbackDialog()));
}

TEST(SmallHelpers, aDayIsTheSameFromMidnightToItsLastMinuteInTheZoneTheInstantCarries) {
  constexpr std::int64_t kDay = 86'400'000'000;
  constexpr std::int64_t kMinute = 60'000'000;
  // Day 20,000 in microseconds, an exact multiple of a day and therefore midnight in UTC.
  const std::int64_t midnight = 20'000 * kDay;
  // The first pair lies 23 hours and 59 minutes apart on one day; the second is one minute apart
  // but crosses midnight. The calendar day decides, not the distance.
  EXPECT_TRUE(isSameDate(records::Instant::utc(midnight), records::Instant::utc(midnight + kDay - kMinute)));
  EXPECT_FALSE(isSameDate(records::Instant::utc(midnight - kMinute), records::Instant::utc(midnight)));
  // A local instant is read on the device's calendar.
  const std::int64_t localMidnight = records::localToUtcMicros(midnight);
  EXPECT_TRUE(isSameDate(records::Instant::local(localMidnight), records::Instant::local(localMidnight + kDay - kMinute)));
}

TEST(SmallHelpers, courseLessonsComeInCourseOrderLinkedToTheirCourse) {
  auto course = [](std::vector<std::string> lessonIds, bool edge) {
    auto item = std::make_shared<schemas::Course>();
    // Leaves the lessons unset, which is a different input from a list that is set but empty.
    if (!edge) return item;
    records::List<schemas::CourseLesson> lessons;
    for (auto& id : lessonIds) {
      auto lesson = std::make_shared<schemas::CourseLesson>();
      lesson->id = id;
      lessons.push_back(lesson);
    }
    item->edges.courseLessons = lessons;
    return item;
  };
  // Two lessons, no list, an empty list and one lesson: the courses without lessons must be
  // skipped without disturbing the order.
  records::List<schemas::Course> courses{course({"a", "b"}, true), course({}, false), course({}, true), course({"c"}, true)};
  auto lessons = getCourseLessonsWithCoursePopulated(courses);
  std::vector<std::string> ids;
  for (const auto& lesson : lessons) ids.push_back(lesson->id);
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "c"}));
  // Lesson "c" is third in the result but belongs to the fourth course, so the link cannot be
  // derived from positions. It must lead to the course object passed in.
  EXPECT_EQ(lessons[2]->edges.course.get(), courses[3]);
}

// Below an hour the minutes are exact; from 60 on they go to the nearest quarter. 67 is 7 from 60
// and 8 from 75, so it reads as one hour, while 68 reads as 1¼. Likewise 112 goes down to 105 and
// 113 up to 120.
TEST(LearningTime, readsAsMinutesAndThenQuarterHours) {
  // Unlike gtk_init, this reports a missing display by its return value, so the test can fail with
  // a message instead of ending the process.
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "the tests need a display";
  // GTK was started through its C interface, so the C++ wrappers have to be set up separately.
  Gtk::Main::init_gtkmm_internals();
  intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
  // The expected texts are German, so the locale is fixed and not taken from the machine.
  intl::IntlLocalizations::setLocale(intl::Locale("de"));
  // clang-format off
  const std::pair<int, const char*> cases[] = {
      {0, "0 Minuten"},    {1, "1 Minute"},     {52, "52 Minuten"},   {59, "59 Minuten"},
      {60, "1 Stunde"},    {67, "1 Stunde"},    {68, "1¼ Stunden"},   {90, "1½ Stunden"},
      {105, "1¾ Stunden"}, {112, "1¾ Stunden"}, {113, "2 Stunden"},   {120, "2 Stunden"},
  };
  // clang-format on
  for (const auto& [minutes, text] : cases) EXPECT_EQ(formatLearningTime(minutes), text) << minutes;
}

}  // namespace
