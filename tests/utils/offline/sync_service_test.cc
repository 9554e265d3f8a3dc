// The synchronisation service against the real platform server: scheduling on the monotonic
// clock, the order of a pass, answer batches, the failure classes and their back-off, the
// request headers, stopping and the sign-out bound.
#include <map>
#include <set>

#include "offlinedb/local_database.h"
#include "sync_fixture.h"

namespace sync_test {
namespace {

namespace json = boost::json;

// The fixture's manual clock stands still unless a test moves it, so the due time can be compared
// exactly. The first half lets a later call bring the pass forward from 2 s to 100 ms; the second
// half checks that a later, longer delay does not push it back.
TEST_F(Sync, theEarliestRequestWinsWhicheverComesFirst) {
  service->schedule(2s);
  service->schedule(100ms);
  EXPECT_EQ(dueIn(), async::Duration(100ms));
  // Drops the pending pass. Without it the 100 ms left from the first half would already be the
  // earliest, and the second half would hold whatever its own calls did.
  service->stop();
  service->schedule(100ms);
  service->schedule(2s);
  EXPECT_EQ(dueIn(), async::Duration(100ms));
  // A changed system clock moves no pass.
  clock.setWallTime(clock.wallNow() + 3'600'000'000LL);
  // dueIn() subtracts the manual clock's now() from the due time, and a jump of the wall time
  // alone changes neither of them.
  EXPECT_EQ(dueIn(), async::Duration(100ms));
}

// Switching the store off has to close both ways into a pass: schedule() leaves no due time, and a
// direct sync() returns without a write.
TEST_F(Sync, doesNothingWithoutTheStore) {
  OfflineStore::enabled = false;
  service->schedule(100ms);
  EXPECT_FALSE(service->dueAt());
  pass();
  EXPECT_TRUE(server.writes().empty());
}

// The timer runs on the manual clock but the request goes to a real server process. So advance()
// makes the timer fire, and the main loop must then be pumped in real time for the pass to finish.
TEST_F(Sync, firedTimerRunsThePass) {
  run(store().insertQuestionAnswer("a1", std::nullopt, answerPayload(1, "a1")));
  service->schedule(100ms);
  clock.advance(100ms);
  // Both conditions are needed: right after advance() the pass may not be running yet, and then
  // the unsent row keeps the loop going. The loop gives up after 200 rounds of 10 ms, about 2 s,
  // so a pass that never starts fails the checks below instead of hanging.
  for (int i = 0; i < 200 && (service->isRunning() || run(store().unsyncedQuestionAnswerCount()) > 0); ++i) pumpFor(10ms);
  EXPECT_EQ(run(store().unsyncedQuestionAnswerCount()), 0);
  EXPECT_EQ(writesOn(server, "postV2StudentQuestionAnswers").size(), 1u);
}

// The order carries the ids: the session's create brings back the server's id, the answers need
// that id in their payload, and the finish needs it for its address. All three steps happen in a
// single pass.
TEST_F(Sync, sessionAnswersAndFinishOfflineGoOutInOnePassInOrder) {
  run(store().insertLearningSession("s1", sessionPayload("s1")));
  run(store().insertQuestionAnswer("a1", std::string("s1"), answerPayload(1, "a1")));
  run(store().insertQuestionAnswer("a2", std::string("s1"), answerPayload(2, "a2")));
  // An answer naming a session the store does not know goes as stored.
  run(store().insertQuestionAnswer("a3", std::string("unknown-session"), answerPayload(3, "a3")));
  run(store().markLearningSessionFinished("s1", records::Instant::utc(clock.wallNow())));
  pass();

  // Three routes for five things stored: the three answers share one request, whether or not they
  // belong to a session.
  EXPECT_EQ(routesWritten(server), (std::vector<std::string>{"postV2StudentLearningSession", "postV2StudentQuestionAnswers",
                                                             "patchV2StudentLearningSessionFinish"}));
  auto session = run(store().learningSessionByAnyID("s1"));
  ASSERT_TRUE(session && session->serverId);
  EXPECT_TRUE(session->finishSynced);
  const auto answers = writesOn(server, "postV2StudentQuestionAnswers").front().at("body").at("answers").as_array();
  ASSERT_EQ(answers.size(), 3u);
  // The rows were stored with the client id "s1"; the pass exchanged it for the id the server gave
  // the session a moment earlier.
  EXPECT_EQ(answers[0].at("learning_session_id").as_string(), *session->serverId);
  EXPECT_EQ(answers[1].at("learning_session_id").as_string(), *session->serverId);
  EXPECT_TRUE(answers[2].as_object().if_contains("learning_session_id") == nullptr ||
              answers[2].at("learning_session_id").is_null());
  EXPECT_EQ(run(store().unsyncedQuestionAnswerCount()), 0);
}

// A 400 is charged to the row and the pass goes on, unlike the server errors further down that
// stop it. The session's own answer is held back, while the answer without a session still goes
// out.
TEST_F(Sync, answersWaitForASessionThatFailed) {
  // No "times" here, so the refusal lasts until clearFaults().
  server.setFault({{"route", "postV2StudentLearningSession"}, {"status", 400}, {"body", {{"error", "bad"}}}});
  run(store().insertLearningSession("s1", sessionPayload("s1")));
  run(store().insertQuestionAnswer("a1", std::string("s1"), answerPayload(1, "a1")));
  run(store().insertQuestionAnswer("free", std::nullopt, answerPayload(2, "free")));
  pass();
  const auto posts = writesOn(server, "postV2StudentQuestionAnswers");
  ASSERT_EQ(posts.size(), 1u);
  ASSERT_EQ(posts[0].at("body").at("answers").as_array().size(), 1u);
  EXPECT_EQ(posts[0].at("body").at("answers").as_array()[0].at("client_id").as_string(), "free");
  auto session = run(store().learningSessionByAnyID("s1"));
  EXPECT_EQ(session->attempts, 1);
  EXPECT_TRUE(session->lastError);
  // A pass that ran to its end but left a refused row behind comes back after 600 s; an aborted
  // one comes back sooner, after 180 s in the tests below.
  EXPECT_EQ(dueIn(), async::Duration(600s));

  // pass() calls sync() directly and so does not wait for the 600 s. The session goes first, and
  // the answer that waited for it follows in the same pass.
  server.clearFaults();
  pass();
  EXPECT_EQ(run(store().unsyncedQuestionAnswerCount()), 0);
}

// 250 rows make batches of 100, 100 and 50. The one-time 400 hits the first batch, so 150 answers
// arrive and 100 stay behind for a later pass.
TEST_F(Sync, answersGoInBatchesOfAHundredAndARefusedBatchDoesNotStopTheRest) {
  for (int i = 0; i < 250; ++i) {
    const std::string id = "a" + std::to_string(i);
    run(store().insertQuestionAnswer(id, std::nullopt, answerPayload(1 + i % 60, id)));
  }
  server.setFault(
      {{"route", "postV2StudentQuestionAnswers"}, {"status", 400}, {"body", {{"error", "refused"}}}, {"times", 1}});
  pass();
  // This counter includes the request that the fault answered, which is why it says 3 while the
  // list of writes below holds 2.
  EXPECT_EQ(server.counters().at("requests").at("postV2StudentQuestionAnswers").to_number<int>(), 3);
  // The refused first batch never reached the handler; the other two did.
  const auto posts = writesOn(server, "postV2StudentQuestionAnswers");
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0].at("body").at("answers").as_array().size(), 100u);
  EXPECT_EQ(posts[1].at("body").at("answers").as_array().size(), 50u);
  // A refused batch is charged to each of its rows: all 100 have one attempt. That "a0" heads the
  // list shows that the refused batch began with the row stored first.
  const auto left = run(store().unsyncedQuestionAnswers());
  ASSERT_EQ(left.size(), 100u);
  for (const auto& row : left) EXPECT_EQ(row.attempts, 1);
  EXPECT_EQ(left.front().clientId, "a0");
  EXPECT_EQ(dueIn(), async::Duration(600s));
}

// Server errors stop the pass until the row has failed five times; then it is set aside.
TEST_F(Sync, serverErrorsStopThePassUntilTheRowFailedFiveTimes) {
  // The number of failures already on the row decides what a 503 does. With 4 the pass stops and
  // the row still shows 4, as the aborting try is not counted; with 5 the failure is recorded,
  // giving 6, and the pass goes on to the answers.
  struct Case {
    int recordedFailures;
    bool aborts;
  } cases[] = {{4, true}, {5, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.recordedFailures);
    // Both rounds use the same client ids and the same log line, so the server, the store and the
    // log are emptied before each.
    server.reset();
    run(store().clearAll());
    log->lines.clear();
    run(store().insertLearningSession("s", sessionPayload("s")));
    run(store().insertQuestionAnswer("a", std::nullopt, answerPayload(1, "a")));
    for (int i = 0; i < c.recordedFailures; ++i)
      run(store().recordError(offline::SyncEntity::learningSession, "s", "earlier"));
    server.setFault({{"route", "postV2StudentLearningSession"}, {"status", 503}, {"body", {{"error", "busy"}}}});
    // Drops the pass that the previous round left due in 180 s. As the earliest request wins, it
    // would otherwise hide the 600 s expected in the second round.
    service->stop();
    pass();
    auto session = run(store().learningSessionByAnyID("s"));
    if (c.aborts) {
      EXPECT_TRUE(log->has("SyncService: aborted (badResponse 503) - retrying later"));
      EXPECT_EQ(session->attempts, 4);
      // An abort asks for the next pass after 180 s, and the empty list of answers shows that the
      // steps after the session were not reached.
      EXPECT_EQ(dueIn(), async::Duration(180s));
      EXPECT_TRUE(writesOn(server, "postV2StudentQuestionAnswers").empty());
    } else {
      EXPECT_EQ(session->attempts, 6);
      // The session no longer blocks the steps behind it: the answer, which belongs to no session,
      // goes out although the 503 is still in place.
      EXPECT_EQ(writesOn(server, "postV2StudentQuestionAnswers").size(), 1u);
      EXPECT_EQ(dueIn(), async::Duration(600s));
    }
  }
}

// A 401 says nothing about the row that happened to be sent, so the pass is aborted at once and
// the row's attempts stay at 0.
TEST_F(Sync, unauthorisedStopsThePassForThreeMinutes) {
  server.setFault({{"route", "*"}, {"status", 401}, {"body", {{"error", "no"}}}});
  run(store().insertQuestionAnswer("a", std::nullopt, answerPayload(1, "a")));
  pass();
  EXPECT_TRUE(log->has("SyncService: aborted (badResponse 401) - retrying later"));
  EXPECT_EQ(run(store().unsyncedQuestionAnswers()).front().attempts, 0);
  EXPECT_EQ(dueIn(), async::Duration(180s));
}

TEST_F(Sync, finishOfASessionTheServerNoLongerKnowsCountsAsDone) {
  run(store().insertLearningSession("s1", sessionPayload("s1")));
  // Gives the row a server id without any request, so that the pass skips the create and sends
  // just the finish, to an id the server does not know.
  run(store().markLearningSessionSynced("s1", "gone-on-server"));
  run(store().markLearningSessionFinished("s1", records::Instant::utc(clock.wallNow())));
  pass();
  // The 404 really came from the server's handler, as no fault is set. The row is still marked as
  // finished, and no further pass is due: repeating it could not succeed.
  EXPECT_EQ(writesOn(server, "patchV2StudentLearningSessionFinish").front().at("status").to_number<int>(), 404);
  EXPECT_TRUE(run(store().learningSessionByAnyID("s1"))->finishSynced);
  EXPECT_FALSE(service->dueAt());
}

// The try number sent is the row's recorded failures plus one: two earlier errors give "3", and
// the 409 of the first pass makes the next one "4". The two kinds of row differ in their request
// id, which an answer changes after an error status and a view keeps.
TEST_F(Sync, writesCarryTheirTryNumberAndAFreshRequestIdButAViewItsOwnId) {
  run(store().insertQuestionAnswer("a", std::nullopt, answerPayload(1, "a")));
  for (int i = 0; i < 2; ++i) run(store().recordError(offline::SyncEntity::questionAnswer, "a", "earlier"));
  auto view = run(store().insertResourceView("de", "lr-vorrang", 12.5));
  // With "apply" the server stores the write and still answers 409. The second pass therefore
  // repeats something the server already holds, which is the case in which the request id matters.
  server.setFault({{"route", "postV2StudentQuestionAnswers"}, {"status", 409}, {"apply", true}, {"times", 1}});
  server.setFault({{"route", "postV2StudentLearningResourcesView"}, {"status", 409}, {"apply", true}, {"times", 1}});
  pass();
  pass();
  const auto answers = writesOn(server, "postV2StudentQuestionAnswers");
  // The second push had a new request id, so the server took it as a new write and lists both.
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].at("retry").as_string(), "3");
  EXPECT_EQ(answers[1].at("retry").as_string(), "4");
  EXPECT_NE(answers[0].at("requestId").as_string(), answers[1].at("requestId").as_string());
  // The view goes both times under its own id, so the server knows the second for a repeat.
  const auto views = writesOn(server, "postV2StudentLearningResourcesView");
  // The repeat came under the id of the first push, so the server lists a single write, carrying
  // try number 1, and counts the second as a duplicate.
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0].at("retry").as_string(), "1");
  EXPECT_EQ(views[0].at("requestId").as_string(), view.clientId);
  EXPECT_EQ(server.counters().at("duplicatesByRoute").at("postV2StudentLearningResourcesView").to_number<int>(), 1);
  // The duplicate's answer counts as success, so no unsent view is left.
  EXPECT_TRUE(run(store().resourceViews(true)).empty());
}

