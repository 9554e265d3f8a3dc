/*
 * Exercises the offline store against a real SQLite file, one test per rule the store has to keep.
 * The fixture gives each test its own database and a clock moved by hand, so that ages and write
 * times are exact, and every store call is a coroutine run to its end before the next one starts.
 * Most tests write rows, mark them as synchronised or failed, and read them back to see which are
 * still pending. The last test stands apart from the fixture and checks a store that has no way to
 * open a database.
 */
#include "utils/offline/offline_store.h"

#include <gtest/gtest.h>

#include "offline_db_support.h"
#include "platform/async/clock.h"

namespace {

using namespace offline;
using offlinedb::instantToText;
using offlinedb::OfflineOperation;

// Blocks until the task has finished and hands back its result. An exception thrown inside the
// task comes out here, which the EXPECT_THROW checks below rely on.
template <typename T>
T run(async::Task<T> task) {
  return async::runUntilDone(std::move(task));
}

class Store : public ::testing::Test {
 protected:
  // A fatal assertion in SetUp keeps the test body from running, so an unavailable store shows up
  // as one failure here and not as many confusing ones later.
  void SetUp() override { ASSERT_TRUE(OfflineStore::isAvailable()); }
  OfflineStore& store() { return _store; }
  void advanceDays(int days) { clock.advance(std::chrono::hours(24 * days)); }
  // A second connection to the same file, past the store, for planting content that the store
  // would not write itself.
  std::unique_ptr<sqlite::Session> raw() { return sqlite::openDirect(fresh.path()); }

  // The order of these three members matters: they are built from top to bottom and destroyed in
  // reverse, so the clock handed to the store exists before it and outlives it.
  offline_test::FreshDatabase fresh;
  async::ManualClock clock;
  OfflineStore _store{clock};
};

TEST_F(Store, aVersionedSaveReplacesTheWholeRowWithTheNextVersion) {
  run(store().saveQuestionSave(42, records::Instant::utc(1)));
  run(store().recordError(SyncEntity::savedQuestion, "42", "boom"));
  // Saved questions have numeric ids. A text that is no number must neither throw nor count
  // against row 42, whose attempts stay at 1.
  run(store().recordError(SyncEntity::savedQuestion, "abc", "ignored"));
  auto failed = run(store().savedQuestionChanges()).at(0);
  EXPECT_EQ(failed.attempts, 1);
  EXPECT_EQ(failed.lastError, "boom");
  // Removing the mark keeps the row with an empty savedAt, because the removal still has to be
  // sent. The new version also starts with no attempts and no error.
  run(store().saveQuestionSave(42, std::nullopt));
  // Passing true lists only what is still pending; without it, synchronised rows are returned as
  // well.
  auto rows = run(store().savedQuestionChanges(true));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].version, 2);
  EXPECT_FALSE(rows[0].synced);
  EXPECT_EQ(rows[0].attempts, 0);
  EXPECT_FALSE(rows[0].lastError);
  EXPECT_FALSE(rows[0].savedAt);  // an unsave
}

