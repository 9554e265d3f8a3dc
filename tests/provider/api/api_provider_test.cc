#include "provider/api/api_provider.h"

#include <gtest/gtest.h>

#include "offline_db_support.h"
#include "platform/async/clock.h"

namespace {

using namespace provider;
using offline::OfflineStore;
using Resources = records::List<models::V2LearningResource>;

template <typename T>
T run(async::Task<T> task) {
  return async::runUntilDone(std::move(task));
}

void pumpMainLoop() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

std::shared_ptr<models::V2LearningResource> resource(std::string id, bool viewed) {
  auto item = std::make_shared<models::V2LearningResource>();
  item->id = std::move(id);
  item->viewed = viewed;
  return item;
}

std::shared_ptr<models::V2QuestionAnswerPost> answer(std::int64_t questionId, std::optional<std::string> sessionId = {}) {
  auto item = std::make_shared<models::V2QuestionAnswerPost>();
  item->questionID = questionId;
  item->correct = true;
  item->answerTimeSeconds = 4;
  item->learningSessionID = std::move(sessionId);
  return item;
}

std::shared_ptr<models::V2QuestionAnswersPost> answers(std::vector<std::shared_ptr<models::V2QuestionAnswerPost>> list) {
  auto post = std::make_shared<models::V2QuestionAnswersPost>();
  for (auto& item : list) post->answers.push_back(item);
  return post;
}

// Endpoints that fail the test when the network is used, unless a test expects it.
async::Task<void> failIfSent(const char* what) {
  ADD_FAILURE() << what << " went over the network although its local row was stored";
  co_return;
}

async::Task<Resources> resourcesAfterSignOut(Resources list) {
  ApiProvider::raiseDataGeneration();  // the user signs out while the answer is on its way
  co_return list;
}

async::Task<Resources> resourcesNow(Resources list) { co_return list; }

async::Task<void> failingPost(int* calls) {
  ++*calls;
  if (*calls == 1) throw std::runtime_error("connection refused");
  co_return;
}

class Provider : public ::testing::Test {
 protected:
  explicit Provider(bool storeReady = true) : fresh(storeReady), provider(clock) {
    OfflineStore::instance().setClock(clock);
    provider.scheduleSync = [this](std::chrono::milliseconds delay) { scheduled.push_back(delay); };
  }
  offline_test::FreshDatabase fresh;
  async::ManualClock clock;
  ApiProvider provider;
  std::vector<std::chrono::milliseconds> scheduled;
};

class ProviderWithoutStore : public Provider {
 protected:
  ProviderWithoutStore() : Provider(false) {}
};

TEST_F(Provider, dropsAGuardedReadThatEndsAfterASignOutButGivesItsResultToTheCaller) {
  Resources list{resource("r1", false)};
  provider.endpoints.getV2StudentLearningResources = [list] { return resourcesAfterSignOut(list); };
  auto result = run(provider.getV2StudentLearningResources());
  EXPECT_EQ(result.size(), 1u);
  EXPECT_TRUE(provider.learningResources.empty());

  provider.endpoints.getV2StudentLearningResources = [list] { return resourcesNow(list); };
  pumpMainLoop();  // the sign-out's own change
  int told = 0;
  auto subscription = provider.addListener([&] { ++told; });
  run(provider.getV2StudentLearningResources());
  EXPECT_EQ(provider.learningResources.size(), 1u);
  pumpMainLoop();
  EXPECT_EQ(told, 1);
}

TEST_F(Provider, aLocalSessionIsVisibleAtOnceAndNeverAlsoSentOverTheNetwork) {
  provider.endpoints.postV2StudentLearningSession = [](auto) -> async::Task<std::shared_ptr<models::V2LearningSession>> {
    co_await failIfSent("the session");
    co_return nullptr;
  };
  auto request = std::make_shared<models::V2StudentLearningSessionPut>();
  request->type = "exam";
  request->languageID = "de";
  auto session = run(provider.postV2StudentLearningSession(request));
  ASSERT_TRUE(session);
  EXPECT_EQ(session->id.size(), 36u);
  EXPECT_EQ(session->clientID, session->id);
  EXPECT_EQ(session->type, "exam");
  ASSERT_EQ(scheduled.size(), 1u);
  EXPECT_EQ(scheduled[0], std::chrono::milliseconds(2000));
  EXPECT_TRUE(run(OfflineStore::instance().learningSessionByAnyID(session->id)).has_value());

  // A session request that carries its client id keeps it; a failing scheduler does not turn
  // the stored row into a second, network copy.
  provider.scheduleSync = [](std::chrono::milliseconds) { throw std::runtime_error("no synchronisation service"); };
  auto named = std::make_shared<models::V2StudentLearningSessionPut>();
  named->clientID = "c0ffee00-0000-4000-8000-000000000001";
  EXPECT_EQ(run(provider.postV2StudentLearningSession(named))->id, "c0ffee00-0000-4000-8000-000000000001");

  // The finish of a local session stays local; one of a session the store never saw goes out.
  provider.scheduleSync = [this](std::chrono::milliseconds delay) { scheduled.push_back(delay); };
  int sentFinishes = 0;
  provider.endpoints.patchV2StudentLearningSessionFinish = [&sentFinishes](std::string id, auto) -> async::Task<void> {
    EXPECT_EQ(id, "server-made");
    ++sentFinishes;
    co_return;
  };
  auto finish = std::make_shared<models::V2StudentLearningSessionPatchEnd>();
  run(provider.patchV2StudentLearningSessionFinish(session->id, finish));
  EXPECT_EQ(sentFinishes, 0);
  EXPECT_EQ(scheduled.back(), std::chrono::milliseconds(100));
  EXPECT_TRUE(run(OfflineStore::instance().learningSessionByAnyID(session->id))->finishedAt.has_value());
  run(provider.patchV2StudentLearningSessionFinish("server-made", finish));
  EXPECT_EQ(sentFinishes, 1);
}

TEST_F(Provider, answersCountAtOnceLinkToTheirLocalSessionAndScheduleFromTheTenthWaiting) {
  provider.endpoints.postV2StudentQuestionAnswers = [](auto) { return failIfSent("an answer"); };
  auto session = run(provider.postV2StudentLearningSession(std::make_shared<models::V2StudentLearningSessionPut>()));
  scheduled.clear();

  for (int i = 0; i < 9; ++i) run(provider.postV2StudentQuestionAnswers(answers({answer(100 + i, session->id)})));
  EXPECT_EQ(provider.questionCalculator.questionAnswers().size(), 9u);
  EXPECT_TRUE(scheduled.empty());
  run(provider.postV2StudentQuestionAnswers(answers({answer(200)})));
  ASSERT_EQ(scheduled.size(), 1u);
  auto rows = run(OfflineStore::instance().allQuestionAnswers());
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(rows[0].learningSessionClientId, session->clientID);
  // The server's session id is unknown until the session is pushed.
  const auto* serverSession = rows[0].payload.if_contains("learning_session_id");
  EXPECT_TRUE(!serverSession || serverSession->is_null());
  EXPECT_FALSE(rows[9].learningSessionClientId.has_value());
}

TEST_F(Provider, aBurstOfAnswersTellsEachWatcherOnceAndLeavesTheOtherPartsAlone) {
  provider.endpoints.postV2StudentQuestionAnswers = [](auto) { return failIfSent("an answer"); };
  pumpMainLoop();
  int providerTold = 0, learningTold = 0, chatsTold = 0;
  auto s1 = provider.addListener([&] { ++providerTold; });
  auto s2 = provider.learningState.addListener([&] { ++learningTold; });
  auto s3 = provider.chatsState.addListener([&] { ++chatsTold; });

  std::vector<async::Task<void>> posts;
  for (int i = 0; i < 10; ++i) {
    posts.push_back(provider.postV2StudentQuestionAnswers(answers({answer(100 + i)})));
    posts.back().start();
  }
  // Every answer counts before the main loop turns once.
  EXPECT_EQ(provider.questionCalculator.questionAnswers().size(), 10u);
  // Started tasks are waited for on the loop, not run again.
  auto allDone = [&posts] {
    for (const auto& post : posts) {
      if (!post.done()) return false;
    }
    return true;
  };
  while (!allDone()) g_main_context_iteration(nullptr, TRUE);
  pumpMainLoop();
  EXPECT_EQ(providerTold, 1);
  EXPECT_EQ(learningTold, 1);
  EXPECT_EQ(chatsTold, 0);
}

TEST_F(ProviderWithoutStore, aFailedAnswerPostIsKeptAndSentAtTheNextConnectivityEvent) {
  int calls = 0;
  provider.endpoints.postV2StudentQuestionAnswers = [&calls](auto) { return failingPost(&calls); };
  run(provider.postV2StudentQuestionAnswers(answers({answer(1), answer(2)})));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(provider.questionCalculator.questionAnswers().size(), 2u);  // counted although not sent
  EXPECT_EQ(provider.keptAnswerPostCount(), 1u);

  run(provider.retryKeptAnswerPosts());
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(provider.keptAnswerPostCount(), 0u);

  // A post kept for a user who then signs out is not sent under the next sign-in.
  calls = 0;
  run(provider.postV2StudentQuestionAnswers(answers({answer(3)})));
  ApiProvider::raiseDataGeneration();
  run(provider.retryKeptAnswerPosts());
  EXPECT_EQ(calls, 1);
}

TEST_F(Provider, fetchedResourcesShowPendingViewsAndDropRowsTheServerTookOver) {
  auto& store = OfflineStore::instance();
  auto pending = run(store.insertResourceView("de", "r1", 3.0));
  auto taken = run(store.insertResourceView("de", "r2", 4.0));
  run(store.markResourceViewSynced(taken.clientId));
  auto elsewhere = run(store.insertResourceView("de", "gone", 5.0));

  Resources list{resource("r1", false), resource("r2", true)};
  provider.endpoints.getV2StudentLearningResources = [list] { return resourcesNow(list); };
  run(provider.getV2StudentLearningResources());
  ASSERT_EQ(provider.learningResources.size(), 2u);
  EXPECT_TRUE(provider.learningResources[0]->viewed);
  std::vector<std::string> left;
  for (const auto& row : run(store.resourceViews())) left.push_back(row.clientId);
  EXPECT_EQ(left, (std::vector<std::string>{pending.clientId, elsewhere.clientId}));
}

async::Task<std::shared_ptr<models::V2QuestionProgress>> progressNow(std::shared_ptr<models::V2QuestionProgress> p) {
  co_return p;
}

TEST_F(Provider, theProgressReadAddsStoredAnswersTheServerLacksOnceAndInDateOrder) {
  auto& store = OfflineStore::instance();
  auto known = answer(1);
  known->clientID = "known-synced";
  known->date = records::Instant::utc(2'000'000);
  auto knownPending = answer(2);
  knownPending->clientID = "known-pending";
  auto unknown = answer(3);
  unknown->clientID = "only-here";
  unknown->date = records::Instant::utc(1'000'000);
  run(store.insertQuestionAnswer("known-synced", std::nullopt, known->toJson()));
  run(store.insertQuestionAnswer("known-pending", std::nullopt, knownPending->toJson()));
  run(store.insertQuestionAnswer("only-here", std::nullopt, unknown->toJson()));
  run(store.markQuestionAnswersSynced({"known-synced"}));

  auto progress = std::make_shared<models::V2QuestionProgress>();
  for (const char* id : {"known-synced", "known-pending"}) {
    auto fromServer = std::make_shared<models::V2QuestionAnswer>();
    fromServer->clientID = std::string(id);
    fromServer->date = records::Instant::utc(2'000'000);
    progress->questionAnswers.push_back(fromServer);
  }
  provider.endpoints.getV2StudentQuestionProgress = [progress] { return progressNow(progress); };
  run(provider.getV2StudentQuestionProgress());

  std::vector<std::string> ids;
  for (const auto& item : provider.questionCalculator.questionProgress()->questionAnswers) ids.push_back(*item->clientID);
  EXPECT_EQ(ids, (std::vector<std::string>{"only-here", "known-synced", "known-pending"}));
  std::vector<std::string> stored;
  for (const auto& row : run(store.allQuestionAnswers())) stored.push_back(row.clientId);
  EXPECT_EQ(stored, (std::vector<std::string>{"known-pending", "only-here"}));
}

TEST_F(Provider, aRisingGenerationDropsThePreviousUsersStateAndLearningState) {
  provider.student = std::make_shared<models::V2Student>();
  provider.chats.push_back(std::make_shared<models::V2Chat>());
  provider.examComputer = std::make_shared<models::V2ExamComputer>();
  provider.examComputer->id = "pc-1";
  provider.endpoints.postV2StudentQuestionAnswers = [](auto) { return failIfSent("an answer"); };
  run(provider.postV2StudentQuestionAnswers(answers({answer(1)})));
  ASSERT_EQ(provider.questionCalculator.questionAnswers().size(), 1u);

  int studentTold = 0;
  auto subscription = provider.studentState.addListener([&] { ++studentTold; });
  ApiProvider::raiseDataGeneration();
  pumpMainLoop();
  EXPECT_FALSE(provider.student);
  EXPECT_TRUE(provider.chats.empty());
  EXPECT_EQ(provider.examComputer->id, "");
  ASSERT_TRUE(provider.examComputer->drivingSchool);
  EXPECT_EQ(provider.examComputer->drivingSchool->learningAlgorithm->implementationVersion, 1);
  EXPECT_TRUE(provider.questionCalculator.questionAnswers().empty());
  EXPECT_EQ(studentTold, 1);
}

TEST(ImageCacheFiller, cachesOnceWithTheLastListFifteenSecondsAfterTheLastRequestOnlyWhenUnmetered) {
  async::ManualClock clock;
  ImageCacheFiller filler(clock);
  std::vector<std::string> fetched;
  filler.cacheImage = [&fetched](std::string url) -> async::Task<void> {
    fetched.push_back(url);
    co_return;
  };
  bool unmetered = false;
  filler.connectionCheck = [&unmetered] { return unmetered; };
  auto question = [](std::string url) {
    auto item = std::make_shared<models::V2Question>();
    if (!url.empty()) {
      item->image = std::make_shared<models::V2Image>();
      item->image->url = url;
    }
    return item;
  };

  filler.cacheQuestionImages({question("a.png")});
  clock.advance(std::chrono::seconds(10));
  filler.cacheQuestionImages({question("b.png"), question(""), question("c.png")});
  clock.advance(std::chrono::seconds(14));
  pumpMainLoop();
  EXPECT_TRUE(filler.pending());
  clock.advance(std::chrono::seconds(1));
  pumpMainLoop();
  EXPECT_FALSE(filler.pending());
  EXPECT_TRUE(fetched.empty());  // metered: nothing fetched

  unmetered = true;
  filler.cacheQuestionImages({question("b.png"), question(""), question("c.png")});
  clock.advance(std::chrono::seconds(15));
  pumpMainLoop();
  EXPECT_EQ(fetched, (std::vector<std::string>{"b.png", "c.png"}));
  EXPECT_FALSE(filler.running());
}

}  // namespace