// The delay doubles from 30 s up to a cap of 960 s: 30, 60, 120, 240, 480, 960, and then 960 again
// for the seventh failure.
TEST_F(Sync, connectionFailuresBackOffDoublingUpTo960SecondsAndACompletedPassResets) {
  offline::SyncSettings settings;
  settings.baseUrls = {"http://127.0.0.1:1/"};
  // A second service over the same provider and store, since the fixture's own service is tied to
  // the running server. Both share the manual clock, so the delays are exact.
  SyncService offlineService(provider, settings, clock);
  run(store().insertQuestionAnswer("a", std::nullopt, answerPayload(1, "a")));
  std::vector<std::int64_t> delays;
  for (int i = 0; i < 7; ++i) {
    run(offlineService.sync());
    ASSERT_TRUE(offlineService.dueAt());
    delays.push_back(std::chrono::duration_cast<std::chrono::seconds>(*offlineService.dueAt() - clock.now()).count());
    // Clears the due time but keeps the back-off. Without it the first 30 s would stay the
    // earliest request and each round would read 30; if it reset the back-off too, the series
    // could not grow.
    offlineService.stop();
  }
  EXPECT_EQ(delays, (std::vector<std::int64_t>{30, 60, 120, 240, 480, 960, 960}));
  EXPECT_TRUE(log->has("SyncService: aborted (connectionError) - retrying later"));
  // After seven failed connections the row still has no attempt, since none of them was an answer
  // to it.
  EXPECT_EQ(run(store().unsyncedQuestionAnswers()).front().attempts, 0);

  // A completed pass starts the series again.
  run(store().markQuestionAnswersSynced({"a"}));
  // With "a" marked as sent there is nothing left to push, so the pass completes although no
  // server can be reached, and that is enough to reset the back-off.
  run(offlineService.sync());
  run(store().insertQuestionAnswer("b", std::nullopt, answerPayload(1, "b")));
  run(offlineService.sync());
  // The next failure waits 30 s again, not the 960 s at which the series had ended.
  EXPECT_EQ(*offlineService.dueAt() - clock.now(), async::Duration(30s));
  offlineService.stop();
}

