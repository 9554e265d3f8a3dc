/*
 * Holds one lazily made ReconnectingSocket and its token behind static functions. After a
 * connection is started, _afterStart sends the stored token; frames then arrive in _onFrame, where
 * a ping is answered and a refresh becomes a stream event. `enable` must come first, because
 * `authenticate` throws without a token. The event stream lives apart from the socket, so its
 * listeners outlast a reset.
 */
#include "utils/network/websockets/exam_computer_socket.h"

#include <boost/json.hpp>

#include <memory>

#include "utils/network/websockets/reconnecting_socket.h"

namespace websockets {

namespace {

class ExamComputer final : public ReconnectingSocket {
 public:
  ExamComputer() : ReconnectingSocket(ExamComputerSocket::kPath, "ExamComputerSocket") {}

  std::optional<std::string> token;

  async::Task<void> _afterStart() override {
    _resetAttempts();
    // A throw from here reaches _ensureConnected, which logs it and schedules another attempt.
    co_await ExamComputerSocket::authenticate();
  }

  void _onFrame(const std::string& type, const boost::json::object& payload) override {
    if (type == "ping") {
      const boost::json::value* id = payload.if_contains("requestID");
      // The throw is caught and logged in _onMessage; the ping stays unanswered and the connection
      // stays open.
      if (!id || !id->is_string()) throw std::runtime_error("the ping has no text \"requestID\"");
      logger().debug("Sending message pong");
      send("pong", boost::json::object{{"requestID", id->get_string()}});
    } else if (type == "refresh-learning-sessions") {
      ExamComputerSocket::refreshStream().add(RefreshEvent{});
    } else if (type == "authenticated") {
      logger().debug("Authentication succeeded");
      _resetAttempts();
    } else if (type == "authentication_failed") {
      logger().debug("Authentication failed");
      // The close comes back as _handleDone, which schedules a new connection; that one sends the
      // stored token again.
      _closeConnection();
    } else {
      logger().debug("Received unknown message: " + type);
    }
  }
};

std::unique_ptr<ExamComputer>& slot() {
  static std::unique_ptr<ExamComputer> socket;
  return socket;
}

ExamComputer& socket() {
  if (!slot()) slot() = std::make_unique<ExamComputer>();
  return *slot();
}

}  // namespace

void ExamComputerSocket::enable(std::string base, std::string token) {
  ExamComputer& s = socket();
  // The open connection was authenticated with the earlier token (the computer was linked
  // again): it would keep hearing for that link only.
  const bool newToken = s.token && *s.token != token;
  // Stored before connecting, since the new connection's _afterStart reads it.
  s.token = std::move(token);
  if (newToken && s.hasConnection()) s.reconnect(std::move(base));
  else s.enable(std::move(base));
}

async::Task<void> ExamComputerSocket::authenticate() {
  const auto& token = socket().token;
  if (!token) throw SocketError("WebSocket token is null");
  boost::json::object payload{{"token", *token}};
  co_await sendMessage("authenticate", std::move(payload));
}

async::Task<void> ExamComputerSocket::sendMessage(std::string type, boost::json::object payload) {
  socket().logger().debug("Sending message " + type);
  socket().send(type, payload);
  co_return;
}

async::BroadcastStream<RefreshEvent>& ExamComputerSocket::refreshStream() {
  static async::BroadcastStream<RefreshEvent> stream;
  return stream;
}

void ExamComputerSocket::resetForTesting() { slot().reset(); }

}  // namespace websockets
