#pragma once

#include <boost/json/object.hpp>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform_server {

// How a switched fault breaks a route's answer.
enum class Breakage {
  None,       // only the delay
  Status,     // answer with `status` and `body` instead
  Html,       // answer with `status` (500 unless given) and an HTML error page
  Drop,       // close the connection without an answer
  Reset,      // reset the connection (TCP RST) without an answer
  Truncate,   // send the real answer's headers with its full Content-Length, then half the body, then close
  Oversize,   // answer 200 with a valid JSON text of `oversizeBytes` bytes
  BlackHole,  // take the connection and never answer on it (until the server ends)
  Trickle,    // send the real answer one byte every `trickleMs` milliseconds
};

// One fault switch, as the control path takes it:
//   {"route": "getV2Student" | "*", "status": 503, "body": {…} or "text", "contentType": "…",
//    "html": true, "drop": true, "reset": true, "truncate": true, "oversizeBytes": 50000000,
//    "blackHole": true, "trickleMs": 1000, "delayMs": 1500, "apply": true, "times": 1}
// Only one of status/html/drop/reset/truncate/oversizeBytes/blackHole/trickleMs may be given;
// delayMs goes with any. With "apply" the route's handler runs first, so a write is kept although
// its answer is lost; "truncate" and "trickleMs" always run the handler, since they send the real
// answer. "times" switches the fault off after that many requests.
struct Fault {
  std::string route;
  Breakage breakage = Breakage::None;
  unsigned status = 0;
  std::string body;
  std::string contentType;
  std::uint64_t oversizeBytes = 0;
  unsigned trickleMs = 0;
  unsigned delayMs = 0;
  bool apply = false;
  std::optional<std::int64_t> times;

  bool runsHandler() const {
    return apply || breakage == Breakage::None || breakage == Breakage::Truncate || breakage == Breakage::Trickle;
  }
  boost::json::object toJson() const;
};

// Throws std::invalid_argument naming the offending key.
Fault parseFault(const boost::json::object& fields);

// The switched faults, one per route name ("*" for every route; a route's own fault wins).
class FaultBoard {
 public:
  void set(Fault fault) { _faults[fault.route] = std::move(fault); }
  void clear(std::string_view route) { _faults.erase(std::string(route)); }
  void clearAll() { _faults.clear(); }
  // The fault for a request to this route, counted against its "times"; none when off.
  std::optional<Fault> take(const std::string& route);
  boost::json::array toJson() const;

 private:
  std::map<std::string, Fault> _faults;
};

// The HTML page a misconfigured proxy would answer with.
std::string htmlErrorPage(unsigned status);

}  // namespace platform_server
