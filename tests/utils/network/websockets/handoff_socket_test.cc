// The hand-off socket against the local platform server and against peers that refuse it; time
// moves on a ManualClock.

#include "utils/network/websockets/handoff_socket.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "local_http_server.h"
#include "server_process.h"
#include "socket_test_support.h"
#include "utils/network/websockets/reconnecting_socket.h"

namespace {

using namespace std::chrono_literals;
using websockets::HandoffSocket;
using websockets::WebsocketMessage;
namespace bj = boost::json;

// Drives the static HandoffSocket through its connection cycle: opening, failing, waiting,
// reconnecting and being disabled. Peers that refuse the handshake show the delays, and the real
// platform server shows the messages. The tests compare three views: attempts counted in the log,
// requests or connections counted by the peer, and messages that reach the stream's listener. The
// clock stands still until a test advances it, so each delay can be checked to the millisecond.
class HandoffSocketTest : public socket_test::SocketFixture {
 protected:
  void resetSockets() override { HandoffSocket::resetForTesting(); }
  // Counts attempts, including those that fail, because the line is logged for each try.
  std::size_t connects() const { return log->count("Connecting to "); }
};

// The server's view of one socket: {"connections", "open", "received"}.
bj::object socketState(const server_test::ServerProcess& server, const char* name) {
  // One request to the server for each call, returned as a copy. A name the server does not list
  // makes at() throw.
  return server.get("__control/sockets").json().as_object().at(name).as_object();
}

TEST(SocketAddress, onlyTheSchemeChanges) {
  const struct {
    const char* base;
    const char* address;
  } cases[] = {
      {"https://api.example.at", "wss://api.example.at/ws/auth/handoff"},
      {"http://127.0.0.1:8700", "ws://127.0.0.1:8700/ws/auth/handoff"},
      {"http://127.0.0.1:8700/", "ws://127.0.0.1:8700/ws/auth/handoff"},
      {"https://api-http.example/v1-https", "wss://api-http.example/v1-https/ws/auth/handoff"},
  };
  for (const auto& c : cases) EXPECT_EQ(websockets::socketAddress(c.base, HandoffSocket::kPath), c.address) << c.base;
}

TEST_F(HandoffSocketTest, delaysGrowWhileOpeningItselfFails) {
  HandoffSocket::enable("no address at all");
  // This address fails inside enable itself, so the log is complete without running the loop.
  ASSERT_EQ(log->count("Connection attempt failed: "), 1u);
  // The second 30 shows that the delay stops growing there.
  const std::vector<int> delays{1, 3, 5, 10, 20, 30, 30};
  for (std::size_t i = 0; i < delays.size(); ++i) {
    const auto lines = log->starting("Reconnecting in ");
    ASSERT_EQ(lines.size(), i + 1);
    EXPECT_EQ(lines.back(), "Reconnecting in " + std::to_string(delays[i]) + " seconds...");
    // Stops one millisecond short of the delay. For the second round this is 2999 ms with still
    // two attempts, and the next millisecond brings the third. The timer fires inside advance, so
    // no pumping is needed.
    clock.advance(std::chrono::seconds(delays[i]) - 1ms);
    EXPECT_EQ(connects(), i + 1) << "too early after " << delays[i] << " s";
    clock.advance(1ms);
    EXPECT_EQ(connects(), i + 2);
  }
}

TEST_F(HandoffSocketTest, refusedHandshakeIsTriedAgainEverySecond) {
  // Here the address is good and the peer answers, so the failure arrives later through the loop.
  // In this case the delay stays at one second instead of growing.
  testing_http::LocalHttpServer refusing([](SoupServerMessage* message, const testing_http::SeenRequest&) {
    testing_http::reply(message, 403, R"({"error": "no"})");
  });
  HandoffSocket::enable("ws://127.0.0.1:" + std::to_string(refusing.port()));
  for (std::size_t attempt = 1; attempt <= 3; ++attempt) {
    ASSERT_TRUE(socket_test::pumpUntil([&] { return log->count("Connection error: ") == attempt; })) << log->all();
    EXPECT_EQ(log->starting("Reconnecting in ").back(), "Reconnecting in 1 seconds...");
    clock.advance(999ms);
    EXPECT_EQ(connects(), attempt);
    clock.advance(1ms);
    EXPECT_EQ(connects(), attempt + 1);
  }
  // The third round ends by starting a fourth attempt, so four requests reach the server.
  ASSERT_TRUE(socket_test::pumpUntil([&] { return refusing.seen().size() == 4; }));
  EXPECT_EQ(refusing.seen().front().path, "/ws/auth/handoff");
  EXPECT_EQ(refusing.seen().front().header("Upgrade"), "websocket");
}

TEST_F(HandoffSocketTest, disableDuringAPendingReconnectLeavesTheTimerIdle) {
  testing_http::LocalHttpServer refusing(
      [](SoupServerMessage* message, const testing_http::SeenRequest&) { testing_http::reply(message, 503, "{}"); });
  HandoffSocket::enable("ws://127.0.0.1:" + std::to_string(refusing.port()));
  ASSERT_TRUE(socket_test::pumpUntil([&] { return log->count("Reconnecting in ") == 1; }));
  // The reconnect timer is already set for one second ahead. Disabling must make it do nothing,
  // although the clock then passes it by far.
  async::runUntilDone(HandoffSocket::disable());
  clock.advance(60s);
  socket_test::settle();
  EXPECT_EQ(connects(), 1u);
  EXPECT_EQ(refusing.seen().size(), 1u);
}

TEST_F(HandoffSocketTest, messagesReachTheStreamAcrossReconnectsAndBadFramesAreDropped) {
  server_test::ServerProcess server;
  std::vector<WebsocketMessage> received;
  // One subscription serves the whole test. It belongs to the stream and not to a connection, so
  // it must survive each reconnect.
  async::Subscription subscription = HandoffSocket::messageStream().listenChanges(
      [&](const WebsocketMessage& message) { received.push_back(message); });
  HandoffSocket::enable(websockets::socketAddress(server.url(""), ""));

  // The desktop says hello on connecting; the server answers with a hand-off token.
  ASSERT_TRUE(socket_test::pumpUntil([&] { return received.size() == 1; })) << log->all();
  EXPECT_EQ(received[0].type, "hello");
  EXPECT_EQ(received[0].payload.at("token").as_string(), "handoff-1");
  // Copied into a local object, because the payload below is a reference into it.
  const bj::object hello = socketState(server, "handoff").at("received").as_array().at(0).as_object();
  EXPECT_EQ(hello.at("type").as_string(), "hello");
  const bj::object& payload = hello.at("payload").as_object();
  EXPECT_EQ(payload.at("device").as_string(), "Desktop");
  const std::string version(payload.at("app_version").as_string());
  // Searching from the end with position 0 matches only at the start, so this checks the prefix.
  // The suffix " linux" is six characters, hence the 6 below.
  EXPECT_EQ(version.rfind("app ", 0), 0u);
  EXPECT_EQ(version.substr(version.size() - 6), " linux");

  // Frames that do not read are dropped; the connection stays.
  for (const char* bad : {"not json", "[1, 2]", R"({"payload": {}})", R"({"type": 7})", R"({"type": "x", "payload": [1]})"})
    server.post("__control/sockets/handoff/push", bad);
  server.post("__control/sockets/handoff/push", R"({"type": "clear_login_preview"})");
  // This frame was pushed after the bad ones, so its arrival shows that they have been handled. It
  // has no payload, which reads as an empty one and is not an error.
  ASSERT_TRUE(socket_test::pumpUntil([&] { return received.size() == 2; }));
  EXPECT_EQ(received[1].type, "clear_login_preview");
  EXPECT_TRUE(received[1].payload.empty());
  // One for each bad frame: no JSON, no object, no type, a type that is not text, and a payload
  // that is not an object.
  EXPECT_EQ(log->count("Failed to parse message: "), 5u);
  EXPECT_EQ(socketState(server, "handoff").at("open").as_int64(), 1);

  // A closed connection is reopened after a second, and the same listener hears the new hello.
  server.post("__control/sockets/handoff/close", R"({"code": 1001})");
  ASSERT_TRUE(socket_test::pumpUntil([&] { return log->count("Connection closed") == 1; })) << log->all();
  EXPECT_EQ(log->starting("Reconnecting in ").back(), "Reconnecting in 1 seconds...");
  clock.advance(1s);
  ASSERT_TRUE(socket_test::pumpUntil([&] { return received.size() == 3; }));
  EXPECT_EQ(received[2].payload.at("token").as_string(), "handoff-2");

  // A frame beyond the size limit ends the connection like any other loss.
  const std::string huge = R"({"type": "login_preview", "payload": {"firstname": ")" +
                           std::string(websockets::kMaxSocketFrameBytes, 'a') + "\"}}";
  // The name alone is as long as the limit, so the JSON around it takes the frame over.
  server.post("__control/sockets/handoff/push", huge);
  ASSERT_TRUE(socket_test::pumpUntil([&] { return log->count("Reconnecting in ") == 2; })) << log->all();
  EXPECT_EQ(received.size(), 3u);
  clock.advance(1s);
  // The fourth message is the hello of the third connection; the frame that was too large was not
  // delivered.
  ASSERT_TRUE(socket_test::pumpUntil([&] { return received.size() == 4; }));

