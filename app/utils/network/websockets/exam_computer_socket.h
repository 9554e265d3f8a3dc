// The exam-computer socket: the school's exam computer authenticates with its token, answers
// the server's pings and hears when the open exam sessions have changed.
#pragma once

#include <boost/json/object.hpp>

#include <optional>
#include <string>

#include "platform/async/broadcast_stream.h"
#include "platform/async/task.h"

namespace websockets {

struct RefreshEvent {};

// One connection for the whole program, reached through static members; once enabled it stays
// so. All of it runs on the main thread; failures are logged at debug level and followed by a
// reconnect, and a refused authentication leads to a new connection after the delay.
class ExamComputerSocket {
 public:
  static constexpr const char* kPath = "/ws/exam-computer";

  // `base`: the first API address with its scheme made a web-socket one (socketAddress). A new
  // token (the computer was linked again) replaces an open connection by one that
  // authenticates with it.
  static void enable(std::string base, std::string token);
  // Throws SocketError "WebSocket token is null" without a token.
  static async::Task<void> authenticate();
  // Throws SocketError "Connection not established".
  static async::Task<void> sendMessage(std::string type, boost::json::object payload);
  // One event per "refresh-learning-sessions"; lives for the whole program. Listen with
  // listenChanges, which skips the replay of an earlier event.
  static async::BroadcastStream<RefreshEvent>& refreshStream();

  static void resetForTesting();
};

}  // namespace websockets
