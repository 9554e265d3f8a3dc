#include "ledger.h"

#include <boost/json.hpp>

namespace platform_server {
namespace json = boost::json;

namespace {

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

void Ledger::countRequest(std::string_view route) {
  auto it = requests_.find(route);
  if (it == requests_.end()) it = requests_.emplace(std::string(route), 0).first;
  ++it->second;
}

void Ledger::recordWrite(json::object entry) {
  entry["seq"] = static_cast<std::int64_t>(writes_.size() + 1);
  writes_.push_back(std::move(entry));
}

std::optional<Reply> Ledger::firstReply(std::string_view route, std::string_view requestId) const {
  const json::value* kept = replies_.if_contains(replyKey(route, requestId));
  if (!kept) return std::nullopt;
  const auto& o = kept->as_object();
  return Reply{static_cast<unsigned>(o.at("status").to_number<std::int64_t>()), std::string(o.at("contentType").as_string()),
               std::string(o.at("body").as_string())};
}

void Ledger::keepReply(std::string_view route, std::string_view requestId, const Reply& reply) {
  replies_[replyKey(route, requestId)] =
      json::object{{"status", static_cast<std::int64_t>(reply.status)}, {"contentType", reply.contentType}, {"body", reply.body}};
}

void Ledger::countDuplicate(std::string_view route) {
  auto it = duplicates_.find(route);
  if (it == duplicates_.end()) it = duplicates_.emplace(std::string(route), 0).first;
  ++it->second;
}

json::object Ledger::counters() const {
  // The log keeps refused writes too; the counts are of the writes that were applied.
  std::map<std::string, std::int64_t, std::less<>> writesByRoute;
  for (const auto& w : writes_)
    if (w.at("status").to_number<std::int64_t>() < 300) ++writesByRoute[std::string(w.at("route").as_string())];
  return json::object{{"requests", countsJson(requests_)},
                      {"writes", total(writesByRoute)},
                      {"writesByRoute", countsJson(writesByRoute)},
                      {"duplicates", total(duplicates_)},
                      {"duplicatesByRoute", countsJson(duplicates_)}};
}

json::object Ledger::state() const {
  return json::object{{"writes", writes_}, {"replies", replies_}, {"duplicates", countsJson(duplicates_)}};
}

void Ledger::restore(const json::object& state) {
  writes_ = state.at("writes").as_array();
  replies_ = state.at("replies").as_object();
  duplicates_.clear();
  for (const auto& [key, n] : state.at("duplicates").as_object()) duplicates_[std::string(key)] = n.as_int64();
}

void Ledger::reset() {
  requests_.clear();
  duplicates_.clear();
  writes_.clear();
  replies_.clear();
}

}  // namespace platform_server
