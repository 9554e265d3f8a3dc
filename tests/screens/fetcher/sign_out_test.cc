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

namespace {

using offline::OfflineStore;

template <typename T>
T run(async::Task<T> task) {
  return async::runUntilDone(std::move(task));
}

TEST(SignOut, rowsNotOnTheServerGoOnlyWhenTheStudentConfirms) {
  server_test::ServerProcess server;
  offline_test::FreshDatabase fresh;
  auto dir = std::filesystem::temp_directory_path() / ("sign-out-prefs-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::remove(dir / "prefs.json");
  auto secrets = std::make_shared<ui::MemorySecretStore>();
  ui::Preference::resetForTesting({(dir / "prefs.json").string(), secrets});
  run(ui::Preference::init());
  const ui::StringPreference token("auth_token");
  run(token.set(std::string(server_test::kLukasToken)));
  async::ManualClock clock;
  provider::ApiProvider provider(server_test::signedInExecutor(server), clock);
  auto& store = OfflineStore::instance();
  run(store.insertLearningSession("s1", {{"client_id", "s1"}, {"type", "learning"}, {"language_id", "de"}}));
  for (const char* id : {"a1", "a2"})
    run(store.insertQuestionAnswer(id, std::string("s1"), {{"client_id", id}, {"question_id", 1}, {"correct", true}}));

  std::vector<std::int64_t> asked;
  bool confirm = false;
  int fetcherOpened = 0;
  auto ask = [&](std::int64_t unsent) -> async::Task<bool> {
    asked.push_back(unsent);
    co_return confirm;
  };
  EXPECT_FALSE(run(fetcher::logout(provider, {}, [&] { ++fetcherOpened; }, ask)));
  EXPECT_EQ(asked, std::vector<std::int64_t>{3});
  EXPECT_EQ(run(offline::unsyncedRowCount()), 3);
  EXPECT_TRUE(token.value());
  EXPECT_EQ(fetcherOpened, 0);

  confirm = true;
  EXPECT_TRUE(run(fetcher::logout(provider, {}, [&] { ++fetcherOpened; }, ask)));
  EXPECT_EQ(asked, (std::vector<std::int64_t>{3, 3}));
  EXPECT_EQ(run(offline::unsyncedRowCount()), 0);
  EXPECT_FALSE(token.value());
  EXPECT_EQ(fetcherOpened, 1);
  std::filesystem::remove_all(dir);
}

}  // namespace