TEST_F(Store, aSynchronisedMarkOfAnOlderVersionLeavesTheNewerStatePending) {
  run(store().saveNotificationTopic("news", true));
  run(store().saveNotificationTopic("news", false));
  // The mark names the version that was sent. The row is already at version 2, so an answer for
  // version 1 must not hide the newer value; only the mark for 2 settles it.
  run(store().markNotificationTopicSynced("news", 1));
  EXPECT_EQ(run(store().notificationTopicChanges(true)).size(), 1u);
  run(store().markNotificationTopicSynced("news", 2));
  EXPECT_TRUE(run(store().notificationTopicChanges(true)).empty());

  // The target date goes in as a local instant and is expected back as UTC.
  run(store().saveGoalChange({1, 2}, {"monday"}, records::Instant::local(1'700'000'000'000'000), 0.8));
  auto goal = run(store().goalChange(true));
  ASSERT_TRUE(goal);
  EXPECT_TRUE(goal->targetDate.isUtc);
  run(store().markGoalChangeSynced(goal->version));
  EXPECT_FALSE(run(store().goalChange(true)));
  EXPECT_TRUE(run(store().goalChange()));
}

TEST_F(Store, errorTextsAreCutToTwoThousandUtf16Units) {
  EXPECT_EQ(truncateError(std::string(2000, 'a'))->size(), 2000u);
  EXPECT_EQ(*truncateError(std::string(2001, 'a')), std::string(2000, 'a'));
  std::string wide;
  // Each character is four bytes in UTF-8 but a surrogate pair in UTF-16. 1001 of them make 2002
  // units; the cut at 2000 leaves 1000 whole characters, which are 4000 bytes.
  for (int i = 0; i < 1001; ++i) wide += "\xF0\x9F\x98\x80";  // two units each
  EXPECT_EQ(truncateError(wide)->size(), 1000u * 4);
  EXPECT_FALSE(truncateError(std::nullopt));
  run(store().saveOfflineRequest(std::nullopt, {}, "POST", "http://127.0.0.1/x", {}, "r1"));
  run(store().recordError(SyncEntity::offlineRequest, "r1", std::string(2500, 'e')));
  auto request = run(store().offlineRequests()).at(0);
  EXPECT_EQ(request.attempts, 1);
  EXPECT_EQ(request.lastError->size(), 2000u);
  // An attempt recorded without an error text still counts, and clears the text left by the
  // previous one.
  run(store().recordOfflineRequestAttempt("r1"));
  request = run(store().offlineRequests()).at(0);
  EXPECT_EQ(request.attempts, 2);
  EXPECT_FALSE(request.lastError);
}

TEST_F(Store, learningSessionsRunThroughCreationAndFinish) {
  run(store().insertLearningSession("s1", {{"mode", "tavik"}}));
  run(store().markLearningSessionFinished("s1", records::Instant::utc(5)));
  auto session = run(store().learningSessionByAnyID("s1"));
  ASSERT_TRUE(session);
  EXPECT_FALSE(session->synced);
  // The finish is held back while the creation is unsynchronised, since the server has no session
  // to finish yet. Once the session has its server id, the finish is listed.
  EXPECT_TRUE(run(store().unsyncedLearningSessionFinishes()).empty());
  run(store().markLearningSessionSynced("s1", "srv-1"));
  EXPECT_EQ(run(store().unsyncedLearningSessionFinishes()).size(), 1u);
  EXPECT_EQ(run(store().learningSessionByAnyID("srv-1"))->clientId, "s1");
  // A pending finish is unsynchronised data: clearing it would leave the session open.
  EXPECT_TRUE(run(store().hasUnsyncedData()));
  run(store().markLearningSessionFinishSynced("s1"));
  EXPECT_FALSE(run(store().hasUnsyncedData()));
}

TEST_F(Store, answersAreListedInTheOrderWrittenAndMarkedInOneBatch) {
  // Writes inside one millisecond: the text order of the instants alone would misplace them.
  for (int i = 0; i < 5; ++i) {
    run(store().insertQuestionAnswer("a" + std::to_string(i), i ? std::optional<std::string>("s1") : std::nullopt,
                                     {{"question_id", i}}));
    // a0 to a2 share one instant, a3 and a4 another one a microsecond later, so time alone cannot
    // give the order within either group.
    clock.advance(std::chrono::microseconds(i == 2 ? 1 : 0));
  }
  auto answers = run(store().allQuestionAnswers());
  ASSERT_EQ(answers.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(answers[i].clientId, "a" + std::to_string(i));
  EXPECT_FALSE(answers[0].learningSessionClientId);
  // An empty batch changes nothing. In the next one the unknown id is passed over, which leaves
  // a1, a2 and a4 pending.
  run(store().markQuestionAnswersSynced({}));
  run(store().markQuestionAnswersSynced({"a0", "a3", "unknown"}));
  EXPECT_EQ(run(store().unsyncedQuestionAnswerCount()), 3);
  run(store().deleteQuestionAnswers({"a1", "a2"}));
  EXPECT_EQ(run(store().unsyncedQuestionAnswerCount()), 1);
}

TEST_F(Store, pruningRemovesOnlyOldSynchronisedRowsAndKeepsPendingFinishes) {
  run(store().insertResourceView("de", "r", 3.5));  // stays pending
  auto synced = run(store().insertResourceView("de", "r", 1));
  run(store().markResourceViewSynced(synced.clientId));
  run(store().insertLearningSession("finish-pending", {}));
  run(store().markLearningSessionSynced("finish-pending", "x"));
  // The creation is synchronised but the finish is not, so this session must survive pruning,
  // unlike "done", which has nothing left to send.
  run(store().markLearningSessionFinished("finish-pending", records::Instant::utc(0)));
  run(store().insertLearningSession("done", {}));
  run(store().markLearningSessionSynced("done", "y"));
  // The rows above are 401 days old when pruning runs, the notification read below only 2. The age
  // limit must lie between the two, and age alone is not enough: unsynchronised rows stay.
  advanceDays(399);
  auto young = run(store().insertNotificationRead("topic", {{"a", "1"}}));
  run(store().markNotificationReadSynced(young.clientId));
  advanceDays(2);
  run(store().pruneSynced());
  auto views = run(store().resourceViews());
  ASSERT_EQ(views.size(), 1u);
  EXPECT_NE(views[0].clientId, synced.clientId);
  EXPECT_TRUE(run(store().learningSessionByAnyID("finish-pending")));
  EXPECT_FALSE(run(store().learningSessionByAnyID("done")));
  EXPECT_EQ(run(store().notificationReads()).size(), 1u);
}

TEST_F(Store, clearAllEmptiesEveryTableAndTheOwner) {
  EXPECT_TRUE(run(store().claimOwner("student-1")));
  // The first claim binds the database to one student; another is refused until clearAll has
  // removed the owner.
  EXPECT_FALSE(run(store().claimOwner("student-2")));
  run(store().saveOfflineRequest(std::string("{}"), {{"Authorization", "AuthToken secret"}, {"X-Request-ID", "r"}}, "PUT",
                                 "http://127.0.0.1/v2/x", {}, "r"));
  EXPECT_TRUE(run(store().hasUnsyncedData()));
  auto request = run(store().offlineRequests()).at(0);
  // The credential header is dropped before the request is stored, so it never comes back from the
  // queue.
  EXPECT_FALSE(request.headers.contains("Authorization"));
  EXPECT_EQ(request.body, "{}");
  run(store().saveEntryTrack("e", {}));
  run(store().saveSignatureImage("http://127.0.0.1/s.png", {1, 2}));
  run(store().clearAll());
  EXPECT_FALSE(run(store().hasUnsyncedData()));
  EXPECT_TRUE(run(store().entryTrackIDs()).empty());
  EXPECT_TRUE(run(store().signatureImageUrls()).empty());
  EXPECT_FALSE(run(store().ownerStudentId()));
  EXPECT_TRUE(run(store().claimOwner("student-2")));
}

TEST_F(Store, logbookSavesFoldCreatesIntoUpdatesAndKeepOnlyWhatIsPassed) {
  LogbookRowExtras extras;
  extras.signatureStudent = Bytes{1};
  auto first = run(store().saveLogbookRow(LogbookTable::entry, "e1", OfflineOperation::create, {{"km", 1}}, extras));
  EXPECT_EQ(first.version, 1);
  EXPECT_EQ(first.operation, OfflineOperation::create);
  run(store().recordError(SyncEntity::logbookEntry, "e1", "x"));
  clock.advance(std::chrono::seconds(1));
  run(store().saveLogbookRow(LogbookTable::entry, "e0", OfflineOperation::create, {}));
  // Saved again without extras: the version rises and the attempts restart, but the earlier
  // signature is gone, as it was not passed this time.
  auto again = run(store().saveLogbookRow(LogbookTable::entry, "e1", OfflineOperation::create, {{"km", 2}}));
  EXPECT_EQ(again.version, 2);
  EXPECT_EQ(again.attempts, 0);
  EXPECT_FALSE(again.signatureStudent);
  // e1 was first written before e0, yet its second save puts it last.
  EXPECT_EQ(run(store().logbookRows(LogbookTable::entry)).back().clientId, "e1");

  LogbookRowExtras withServer;
  withServer.serverId = "srv";
  auto car = run(store().saveLogbookRow(LogbookTable::car, "c1", OfflineOperation::create, {}, withServer));
  // A known server id means the row already exists there, so a create is stored as an update.
  // Unlike a signature, the server id survives a later save that does not pass it.
  EXPECT_EQ(car.operation, OfflineOperation::update);
  auto keeps = run(store().saveLogbookRow(LogbookTable::car, "c1", OfflineOperation::create, {}));
  EXPECT_EQ(keeps.serverId, "srv");
  EXPECT_EQ(keeps.operation, OfflineOperation::update);
}

TEST_F(Store, logbookMarksFallBackWhenTheRowChangedOrVanished) {
  run(store().saveLogbookRow(LogbookTable::entry, "e1", OfflineOperation::create, {}));
  run(store().saveEntryTrack("e1", boost::json::array{boost::json::object{{"lat", 48.2}}}));
  run(store().saveLogbookRow(LogbookTable::entry, "e1", OfflineOperation::create, {{"v", 2}}));
  // The answer belongs to version 1 while the row is at 2. The row stays pending but takes over
  // the server id, so its next send is an update, and the track moves from the client id to the
  // server id.
  run(store().markLogbookRowSynced(LogbookTable::entry, "e1", 1, std::string("srv-e1")));
  auto row = run(store().logbookRowByAnyID(LogbookTable::entry, "srv-e1"));
  ASSERT_TRUE(row);
  EXPECT_FALSE(row->synced);
  EXPECT_EQ(row->operation, OfflineOperation::update);
  EXPECT_FALSE(run(store().entryTrack("e1")));
  EXPECT_EQ(run(store().entryTrack("srv-e1"))->size(), 1u);
  run(store().markLogbookRowSynced(LogbookTable::entry, "e1", 2));
  EXPECT_TRUE(run(store().logbookRowByAnyID(LogbookTable::entry, "e1"))->synced);

  // Deleted here while the server created it: a delete goes out in turn.
  run(store().markLogbookRowSynced(LogbookTable::car, "gone", 1, std::string("srv-car")));
  auto remove = run(store().logbookRowByAnyID(LogbookTable::car, "gone"));
  ASSERT_TRUE(remove);
  EXPECT_EQ(remove->operation, OfflineOperation::remove);
  EXPECT_EQ(remove->version, 1);
  EXPECT_TRUE(remove->payload.empty());
  EXPECT_EQ(remove->serverId, "srv-car");
  // Without a server id there is nothing to delete on the server, so no remove row is made, unlike
  // for the car above.
  run(store().markLogbookRowSynced(LogbookTable::companion, "none", 1));  // nothing, no error
  EXPECT_TRUE(run(store().logbookRows(LogbookTable::companion)).empty());
}

TEST_F(Store, signaturesTracksAndImagesKeepTheirOwnRules) {
  run(store().saveLogbookSignature("applicant", {1}));
  run(store().saveLogbookSignature("applicant", {2}));
  auto signatures = run(store().logbookSignatures());
  ASSERT_EQ(signatures.size(), 1u);
  EXPECT_EQ(signatures[0].signature, Bytes{2});
  EXPECT_EQ(signatures[0].version, 2);
  run(store().saveEntryTrack("empty", {}));
  EXPECT_EQ(run(store().entryTrack("empty"))->size(), 0u);
  EXPECT_FALSE(run(store().entryTrack("missing")));
  // Valid JSON, but the element is a number and not a point object. Reading must fail loudly
  // instead of returning an empty or partial track.
  raw()->execute("UPDATE logbook_entry_track SET data_points = '[1]' WHERE entry_id = 'empty'");
  EXPECT_THROW(run(store().entryTrack("empty")), offlinedb::ReadError);
  run(store().saveSignatureImage("a", {1}));
  run(store().saveSignatureImage("b", {2}));
  // An empty list means opposite things in the two calls: here it names nothing to delete, while
  // pruning takes the urls to keep, so an empty set there removes every image.
  run(store().deleteSignatureImages({}));
  EXPECT_EQ(run(store().signatureImageUrls()).size(), 2u);
  run(store().pruneSignatureImages({"b"}));
  EXPECT_EQ(run(store().signatureImageUrls()), (std::set<std::string>{"b"}));
  EXPECT_EQ(run(store().signatureImage("b")), Bytes{2});
  run(store().pruneSignatureImages({}));
  EXPECT_TRUE(run(store().signatureImageUrls()).empty());
}

TEST_F(Store, queuedRequestsKeepTheirOrderAndASecondQueueingStartsAfresh) {
  run(store().saveOfflineRequest(std::nullopt, {}, "POST", "http://127.0.0.1/a", {}, "r1"));
  run(store().saveOfflineRequest(std::nullopt, {}, "POST", "http://127.0.0.1/b", {}, "r2"));
  run(store().recordOfflineRequestAttempt("r1", std::string("offline")));
  auto queued = run(store().offlineRequests());
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(queued[0].requestId, "r1");
  EXPECT_FALSE(queued[0].body);
  EXPECT_TRUE(queued[0].queryParameters.empty());
  // Queueing the same id again replaces the row: it moves behind r2 and loses its earlier attempt.
  run(store().saveOfflineRequest(std::nullopt, {}, "POST", "http://127.0.0.1/a", {}, "r1"));
  queued = run(store().offlineRequests());
  EXPECT_EQ(queued[1].requestId, "r1");
  EXPECT_EQ(queued[1].attempts, 0);
  run(store().deleteOfflineRequest("r1"));
  // Deleting a request that is already gone must pass without an error.
  run(store().deleteOfflineRequest("r1"));
  EXPECT_EQ(run(store().offlineRequests()).size(), 1u);
}

TEST(StoreWithoutOpener, failsEveryOperationAtItsStart) {
  // The opener is static and so shared by every store in the process. Without one, the operation
  // must fail with a logic_error that reaches the caller through the task.
  offline::OfflineStore::databaseOpener = nullptr;
  EXPECT_THROW(run(OfflineStore().hasUnsyncedData()), std::logic_error);
}

}  // namespace
