/*
 * Drives the provider's exam computer calls against the test server, with no offline store behind
 * them, and checks what stays in the provider's fields afterwards. The fixture puts its own
 * function in place of the password hook, so a test sees what the provider handed over and how
 * often. Server faults and a raised data generation cover the replies that must not be stored.
 */
#include <gtest/gtest.h>

#include "provider_fixture.h"

namespace {

using namespace provider;
using namespace provider_test;

// Collects the passwords in order of arrival. A call with an empty text adds an element, so it can
// be told apart from no call at all.
class ExamComputer : public ProviderWithoutStore {
 protected:
  ExamComputer() {
    provider.keepExamAdminPassword = [this](std::string password) -> async::Task<void> {
      kept.push_back(password);
      co_return;
    };
  }
  std::vector<std::string> kept;
  const std::string token = server_test::kExamComputerToken;
};

TEST_F(ExamComputer, theAdminPasswordIsKeptAndARecordWithoutOneKeepsTheEmptyText) {
  auto computer = run(provider.getV2ExamComputer(token));
  EXPECT_EQ(provider.examComputer, computer);
  ASSERT_EQ(kept, std::vector<std::string>{"demo-admin"});
  // The kept record no longer holds the password in clear.
  EXPECT_EQ(computer->adminPassword, std::nullopt);

  auto record = computer->toJson();
  record.erase("admin_password");
  // The fault answers a single read with status 200 and the record without its password key. The
  // hook must then run with "", which replaces the password kept before.
  server.setFault({{"route", "getV2ExamComputer"}, {"status", 200}, {"body", record}, {"times", 1}});
  run(provider.getV2ExamComputer(token));
  EXPECT_EQ(kept, (std::vector<std::string>{"demo-admin", ""}));
}

TEST_F(ExamComputer, aReadEndingAfterTheDataWasClearedStoresNothingAndKeepsThePassword) {
  auto read = provider.getV2ExamComputer(token);
  read.start();
  // Raised between start and reply: the caller still gets the record, but neither the hook nor the
  // cached computer may see it.
  ApiProvider::raiseDataGeneration();
  EXPECT_FALSE(runStarted(read)->id.empty());
  EXPECT_TRUE(kept.empty());
  EXPECT_EQ(provider.examComputer->id, "");
}

TEST_F(ExamComputer, catalogsReachTheLearningStateWithoutAnswersAndStartsAreRecordedOnce) {
  run(provider.getV2ExamComputerQuestionCatalogs(token));
  EXPECT_FALSE(provider.questionCatalogs.empty());
  EXPECT_FALSE(provider.questionCalculator.catalogQuestions().empty());
  EXPECT_TRUE(provider.questionCalculator.questionAnswers().empty());

  auto open = run(provider.getV2ExamComputerOpenLearningSessions(token));
  ASSERT_FALSE(open.empty());
  EXPECT_EQ(provider.openExamSessions.size(), open.size());
  auto start = std::make_shared<models::V2ExamComputerLearningSessionPatchStart>();
  start->languageID = "de";
  run(provider.patchV2ExamComputerStart(open[0]->id, token, start));
  try {
    run(provider.patchV2ExamComputerStart(open[0]->id, token, start));
  } catch (const std::exception&) {
    // The server may refuse a second start; the set is what matters.
  }
  EXPECT_EQ(provider.startedExamSessionIDs, std::set<std::string>{open[0]->id});

  server.setFault({{"route", "patchV2ExamComputerStart"}, {"status", 503}, {"times", 1}});
  EXPECT_ANY_THROW(run(provider.patchV2ExamComputerStart("ls-other", token, start)));
  // The failed start of ls-other must not enter the set, so the one id from before remains.
  EXPECT_EQ(provider.startedExamSessionIDs.size(), 1u);
}

}  // namespace
