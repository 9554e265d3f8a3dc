// HTTP peers on 127.0.0.1 for tests: a SoupServer whose handler the test writes, and a raw
// socket peer that misbehaves (hangs, cuts an answer short, closes at once).
#pragma once

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace testing_http {

// A copy of one request, so that a test can check it after the message itself is gone. Headers
// stay a list in the order they came, which keeps repeated names.
struct SeenRequest {
  std::string method;
  std::string path;
  std::string query;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // Names match without regard to ASCII case, and the first match wins. An absent header and an
  // empty one both give an empty string; hasHeader() tells them apart.
  std::string header(const std::string& name) const {
    for (const auto& [key, value] : headers)
      if (g_ascii_strcasecmp(key.c_str(), name.c_str()) == 0) return value;
    return {};
  }
  bool hasHeader(const std::string& name) const {
    for (const auto& [key, value] : headers)
      if (g_ascii_strcasecmp(key.c_str(), name.c_str()) == 0) return true;
    return false;
  }
};

// Fills in the answer from within a handler.
inline void reply(SoupServerMessage* message, int status, const std::string& body,
                  const std::string& contentType = "application/json",
                  const std::vector<std::pair<std::string, std::string>>& headers = {}) {
  soup_server_message_set_status(message, static_cast<guint>(status), nullptr);
  SoupMessageHeaders* out = soup_server_message_get_response_headers(message);
  // Replacing means that of a name given twice in `headers` the last value is sent.
  for (const auto& [name, value] : headers) soup_message_headers_replace(out, name.c_str(), value.c_str());
  // A 304 without a body skips this and so carries no Content-Type; any other status gets one even
  // when the body is empty. Coming after the loop, `contentType` also wins over a Content-Type in
  // `headers`. The bytes are copied, so `body` may go once this returns.
  if (!body.empty() || status != 304) {
    soup_server_message_set_response(message, contentType.c_str(), SOUP_MEMORY_COPY, body.data(), body.size());
  }
}

// Serves from the main context that was the thread's default at construction: requests are handled
// only while that context is iterated, so a test has to run the loop while it waits for an answer.
class LocalHttpServer {
 public:
  using Handler = std::function<void(SoupServerMessage*, const SeenRequest&)>;

  explicit LocalHttpServer(Handler handler) : _handler(std::move(handler)) {
    _server = soup_server_new(nullptr, nullptr);
    // The null path makes this the handler for every path. `this` travels as the user data, which
    // is why the server can't be copied.
    soup_server_add_handler(_server, nullptr, &LocalHttpServer::dispatch, this, nullptr);
    GError* error = nullptr;
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    // Port 0 lets the system pick a free port, so servers of tests running side by side don't
    // collide.
    GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
    g_object_unref(loopback);
    if (!soup_server_listen(_server, address, SoupServerListenOptions(0), &error)) {
      std::string text = error->message;
      g_error_free(error);
      g_object_unref(address);
      throw std::runtime_error(text);
    }
    g_object_unref(address);
    // The port is known only once the server listens. The list and its URIs belong to the caller
    // and are freed together.
    GSList* uris = soup_server_get_uris(_server);
    _port = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }
  ~LocalHttpServer() {
    soup_server_disconnect(_server);
    g_object_unref(_server);
  }
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  int port() const { return _port; }
  std::string url(const std::string& path = "") const { return "http://127.0.0.1:" + std::to_string(_port) + "/" + path; }
  const std::vector<SeenRequest>& seen() const { return _seen; }
  // Takes effect from the next request; those already seen stay recorded.
  void setHandler(Handler handler) { _handler = std::move(handler); }
  // Stops listening and drops open connections: later requests are refused.
  void stop() { soup_server_disconnect(_server); }

 private:
  // Records the request first and then calls the handler, so seen() already holds it while the
  // handler runs.
  static void dispatch(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
    auto* self = static_cast<LocalHttpServer*>(data);
    SeenRequest seen;
    seen.method = soup_server_message_get_method(message);
    seen.path = path;
    GUri* uri = soup_server_message_get_uri(message);
    if (g_uri_get_query(uri)) seen.query = g_uri_get_query(uri);
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, soup_server_message_get_request_headers(message));
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) seen.headers.emplace_back(name, value);
    SoupMessageBody* body = soup_server_message_get_request_body(message);
    // Assigned by length, so a body with zero bytes in it is kept whole.
    if (body && body->data) seen.body.assign(body->data, static_cast<std::size_t>(body->length));
    self->_seen.push_back(seen);
    // The handler's reference points into `_seen` and holds only until the next request is
    // appended; a handler that answers later must copy what it needs.
    self->_handler(message, self->_seen.back());
  }

  Handler _handler;
  SoupServer* _server = nullptr;
  int _port = 0;
  std::vector<SeenRequest> _seen;
};

