/*
 * Runs one web-socket connection from handshake to end. open() checks the address, builds the
 * libsoup objects and starts _connect(), which leads to _attach() on success and to _fail()
 * otherwise. An attached connection ends through _onClosed(); both ways finish in _end(), which
 * resumes the tasks waiting in whenEnded(). _closeCode marks a channel as closing, and _reported
 * lets just one of onError and onDone out. A handler may destroy the channel, so code that
 * continues after one takes a liveness guard first.
 */
#include "platform/websocket/web_socket_channel.h"

#include <libsoup/soup.h>

#include <algorithm>

#include "platform/async/gio_async.h"

namespace websocket {

namespace {

std::string takeMessage(GError* error) {
  std::string text = error && error->message ? error->message : "unknown error";
  if (error) g_error_free(error);
  return text;
}

// Only ws:// and wss:// addresses with a host; libsoup would take others as plain HTTP.
bool isWebSocketUrl(const std::string& url) {
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return false;
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  const bool ok = scheme && (g_ascii_strcasecmp(scheme, "ws") == 0 || g_ascii_strcasecmp(scheme, "wss") == 0) && host &&
                  *host;
  g_uri_unref(uri);
  return ok;
}

}  // namespace

// Suspends whenEnded() until _end() runs, or not at all once the channel has ended. The handle is
// set just while waiting; clearing it on resumption tells the destructor that there is nothing to
// take off the list.
struct WebSocketChannel::EndAwaiter {
  WebSocketChannel* channel;
  std::coroutine_handle<> handle;
  bool await_ready() const noexcept { return channel->_ended; }
  void await_suspend(std::coroutine_handle<> waiting) {
    handle = waiting;
    channel->_endWaiters.push_back(waiting);
  }
  void await_resume() noexcept { handle = nullptr; }
  // A frame destroyed while waiting leaves the list, so nothing resumes it.
  ~EndAwaiter() {
    if (!handle) return;
    auto& waiters = channel->_endWaiters;
    waiters.erase(std::remove(waiters.begin(), waiters.end(), handle), waiters.end());
  }
};

std::unique_ptr<WebSocketChannel> WebSocketChannel::open(const std::string& url, ChannelOptions options,
                                                         ChannelHandlers handlers) {
  if (!isWebSocketUrl(url)) throw ChannelError("not a web-socket address: " + url);
  // From here on a throw destroys the half-built channel, whose destructor releases just the
  // members that are already set.
  std::unique_ptr<WebSocketChannel> channel(new WebSocketChannel(url, std::move(options), std::move(handlers)));
  GTlsDatabase* database = nullptr;
  if (!channel->_options.trustedCertificateFile.empty()) {
    GError* error = nullptr;
    database = g_tls_file_database_new(channel->_options.trustedCertificateFile.c_str(), &error);
    if (!database) throw ChannelError("cannot read the trusted certificate: " + takeMessage(error));
  }
  channel->_session = database ? soup_session_new_with_options("tls-database", database, nullptr) : soup_session_new();
  if (database) g_object_unref(database);
  channel->_message = soup_message_new("GET", url.c_str());
  if (!channel->_message) throw ChannelError("not a web-socket address: " + url);
  SoupMessageHeaders* headers = soup_message_get_request_headers(channel->_message);
  for (const auto& [name, value] : channel->_options.headers)
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  channel->_cancellable = g_cancellable_new();
  // Stored in the member before it starts, so the channel owns the running handshake and its
  // destructor can end it.
  channel->_opening = channel->_connect();
  channel->_opening.start();
  return channel;
}

WebSocketChannel::WebSocketChannel(std::string url, ChannelOptions options, ChannelHandlers handlers)
    : _url(std::move(url)), _options(std::move(options)), _handlers(std::move(handlers)) {}

WebSocketChannel::~WebSocketChannel() {
  // Destroying the opening task cancels a handshake that still runs.
  _opening = {};
  if (_connection) {
    // Disconnected before the close, so that no signal reaches an object that is going away;
    // destroying a channel therefore reports neither onDone nor onError.
    g_signal_handlers_disconnect_by_data(_connection, this);
    if (soup_websocket_connection_get_state(_connection) == SOUP_WEBSOCKET_STATE_OPEN)
      soup_websocket_connection_close(_connection, SOUP_WEBSOCKET_CLOSE_GOING_AWAY, nullptr);
    g_object_unref(_connection);
  }
  if (_message) g_object_unref(_message);
  if (_cancellable) g_object_unref(_cancellable);
  if (_session) g_object_unref(_session);
}

async::Task<void> WebSocketChannel::_connect() {
  SoupSession* session = _session;
  SoupMessage* message = _message;
  GCancellable* cancellable = _cancellable;
  auto start = [session, message, cancellable](GAsyncReadyCallback callback, gpointer data) {
    soup_session_websocket_connect_async(session, message, nullptr, nullptr, G_PRIORITY_DEFAULT, cancellable, callback,
                                         data);
  };
  async::AsyncResult result = co_await async::gio(std::move(start), cancellable);
  GError* error = nullptr;
  // The finish call hands over a reference, which _attach() stores and the destructor drops.
  SoupWebsocketConnection* connection = soup_session_websocket_connect_finish(session, result.get(), &error);
  if (!connection) {
    // Reported on a later turn: a handler may destroy the channel, and with it this frame,
    // which must have finished by then.
    async::post(_liveness.guard(), [this, message = takeMessage(error)] { _fail(message); });
    co_return;
  }
  _attach(connection);
}

void WebSocketChannel::_attach(SoupWebsocketConnection* connection) {
  _connection = connection;
  g_object_set(connection, "max-incoming-payload-size", static_cast<guint64>(_options.maxFrameBytes), nullptr);
  // The signals are connected before a pending close is carried out, so _onClosed() still reports
  // onDone in that case.
  g_signal_connect(connection, "message", G_CALLBACK(&WebSocketChannel::_onMessage), this);
  g_signal_connect(connection, "error", G_CALLBACK(&WebSocketChannel::_onError), this);
  g_signal_connect(connection, "closed", G_CALLBACK(&WebSocketChannel::_onClosed), this);
  if (_closeCode) {
    // Closed while the handshake ran.
    soup_websocket_connection_close(connection, *_closeCode, nullptr);
    return;
  }
  while (!_queued.empty() && isOpen()) {
    soup_websocket_connection_send_text(connection, _queued.front().c_str());
    _queued.pop_front();
  }
}

bool WebSocketChannel::isOpen() const {
  return _connection && soup_websocket_connection_get_state(_connection) == SOUP_WEBSOCKET_STATE_OPEN;
}

void WebSocketChannel::sendText(const std::string& text) {
  // close() sets _closeCode at once, so sending stops before the closing handshake is over. The
  // isOpen() test below catches a close begun by the peer.
  if (_ended || _closeCode) throw ChannelError("the connection is closed");
  if (!_connection) {
    _queued.push_back(text);
    return;
  }
  if (!isOpen()) throw ChannelError("the connection is closing");
  soup_websocket_connection_send_text(_connection, text.c_str());
}

// The first call counts, and texts still queued are dropped. Before the handshake is done there is
// no connection to close: the cancellation makes _connect() fail, and _fail() then sees _closeCode
// and reports onDone instead of onError.
void WebSocketChannel::close(unsigned short code) {
  if (_ended || _closeCode) return;
  _closeCode = code;
  _queued.clear();
  if (!_connection) {
    g_cancellable_cancel(_cancellable);  // the opening task then ends the channel
    return;
  }
  soup_websocket_connection_close(_connection, code, nullptr);
}

async::Task<void> WebSocketChannel::whenEnded() { co_await EndAwaiter{this, nullptr}; }

void WebSocketChannel::_fail(const std::string& error) {
  const bool cancelled = _closeCode.has_value();
  auto alive = _liveness.guard();
  if (!_reported) {
    _reported = true;
    if (cancelled) {
      if (_handlers.onDone) _handlers.onDone();
    } else if (_handlers.onError) {
      _handlers.onError(error);
    }
  }
  if (alive) _end();
}

void WebSocketChannel::_end() {
  _ended = true;
  // A handshake that failed by itself gets code 0; a code stored by close() or _onClosed() is
  // kept.
  if (!_closeCode) _closeCode = _connection ? soup_websocket_connection_get_close_code(_connection) : 0;
  // Moved to a local list, as a resumed task may destroy the channel and _endWaiters with it.
  auto waiters = std::move(_endWaiters);
  _endWaiters.clear();
  auto alive = _liveness.guard();
  for (auto handle : waiters) {
    handle.resume();
    if (!alive) return;
  }
}

void WebSocketChannel::_onMessage(SoupWebsocketConnection*, int type, GBytes* message, void* self) {
  auto* channel = static_cast<WebSocketChannel*>(self);
  // Binary frames are dropped, and so are texts that arrive after onError or onDone.
  if (type != SOUP_WEBSOCKET_DATA_TEXT || !channel->_handlers.onText || channel->_reported) return;
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(message, &size));
  channel->_handlers.onText(std::string(data ? data : "", size));
}

// libsoup closes the connection after this signal, so _onClosed() still runs and ends the channel,
// without onDone because _reported is set. The error stays libsoup's and is not freed here.
void WebSocketChannel::_onError(SoupWebsocketConnection*, GError* error, void* self) {
  auto* channel = static_cast<WebSocketChannel*>(self);
  if (channel->_reported) return;
  channel->_reported = true;
  if (channel->_handlers.onError) channel->_handlers.onError(error && error->message ? error->message : "unknown error");
}

void WebSocketChannel::_onClosed(SoupWebsocketConnection* connection, void* self) {
  auto* channel = static_cast<WebSocketChannel*>(self);
  // Replaces the code given to close() with the one the connection reports.
  channel->_closeCode = soup_websocket_connection_get_close_code(connection);
  auto alive = channel->_liveness.guard();
  if (!channel->_reported) {
    channel->_reported = true;
    if (channel->_handlers.onDone) channel->_handlers.onDone();
  }
  if (alive) channel->_end();
}

}  // namespace websocket
