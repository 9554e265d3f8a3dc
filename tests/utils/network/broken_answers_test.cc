// Broken answers of the real platform server reach the caller as their failure kind.
#include <gtest/gtest.h>

#include <string>

#include "models/records/all.h"
#include "platform/async/task.h"
#include "server_process.h"
#include "utils/network/dio.h"
#include "utils/network/dio_parser.h"

namespace {

// Runs a real server process and reads from it through the normal client, so a fault set on the
// server passes through the whole reading path.
class BrokenAnswers : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& stamps = network::requestStamps();
    stamps.languageCode = [] { return std::string("de"); };
    stamps.authToken = [] { return std::optional<std::string>(server_test::kLukasToken); };
    stamps.appVersion = []() -> async::Task<std::string> { co_return "app 1.0.0 7 linux"; };
    stamps.apiEndpoints = [this] { return std::vector<std::string>{server.url("")}; };
  }
  // The stamps are global and one of them captures this fixture, so they must be reset before it
  // is destroyed.
  void TearDown() override { network::resetRequestStamps(); }

  // Turns the expected exception into a value that the test can inspect. If the request succeeds,
  // the test is marked as failed and a placeholder is returned, so the caller still has an object
  // to read. Exceptions of other types pass through.
  http::RequestFailure failureOf(network::DioParser& api, const std::string& path, network::AnswerSize size) {
    network::RequestOptions options;
    options.size = size;
    try {
      async::runUntilDone(api.get<records::List<models::V2QuestionCatalog>>(path, {}, options));
    } catch (const http::RequestFailure& failure) {
      return failure;
    }
    ADD_FAILURE() << "the request succeeded";
    return http::RequestFailure(http::FailureKind::Unknown, "none");
  }

  server_test::ServerProcess server;
};

TEST_F(BrokenAnswers, aBodyCutShortFailsInsteadOfParsingHalfAnAnswer) {
  network::DioParser api(network::buildBaseDio(), {server.url("")});
  const std::string catalogs = "v2/student/question/catalogs";
  server.setFault({{"route", "getV2StudentQuestionCatalogs"}, {"truncate", true}});
  const auto failure = failureOf(api, catalogs, network::AnswerSize::Catalogue);
  EXPECT_EQ(failure.kind(), http::FailureKind::Unknown);
  EXPECT_EQ(failure.inner(), http::InnerError::Other);
  EXPECT_NE(failure.message().find("The answer ended after"), std::string::npos) << failure.message();
  // No response is attached, so a caller cannot mistake the partial body for an answer.
  EXPECT_FALSE(failure.response());

  // The same route, whole again, reads on the same client.
  server.clearFaults();
  // An empty list would also parse, so the test asks for actual entries.
  EXPECT_FALSE(async::runUntilDone(api.get<records::List<models::V2QuestionCatalog>>(catalogs))->empty());
}

}  // namespace