// The entry is saved before its car, so the order seen on the server comes from the pass and not
// from the order of storing.
TEST_F(Sync, logbookEntryWaitsForItsCarAndCarsGoFirst) {
  using offline::LogbookTable;
  using offline::OfflineOperation;
  offline::LogbookRowExtras entryRefs;
  // The reference is kept beside the payload as well as in it. The pass learns from the row which
  // car the entry has to wait for.
  entryRefs.carClientId = "car-1";
  run(store().saveLogbookRow(LogbookTable::entry, "entry-1", OfflineOperation::create,
                             {{"client_id", "entry-1"},
                              {"car_client_id", "car-1"},
                              {"date", "2026-12-10T08:00:00.000Z"},
                              {"start_kilometers", 10.0},
                              {"end_kilometers", 30.0}},
                             entryRefs));
  run(store().saveLogbookRow(LogbookTable::car, "car-1", OfflineOperation::create,
                             {{"client_id", "car-1"}, {"name", "Golf"}, {"license_plate", "G-1"}}));
  // An update without a server id and a delete without one send nothing.
  run(store().saveLogbookRow(LogbookTable::car, "car-2", OfflineOperation::update, {{"name", "x"}}));
  pass();
  // The list is complete, so it also proves that "car-2" sent nothing: its update has no server id
  // to address.
  EXPECT_EQ(routesWritten(server), (std::vector<std::string>{"postV2StudentLogbookCar", "postV2StudentLogbookEntry"}));
  auto car = run(store().logbookRowByAnyID(LogbookTable::car, "car-1"));
  auto entry = run(store().logbookRowByAnyID(LogbookTable::entry, "entry-1"));
  ASSERT_TRUE(car && entry);
  EXPECT_TRUE(car->synced && car->serverId);
  EXPECT_TRUE(entry->synced);
  EXPECT_FALSE(run(store().logbookRowByAnyID(LogbookTable::car, "car-2"))->synced);
  // The server resolved the car by its client id.
  auto logbook = server.get("v2/student/logbook", std::string(server_test::kLukasToken)).json();
  // Without this flag the loop would pass silently if the entry were missing from the server's
  // logbook.
  bool found = false;
  for (const auto& e : logbook.at("entries").as_array())
    if (e.at("client_id") == json::value("entry-1")) {
      found = true;
      EXPECT_EQ(e.at("car_id").as_string(), *car->serverId);
    }
  EXPECT_TRUE(found);
}

