// Signing out with rows the server has not received: the student is asked with their count and
// may wait; the rows and the sign-in go only when the student confirms.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "offline_db_support.h"
#include "platform/async/clock.h"
#include "provider/api/api_provider.h"
#include "screens/fetcher/sign_out.h"
#include "server_process.h"
#include "signed_in_executor.h"
#include "ui/preferences/preference.h"
#include "ui/preferences/secret_store.h"
#include "utils/offline/offline_store.h"
#include "utils/offline/pending_rows.h"
#include "utils/offline/sync_service.h"

namespace {

using offline::OfflineStore;

template <typename T>
T run(async::Task<T> task) {
  return async::runUntilDone(std::move(task));
}

// Lukas signed in, with a learning session and two answers the server has not received.
class SignOut : public ::testing::Test {
 protected:
  SignOut() {
    std::filesystem::create_directories(dir);
    std::filesystem::remove(dir / "prefs.json");
    ui::Preference::resetForTesting({(dir / "prefs.json").string(), std::make_shared<ui::MemorySecretStore>()});
    run(ui::Preference::init());
    run(token.set(std::string(server_test::kLukasToken)));
    api = std::make_unique<provider::ApiProvider>(server_test::signedInExecutor(server), clock);
    auto& store = api->offlineStore();
    run(store.insertLearningSession("s1", {{"client_id", "s1"}, {"type", "learning"}, {"language_id", "de"}}));
    for (const char* id : {"a1", "a2"})
      run(store.insertQuestionAnswer(id, std::string("s1"), {{"client_id", id}, {"question_id", 1}, {"correct", true}}));
  }
  ~SignOut() override { std::filesystem::remove_all(dir); }

  server_test::ServerProcess server;
  offline_test::FreshDatabase fresh;
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("sign-out-prefs-" + std::to_string(::getpid()));
  const ui::StringPreference token{"auth_token"};
  async::ManualClock clock;
  std::unique_ptr<provider::ApiProvider> api;
};

TEST_F(SignOut, rowsNotOnTheServerGoOnlyWhenTheStudentConfirms) {
  std::vector<std::int64_t> asked;
  bool confirm = false;
  int fetcherOpened = 0;
  auto ask = [&](std::int64_t unsent) -> async::Task<bool> {
    asked.push_back(unsent);
    co_return confirm;
  };
  EXPECT_FALSE(run(fetcher::logout(
      *api, {}, [&] { ++fetcherOpened; }, ask)));
  EXPECT_EQ(asked, std::vector<std::int64_t>{3});
  EXPECT_EQ(run(offline::unsyncedRowCount()), 3);
  EXPECT_TRUE(token.value());
  EXPECT_EQ(fetcherOpened, 0);

  confirm = true;
  EXPECT_TRUE(run(fetcher::logout(
      *api, {}, [&] { ++fetcherOpened; }, ask)));
  EXPECT_EQ(asked, (std::vector<std::int64_t>{3, 3}));
  EXPECT_EQ(run(offline::unsyncedRowCount()), 0);
  EXPECT_FALSE(token.value());
  EXPECT_EQ(fetcherOpened, 1);
}

// The synchronisation attached to the provider gives the rows their last pass before anyone
// would be asked: they reach the server and the sign-out goes on.
TEST_F(SignOut, theAttachedSynchronisationSendsTheRowsFirst) {
  offline::SyncSettings settings;
  settings.baseUrls = {server.url("")};
  offline::SyncService sync(*api, settings, async::defaultClock());
  sync.attachToHost();
  int asked = 0;
  auto ask = [&](std::int64_t) -> async::Task<bool> {
    ++asked;
    co_return false;
  };
  EXPECT_TRUE(run(fetcher::logout(*api, {}, {}, ask)));
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(server.counters().at("requests").at("postV2StudentQuestionAnswers").to_number<int>(), 1);
}

}  // namespace
