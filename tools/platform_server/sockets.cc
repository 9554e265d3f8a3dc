/*
 * Keeps the open web socket connections of two named endpoints, answers two kinds of client frame
 * and records incoming text. attach gives the server one Link per endpoint, which travels as user
 * data through the callbacks and tells them which hub and endpoint they serve. An opened
 * connection joins the endpoint's list, its text frames go through received, and closing takes it
 * out again. push, closeAll, state and reset work on the same endpoint records.
 */
#include "sockets.h"

#include <algorithm>

#include "json_text.h"

namespace platform_server {

namespace json = boost::json;

namespace {

constexpr const char* kHandoff = "handoff";
constexpr const char* kExamComputer = "exam-computer";

void sendFrame(SoupWebsocketConnection* connection, const std::string& type, const json::object& payload) {
  const std::string text = writeJson(json::object{{"type", type}, {"payload", payload}});
  soup_websocket_connection_send_text(connection, text.c_str());
}

}  // namespace

// Creates both entries up front, so state lists both sockets before anyone connects.
SocketHub::SocketHub(std::function<std::string()> examComputerToken) : _examComputerToken(std::move(examComputerToken)) {
  _endpoints[kHandoff];
  _endpoints[kExamComputer];
}

SocketHub::~SocketHub() {
  for (auto& [name, endpoint] : _endpoints) {
    for (SoupWebsocketConnection* connection : endpoint.open) {
      // Handlers go before the reference, so a connection still held elsewhere cannot call back
      // with a deleted Link. A connection uses one Link; for the other the call matches nothing.
      for (Link* link : _links) g_signal_handlers_disconnect_by_data(connection, link);
      g_object_unref(connection);
    }
  }
  for (Link* link : _links) delete link;
}

void SocketHub::attach(SoupServer* server) {
  for (const char* name : {kHandoff, kExamComputer}) {
    auto* link = new Link{this, name};
    _links.push_back(link);
    const std::string path = std::string(name) == kHandoff ? "/ws/auth/handoff" : "/ws/exam-computer";
    // No destroy callback is passed, so the hub keeps ownership of the Link and frees it in its
    // destructor.
    soup_server_add_websocket_handler(server, path.c_str(), nullptr, nullptr, &SocketHub::onConnection, link, nullptr);
  }
}

bool SocketHub::known(const std::string& name) { return name == kHandoff || name == kExamComputer; }

void SocketHub::onConnection(SoupServer*, SoupServerMessage*, const char*, SoupWebsocketConnection* connection,
                             gpointer data) {
  auto* link = static_cast<Link*>(data);
  Endpoint& endpoint = link->hub->_endpoints[link->name];
  // The list owns one reference per connection, given back in onClosed or in the destructor.
  endpoint.open.push_back(SOUP_WEBSOCKET_CONNECTION(g_object_ref(connection)));
  endpoint.connections += 1;
  g_signal_connect(connection, "message", G_CALLBACK(&SocketHub::onMessage), link);
  g_signal_connect(connection, "closed", G_CALLBACK(&SocketHub::onClosed), link);
}

void SocketHub::onMessage(SoupWebsocketConnection* connection, gint type, GBytes* message, gpointer data) {
  if (type != SOUP_WEBSOCKET_DATA_TEXT) return;
  auto* link = static_cast<Link*>(data);
  gsize size = 0;
  const auto* bytes = static_cast<const char*>(g_bytes_get_data(message, &size));
  // The length comes from the GBytes, so embedded zero bytes survive. Empty data may come as a
  // null pointer, which std::string must not be given.
  link->hub->received(link->name, connection, std::string(bytes ? bytes : "", size));
}

void SocketHub::onClosed(SoupWebsocketConnection* connection, gpointer data) {
  auto* link = static_cast<Link*>(data);
  auto& open = link->hub->_endpoints[link->name].open;
  const auto it = std::find(open.begin(), open.end(), connection);
  // Only a listed connection has a reference to give back. The release comes last because
  // disconnecting still uses the connection.
  if (it == open.end()) return;
  open.erase(it);
  g_signal_handlers_disconnect_by_data(connection, link);
  g_object_unref(connection);
}

void SocketHub::received(const std::string& name, SoupWebsocketConnection* connection, const std::string& text) {
  Endpoint& endpoint = _endpoints[name];
  json::value frame;
  try {
    frame = parseJson(text);
  } catch (const JsonError&) {
    // Text that is not JSON is kept under "text", so it still shows in state, and gets no reply.
    endpoint.received.push_back(json::object{{"text", text}});
    return;
  }
  const json::object* object = frame.if_object();
  const json::value* type = object ? object->if_contains("type") : nullptr;
  const json::value* payload = object ? object->if_contains("payload") : nullptr;
  // A frame that is no object, or whose type is missing or not a string, gets an empty kind and is
  // only recorded.
  const std::string kind = type && type->is_string() ? std::string(type->get_string()) : "";
  if (name == kHandoff && kind == "hello") {
    endpoint.received.push_back(frame);
    // Incremented before use, so the first token after construction or a reset is "handoff-1".
    _handoffTokens += 1;
    sendFrame(connection, "hello",
              json::object{{"token", "handoff-" + std::to_string(_handoffTokens)}, {"login_preview", nullptr}});
    return;
  }
  if (name == kExamComputer && kind == "authenticate") {
    const json::value* token = payload && payload->is_object() ? payload->get_object().if_contains("token") : nullptr;
    const bool accepted = token && token->is_string() && std::string(token->get_string()) == _examComputerToken();
    // A rebuilt frame is recorded in place of the received one, which keeps the submitted token
    // out of state while "accepted" still shows the outcome.
    endpoint.received.push_back(json::object{{"type", "authenticate"}, {"payload", "(withheld)"}, {"accepted", accepted}});
    sendFrame(connection, accepted ? "authenticated" : "authentication_failed", {});
    return;
  }
  endpoint.received.push_back(frame);
}

json::object SocketHub::state() const {
  json::object out;
  for (const auto& [name, endpoint] : _endpoints)
    out[name] = json::object{{"connections", endpoint.connections},
                             {"open", static_cast<std::int64_t>(endpoint.open.size())},
                             {"received", endpoint.received}};
  return out;
}

// The name must be one that known accepts: operator[] would add an endpoint for any other, and
// state would then list it.
std::int64_t SocketHub::push(const std::string& name, const std::string& text) {
  std::int64_t sent = 0;
  for (SoupWebsocketConnection* connection : _endpoints[name].open) {
    // A connection in its closing handshake stays listed until "closed" arrives. It is skipped
    // here, so the result can be lower than "open" in state.
    if (soup_websocket_connection_get_state(connection) != SOUP_WEBSOCKET_STATE_OPEN) continue;
    soup_websocket_connection_send_text(connection, text.c_str());
    sent += 1;
  }
  return sent;
}

std::int64_t SocketHub::closeAll(const std::string& name, unsigned short code) {
  std::int64_t closed = 0;
  // Closing may report "closed" at once, which edits the list.
  const std::vector<SoupWebsocketConnection*> open = _endpoints[name].open;
  for (SoupWebsocketConnection* connection : open) {
    if (soup_websocket_connection_get_state(connection) != SOUP_WEBSOCKET_STATE_OPEN) continue;
    soup_websocket_connection_close(connection, code, nullptr);
    closed += 1;
  }
  return closed;
}

void SocketHub::reset() {
  for (auto& [name, endpoint] : _endpoints) {
    // Restarts from the connections still open, not from 0: with five made and two open it becomes
    // 2, so the count does not fall below "open".
    endpoint.connections = static_cast<std::int64_t>(endpoint.open.size());
    endpoint.received = json::array();
  }
  _handoffTokens = 0;
}

}  // namespace platform_server
