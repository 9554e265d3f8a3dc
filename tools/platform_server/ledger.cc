/*
 * Counts requests and duplicates per route, logs writes and keeps answers for repeated requests. A
 * repeat is recognised when firstReply finds what keepReply stored under the same route and
 * request id; neither of them counts anything, so countDuplicate is a separate call. state and
 * restore carry the lasting part through JSON.
 */
#include "ledger.h"

#include <boost/json.hpp>

namespace platform_server {
namespace json = boost::json;

namespace {

// The space keeps route "ab" with id "c" apart from route "a" with id "bc", as long as route names
// hold no space.
std::string replyKey(std::string_view route, std::string_view requestId) {
  std::string key(route);
  key += ' ';
  key += requestId;
  return key;
}

json::object countsJson(const std::map<std::string, std::int64_t, std::less<>>& counts) {
  json::object o;
  for (const auto& [key, n] : counts) o[key] = n;
  return o;
}

std::int64_t total(const std::map<std::string, std::int64_t, std::less<>>& counts) {
  std::int64_t sum = 0;
  for (const auto& [key, n] : counts) sum += n;
  return sum;
}

}  // namespace

void Ledger::countRequest(std::string_view route, bool authorized) {
  // The second slot is null for a request without authorization; an authorized one raises both
  // counts.
  for (auto* counts : {&_requests, authorized ? &_authorizedRequests : nullptr}) {
    if (!counts) continue;
    auto it = counts->find(route);
    if (it == counts->end()) it = counts->emplace(std::string(route), 0).first;
    ++it->second;
  }
}

void Ledger::recordWrite(json::object entry) {
  // Numbers start at 1 and must be taken before the push. After a restore they go on from the
  // restored length.
  entry["seq"] = static_cast<std::int64_t>(_writes.size() + 1);
  _writes.push_back(std::move(entry));
}

// cacheControl is not kept, so a repeated answer has it empty.
std::optional<Reply> Ledger::firstReply(std::string_view route, std::string_view requestId) const {
  const json::value* kept = _replies.if_contains(replyKey(route, requestId));
  if (!kept) return std::nullopt;
  const auto& o = kept->as_object();
  return Reply{static_cast<unsigned>(o.at("status").to_number<std::int64_t>()), std::string(o.at("contentType").as_string()),
               std::string(o.at("body").as_string())};
}

void Ledger::keepReply(std::string_view route, std::string_view requestId, const Reply& reply) {
  // Assignment replaces an answer already kept under this key, so look with firstReply before
  // storing.
  _replies[replyKey(route, requestId)] = json::object{{"status", static_cast<std::int64_t>(reply.status)},
                                                      {"contentType", reply.contentType},
                                                      {"body", reply.body}};
}

void Ledger::countDuplicate(std::string_view route) {
  auto it = _duplicates.find(route);
  if (it == _duplicates.end()) it = _duplicates.emplace(std::string(route), 0).first;
  ++it->second;
}

json::object Ledger::counters() const {
  // The log keeps refused writes too; the counts are of the writes that were applied.
  std::map<std::string, std::int64_t, std::less<>> writesByRoute;
  for (const auto& w : _writes)
    if (w.at("status").to_number<std::int64_t>() < 300) ++writesByRoute[std::string(w.at("route").as_string())];
  return json::object{{"requests", countsJson(_requests)}, {"authorizedRequests", countsJson(_authorizedRequests)},
                      {"writes", total(writesByRoute)},    {"writesByRoute", countsJson(writesByRoute)},
                      {"duplicates", total(_duplicates)},  {"duplicatesByRoute", countsJson(_duplicates)}};
}

json::object Ledger::state() const {
  return json::object{{"writes", _writes}, {"replies", _replies}, {"duplicates", countsJson(_duplicates)}};
}

// Replaces the lasting parts and leaves the request counts alone; a missing key throws.
void Ledger::restore(const json::object& state) {
  _writes = state.at("writes").as_array();
  _replies = state.at("replies").as_object();
  _duplicates.clear();
  for (const auto& [key, n] : state.at("duplicates").as_object()) _duplicates[std::string(key)] = n.as_int64();
}

// Emptying the log also makes "seq" start again at 1.
void Ledger::reset() {
  _requests.clear();
  _authorizedRequests.clear();
  _duplicates.clear();
  _writes.clear();
  _replies.clear();
}

}  // namespace platform_server
