#include <gtest/gtest.h>

#include <algorithm>

#include "provider_fixture.h"

namespace {

using namespace provider;
using namespace provider_test;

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

std::shared_ptr<models::V2SavedQuestionPut> saveAt(const char* when) {
  auto body = std::make_shared<models::V2SavedQuestionPut>();
  body->savedAt = records::parseIso8601(when);
  return body;
}

// Without the offline store every save goes straight to the server; when that fails, the mark goes
// back to what it was and the caller hears of the failure. The seeded student has 10009 and 10040
// saved on the server.
TEST_F(ProviderWithoutStore, aSaveOrUnsaveTheServerRefusesTakesTheMarkBackAndFails) {
  run(provider.getV2StudentQuestionCatalogs());
  run(provider.getV2StudentQuestionProgress());
  ASSERT_EQ(savedIds(provider), (std::vector<std::int64_t>{10009, 10040}));
  const auto before = question(provider, 10040)->savedAt;

  struct Case {
    const char* route;
    std::int64_t id;
    bool save;
  };
  for (const Case& c : {Case{"putV2StudentQuestionSave", 10001, true}, Case{"deleteV2StudentQuestionSave", 10040, false}}) {
    SCOPED_TRACE(c.route);
    server.setFault({{"route", c.route}, {"status", 503}, {"body", {{"error", "busy"}}}});
    int notified = 0;
    auto listening = provider.learningState.addListener([&] { ++notified; });
    auto task = c.save ? provider.putV2StudentQuestionSave(c.id, saveAt("2026-12-14T08:00:00.000Z"))
                       : provider.deleteV2StudentQuestionSave(c.id);
    EXPECT_THROW(run(std::move(task)), std::exception);
    pumpMainLoop();
    EXPECT_EQ(savedIds(provider), (std::vector<std::int64_t>{10009, 10040}));
    EXPECT_GE(notified, 1);
    server.clearFaults();
  }
  EXPECT_FALSE(question(provider, 10001)->savedAt.has_value());
  ASSERT_TRUE(question(provider, 10040)->savedAt.has_value());
  EXPECT_EQ(question(provider, 10040)->savedAt->micros, before->micros);

  // Taken by the server, the mark stays.
  run(provider.putV2StudentQuestionSave(10001, saveAt("2026-12-14T08:00:00.000Z")));
  run(provider.deleteV2StudentQuestionSave(10040));
  EXPECT_EQ(savedIds(provider), (std::vector<std::int64_t>{10001, 10009}));
}

// A press made while the first request is still out decides the mark; the failing first request
// does not undo it.
TEST_F(ProviderWithoutStore, aFailedUnsaveLeavesAMarkThatALaterPressChanged) {
  run(provider.getV2StudentQuestionCatalogs());
  run(provider.getV2StudentQuestionProgress());
  server.setFault({{"route", "deleteV2StudentQuestionSave"}, {"status", 500}, {"delayMs", 200}, {"times", 1}});
  auto first = provider.deleteV2StudentQuestionSave(10040);
  first.start();
  EXPECT_FALSE(question(provider, 10040)->savedAt.has_value());
  run(provider.putV2StudentQuestionSave(10040, saveAt("2026-12-14T08:00:00.000Z")));
  EXPECT_THROW(runStarted(first), std::exception);
  ASSERT_TRUE(question(provider, 10040)->savedAt.has_value());
  EXPECT_EQ(question(provider, 10040)->savedAt->micros, records::parseIso8601("2026-12-14T08:00:00.000Z").micros);
}

}  // namespace
