/*
 * Keeps one lazily made ReconnectingSocket behind static functions and passes its decoded frames
 * to a stream. After a connection is started, _afterStart launches a hello as a task of its own,
 * which waits for the app version and then sends it. `enable` has to come before sendMessage,
 * which throws without a connection. The stream is separate from the socket, so its listeners
 * outlast a reset.
 */
#include "utils/network/websockets/handoff_socket.h"

#include <boost/json.hpp>

#include <memory>

#include "utils/network/dio.h"
#include "utils/network/websockets/reconnecting_socket.h"

namespace websockets {

namespace {

class Handoff final : public ReconnectingSocket {
 public:
  Handoff() : ReconnectingSocket(HandoffSocket::kPath, "HandoffSocket") {}

  async::Task<void> _afterStart() override {
    // The hello goes out once the handshake is through; the attempt counts as made now.
    std::erase_if(_hellos, [](const async::Task<void>& task) { return task.done(); });
    // Stored first and then started: the vector owns the running task while _afterStart goes on.
    _hellos.push_back(_sayHello());
    _hellos.back().start();
    _resetAttempts();
    co_return;
  }

  void _onFrame(const std::string& type, const boost::json::object& payload) override {
    HandoffSocket::messageStream().add(WebsocketMessage{type, payload});
  }

 private:
  // Catches the failure itself: nobody awaits this task, and a failed hello does not count as a
  // failed connection attempt.
  async::Task<void> _sayHello() {
    try {
      co_await HandoffSocket::hello();
    } catch (const std::exception& e) {
      logger().debug(std::string("Error sending message: ") + e.what());
    }
  }

  std::vector<async::Task<void>> _hellos;
};

std::unique_ptr<Handoff>& handoffSlot() {
  static std::unique_ptr<Handoff> socket;
  return socket;
}

Handoff& handoffSocket() {
  if (!handoffSlot()) handoffSlot() = std::make_unique<Handoff>();
  return *handoffSlot();
}

}  // namespace

void HandoffSocket::enable(std::string base) { handoffSocket().enable(std::move(base)); }

// Without a socket this makes one, which has no channel and so ends at once.
async::Task<void> HandoffSocket::disable() { co_await handoffSocket().disable(); }

async::Task<void> HandoffSocket::hello() {
  const std::string version = co_await network::getAppVersion();
  // GCC 12 cannot keep a braced list alive across co_await: the payload is named first.
  boost::json::object payload{{"device", "Desktop"}, {"app_version", version}};
  co_await sendMessage(std::move(payload));
}

async::Task<void> HandoffSocket::sendMessage(boost::json::object payload) {
  handoffSocket().send("hello", payload);
  co_return;
}

async::BroadcastStream<WebsocketMessage>& HandoffSocket::messageStream() {
  static async::BroadcastStream<WebsocketMessage> stream;
  return stream;
}

void HandoffSocket::resetForTesting() { handoffSlot().reset(); }

}  // namespace websockets
