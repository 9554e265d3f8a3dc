// One web-socket connection on libsoup, opened at once and reported through handlers.
#pragma once

#include <cstddef>
#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/async/main_context.h"
#include "platform/async/task.h"

typedef struct _SoupSession SoupSession;
typedef struct _SoupWebsocketConnection SoupWebsocketConnection;
typedef struct _SoupMessage SoupMessage;
typedef struct _GCancellable GCancellable;
typedef struct _GBytes GBytes;
typedef struct _GError GError;

namespace websocket {

// An address that is no ws:// or wss:// URL, a certificate file that does not read, or a send on
// a connection that is closing or closed.
class ChannelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ChannelOptions {
  // A larger incoming frame ends the connection (close code 1009) instead of growing memory.
  std::size_t maxFrameBytes = 256 * 1024;
  // A PEM file whose certificates are the only trust anchors of this connection; empty: the
  // system's. Verification is never switched off, and the host name is always checked.
  std::string trustedCertificateFile;
  // Added to the handshake request in this order, the names spelt as given.
  std::vector<std::pair<std::string, std::string>> headers;
};

// Every handler runs on the main context. After onError nothing else is reported; otherwise
// onDone follows once the connection has ended. A handler may destroy the channel.
struct ChannelHandlers {
  std::function<void(const std::string& text)> onText;
  std::function<void(const std::string& error)> onError;
  std::function<void()> onDone;
};

class WebSocketChannel {
 public:
  // Starts the handshake and returns before it finished: a refused or failed handshake arrives
  // through onError. Throws ChannelError when the address or the certificate file is unusable.
  static std::unique_ptr<WebSocketChannel> open(const std::string& url, ChannelOptions options, ChannelHandlers handlers);
  ~WebSocketChannel();
  WebSocketChannel(const WebSocketChannel&) = delete;
  WebSocketChannel& operator=(const WebSocketChannel&) = delete;

  // Texts sent during the handshake go out after it, in order. Throws ChannelError once the
  // connection is closing or has ended.
  void sendText(const std::string& text);
  // Starts the closing handshake (or abandons the opening one); onDone follows.
  void close(unsigned short code = 1000);
  // Completes once the connection has ended, however it ended.
  async::Task<void> whenEnded();

  // The close code once the connection ended or is closing; none while it opens or is open.
  std::optional<unsigned short> closeCode() const { return _closeCode; }
  bool isOpen() const;
  const std::string& url() const { return _url; }

 private:
  WebSocketChannel(std::string url, ChannelOptions options, ChannelHandlers handlers);
  async::Task<void> _connect();
  void _attach(SoupWebsocketConnection* connection);
  void _fail(const std::string& error);
  void _end();
  static void _onMessage(SoupWebsocketConnection*, int type, GBytes* message, void* self);
  static void _onError(SoupWebsocketConnection*, GError* error, void* self);
  static void _onClosed(SoupWebsocketConnection*, void* self);

  struct EndAwaiter;

  std::string _url;
  ChannelOptions _options;
  ChannelHandlers _handlers;
  SoupSession* _session = nullptr;
  SoupMessage* _message = nullptr;
  GCancellable* _cancellable = nullptr;
  SoupWebsocketConnection* _connection = nullptr;
  async::Task<void> _opening;
  std::deque<std::string> _queued;
  std::optional<unsigned short> _closeCode;
  bool _ended = false;
  bool _reported = false;  // onError or onDone went out
  std::vector<std::coroutine_handle<>> _endWaiters;
  async::Liveness _liveness;
};

}  // namespace websocket
