// The connection logic the hand-off and exam-computer sockets share: one connection to the API
// host, reopened after a loss with growing delays, frames of a "type" and a "payload".
#pragma once

#include <boost/json/object.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/async/main_context.h"
#include "platform/async/task.h"
#include "platform/async/timer.h"
#include "platform/websocket/web_socket_channel.h"
#include "ui/log/logger.h"

namespace websockets {

// "Connection not established" and "WebSocket token is null".
class SocketError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The socket address for an API base address: only the scheme changes (https → wss,
// http → ws), and the path follows the base without doubling its trailing slash.
std::string socketAddress(const std::string& apiBase, const std::string& path);

// The delay before reconnect attempt `attempts` (0 → 1 s, then 3, 5, 10, 20, and 30 s on).
async::Duration reconnectDelay(int attempts);

// A frame larger than this ends the connection; it is then reopened like any other loss.
inline constexpr std::size_t kMaxSocketFrameBytes = 256 * 1024;

class ReconnectingSocket {
 public:
  ReconnectingSocket(std::string path, std::string loggerName);
  virtual ~ReconnectingSocket();
  ReconnectingSocket(const ReconnectingSocket&) = delete;
  ReconnectingSocket& operator=(const ReconnectingSocket&) = delete;

  // `base` is a web-socket base address (ws:// or wss://). Returns at once; failures are logged.
  void enable(std::string base);
  // Like enable, but an open connection is dropped first and a new one made, so that what the
  // connection starts with (an authentication, say) is sent afresh.
  void reconnect(std::string base);
  // Completes once the connection has ended; a reconnect timer that fires later does nothing.
  async::Task<void> disable();
  // Sends {"type": type, "payload": payload}. Throws SocketError "Connection not established"
  // without a connection; a failure of the send itself is logged, not thrown.
  void send(const std::string& type, const boost::json::object& payload);

  bool enabled() const { return _enabled; }
  bool hasConnection() const { return static_cast<bool>(_channel); }
  const ui::Logger& logger() const { return _logger; }

 protected:
  // Runs after the connection was started, before its handshake finished; throwing counts as a
  // failed attempt.
  virtual async::Task<void> _afterStart() = 0;
  // A decoded frame; throws for a frame that lacks a required value.
  virtual void _onFrame(const std::string& type, const boost::json::object& payload) = 0;

  void _resetAttempts() { _reconnectAttempts = 0; }
  void _closeConnection();

 private:
  async::Task<void> _ensureConnected();
  void _scheduleReconnect();
  void _onMessage(const std::string& text);
  void _handleDone();
  void _handleError(const std::string& error);
  void _retire();
  void _startConnecting();

  std::string _path;
  ui::Logger _logger;
  std::string _base;
  std::unique_ptr<websocket::WebSocketChannel> _channel;
  bool _enabled = false;
  int _reconnectAttempts = 0;
  bool _reconnectPending = false;
  // Raised for every new connection: a handler of an earlier one reports nothing.
  std::uint64_t _connection = 0;
  std::unique_ptr<async::Timer> _reconnectTimer;
  std::vector<async::Task<void>> _running;
  // Connections that ended inside their own handler are dropped on a later turn.
  std::vector<std::unique_ptr<websocket::WebSocketChannel>> _retired;
  async::PendingCall _dropRetired;
};

}  // namespace websockets
