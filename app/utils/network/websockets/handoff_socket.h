// The hand-off socket of the QR sign-in: the desktop announces itself and the server answers
// with the hand-off token, the preview of whose sign-in is prepared, and the authentication token.
#pragma once

#include <boost/json/object.hpp>

#include <string>

#include "platform/async/broadcast_stream.h"
#include "platform/async/task.h"

namespace websockets {

// One message received on the hand-off socket; a frame without "payload" has an empty one.
struct WebsocketMessage {
  std::string type;
  boost::json::object payload;
};

// One connection for the whole program, reached through static members. All of it runs on the
// main thread; nothing here throws to the caller of enable, failures are logged at debug level
// and followed by a reconnect.
class HandoffSocket {
 public:
  static constexpr const char* kPath = "/ws/auth/handoff";

  // `base`: the first API address with its scheme made a web-socket one (socketAddress).
  static void enable(std::string base);
  // Completes once the connection has ended; no reconnect follows.
  static async::Task<void> disable();
  static async::Task<void> hello();
  // Sends a "hello" with this payload; throws SocketError "Connection not established".
  static async::Task<void> sendMessage(boost::json::object payload);
  // Every message received, whatever its type; lives for the whole program and survives every
  // reconnect. Listen with listenChanges: a new listener has no use for an old message.
  static async::BroadcastStream<WebsocketMessage>& messageStream();

  // Drops the connection and every timer (they read the default clock of the test).
  static void resetForTesting();
};

}  // namespace websockets