  // Disabled, the socket closes and stays closed.
  async::runUntilDone(HandoffSocket::disable());
  // The client can be done before the server has noticed the close, so the server's count is
  // waited for.
  ASSERT_TRUE(socket_test::pumpUntil([&] { return socketState(server, "handoff").at("open").as_int64() == 0; }));
  clock.advance(60s);
  socket_test::settle();
  // The first connection, the one after the server's close and the one after the frame that was
  // too large. The 60 seconds since disabling added none.
  EXPECT_EQ(socketState(server, "handoff").at("connections").as_int64(), 3);
  EXPECT_THROW(async::runUntilDone(HandoffSocket::sendMessage({})), websockets::SocketError);
}

TEST_F(HandoffSocketTest, disableWhileTheHandshakeRunsEndsItWithoutAReconnect) {
  server_test::ServerProcess server;
  HandoffSocket::enable(websockets::socketAddress(server.url(""), ""));
  // Nothing has pumped since enable, so the handshake is still under way when the socket is
  // disabled.
  async::runUntilDone(HandoffSocket::disable());
  clock.advance(60s);
  socket_test::settle();
  // The one attempt is that of enable. The ended handshake must not count as a loss, which would
  // log a reconnect.
  EXPECT_EQ(connects(), 1u);
  EXPECT_EQ(log->count("Reconnecting in "), 0u);
  EXPECT_EQ(socketState(server, "handoff").at("open").as_int64(), 0);
}

}  // namespace
