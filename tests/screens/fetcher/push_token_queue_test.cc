// The start's push-token registration asks the offline queue whether it kept a failed PUT: a
// token kept for later (the server out of reach) is no failure to show, one the server refused is.
#include <gtest/gtest.h>

#include "offline_db_support.h"
#include "platform/async/clock.h"
#include "provider/api/api_provider.h"
#include "screens/fetcher/data_fetcher_controller.h"
#include "server_process.h"
#include "signed_in_executor.h"
#include "utils/network/dio.h"
#include "utils/network/dio_parser.h"

namespace {

// Hands the failure back as a value, null when the PUT went through, so the test can pass the same
// exception on to wasQueued.
std::exception_ptr pushTokenFailure(provider::ApiProvider& provider) {
  auto body = std::make_shared<models::V2FcmToken>();
  body->token = "rtdb_machine_student";
  // Takes what it needs as parameters, which the coroutine frame keeps, instead of captures, which
  // would stay in the closure.
  auto put = [](provider::ApiProvider& p, std::shared_ptr<models::V2FcmToken> b) -> async::Task<std::exception_ptr> {
    try {
      co_await p.putV2StudentFcmToken(b);
    } catch (...) {
      co_return std::current_exception();
    }
    co_return nullptr;
  };
  return async::runUntilDone(put(provider, body));
}

TEST(PushTokenAtStart, aTokenTheQueueKeptCountsAsQueuedAndARefusedOneDoesNot) {
  server_test::ServerProcess server;
  offline_test::FreshDatabase fresh;
  async::ManualClock clock;
  server_test::signedInExecutor(server);
  struct Case {
    const char* name;
    std::string base;
    bool queued;
  } cases[] = {{"out of reach", "http://127.0.0.1:1/", true}, {"refused", server.url(""), false}};
  // Reaches only the second case; the first never gets to this server.
  server.setFault({{"route", "putV2StudentFcmToken"}, {"status", 500}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> bases = {c.base};
    // The lambda keeps its own copy, because bases ends with each round of the loop.
    network::requestStamps().apiEndpoints = [bases] { return bases; };
    auto client = network::buildBaseDio();
    // Without the interceptor on this client nothing could keep the failed PUT, and the first case
    // would not count as queued.
    client->addInterceptor(std::make_shared<network::CustomDioOfflineQueueInterceptor>());
    provider::ApiProvider provider(std::make_shared<network::DioParser>(client, bases), clock);
    const auto failure = pushTokenFailure(provider);
    // Without a failure there would be nothing for wasQueued to judge.
    ASSERT_TRUE(failure);
    EXPECT_EQ(fetcher::FetcherServices::standard(provider).wasQueued(failure), c.queued);
  }
  network::resetRequestStamps();
}

}  // namespace
