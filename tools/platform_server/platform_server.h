#pragma once

#include <libsoup/soup.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "faults.h"
#include "ledger.h"
#include "route_table.h"
#include "sockets.h"
#include "world.h"

namespace platform_server {

// Every *.json file of the folder as a document named by its file name without ".json". Throws
// std::runtime_error naming the file that cannot be read or parsed.
boost::json::object loadSeed(const std::string& dir);

// The local platform server on SoupServer: the endpoint table on 127.0.0.1, the fault switches
// and counters of the control path "__control/", and the state file.
//
// The two web sockets are SocketHub's; the control path pushes frames on them and closes them.
//
// A request goes: count → fault (delay, then perhaps a broken answer instead) → authorisation →
// the first answer again for a repeated X-Request-ID → handler → write log and state file →
// ETag and 304. Everything runs on the thread-default main context.
class PlatformServer {
 public:
  // Reads the state file when it exists (std::runtime_error when it cannot be read); writes it
  // after every applied write and after a reset.
  PlatformServer(World world, std::optional<std::string> stateFile);
  ~PlatformServer();
  PlatformServer(const PlatformServer&) = delete;
  PlatformServer& operator=(const PlatformServer&) = delete;

  // Listens on 127.0.0.1 only; 0 takes a free port. Returns the port; throws std::runtime_error.
  unsigned listen(unsigned port);
  const std::string& baseUrl() const { return _baseUrl; }

 private:
  struct Pending;

  // An answer ready to go out: the server's own address filled in, the ETag of a read computed,
  // the body shared with the cache of large answers (a catalogue of many thousand questions).
  struct Outgoing {
    unsigned status = 200;
    std::string contentType;
    std::shared_ptr<const std::string> body;
    std::string etag;               // empty: the answer carries none
    std::string cacheControl = {};  // with the ETag; empty: "no-cache"
  };

  static void onRequest(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer self);
  void handle(SoupServerMessage* msg);
  void proceed(SoupServerMessage* msg, const RouteMatch& match, const std::optional<Fault>& fault);
  Outgoing process(SoupServerMessage* msg, const RouteMatch& match);
  Reply authorise(SoupServerMessage* msg, Exchange& ex, bool& refused);
  Outgoing prepare(Reply reply, bool tagged) const;
  void send(SoupServerMessage* msg, const Outgoing& out);
  void send(SoupServerMessage* msg, Reply reply) { send(msg, prepare(std::move(reply), false)); }
  void breakAnswer(SoupServerMessage* msg, const Fault& fault, const Outgoing& real);
  void trickle(SoupServerMessage* msg, unsigned intervalMs, const Outgoing& real);
  void control(SoupServerMessage* msg, const std::string& path);
  void saveState();

  World _world;
  Ledger _ledger;
  FaultBoard _faults;
  RouteTable _routes;
  SocketHub _sockets;
  std::optional<std::string> _stateFile;
  SoupServer* _server = nullptr;
  std::string _baseUrl;
  struct Rendered {
    std::uint64_t generation;
    Outgoing out;
  };
  std::map<std::string, Rendered> _rendered;  // large answers to reads, until the next change
  std::vector<GIOStream*> _holes;             // connections taken by a black hole, never answered
};

}  // namespace platform_server