TEST_F(Sync, logbookEntryWaitsWhileItsCompanionIsRefused) {
  using offline::LogbookTable;
  using offline::OfflineOperation;
  // The refusal stays until clearFaults(), so it meets both of the next two passes.
  server.setFault({{"route", "postV2StudentLogbookCompanion"}, {"status", 422}, {"body", {{"error", "no"}}}});
  offline::LogbookRowExtras refs;
  refs.companionClientId = "comp-1";
  run(store().saveLogbookRow(LogbookTable::companion, "comp-1", OfflineOperation::create,
                             {{"client_id", "comp-1"}, {"firstname", "Eva"}, {"surname", "Maier"}}));
  run(store().saveLogbookRow(
      LogbookTable::entry, "entry-1", OfflineOperation::create,
      {{"client_id", "entry-1"}, {"companion_client_id", "comp-1"}, {"date", "2026-12-10T08:00:00.000Z"}}, refs));
  pass();
  pass();
  EXPECT_TRUE(writesOn(server, "postV2StudentLogbookEntry").empty());
  // The companion is tried once in each pass and gathers two attempts, while its entry is not sent
  // at all and so takes no refusal itself.
  EXPECT_EQ(run(store().logbookRowByAnyID(LogbookTable::companion, "comp-1"))->attempts, 2);
  server.clearFaults();
  // Once the companion is accepted its entry follows in the same pass, without another round of
  // waiting.
  pass();
  EXPECT_EQ(writesOn(server, "postV2StudentLogbookEntry").size(), 1u);
}

// For an update or a delete, a 404 means that the record is gone on the server, so nothing is left
// to do. For a create it means that nothing was made, so the row must stay pending.
TEST_F(Sync, logbookUpdateAndDeleteAnsweredWith404CountAsDoneButACreateDoesNot) {
  using offline::LogbookTable;
  using offline::OfflineOperation;
  offline::LogbookRowExtras gone;
  gone.serverId = "no-such-car";
  run(store().saveLogbookRow(LogbookTable::car, "upd", OfflineOperation::update, {{"name", "x"}, {"license_plate", "y"}},
                             gone));
  run(store().saveLogbookRow(LogbookTable::companion, "del", OfflineOperation::remove, {}, [] {
    offline::LogbookRowExtras e;
    e.serverId = "no-such-companion";
    return e;
  }()));
  // This fault answers the create alone. The 404s of the update and the delete come from the
  // server itself, which does not know their ids.
  server.setFault({{"route", "postV2StudentLogbookCar"}, {"status", 404}, {"body", {{"error", "no"}}}});
  run(store().saveLogbookRow(LogbookTable::car, "new", OfflineOperation::create, {{"name", "n"}, {"license_plate", "p"}}));
  pass();
  EXPECT_TRUE(run(store().logbookRowByAnyID(LogbookTable::car, "upd"))->synced);
  // A finished delete takes its row out of the store, whereas the finished update above keeps its
  // row and marks it as synchronised.
  EXPECT_FALSE(run(store().logbookRowByAnyID(LogbookTable::companion, "del")));
  auto created = run(store().logbookRowByAnyID(LogbookTable::car, "new"));
  EXPECT_FALSE(created->synced);
  // The create's 404 is an ordinary refusal: one attempt recorded, and the row is still waiting.
  EXPECT_EQ(created->attempts, 1);
}

