/*
 * Checks when a provider shows its own changes and when they reach the network. With a store,
 * sessions and answers count at once, wait as rows and ask for a synchronisation; without one, a
 * failed answer post is kept and sent by a later retry. Raising the data generation separates one
 * user from the next: running reads, kept posts and loaded state do not cross it. The image cache
 * tests move a clock by hand or call the worker directly, so no real time has to pass.
 */
#include "provider/api/api_provider.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "provider_fixture.h"
#include "ui/log/logger.h"

namespace {

using namespace provider;
using namespace provider_test;
using offline::OfflineStore;

// The read has to be started before the generation rises, otherwise it would belong to the new one
// and be kept. Its caller still gets the three resources; just the provider's own list stays
// empty.
TEST_F(Provider, dropsAGuardedReadThatEndsAfterASignOutButGivesItsResultToTheCaller) {
  auto read = provider.getV2StudentLearningResources();
  read.start();  // the request is on its way
  ApiProvider::raiseDataGeneration();
  auto result = runStarted(read);
  EXPECT_EQ(result.size(), 3u);
  EXPECT_TRUE(provider.learningResources.empty());

  // A read begun after the rise is stored as usual, so the guard drops old reads and does not
  // block new ones.
  run(provider.getV2StudentLearningResources());
  EXPECT_EQ(provider.learningResources.size(), 3u);
}

TEST_F(Provider, aLocalSessionIsVisibleAtOnceAndNeverAlsoSentOverTheNetwork) {
  auto request = std::make_shared<models::V2StudentLearningSessionPut>();
  request->type = "exam";
  request->languageID = "de";
  auto session = run(provider.postV2StudentLearningSession(request));
  ASSERT_TRUE(session);
  // 36 characters is the length of a UUID written with its hyphens. The same value serves as id
  // and client id of the local session.
  EXPECT_EQ(session->id.size(), 36u);
  EXPECT_EQ(session->clientID, session->id);
  EXPECT_EQ(session->type, "exam");
  ASSERT_EQ(scheduled.size(), 1u);
  EXPECT_EQ(scheduled[0], std::chrono::milliseconds(2000));
  // The row can be found by the id given to the caller, which later calls such as the finish
  // depend on.
  EXPECT_TRUE(run(store().learningSessionByAnyID(session->id)).has_value());

  // A request that carries its client id keeps it; a failing scheduler does not turn the stored
  // row into a second, network copy.
  provider.scheduleSync = [](std::chrono::milliseconds) { throw std::runtime_error("no synchronisation service"); };
  auto named = std::make_shared<models::V2StudentLearningSessionPut>();
  named->clientID = "c0ffee00-0000-4000-8000-000000000001";
  // The scheduler throws here, yet the caller gets its session: once the row is stored, a failure
  // to schedule must not look like a failure to save.
  EXPECT_EQ(run(provider.postV2StudentLearningSession(named))->id, "c0ffee00-0000-4000-8000-000000000001");

  // The finish of a local session stays local; one of a session the store never saw goes out.
  provider.scheduleSync = [this](std::chrono::milliseconds delay) { scheduled.push_back(delay); };
  auto finish = std::make_shared<models::V2StudentLearningSessionPatchEnd>();
  run(provider.patchV2StudentLearningSessionFinish(session->id, finish));
  // A finish asks for synchronisation after 100 milliseconds, where a new session asks for 2000.
  EXPECT_EQ(scheduled.back(), std::chrono::milliseconds(100));
  EXPECT_TRUE(run(store().learningSessionByAnyID(session->id))->finishedAt.has_value());
  // Covers both sessions and the finish so far: none of them was sent.
  EXPECT_EQ(writes(), 0u);
  // The store has no row under this id, so a local finish would be lost; the request goes to the
  // server with the id in its path.
  run(provider.patchV2StudentLearningSessionFinish("ls-20261212-a", finish));
  auto sent = server.writes();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].at("path").as_string(), "v2/student/learning-session/finish/ls-20261212-a");
}

