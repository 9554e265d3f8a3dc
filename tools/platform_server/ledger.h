#pragma once

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "exchange.h"

namespace platform_server {

// What the server has seen: requests per route, every write it handled, and the first answer to
// every write that carried an X-Request-ID, so that a repeat of the same request is answered as
// the first one was and counted as a duplicate instead of being applied twice.
class Ledger {
 public:
  // `authorized`: the request carried an Authorization header, whatever its value.
  void countRequest(std::string_view route, bool authorized = false);
  void recordWrite(boost::json::object entry);

  // The kept answer of an earlier write with this route and request id, or none.
  std::optional<Reply> firstReply(std::string_view route, std::string_view requestId) const;
  void keepReply(std::string_view route, std::string_view requestId, const Reply& reply);
  void countDuplicate(std::string_view route);

  // {"requests": {route: n}, "authorizedRequests": {route: n}, "writes": n, "writesByRoute": {…},
  // "duplicates": n, "duplicatesByRoute": {…}}
  boost::json::object counters() const;
  const boost::json::array& writes() const { return _writes; }

  // Writes, kept answers and duplicate counts outlive a restart through the state file; request
  // counts are per run.
  boost::json::object state() const;
  void restore(const boost::json::object& state);
  void reset();

 private:
  std::map<std::string, std::int64_t, std::less<>> _requests;
  std::map<std::string, std::int64_t, std::less<>> _authorizedRequests;
  std::map<std::string, std::int64_t, std::less<>> _duplicates;
  boost::json::array _writes;
  boost::json::object _replies;  // "route request-id" → {status, contentType, body}
};

}  // namespace platform_server
