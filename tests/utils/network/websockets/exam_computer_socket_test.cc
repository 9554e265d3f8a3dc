// The exam-computer socket against the local platform server; time moves on a ManualClock.

#include "utils/network/websockets/exam_computer_socket.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "server_process.h"
#include "socket_test_support.h"
#include "utils/network/websockets/reconnecting_socket.h"

namespace {

using namespace std::chrono_literals;
using websockets::ExamComputerSocket;
namespace bj = boost::json;

// Runs the static ExamComputerSocket against a platform server that each test starts for itself,
// and watches it from both ends: the lines it logs and the frames the server recorded. A test
// enables the socket, pumps until a log or server count shows that a step is done, and pushes
// frames to the socket through the server's control route. Reconnect delays pass when the test
// advances the clock, so a test first waits for the "Reconnecting in" line and only then moves
// time. The socket is reached through static members, so resetSockets names the reset that keeps
// tests apart.
class ExamComputerSocketTest : public socket_test::SocketFixture {
 protected:
  void resetSockets() override { ExamComputerSocket::resetForTesting(); }

  // Asks the server anew on each call, so two calls can see different sizes. The array is returned
  // by value because the parsed answer it comes from is a temporary. A missing "exam-computer"
  // entry makes at() throw.
  bj::array received() const {
    return server.get("__control/sockets").json().as_object().at("exam-computer").as_object().at("received").as_array();
  }
  // The frame goes out as raw text, which lets a test push frames that do not follow the message
  // format.
  void push(const std::string& frame) { server.post("__control/sockets/exam-computer/push", frame); }