TEST_F(Provider, answersCountAtOnceLinkToTheirLocalSessionAndScheduleFromTheTenthWaiting) {
  auto session = run(provider.postV2StudentLearningSession(std::make_shared<models::V2StudentLearningSessionPut>()));
  // Creating the session scheduled a synchronisation of its own, which must not be counted with
  // those of the answers.
  scheduled.clear();
  // Nine waiting answers stay below the threshold of ten, so they count in the calculator but
  // schedule nothing.
  for (int i = 0; i < 9; ++i) run(provider.postV2StudentQuestionAnswers(answers({answer(100 + i, session->id)})));
  EXPECT_EQ(provider.questionCalculator.questionAnswers().size(), 9u);
  EXPECT_TRUE(scheduled.empty());
  run(provider.postV2StudentQuestionAnswers(answers({answer(200)})));
  ASSERT_EQ(scheduled.size(), 1u);
  EXPECT_EQ(writes(), 0u);

  auto rows = run(store().allQuestionAnswers());
  ASSERT_EQ(rows.size(), 10u);
  // An answer is tied to its session by the client id, which exists from the start.
  EXPECT_EQ(rows[0].learningSessionClientId, session->clientID);
  // The server's session id is unknown until the session is pushed.
  const auto* serverSession = rows[0].payload.if_contains("learning_session_id");
  EXPECT_TRUE(!serverSession || serverSession->is_null());
  // The tenth answer was given without a session and must not inherit the one of the answers
  // before it.
  EXPECT_FALSE(rows[9].learningSessionClientId.has_value());
}

TEST_F(Provider, aBurstOfAnswersTellsEachWatcherOnceAndLeavesTheOtherPartsAlone) {
  // Delivers notifications still queued from the setup, which would otherwise be added to the
  // counts below.
  pumpMainLoop();
  int providerTold = 0, learningTold = 0, chatsTold = 0;
  auto s1 = provider.addListener([&] { ++providerTold; });
  auto s2 = provider.learningState.addListener([&] { ++learningTold; });
  auto s3 = provider.chatsState.addListener([&] { ++chatsTold; });

  std::vector<async::Task<void>> posts;
  for (int i = 0; i < 10; ++i) {
    posts.push_back(provider.postV2StudentQuestionAnswers(answers({answer(100 + i)})));
    // All ten posts are started before the first is waited for, so their changes fall into one
    // burst.
    posts.back().start();
  }
  // Every answer counts before the main loop turns once.
  EXPECT_EQ(provider.questionCalculator.questionAnswers().size(), 10u);
  for (auto& post : posts) runStarted(post);
  // Notifications are delivered from the main loop and gathered until then: ten changes give one
  // call for each watcher concerned. The chats did not change, so their watcher hears nothing.
  pumpMainLoop();
  EXPECT_EQ(providerTold, 1);
  EXPECT_EQ(learningTold, 1);
  EXPECT_EQ(chatsTold, 0);
  EXPECT_EQ(writes(), 0u);
}

TEST_F(ProviderWithoutStore, aFailedAnswerPostIsKeptAndSentAtTheNextConnectivityEvent) {
  server.setFault({{"route", "postV2StudentQuestionAnswers"}, {"status", 503}, {"times", 1}});
  // The call ends normally in spite of the 503. Its two answers form one post, so two answers are
  // counted but one post is kept.
  run(provider.postV2StudentQuestionAnswers(answers({answer(10001), answer(10002)})));
  EXPECT_EQ(provider.questionCalculator.questionAnswers().size(), 2u);  // counted although not sent
  EXPECT_EQ(provider.keptAnswerPostCount(), 1u);
  // The refused request does not appear among the server's writes.
  EXPECT_EQ(writes(), 0u);

  // The fault covered one request, so this attempt gets through and the kept post is removed.
  run(provider.retryKeptAnswerPosts());
  EXPECT_EQ(provider.keptAnswerPostCount(), 0u);
  auto sent = server.writes();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].at("path").as_string(), "v2/student/question/answers");

  // A post kept for a user who then signs out is not sent under the next sign-in.
  server.setFault({{"route", "postV2StudentQuestionAnswers"}, {"status", 503}, {"times", 1}});
  run(provider.postV2StudentQuestionAnswers(answers({answer(10003)})));
  // Stands for the sign-out: the post kept above belongs to the generation that ends here.
  ApiProvider::raiseDataGeneration();
  run(provider.retryKeptAnswerPosts());
  // Still the one write from the first half of the test.
  EXPECT_EQ(writes(), 1u);
}

TEST_F(Provider, fetchedResourcesShowPendingViewsAndDropRowsTheServerTookOver) {
  auto& store = this->store();
  // Three kinds of row: one waiting for a listed resource, one already synchronised, and one
  // waiting for a resource the server does not list.
  auto pending = run(store.insertResourceView("de", "lr-vorrang", 3.0));
  auto taken = run(store.insertResourceView("de", "lr-rettungsgasse", 4.0));
  run(store.markResourceViewSynced(taken.clientId));
  auto elsewhere = run(store.insertResourceView("de", "gone", 5.0));

  run(provider.getV2StudentLearningResources());
  ASSERT_EQ(provider.learningResources.size(), 3u);
  EXPECT_EQ(provider.learningResources[0]->id, "lr-vorrang");
  // The waiting row makes the resource count as viewed before the server knows of it. The third
  // resource has no row and stays unviewed.
  EXPECT_TRUE(provider.learningResources[0]->viewed);
  EXPECT_FALSE(provider.learningResources[2]->viewed);
  std::vector<std::string> left;
  for (const auto& row : run(store.resourceViews())) left.push_back(row.clientId);
  // Just the synchronised row goes. The one without a matching resource stays, because its view
  // has not been pushed yet.
  EXPECT_EQ(left, (std::vector<std::string>{pending.clientId, elsewhere.clientId}));
}

