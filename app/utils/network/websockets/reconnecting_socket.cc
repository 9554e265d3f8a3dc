/*
 * Keeps one web-socket channel alive for a derived class. `enable` stores the base and starts
 * _ensureConnected, which opens the channel and runs _afterStart; text frames go through
 * _onMessage to _onFrame. A failed start, an error or the end of the channel leads to
 * _scheduleReconnect, whose timer starts _ensureConnected again while the socket is enabled. The
 * handlers of a channel carry the number it was opened with, so a replaced channel can no longer
 * change the state.
 */
#include "utils/network/websockets/reconnecting_socket.h"

#include <boost/json.hpp>

#include <algorithm>
#include <array>
#include <chrono>

#include "platform/json/json.h"

namespace websockets {

namespace {

std::string replaceScheme(const std::string& address) {
  auto startsWith = [&](const char* prefix) { return address.rfind(prefix, 0) == 0; };
  if (startsWith("https://")) return "wss://" + address.substr(8);
  if (startsWith("http://")) return "ws://" + address.substr(7);
  return address;
}

}  // namespace

// Drops one slash where both sides have one: a base ending in "/v1/" and the path "/ws/x" end in
// "/v1/ws/x". Where neither has one, none is added.
std::string socketAddress(const std::string& apiBase, const std::string& path) {
  std::string base = replaceScheme(apiBase);
  if (!base.empty() && base.back() == '/' && !path.empty() && path.front() == '/') base.pop_back();
  return base + path;
}

async::Duration reconnectDelay(int attempts) {
  static constexpr std::array<int, 6> kSeconds{1, 3, 5, 10, 20, 30};
  // A count beyond the table keeps its last entry: 9 is clamped to index 5, which gives 30 s.
  const auto index = static_cast<std::size_t>(std::clamp(attempts, 0, static_cast<int>(kSeconds.size()) - 1));
  return std::chrono::seconds(kSeconds[index]);
}

ReconnectingSocket::ReconnectingSocket(std::string path, std::string loggerName)
    : _path(std::move(path)), _logger(std::move(loggerName)) {}

ReconnectingSocket::~ReconnectingSocket() = default;

// An open connection is left as it is; the new base then serves the next connect.
void ReconnectingSocket::enable(std::string base) {
  _base = std::move(base);
  _enabled = true;
  _reconnectAttempts = 0;
  _startConnecting();
}

void ReconnectingSocket::reconnect(std::string base) {
  if (_channel) {
    _logger.debug("Reconnecting for a new authentication");
    // Raised before the close, so that the old channel's end does not reach _handleDone and
    // schedule a second connection.
    ++_connection;
    _channel->close();
    _retire();
  }
  if (_reconnectTimer) _reconnectTimer->cancel();
  _reconnectPending = false;
  enable(std::move(base));
}

async::Task<void> ReconnectingSocket::disable() {
  _enabled = false;
  // Taken out first, so that hasConnection() is false at once while this coroutine keeps the
  // channel alive until it has ended.
  std::unique_ptr<websocket::WebSocketChannel> channel = std::move(_channel);
  if (!channel) co_return;
  channel->close();
  co_await channel->whenEnded();
}

void ReconnectingSocket::_startConnecting() {
  std::erase_if(_running, [](const async::Task<void>& task) { return task.done(); });
  _running.push_back(_ensureConnected());
  _running.back().start();
}

async::Task<void> ReconnectingSocket::_ensureConnected() {
  if (!_enabled) co_return;
  // A channel without a close code is still open or opening; a timer that fires late ends here.
  if (_channel && !_channel->closeCode()) co_return;
  _reconnectPending = false;
  try {
    const std::string url = socketAddress(_base, _path);
    _logger.debug("Connecting to " + url);
    if (_channel) _retire();
    const std::uint64_t connection = ++_connection;
    websocket::ChannelHandlers handlers;
    handlers.onText = [this, connection](const std::string& text) {
      if (connection == _connection) _onMessage(text);
    };
    handlers.onError = [this, connection](const std::string& error) {
      if (connection == _connection) _handleError(error);
    };
    handlers.onDone = [this, connection] {
      if (connection == _connection) _handleDone();
    };
    websocket::ChannelOptions options;
    options.maxFrameBytes = kMaxSocketFrameBytes;
    _channel = websocket::WebSocketChannel::open(url, std::move(options), std::move(handlers));
    co_await _afterStart();
  } catch (const std::exception& e) {
    _logger.debug(std::string("Connection attempt failed: ") + e.what());
    _scheduleReconnect();
  }
}

void ReconnectingSocket::_scheduleReconnect() {
  // One timer at a time: when an error and the channel's end are both reported, only the first
  // raises the attempt count.
  if (_reconnectPending) return;
  _reconnectPending = true;
  const async::Duration delay = reconnectDelay(_reconnectAttempts);
  _logger.debug("Reconnecting in " + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(delay).count()) +
                " seconds...");
  _reconnectAttempts += 1;
  if (!_reconnectTimer) _reconnectTimer = std::make_unique<async::Timer>(async::defaultClock());
  // Enabled is tested when the timer fires, because disable does not cancel the timer.
  _reconnectTimer->start(delay, [this] {
    if (_enabled) _startConnecting();
  });
}

void ReconnectingSocket::_handleDone() {
  _logger.debug("Connection closed");
  _retire();
  if (_enabled && !_reconnectPending) _scheduleReconnect();
}

void ReconnectingSocket::_handleError(const std::string& error) {
  _logger.debug("Connection error: " + error);
  if (_channel) _channel->close();
  _retire();
  if (_enabled && !_reconnectPending) _scheduleReconnect();
}

void ReconnectingSocket::_closeConnection() {
  // The connection number is not raised here, so the end still reaches _handleDone, which
  // reconnects.
  if (_channel) _channel->close();
}

void ReconnectingSocket::_retire() {
  if (!_channel) return;
  // The channel may be reporting to us right now; it goes on a later turn.
  _retired.push_back(std::move(_channel));
  _dropRetired.schedule([this] { _retired.clear(); });
}

// A std::exception thrown on the way, by _onFrame too, drops only this frame; the connection
// stays. A missing or null payload reaches _onFrame as an empty object.
void ReconnectingSocket::_onMessage(const std::string& text) {
  std::string type;
  boost::json::object payload;
  try {
    const boost::json::value frame = json::parse(text);
    const boost::json::object* object = frame.if_object();
    if (!object) throw std::runtime_error(std::string("a frame is an object, not ") + json::kindName(frame));
    const boost::json::value* typeValue = object->if_contains("type");
    if (!typeValue || !typeValue->is_string()) throw std::runtime_error("the frame has no text \"type\"");
    type = std::string(typeValue->get_string());
    if (const boost::json::value* body = object->if_contains("payload"); body && !body->is_null()) {
      if (!body->is_object())
        throw std::runtime_error(std::string("\"payload\" is ") + json::kindName(*body) + ", not an object");
      payload = body->get_object();
    }
    _onFrame(type, payload);
  } catch (const std::exception& e) {
    // The reason names kinds and positions, never the frame's values.
    _logger.debug(std::string("Failed to parse message: ") + e.what());
  }
}

void ReconnectingSocket::send(const std::string& type, const boost::json::object& payload) {
  if (!_channel) throw SocketError("Connection not established");
  try {
    _channel->sendText(json::write(boost::json::object{{"type", type}, {"payload", payload}}));
  } catch (const std::exception& e) {
    _logger.debug(std::string("Error sending message: ") + e.what());
  }
}

}  // namespace websockets