// Accepts connections on 127.0.0.1 and, per connection, writes `rawAnswer` (possibly nothing)
// and closes, or with `hang` keeps the connection open after it.
class RawPeer {
 public:
  // Listens on a port picked by the system; `effective` receives the address really bound, from
  // which the port is read.
  RawPeer(std::string rawAnswer, bool hang) : _answer(std::move(rawAnswer)), _hang(hang) {
    _service = g_socket_service_new();
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
    g_object_unref(loopback);
    GSocketAddress* effective = nullptr;
    g_socket_listener_add_address(G_SOCKET_LISTENER(_service), address, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr,
                                  &effective, nullptr);
    g_object_unref(address);
    _port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(effective));
    g_object_unref(effective);
    g_signal_connect(_service, "incoming", G_CALLBACK(&RawPeer::incoming), this);
    g_socket_service_start(_service);
  }
  ~RawPeer() {
    g_socket_service_stop(_service);
    g_socket_listener_close(G_SOCKET_LISTENER(_service));
    // Filled only with `hang`; each entry holds a reference of its own, given back here after the
    // close.
    for (auto* connection : _held) {
      g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
      g_object_unref(connection);
    }
    g_object_unref(_service);
  }
  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;

  int port() const { return _port; }
  // Counts every accepted connection, whether it was then closed or held.
  int connections() const { return _connections; }
  // The scheme changes only the text: with "https" the peer still writes its raw bytes and speaks
  // no TLS.
  std::string url(const std::string& scheme = "http") const {
    return scheme + "://127.0.0.1:" + std::to_string(_port) + "/";
  }

 private:
  // Runs from the main loop for each connection. The request is never read: the answer goes out at
  // once, whatever the client sends.
  static gboolean incoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer data) {
    auto* self = static_cast<RawPeer*>(data);
    ++self->_connections;
    GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection));
    if (!self->_answer.empty())
      g_output_stream_write_all(out, self->_answer.data(), self->_answer.size(), nullptr, nullptr, nullptr);
    if (self->_hang) {
      // Without this extra reference the connection would be closed when the service lets go of it
      // after the signal.
      self->_held.push_back(G_SOCKET_CONNECTION(g_object_ref(connection)));
      return TRUE;
    }
    g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
    return TRUE;
  }

  std::string _answer;
  bool _hang;
  GSocketService* _service = nullptr;
  int _port = 0;
  int _connections = 0;
  std::vector<GSocketConnection*> _held;
};

// A port on 127.0.0.1 where nothing listens.
inline int closedLoopbackPort() {
  // The socket is bound to port 0 but never listens, so the system assigns a port that refuses
  // connections. It has to be read before the socket is closed.
  GSocket* socket = g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr);
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
  g_socket_bind(socket, address, FALSE, nullptr);
  GSocketAddress* bound = g_socket_get_local_address(socket, nullptr);
  const int port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
  g_object_unref(bound);
  g_object_unref(address);
  g_object_unref(loopback);
  g_socket_close(socket, nullptr);
  g_object_unref(socket);
  return port;
}

}  // namespace testing_http
