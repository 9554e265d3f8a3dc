#pragma once

#include <libsoup/soup.h>

#include <boost/json.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace platform_server {

// The two web sockets of the platform: "/ws/auth/handoff" answers a "hello" with a hand-off
// token; "/ws/exam-computer" answers "authenticate" with "authenticated" for the seeded exam
// computer's token and "authentication_failed" for any other. Everything else a client sends
// is only recorded; what the server says next comes from the control path (push, close).
class SocketHub {
 public:
  // `examComputerToken` is read at each authentication, so a reset of the data counts.
  explicit SocketHub(std::function<std::string()> examComputerToken);
  ~SocketHub();
  SocketHub(const SocketHub&) = delete;
  SocketHub& operator=(const SocketHub&) = delete;

  void attach(SoupServer* server);

  // "handoff" or "exam-computer"; false for another name.
  static bool known(const std::string& name);
  // {"handoff": {"connections": n, "open": n, "received": [frames]}, "exam-computer": {…}};
  // tokens in received frames are withheld.
  boost::json::object state() const;
  // Sends the text as one frame on every open connection of the socket; returns how many.
  std::int64_t push(const std::string& name, const std::string& text);
  // Closes every open connection of the socket with the code; returns how many.
  std::int64_t closeAll(const std::string& name, unsigned short code);
  // Forgets what was received and counted; open connections stay.
  void reset();

 private:
  struct Endpoint {
    std::vector<SoupWebsocketConnection*> open;
    std::int64_t connections = 0;
    boost::json::array received;
  };
  struct Link {
    SocketHub* hub;
    std::string name;
  };

  static void onConnection(SoupServer*, SoupServerMessage*, const char*, SoupWebsocketConnection* connection, gpointer data);
  static void onMessage(SoupWebsocketConnection* connection, gint type, GBytes* message, gpointer data);
  static void onClosed(SoupWebsocketConnection* connection, gpointer data);
  void received(const std::string& name, SoupWebsocketConnection* connection, const std::string& text);

  std::function<std::string()> _examComputerToken;
  std::map<std::string, Endpoint> _endpoints;
  std::vector<Link*> _links;
  std::int64_t _handoffTokens = 0;
};

}  // namespace platform_server