  server_test::ServerProcess server;
};

TEST_F(ExamComputerSocketTest, authenticatesThenAnswersPingsAndAnnouncesRefreshes) {
  int refreshes = 0;
  // The listener captures the counter by reference. The subscription is declared after the counter
  // and so is destroyed before it.
  async::Subscription subscription = ExamComputerSocket::refreshStream().listenChanges(
      [&](const websockets::RefreshEvent&) { ++refreshes; });
  // The empty path leaves just the server's base address with its scheme changed to the web socket
  // one.
  ExamComputerSocket::enable(websockets::socketAddress(server.url(""), ""), server_test::kExamComputerToken);
  ASSERT_TRUE(socket_test::pumpUntil([&] { return log->count("Authentication succeeded") == 1; })) << log->all();
  EXPECT_EQ(received().at(0).at("accepted").as_bool(), true);

  push(R"({"type": "ping", "payload": {"requestID": "r-17"}})");
  ASSERT_TRUE(socket_test::pumpUntil([&] { return received().size() == 2; }));
  // Index 0 is the authentication frame, so the pong is the second entry. It must carry the ping's
  // own requestID.
  EXPECT_EQ(received().at(1), bj::parse(R"({"type": "pong", "payload": {"requestID": "r-17"}})"));

  // A ping without its text id is a parse failure and goes unanswered; so does one with a number.
  push(R"({"type": "ping", "payload": {}})");
  push(R"({"type": "ping", "payload": {"requestID": 17}})");
  push(R"({"type": "refresh-learning-sessions"})");
  push(R"({"type": "surprise", "payload": {"a": 1}})");
  // The two bad pings were pushed before these frames, so once the refresh and the unknown message
  // have been handled, both parse failures are in the log and can be counted.
  ASSERT_TRUE(socket_test::pumpUntil([&] { return refreshes == 1 && log->count("Received unknown message: ") == 1; }));
  EXPECT_EQ(log->count("Failed to parse message: "), 2u);
  EXPECT_EQ(log->starting("Received unknown message: ").at(0), "Received unknown message: surprise");
  // Waiting for a condition cannot show that nothing was sent. Settling gives a wrong third frame
  // time to reach the server before the size is checked.
  socket_test::settle();
  EXPECT_EQ(received().size(), 2u);

  // After "authenticated" a loss is retried after one second, with a new authentication.
  server.post("__control/sockets/exam-computer/close", "");
  // The log line must be there before the clock moves. An advance made before the timer is set
  // would not count towards its delay.
  ASSERT_TRUE(socket_test::pumpUntil([&] { return log->count("Reconnecting in ") == 1; })) << log->all();
  EXPECT_EQ(log->starting("Reconnecting in ").back(), "Reconnecting in 1 seconds...");
  clock.advance(1s);
  ASSERT_TRUE(socket_test::pumpUntil([&] { return log->count("Authentication succeeded") == 2; })) << log->all();
  // The token never reaches the log.
  EXPECT_EQ(log->all().find(server_test::kExamComputerToken), std::string::npos);
}

TEST_F(ExamComputerSocketTest, refusedTokenLeadsToANewConnectionAndAuthenticationAfterTheDelay) {
  ExamComputerSocket::enable(websockets::socketAddress(server.url(""), ""), "wrong-token");
  // A refused token is handled like a loss: the failure is logged once and the next attempt waits
  // one second.
  ASSERT_TRUE(socket_test::pumpUntil([&] { return log->count("Reconnecting in ") == 1; })) << log->all();
  EXPECT_EQ(log->count("Authentication failed"), 1u);
  EXPECT_EQ(log->starting("Reconnecting in ").back(), "Reconnecting in 1 seconds...");
  clock.advance(1s);
  ASSERT_TRUE(socket_test::pumpUntil([&] { return log->count("Authentication failed") == 2; })) << log->all();
  // One copy is taken for all the checks. Two attempts give two frames, one authentication for
  // each connection, both refused.
  const bj::array frames = received();
  ASSERT_EQ(frames.size(), 2u);
  for (const auto& frame : frames) {
    EXPECT_EQ(frame.at("type").as_string(), "authenticate");
    EXPECT_EQ(frame.at("accepted").as_bool(), false);
  }
}

// Linked again in the same run: the server hands out a new token and drops the old one.
TEST_F(ExamComputerSocketTest, aNewLinkReplacesTheAuthenticatedConnectionByOneWithTheNewToken) {
  // Links with the same connection code each time. The token is copied into a string because the
  // parsed answer does not outlive the call.
  auto link = [&] {
    const auto answer = server.post("v2/exam-computer/token?connectionCode=PC-4711-GRAZ", "");
    EXPECT_EQ(answer.status, 200u);
    return std::string(answer.json().at("token").as_string());
  };
  auto socketState = [&] { return server.get("__control/sockets").json().as_object().at("exam-computer").as_object(); };
  const std::string first = link();
  EXPECT_EQ(first, server_test::kExamComputerToken);
  const std::string base = websockets::socketAddress(server.url(""), "");
  ExamComputerSocket::enable(base, first);
  ASSERT_TRUE(socket_test::pumpUntil([&] { return log->count("Authentication succeeded") == 1; })) << log->all();
  // The same token again changes nothing.
  ExamComputerSocket::enable(base, first);
  // A needless second connection would need time to show up, so the loop runs on before the count
  // is read.
  socket_test::settle();
  EXPECT_EQ(socketState().at("connections").as_int64(), 1);

  const std::string second = link();
  // With equal tokens the next enable would repeat the first and the rest of the test would show
  // nothing, so this check is fatal.
  ASSERT_NE(second, first);
  // The old token no longer opens the routes.
  EXPECT_EQ(server.get("v2/exam-computer?examComputerToken=" + first).status, 401u);
  ExamComputerSocket::enable(base, second);
  ASSERT_TRUE(socket_test::pumpUntil([&] { return log->count("Authentication succeeded") == 2; })) << log->all();
  // The second authentication can be logged before the server has noticed that the first
  // connection closed, so the open count gets its own wait.
  ASSERT_TRUE(socket_test::pumpUntil([&] { return socketState().at("open").as_int64() == 1; }))
      << "the first connection is closed";
  const bj::object state = socketState();
  // "connections" counts those made so far and does not fall when one closes. Here it is 2 while
  // "open" is 1.
  EXPECT_EQ(state.at("connections").as_int64(), 2);
  const bj::array frames = state.at("received").as_array();
  ASSERT_EQ(frames.size(), 2u);
  for (const auto& frame : frames) EXPECT_EQ(frame.at("accepted").as_bool(), true);
  EXPECT_EQ(log->count("Authentication failed"), 0u);

  // Refreshes arrive on the new connection, once.
  int refreshes = 0;
  async::Subscription subscription = ExamComputerSocket::refreshStream().listenChanges(
      [&](const websockets::RefreshEvent&) { ++refreshes; });
  push(R"({"type": "refresh-learning-sessions"})");
  ASSERT_TRUE(socket_test::pumpUntil([&] { return refreshes == 1; }));
  // The wait above ends at the first refresh. A second delivery through a leftover connection
  // would arrive during this pause.
  socket_test::settle();
  EXPECT_EQ(refreshes, 1);
  // The closing of the first connection started no reconnect of its own.
  clock.advance(std::chrono::seconds(30));
  // Advancing the clock can start a reconnect, but the server sees it only once the loop has run.
  socket_test::settle();
  EXPECT_EQ(socketState().at("connections").as_int64(), 2);
  EXPECT_EQ(log->all().find(second), std::string::npos);
}

TEST_F(ExamComputerSocketTest, sendingNeedsATokenAndAConnection) {
  try {
    // Nothing has been enabled, so both the token and the connection are missing. The error
    // expected here is the one about the token.
    async::runUntilDone(ExamComputerSocket::authenticate());
    FAIL() << "authenticated without a token";
  } catch (const websockets::SocketError& e) {
    EXPECT_STREQ(e.what(), "WebSocket token is null");
  }
  try {
    // Sending a message directly reports the missing connection instead of the token. FAIL above
    // returns from the test, so this part runs only if authenticate threw.
    async::runUntilDone(ExamComputerSocket::sendMessage("pong", {}));
    FAIL() << "sent without a connection";
  } catch (const websockets::SocketError& e) {
    EXPECT_STREQ(e.what(), "Connection not established");
  }
}

}  // namespace