// A create answered 200 without an id is no create: the row stays pending with its error, and
// nothing that refers to it (answers, the finish, a trip of the car) goes out with an empty id.
// A session or car marked synchronised without a server id (an older file) sends no finish or
// update to a path that no route matches.
TEST_F(Sync, aCreateAnsweredWithoutAnIdStaysPendingAndNothingGoesWithAnEmptyId) {
  using offline::LogbookTable;
  using offline::OfflineOperation;
  // Two creates with everything that hangs on them: the session has an answer and a finish, the
  // car has a trip. If either create were wrongly taken as done, its dependants would show up
  // among the writes.
  run(store().insertLearningSession("s1", sessionPayload("s1")));
  run(store().insertQuestionAnswer("a1", std::string("s1"), answerPayload(1, "a1")));
  run(store().markLearningSessionFinished("s1", records::Instant::utc(clock.wallNow())));
  run(store().saveLogbookRow(LogbookTable::car, "car-1", OfflineOperation::create,
                             {{"client_id", "car-1"}, {"name", "Golf"}, {"license_plate", "G-1"}}));
  offline::LogbookRowExtras ofCar;
  ofCar.carClientId = "car-1";
  run(store().saveLogbookRow(LogbookTable::entry, "entry-1", OfflineOperation::create,
                             {{"client_id", "entry-1"}, {"car_client_id", "car-1"}, {"date", "2026-12-10T08:00:00.000Z"}},
                             ofCar));
  // These two rows stand for state that is already in the file: they count as known to the server
  // but have no usable id, so there is no create left that could bring one.
  run(store().insertLearningSession("old", sessionPayload("old")));
  run(store().markLearningSessionSynced("old", ""));
  run(store().markLearningSessionFinished("old", records::Instant::utc(clock.wallNow())));
  offline::LogbookRowExtras empty;
  empty.serverId = "";
  run(store().saveLogbookRow(LogbookTable::car, "old-car", OfflineOperation::update, {{"name", "x"}, {"license_plate", "y"}},
                             empty));

  // Two shapes of a 200 that name no usable id. Neither fault has "apply", so the server's handler
  // does not see the creates and they are missing from the writes too.
  server.setFault({{"route", "postV2StudentLearningSession"}, {"status", 200}, {"body", json::object{}}});
  server.setFault({{"route", "postV2StudentLogbookCar"}, {"status", 200}, {"body", {{"id", ""}, {"client_id", "car-1"}}}});
  pass();
  // With the creates answered by the faults, any route listed here would be a dependant that went
  // out too early.
  EXPECT_TRUE(routesWritten(server).empty()) << ::testing::PrintToString(routesWritten(server));
  // The server answered no error, so the rows keep their request ids (their attempts stay).
  const auto session = run(store().learningSessionByAnyID("s1"));
  EXPECT_FALSE(session->synced);
  EXPECT_EQ(session->attempts, 0);
  const auto car = run(store().logbookRowByAnyID(LogbookTable::car, "car-1"));
  EXPECT_FALSE(car->synced);
  EXPECT_EQ(car->attempts, 0);
  EXPECT_FALSE(run(store().learningSessionByAnyID("old"))->finishSynced);
  EXPECT_FALSE(run(store().logbookRowByAnyID(LogbookTable::car, "old-car"))->synced);

  server.clearFaults();
  pass();
  // All five held-back writes go in one pass and in order. "old" and "old-car" are still not among
  // them: without an id they stay silent even when the server is well.
  EXPECT_EQ(routesWritten(server), (std::vector<std::string>{"postV2StudentLearningSession", "postV2StudentQuestionAnswers",
                                                             "patchV2StudentLearningSessionFinish",
                                                             "postV2StudentLogbookCar", "postV2StudentLogbookEntry"}));
  const auto carOnServer = run(store().logbookRowByAnyID(LogbookTable::car, "car-1"));
  ASSERT_TRUE(carOnServer->serverId);
  auto logbook = server.get("v2/student/logbook", std::string(server_test::kLukasToken)).json();
  for (const auto& e : logbook.at("entries").as_array())
    if (e.at("client_id") == json::value("entry-1")) {
      EXPECT_EQ(e.at("car_id").as_string(), *carOnServer->serverId);
    }
}

// A write whose answer was lost (the server applied it, the connection went) goes again under the
// same request id, also from a program started anew over the same file, so the server, which
// knows a repetition by its request id alone, stores it once.
TEST_F(Sync, aWriteWhoseAnswerWasLostGoesAgainUnderItsRequestIdAndIsStoredOnce) {
  // One row or group for each of four routes, and each route loses its first answer: the server
  // stores the write and then drops the connection.
  run(store().insertLearningSession("s1", sessionPayload("s1")));
  for (const char* id : {"a1", "a2", "a3"}) run(store().insertQuestionAnswer(id, std::string("s1"), answerPayload(1, id)));
  run(store().saveLogbookRow(offline::LogbookTable::car, "car-1", offline::OfflineOperation::create,
                             {{"client_id", "car-1"}, {"name", "Golf"}, {"license_plate", "G-1"}}));
  run(store().saveQuestionSave(7, records::Instant::utc(clock.wallNow())));
  for (const char* route : {"postV2StudentLearningSession", "postV2StudentQuestionAnswers", "postV2StudentLogbookCar",
                            "putV2StudentQuestionSave"})
    server.setFault({{"route", route}, {"drop", true}, {"apply", true}, {"times", 1}});
  offline::SyncSettings settings;
  settings.baseUrls = {server.url("")};
  // Each round is a program start: a new service that knows no more than the store holds, so the
  // request ids have to come from the file. Each of the four one-time faults can cost a start, and
  // eight leaves room for that while still ending the loop if a row never gets through.
  for (int start = 0; start < 8 && run(store().hasUnsyncedData()); ++start) {
    SyncService restarted(provider, settings, clock);
    run(restarted.sync());
    // An answer that arrives between the tries joins no batch that was sent already.
    if (start == 1) run(store().insertQuestionAnswer("a4", std::string("s1"), answerPayload(2, "a4")));
    restarted.stop();
  }
  EXPECT_FALSE(run(store().hasUnsyncedData()));
  for (const char* route : {"postV2StudentLearningSession", "postV2StudentLogbookCar", "putV2StudentQuestionSave"})
    EXPECT_EQ(writesOn(server, route).size(), 1u) << route;
  // Counts the answers the server holds by client id. An answer without a string there is passed
  // over, as it is not one of those sent here.
  std::map<std::string, int> stored;
  const auto progress = server.get("v2/student/question/progress", std::string(server_test::kLukasToken)).json();
  for (const auto& a : progress.at("question_answers").as_array())
    if (a.at("client_id").is_string()) ++stored[std::string(a.at("client_id").as_string())];
  // "a4" came after the first batch had been sent. Had it joined the repeat under the old request
  // id, the server would have taken the whole batch for known and "a4" would be missing.
  for (const char* id : {"a1", "a2", "a3", "a4"}) EXPECT_EQ(stored[id], 1) << id;
  for (const auto& write : writesOn(server, "postV2StudentQuestionAnswers"))
    for (const auto& a : write.at("body").at("answers").as_array()) EXPECT_TRUE(a.at("client_id").is_string()) << write;
  // One repetition for each of the four routes, which shows that each lost write did go again and
  // was recognised.
  EXPECT_EQ(server.counters().at("duplicates").to_number<int>(), 4);
}

