// The provider over a real offline database file and the platform server, and the small
// helpers its tests share.
#pragma once

#include <gtest/gtest.h>

#include "offline_db_support.h"
#include "platform/async/clock.h"
#include "provider/api/api_provider.h"
#include "server_process.h"
#include "signed_in_executor.h"
#include "utils/network/dio.h"

namespace provider_test {

using offline::OfflineStore;
using provider::ApiProvider;

template <typename T>
T run(async::Task<T> task) {
  return async::runUntilDone(std::move(task));
}

// Runs what is ready now and returns once an iteration dispatches nothing. It does not block, so a
// timer or an answer that is still outstanding is left for later.
inline void pumpMainLoop() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

inline std::shared_ptr<models::V2QuestionAnswerPost> answer(std::int64_t questionId,
                                                            std::optional<std::string> sessionId = {}) {
  auto item = std::make_shared<models::V2QuestionAnswerPost>();
  item->questionID = questionId;
  item->correct = true;
  item->answerTimeSeconds = 4;
  item->learningSessionID = std::move(sessionId);
  return item;
}

inline std::shared_ptr<models::V2QuestionAnswersPost> answers(
    std::vector<std::shared_ptr<models::V2QuestionAnswerPost>> list) {
  auto post = std::make_shared<models::V2QuestionAnswersPost>();
  for (auto& item : list) post->answers.push_back(item);
  return post;
}

// Takes the task by reference and only drives the main context, blocking in each iteration until
// some source is ready. A task that nothing on this context completes would keep it here for good.
template <typename T>
T runStarted(async::Task<T>& task) {
  while (!task.done()) g_main_context_iteration(nullptr, TRUE);
  return task.result();
}

// The provider over a real offline database file and the platform server, signed in as the
// seeded student.
class Provider : public ::testing::Test {
 protected:
  explicit Provider(bool storeReady = true) : fresh(storeReady), provider(executor(), clock) {
    // A requested synchronisation is recorded as its delay and nothing runs, so a test can read
    // the delays from `scheduled`.
    provider.scheduleSync = [this](std::chrono::milliseconds delay) { scheduled.push_back(delay); };
  }
  // The request stamps are shared by the whole process, so they are reset before the next test
  // builds its own client.
  ~Provider() override { network::resetRequestStamps(); }

  std::shared_ptr<network::DioParser> executor() { return server_test::signedInExecutor(server); }
  std::size_t writes() const { return server.writes().size(); }
  OfflineStore& store() { return provider.offlineStore(); }

  // The order of these members matters: executor() reads `server` while `provider` is being
  // constructed, and `provider` also takes `clock`, so both have to be declared before it.
  server_test::ServerProcess server;
  offline_test::FreshDatabase fresh;
  async::ManualClock clock;
  ApiProvider provider;
  std::vector<std::chrono::milliseconds> scheduled;
};

class ProviderWithoutStore : public Provider {
 protected:
  ProviderWithoutStore() : Provider(false) {}
};

}  // namespace provider_test