TEST_F(Provider, theProgressReadAddsStoredAnswersTheServerLacksOnceAndInDateOrder) {
  auto& store = this->store();
  // The answers are built alike and differ in client id and date, so the merge has to tell them
  // apart by client id.
  auto stored = [&store](std::string clientId, std::int64_t micros) {
    auto item = answer(10018);
    item->clientID = clientId;
    item->date = records::Instant::utc(micros);
    run(store.insertQuestionAnswer(clientId, std::nullopt, item->toJson()));
  };
  stored("seed-answer-001", 0);  // the server has it and the row is pushed: done
  stored("seed-answer-002", 0);  // the server has it, the row still waits: kept, not added
  stored("only-here", 1'000'000);
  // Marks one of the two answers the server has. That mark alone decides which of their rows may
  // be deleted.
  run(store.markQuestionAnswersSynced({"seed-answer-001"}));

  auto progress = run(provider.getV2StudentQuestionProgress());
  ASSERT_EQ(provider.questionCalculator.questionProgress(), progress);
  std::vector<std::string> ids;
  for (const auto& item : progress->questionAnswers) ids.push_back(item->clientID.value_or(""));
  ASSERT_FALSE(ids.empty());
  // This answer is dated one second after zero, while the stored copy of "seed-answer-002" is
  // dated zero. That it still comes first shows that the server's copy of the other is used, not
  // the stored one.
  EXPECT_EQ(ids.front(), "only-here");  // the oldest date comes first
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "seed-answer-002"), 1);
  std::vector<std::string> rows;
  for (const auto& row : run(store.allQuestionAnswers())) rows.push_back(row.clientId);
  // The pushed row is gone. The other two still wait for their push, so deleting them would lose
  // the answers.
  EXPECT_EQ(rows, (std::vector<std::string>{"seed-answer-002", "only-here"}));
}

TEST_F(Provider, aRisingGenerationDropsThePreviousUsersStateAndLearningState) {
  // State is put in by hand, one field for each kind that must disappear, together with an answer
  // in the calculator.
  provider.student = std::make_shared<models::V2Student>();
  provider.chats.push_back(std::make_shared<models::V2Chat>());
  provider.examComputer = std::make_shared<models::V2ExamComputer>();
  provider.examComputer->id = "pc-1";
  run(provider.postV2StudentQuestionAnswers(answers({answer(1)})));
  ASSERT_EQ(provider.questionCalculator.questionAnswers().size(), 1u);
  // Delivers the notifications of this setup before the watcher is added, so the count below
  // belongs to the rising generation alone.
  pumpMainLoop();

  int studentTold = 0;
  auto subscription = provider.studentState.addListener([&] { ++studentTold; });
  ApiProvider::raiseDataGeneration();
  pumpMainLoop();
  EXPECT_FALSE(provider.student);
  EXPECT_TRUE(provider.chats.empty());
  // The exam computer is not set to null but replaced by a blank one with an empty id, a driving
  // school and a learning algorithm of version 1, so code reading through it still finds objects.
  EXPECT_EQ(provider.examComputer->id, "");
  ASSERT_TRUE(provider.examComputer->drivingSchool);
  EXPECT_EQ(provider.examComputer->drivingSchool->learningAlgorithm->implementationVersion, 1);
  EXPECT_TRUE(provider.questionCalculator.questionAnswers().empty());
  EXPECT_EQ(studentTold, 1);
}