// A create the server applied and answered 2xx without the created record (`{}`, an HTML page
// of a proxy, a text that does not read) stays pending and goes again under the same request id,
// so the server answers the repetition from its ledger and holds the record once. Only an error
// status gives the row's next push a new id.
TEST_F(Sync, aCreateAppliedButAnsweredWithoutItsRecordIsStoredOnce) {
  using offline::LogbookTable;
  using offline::OfflineOperation;
  const std::vector<std::string> creates = {"postV2StudentLearningSession", "postV2StudentLogbookCar",
                                            "postV2StudentLogbookEntry"};
  // Three answers with a 2xx status that yield no record: one that reads but is empty, one that is
  // not JSON, and one that breaks off in the middle.
  struct Case {
    const char* name;
    json::object fault;
  } cases[] = {
      {"empty object", {{"status", 200}, {"body", json::object{}}}},
      {"html 200", {{"html", true}, {"status", 200}}},
      {"unreadable json", {{"status", 201}, {"body", "{\"id\": "}, {"contentType", "application/json"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same client ids are used in each case, so both sides must start empty or the counts
    // below would add up.
    server.reset();
    run(store().clearAll());
    run(store().insertLearningSession("s1", sessionPayload("s1")));
    run(store().saveLogbookRow(LogbookTable::car, "car-1", OfflineOperation::create,
                               {{"client_id", "car-1"}, {"name", "Golf"}, {"license_plate", "G-1"}}));
    offline::LogbookRowExtras ofCar;
    ofCar.carClientId = "car-1";
    run(store().saveLogbookRow(LogbookTable::entry, "entry-1", OfflineOperation::create,
                               {{"client_id", "entry-1"}, {"car_client_id", "car-1"}, {"date", "2026-12-10T08:00:00.000Z"}},
                               ofCar));
    for (const auto& route : creates) {
      // Works on a copy, because the case's fault is used for three routes and each needs its own
      // "route".
      json::object fault = c.fault;
      fault["route"] = route;
      // Stores the record before the broken answer goes out. That makes the next push a
      // repetition, which the server can recognise by its request id.
      fault["apply"] = true;
      fault["times"] = 1;
      server.setFault(fault);
    }
    // The car's broken answer holds the entry back one pass, so it meets its own fault on the second.
    for (int i = 0; i < 4 && run(store().hasUnsyncedData()); ++i) {
      service->stop();
      pass();
    }
    EXPECT_FALSE(run(store().hasUnsyncedData()));
    for (const auto& route : creates) {
      EXPECT_EQ(writesOn(server, route).size(), 1u) << route;
      // Exactly one duplicate a route: the broken answer caused one repeat, and that repeat kept
      // its request id.
      EXPECT_EQ(server.counters().at("duplicatesByRoute").at(route).to_number<int>(), 1) << route;
    }
    const auto logbook = server.get("v2/student/logbook", std::string(server_test::kLukasToken)).json();
    int cars = 0;
    // Adds 1 for each car with this client id, so other cars in the student's logbook do not
    // matter.
    for (const auto& car : logbook.at("cars").as_array()) cars += car.at("client_id") == json::value("car-1");
    EXPECT_EQ(cars, 1);
  }
}

// Damage inside a table, met by a statement of a pass or by the quick check at start, is handled
// like a damaged file at opening: the file is moved aside, a fresh one made and what can still be
// read kept; the pass goes on with the steps whose tables are whole.
TEST_F(Sync, aDamagedTableIsRepairedAndTheOtherRowsStillGo) {
  // Both rounds run on the same path and the same server. The second one damages the fresh file
  // that the first repair made.
  for (bool atStart : {false, true}) {
    SCOPED_TRACE(atStart ? "found by the quick check" : "found by a pass");
    const std::string car = atStart ? "car-b" : "car-a";
    // One row in the table about to be damaged and one in a table left whole; the car is what must
    // survive the repair and still be sent.
    run(store().insertQuestionAnswer("a-" + car, std::nullopt, answerPayload(1, "a-" + car)));
    run(store().saveLogbookRow(offline::LogbookTable::car, car, offline::OfflineOperation::create,
                               {{"client_id", car}, {"name", "Golf"}, {"license_plate", "G-" + car}}));
    auto& database = fresh.database;
    database.reset();  // the file closes once nothing holds it
    // Lets the main loop run for about half a second so that the release can finish. damageTable()
    // writes into the file directly and needs it to be held by no one.
    for (int i = 0; i < 50; ++i) pumpFor(10ms);
    damageTable(fresh.path(), "question_answer");
    // In this round the damage is met before any pass; in the other, the pass itself runs into it
    // while reading the answers.
    if (atStart) run(database.warmUp());
    ASSERT_TRUE(OfflineStore::isAvailable());
    pass();
    // The server is not reset between the rounds, so the count grows from 1 to 2.
    EXPECT_EQ(writesOn(server, "postV2StudentLogbookCar").size(), atStart ? 2u : 1u);
    EXPECT_TRUE(run(store().logbookRowByAnyID(offline::LogbookTable::car, car))->synced);
    // The fresh file works for every table.
    run(store().insertQuestionAnswer("after-" + car, std::nullopt, answerPayload(2, "after-" + car)));
    pass();
    // A count of 0 covers the new answer and also shows that nothing of the damaged table is left
    // waiting.
    EXPECT_EQ(run(store().unsyncedQuestionAnswerCount()), 0);
  }
  int aside = 0;
  GDir* listing = g_dir_open(fresh.dir.path().c_str(), 0, nullptr);
  while (const char* name = g_dir_read_name(listing)) {
    const std::string file = name;
    // Counts the database files alone: a file moved aside may have its -wal and -shm companions
    // beside it, and these would raise the number.
    aside += file.find(".corrupt-") != std::string::npos && !file.ends_with("-wal") && !file.ends_with("-shm");
  }
  g_dir_close(listing);
  // One for each round, so the second repair did not overwrite the file set aside by the first.
  EXPECT_EQ(aside, 2);
}

// The rows are stored in exactly the reverse of the expected order, from the topic to the session,
// so a pass that followed the order of storing would fail.
TEST_F(Sync, passWalksEveryKindInItsOrder) {
  run(store().saveNotificationTopic("chat", true));
  run(store().insertNotificationRead("chat", {{"id", "n1"}}));
  run(store().saveGoalChange({1}, {"monday"}, records::Instant::utc(clock.wallNow()), 0.8));
  run(store().insertResourceView("de", "lr-vorrang", 3));
  run(store().saveQuestionSave(5, records::Instant::utc(clock.wallNow())));
  const std::string png = server_test::tinyPng();
  run(store().saveLogbookSignature("applicant", offlinedb::Bytes(png.begin(), png.end())));
  run(store().saveLogbookRow(offline::LogbookTable::car, "car", offline::OfflineOperation::create,
                             {{"name", "n"}, {"license_plate", "p"}}));
  run(store().insertQuestionAnswer("a", std::nullopt, answerPayload(1, "a")));
  run(store().insertLearningSession("s", sessionPayload("s")));
  pass();
  std::vector<std::string> order;
  // Folds neighbouring repeats of a route into one, so the check is about the order of the kinds
  // and not the number of requests each takes.
  for (const auto& route : routesWritten(server))
    if (order.empty() || order.back() != route) order.push_back(route);
  EXPECT_EQ(order,
            (std::vector<std::string>{"postV2StudentLearningSession", "postV2StudentQuestionAnswers",
                                      "postV2StudentLogbookCar", "patchV2StudentLogbookApplicantSignature",
                                      "putV2StudentQuestionSave", "postV2StudentLearningResourcesView", "patchV2StudentGoal",
                                      "patchV2StudentNotificationsRead", "putV2StudentNotificationTopicSubscription"}));
  EXPECT_FALSE(run(store().hasUnsyncedData())) << ::testing::PrintToString(log->lines);
  EXPECT_FALSE(service->dueAt());
}

// A plain conversion without server or pass. The percentage is handed on unscaled, 0.75 as 0.75,
// and the weekdays and exam models move to fields with other names.
TEST_F(Sync, goalChangeBecomesTheGoalPatch) {
  offlinedb::LocalGoalChange row;
  row.percentage = 0.75;
  row.targetDate = records::parseIso8601("2027-03-01T00:00:00.000Z");
  row.notificationWeekdays = {"monday", "friday"};
  row.examModelIds = {3, 4};
  auto patch = offline::LocalGoalChangePatch::toPatch(row);
  EXPECT_EQ(patch->percentage, 0.75);
  EXPECT_EQ(patch->targetDate.micros, row.targetDate.micros);
  EXPECT_EQ(patch->selectedNotificationWeekdays, row.notificationWeekdays);
  EXPECT_EQ(patch->currentlyStudyingExamModelIDs, row.examModelIds);
}

TEST_F(Sync, aRequestDuringAPassAsksForAnotherInFiveSeconds) {
  run(store().insertQuestionAnswer("a", std::nullopt, answerPayload(1, "a")));
  auto running = service->sync();
  // start() runs the pass up to its first wait, so it counts as running although the main loop has
  // not turned yet.
  running.start();
  ASSERT_TRUE(service->isRunning());
  auto second = service->sync();
  second.start();
  // The second call is done without any turn of the main loop: it did not wait for the running
  // pass but left a request for a later one.
  EXPECT_TRUE(second.done());
  EXPECT_EQ(dueIn(), async::Duration(5s));
  while (!running.done()) g_main_context_iteration(nullptr, TRUE);
  EXPECT_EQ(writesOn(server, "postV2StudentQuestionAnswers").size(), 1u);
}

// ---- on real time: stopping, the receive time-out, sign-out

TEST_F(SyncOnRealTime, stopEndsThePassAndCancelsItsRequest) {
  // The answer would take 5 s, far beyond this fixture's receive time-out of 400 ms.
  server.setFault({{"route", "postV2StudentQuestionAnswers"}, {"delayMs", 5000}, {"apply", true}});
  run(store().insertQuestionAnswer("a", std::nullopt, answerPayload(1, "a")));
  auto running = service->sync();
  running.start();
  // Long enough for the request to be on its way and short of the 400 ms time-out, so that the
  // pass ends because of stop() and the log gives that as the reason.
  pumpFor(200ms);
  const auto started = std::chrono::steady_clock::now();
  service->stop();
  while (!running.done()) g_main_context_iteration(nullptr, TRUE);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
  EXPECT_TRUE(log->has("SyncService: aborted (stopped) - retrying later"));
  // A stopped pass leaves nothing due, whatever the log line says about later.
  EXPECT_FALSE(service->dueAt());
  const auto rows = run(store().unsyncedQuestionAnswers());
  ASSERT_EQ(rows.size(), 1u);
  // Being stopped is no failure of the row: it is still there, with no attempt against it.
  EXPECT_EQ(rows[0].attempts, 0);
}

// The server holds its answer back for 4 s and the time-out is 400 ms. Ending within 2 s shows
// that the time-out ended the pass and not the late answer.
TEST_F(SyncOnRealTime, aHungAnswerEndsAtTheReceiveTimeOutAndThePassRetriesLater) {
  server.setFault({{"route", "postV2StudentQuestionAnswers"}, {"delayMs", 4000}});
  run(store().insertQuestionAnswer("a", std::nullopt, answerPayload(1, "a")));
  const auto started = std::chrono::steady_clock::now();
  pass();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  EXPECT_TRUE(log->has("SyncService: aborted (receiveTimeout) - retrying later"));
  ASSERT_TRUE(service->dueAt());
  // This fixture runs on the real clock, so the pending pass is dropped here and not left to its
  // timer.
  service->stop();
}

TEST_F(SyncOnRealTime, signOutWaitsForThePassWithinItsBoundAndThenNothingIsWritten) {
  // The 3 s answer outlasts both the 400 ms receive time-out and the 600 ms sign-out bound, so
  // sign-out cannot end by the request succeeding.
  server.setFault({{"route", "postV2StudentLearningSession"}, {"delayMs", 3000}, {"apply", true}});
  run(store().insertLearningSession("s", sessionPayload("s")));
  auto running = service->sync();
  running.start();
  // Gets the request under way first, so that sign-out meets a pass in the middle of its work.
  pumpFor(100ms);
  const auto started = std::chrono::steady_clock::now();
  run(service->finishForSignOut());
  // The bound of 600 ms with room for a slow machine, and still half of what the answer would
  // take.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1500ms);
  EXPECT_FALSE(service->isRunning());
  // The pass has to be really over, not just abandoned: a coroutine still alive could write to the
  // store after it has been cleared.
  EXPECT_TRUE(running.done());
  run(store().clearAll());
  // Gives anything left over from the pass time to run. The checks that follow would then find a
  // row or a due time that clearAll() and the sign-out should have ended.
  pumpFor(300ms);
  EXPECT_FALSE(run(store().hasUnsyncedData()));
  EXPECT_FALSE(run(store().learningSessionByAnyID("s")));
  EXPECT_FALSE(service->dueAt());
}

// No pass is running or due here, so it is finishForSignOut() itself that starts the one which
// sends the row.
TEST_F(SyncOnRealTime, signOutGivesPendingRowsOnePass) {
  run(store().insertQuestionAnswer("a", std::nullopt, answerPayload(1, "a")));
  run(service->finishForSignOut());
  EXPECT_EQ(run(store().unsyncedQuestionAnswerCount()), 0);
  EXPECT_EQ(writesOn(server, "postV2StudentQuestionAnswers").size(), 1u);
}

}  // namespace
}  // namespace sync_test

namespace sync_test {
namespace {

TEST_F(Sync, tracksOfTheCachedLogbookAreDownloadedOnce) {
  // Loads the logbook into the provider. The pass takes the entries whose tracks it downloads from
  // that copy.
  run(provider.getV2StudentLogbook());
  pass();
  EXPECT_EQ(run(store().entryTrackIDs()), (std::set<std::string>{"lbe-1"}));  // lbe-2 has no data points
  EXPECT_TRUE(run(store().entryTrack("lbe-1")).value_or(std::vector<boost::json::object>{}).size() > 0);
  pass();
  // One request over two passes: the stored track of lbe-1 is not fetched again, and lbe-2 is not
  // asked for at all.
  EXPECT_EQ(server.counters().at("requests").at("getV2StudentLogbookEntryDataPoints").to_number<int>(), 1);
}

// A missing track is no unsent data. A 503 that would abort the pass for a pushed row leaves
// nothing due here, and the next pass simply tries again.
TEST_F(Sync, aTrackDownloadWithoutAServerEndsTheStepQuietly) {
  run(provider.getV2StudentLogbook());
  server.setFault({{"route", "getV2StudentLogbookEntryDataPoints"}, {"status", 503}});
  pass();
  EXPECT_TRUE(run(store().entryTrackIDs()).empty());
  EXPECT_FALSE(service->dueAt());
  server.setFault({{"route", "getV2StudentLogbookEntryDataPoints"}, {"status", 410}});
  pass();
  // Unlike the 503 before it, a 410 is logged with the entry's id and the failure's text.
  EXPECT_TRUE(log->has("SyncService: track download for entry lbe-1 failed: The request failed with status code 410."));
}

}  // namespace
}  // namespace sync_test

namespace sync_test {
namespace {

TEST_F(Sync, rowsOfAnotherStudentAreNotPushed) {
  // Makes the file belong to a student other than the one signed in, before any row is stored.
  ASSERT_TRUE(run(store().claimOwner("someone-else")));
  run(store().insertQuestionAnswer("a", std::nullopt, answerPayload(1, "a")));
  // Loads the signed-in student, so that the provider can name an owner and the pass has something
  // to compare with the file's.
  run(provider.getV2Student());
  pass();
  EXPECT_TRUE(writesOn(server, "postV2StudentQuestionAnswers").empty());
  // The mismatch ends the pass with a reason of its own, and the answer stays in the store unsent.
  EXPECT_TRUE(log->has("SyncService: aborted (another owner) - retrying later"));
  // The owner signed in again: the rows go out.
  run(store().clearAll());
  // The claim now names the id of the student who is signed in, so owner and host agree and the
  // pass may push.
  ASSERT_TRUE(run(store().claimOwner(provider.student->id)));
  run(store().insertQuestionAnswer("b", std::nullopt, answerPayload(1, "b")));
  pass();
  EXPECT_EQ(writesOn(server, "postV2StudentQuestionAnswers").size(), 1u);
}

}  // namespace
}  // namespace sync_test
