// The request id of a command against the real platform server: the same on every try of one
// press, kept for the next press of the same command until a definite answer (a 2xx that reads,
// a 4xx), new after one; another command (another body) has its own.
#include "utils/network/command.h"

#include <gtest/gtest.h>

#include "platform/async/task.h"
#include "server_process.h"
#include "signed_in_executor.h"

namespace {

namespace json = boost::json;

class Command : public ::testing::Test {
 protected:
  Command() {
    network::resendPolicy().firstPause = std::chrono::milliseconds(5);
    network::CommandIds::instance().clear();
  }
  ~Command() override {
    network::resendPolicy() = network::ResendPolicy{};
    network::resetRequestStamps();
  }

  // One press of a rating; true when it was taken.
  bool press(int rating) {
    json::object body{{"rating", rating}, {"note", ""}};
    try {
      async::runUntilDone(network::sendCommand<std::monostate>(*api, "postV2StudentFeedbackDrivingSchool", "POST",
                                                               "v2/student/feedback/driving-school", {}, json::value(body)));
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }

  server_test::ServerProcess server;
  std::shared_ptr<network::DioParser> api = server_test::signedInExecutor(server);
};

TEST_F(Command, anOpenOutcomeKeepsTheIdForTheNextPressAndADefiniteOneEndsIt) {
  const auto counted = [&](const char* group) {
    const auto* found = server.counters().at(group).as_object().if_contains("postV2StudentFeedbackDrivingSchool");
    return found ? found->to_number<int>() : 0;
  };
  // A 503 after the server kept the rating is no decision: the next press goes under the same
  // id and is answered from the ledger.
  server.setFault({{"route", "postV2StudentFeedbackDrivingSchool"}, {"status", 503}, {"apply", true}, {"times", 1}});
  EXPECT_FALSE(press(5));
  EXPECT_EQ(network::CommandIds::instance().openCount(), 1u);
  EXPECT_TRUE(press(5));
  EXPECT_EQ(network::CommandIds::instance().openCount(), 0u);
  EXPECT_EQ(counted("writesByRoute"), 1);
  EXPECT_EQ(counted("duplicatesByRoute"), 1);
  // Taken: the same rating once more is a new command.
  EXPECT_TRUE(press(5));
  EXPECT_EQ(counted("writesByRoute"), 2);
  // A refusal (4xx) is definite too: the next press has an id of its own.
  server.setFault({{"route", "postV2StudentFeedbackDrivingSchool"}, {"status", 409}, {"apply", true}, {"times", 1}});
  EXPECT_FALSE(press(4));
  EXPECT_EQ(network::CommandIds::instance().openCount(), 0u);
  EXPECT_TRUE(press(4));
  EXPECT_EQ(counted("writesByRoute"), 4);
  EXPECT_EQ(counted("duplicatesByRoute"), 1);
}

TEST_F(Command, aLostAnswerIsAskedForAgainUnderItsIdAndTheRepeatCountsAsTheAnswer) {
  server.setFault({{"route", "postV2StudentFeedbackDrivingSchool"}, {"reset", true}, {"apply", true}, {"times", 2}});
  EXPECT_TRUE(press(3));
  EXPECT_EQ(server.counters().at("writesByRoute").at("postV2StudentFeedbackDrivingSchool").to_number<int>(), 1);
  EXPECT_EQ(server.counters().at("duplicatesByRoute").at("postV2StudentFeedbackDrivingSchool").to_number<int>(), 2);
  // Every try carries its number from the second on.
  const auto writes = server.writesTo("postV2StudentFeedbackDrivingSchool");
  ASSERT_FALSE(writes.empty());
  EXPECT_TRUE(writes.front().at("retry").is_null());
}

}  // namespace