// Each request replaces the waiting list and starts the 15 seconds anew. The connection is asked
// when the wait ends, and a metered one makes the run end without fetching.
TEST(ImageCacheFiller, cachesOnceWithTheLastListFifteenSecondsAfterTheLastRequestOnlyWhenUnmetered) {
  async::ManualClock clock;
  ImageCacheFiller filler(clock);
  std::vector<std::string> fetched;
  filler.cacheImage = [&fetched](std::string url) -> async::Task<void> {
    fetched.push_back(url);
    co_return;
  };
  bool unmetered = false;
  // Captured by reference, so the test can change the kind of connection between two runs.
  filler.connectionCheck = [&unmetered] { return unmetered; };
  auto question = [](std::string url) {
    auto item = std::make_shared<models::V2Question>();
    // An empty url stands for a question without a picture, which the filler has to pass over.
    if (!url.empty()) {
      item->image = std::make_shared<models::V2Image>();
      item->image->url = url;
    }
    return item;
  };

  filler.cacheQuestionImages({question("a.png")});
  clock.advance(std::chrono::seconds(10));
  // Ten seconds in, this list takes the place of the first and moves the end of the wait from
  // second 15 to second 25.
  filler.cacheQuestionImages({question("b.png"), question(""), question("c.png")});
  clock.advance(std::chrono::seconds(14));
  pumpMainLoop();
  // Second 24: the first list would have been due by now, so the wait was indeed restarted.
  EXPECT_TRUE(filler.pending());
  clock.advance(std::chrono::seconds(1));
  pumpMainLoop();
  EXPECT_FALSE(filler.pending());
  EXPECT_TRUE(fetched.empty());  // metered: nothing fetched

  unmetered = true;
  // The metered run did not keep its list for later; it has to be handed over again.
  filler.cacheQuestionImages({question("b.png"), question(""), question("c.png")});
  clock.advance(std::chrono::seconds(15));
  pumpMainLoop();
  // The pictures come in list order, and "a.png" from the replaced request is absent.
  EXPECT_EQ(fetched, (std::vector<std::string>{"b.png", "c.png"}));
  EXPECT_FALSE(filler.running());
}

}  // namespace

namespace {

// Keeps the log messages in the order they arrive, so a test can pick out those with a given
// beginning and compare them exactly.
class CapturedLog : public ui::LogPrinter {
 public:
  void onLog(const ui::LogRecord& record) override { lines.push_back(record.message); }
  std::vector<std::string> startingWith(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const auto& line : lines)
      if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
  }
  std::vector<std::string> lines;
};

TEST(ImageCacheFiller, theWorkerLogsEveryThousandQuestionsAndGoesOnPastAFailedPictureOrAnUnknownConnection) {
  // Level and printer belong to the whole process. The level is remembered here so that it can be
  // put back at the end.
  const auto level = ui::Logger::rootLevel();
  auto log = std::make_shared<CapturedLog>();
  // Lets messages of any level through, so the checks do not depend on the level a message is
  // logged at.
  ui::Logger::setRootLevel(ui::LogLevel::all);
  ui::Logger::setRootPrinter(log);

  async::ManualClock clock;
  ImageCacheFiller filler(clock);
  std::vector<std::string> fetched;
  filler.cacheImage = [&fetched](std::string url) -> async::Task<void> {
    if (url == "broken.png") throw std::runtime_error("404");
    fetched.push_back(url);
    co_return;
  };
  // A check that throws is not the same as a metered connection: the worker logs it and fetches
  // anyway.
  filler.connectionCheck = []() -> bool { throw std::runtime_error("no network monitor"); };
  std::vector<std::shared_ptr<models::V2Question>> questions;
  for (int i = 0; i < 2500; ++i) {
    auto item = std::make_shared<models::V2Question>();
    // Every second question has a picture, 1250 in all. The first of them fails, which leaves the
    // 1249 expected below.
    if (i % 2 == 0) {
      item->image = std::make_shared<models::V2Image>();
      item->image->url = i == 0 ? "broken.png" : std::to_string(i) + ".png";
    }
    questions.push_back(item);
  }
  // Calls the worker directly, without the wait that cacheQuestionImages puts before it.
  run(filler.run(questions));

  EXPECT_EQ(fetched.size(), 1249u);
  EXPECT_FALSE(filler.running());
  // Progress counts questions, with or without a picture: at each full thousand and once more at
  // the end, here 2500.
  EXPECT_EQ(log->startingWith("Image cache worker "),
            (std::vector<std::string>{"Image cache worker 1000/2500", "Image cache worker 2000/2500",
                                      "Image cache worker 2500/2500"}));
  // The connection problem is logged once for the whole run and not for each picture.
  EXPECT_EQ(log->startingWith("Connectivity not available, caching images anyway: no network monitor").size(), 1u);
  EXPECT_EQ(log->startingWith("Image cache failed: 404").size(), 1u);

  // The checks above are EXPECTs, which carry on after a mismatch, so a failing check still lets
  // the logger be put back for the tests that follow.
  ui::Logger::setRootPrinter(std::make_shared<ui::CustomPrettyPrinter>());
  ui::Logger::setRootLevel(level);
}

}  // namespace
