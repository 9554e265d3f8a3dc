#include <gtest/gtest.h>

#include <algorithm>

#include "provider_fixture.h"

namespace {

using namespace provider;
using namespace provider_test;
using offline::OfflineStore;

std::shared_ptr<models::V2Question> question(ApiProvider& provider, std::int64_t id) {
  auto found = provider.questionCalculator.questionsByID().find(id);
  return found == provider.questionCalculator.questionsByID().end() ? nullptr : found->second;
}

std::vector<std::int64_t> savedIds(ApiProvider& provider) {
  std::vector<std::int64_t> ids;
  for (const auto& item : provider.questionCalculator.savedCatalogQuestions()) ids.push_back(item->id);
  std::sort(ids.begin(), ids.end());
  return ids;
}

// The seeded student has 10009 and 10040 saved on the server.
TEST_F(Provider, theCatalogueReadLaysStoredSaveChangesOverTheServersSavedQuestions) {
  auto& store = this->store();
  const auto mine = records::parseIso8601("2026-12-12T09:00:00.000Z");
  auto storeChange = [&store](std::int64_t id, std::optional<records::Instant> savedAt, bool pushed) {
    run(store.saveQuestionSave(id, savedAt));
    if (!pushed) return;
    for (const auto& row : run(store.savedQuestionChanges()))
      if (row.questionId == id) run(store.markQuestionSaveSynced(id, row.version));
  };
  storeChange(10001, mine, false);         // waits: shows as saved
  storeChange(10009, std::nullopt, true);  // pushed unsave the server does not show yet: stays, not saved
  storeChange(10003, std::nullopt, true);  // pushed unsave the server agrees with: done
  storeChange(10040, mine, true);          // pushed save the server reports: done, the server's time counts
  storeChange(99999, mine, false);         // no such question: left alone

  // The progress comes first, so the catalogue read brings saves and questions together.
  run(provider.getV2StudentQuestionProgress());
  pumpMainLoop();
  int learningTold = 0;
  auto subscription = provider.learningState.addListener([&] { ++learningTold; });
  auto catalogs = run(provider.getV2StudentQuestionCatalogs());
  pumpMainLoop();

  ASSERT_EQ(catalogs.size(), 1u);
  EXPECT_EQ(provider.questionCatalogs.size(), 1u);
  EXPECT_EQ(provider.questionCalculator.catalogQuestions().size(), 67u);
  ASSERT_TRUE(question(provider, 10001) && question(provider, 10009) && question(provider, 10040));
  ASSERT_TRUE(question(provider, 10001)->savedAt.has_value());
  EXPECT_EQ(question(provider, 10001)->savedAt->micros, mine.micros);
  EXPECT_FALSE(question(provider, 10009)->savedAt.has_value());
  EXPECT_FALSE(question(provider, 10003)->savedAt.has_value());
  ASSERT_TRUE(question(provider, 10040)->savedAt.has_value());
  EXPECT_EQ(question(provider, 10040)->savedAt->micros, records::parseIso8601("2026-12-08T17:02:00.000Z").micros);
  EXPECT_EQ(savedIds(provider), (std::vector<std::int64_t>{10001, 10040}));
  std::vector<std::int64_t> left;
  for (const auto& row : run(store.savedQuestionChanges())) left.push_back(row.questionId);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::int64_t>{10001, 10009, 99999}));
  EXPECT_TRUE(provider.imageCacheFiller.pending());  // the pictures follow 15 s later
  EXPECT_EQ(learningTold, 1);
  EXPECT_EQ(writes(), 0u);
}

TEST_F(Provider, aChosenVersionShowsAtOnceAndTheServersCataloguesReplaceTheCachedOnes) {
  clock.setWallTime(records::parseIso8601("2026-12-15T12:00:00.000Z").micros);  // after the seeded answers
  run(provider.getV2StudentQuestionProgress());
  run(provider.getV2StudentQuestionCatalogs());
  EXPECT_TRUE(provider.canDecideQuestionCatalogVersion());
  // Answers were read before the catalogue, and the catalogue read alone does not count them.
  EXPECT_TRUE(provider.questionCalculator.answeredQuestionIDs().empty());

  auto cached = provider.questionCatalogs[0];
  auto choose = provider.patchV2StudentQuestionCatalog(1, 11);
  choose.start();
  ASSERT_EQ(cached->versions.size(), 2u);
  EXPECT_TRUE(cached->versions[0]->selected);  // 11, before the server answered
  EXPECT_FALSE(cached->versions[1]->selected);
  auto returned = runStarted(choose);

  auto sent = server.writes();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].at("path").as_string(), "v2/student/question/1/catalog");
  ASSERT_EQ(provider.questionCatalogs.size(), 1u);
  EXPECT_NE(provider.questionCatalogs[0], cached);
  EXPECT_EQ(provider.questionCatalogs[0], returned[0]);
  EXPECT_TRUE(provider.questionCatalogs[0]->versions[0]->selected);
  EXPECT_FALSE(provider.questionCatalogs[0]->versions[1]->selected);
  // The new questions carry the saved marks, and the answers count again.
  EXPECT_EQ(savedIds(provider), (std::vector<std::int64_t>{10009, 10040}));
  EXPECT_FALSE(provider.questionCalculator.answeredQuestionIDs().empty());

  // Only a catalogue with two or more versions leaves a choice.
  provider.questionCatalogs[0]->versions.erase(1);
  EXPECT_FALSE(provider.canDecideQuestionCatalogVersion());
  provider.questionCatalogs.clear();
  EXPECT_FALSE(provider.canDecideQuestionCatalogVersion());
}

}  // namespace
