/*
 * Turns a JSON switch into a checked Fault, keeps the switched faults by route and hands them out
 * as requests come in. parseFault throws std::invalid_argument on unknown or conflicting keys, so
 * a Fault it returns has at most one breakage. FaultBoard::take copies the entry that fits a route
 * and counts it down, and toJson lists what is still switched on. The board holds no lock, so
 * calls from several threads must not overlap.
 */
#include "faults.h"

#include <boost/json.hpp>
#include <stdexcept>

#include "json_text.h"

namespace platform_server {
namespace json = boost::json;

namespace {

// Without a default case the compiler can warn when a new Breakage has no name; the last return
// serves values outside the enum.
const char* breakageName(Breakage b) {
  switch (b) {
    case Breakage::None: return "none";
    case Breakage::Status: return "status";
    case Breakage::Html: return "html";
    case Breakage::Drop: return "drop";
    case Breakage::Reset: return "reset";
    case Breakage::Truncate: return "truncate";
    case Breakage::Oversize: return "oversize";
    case Breakage::BlackHole: return "blackHole";
    case Breakage::Trickle: return "trickle";
  }
  return "none";
}

// A missing key reads as false, but a null is refused, unlike in the field readers.
bool flag(const json::object& fields, const char* key) {
  const json::value* v = fields.if_contains(key);
  if (!v) return false;
  if (!v->is_bool()) throw std::invalid_argument(std::string(key) + " must be true or false");
  return v->get_bool();
}

// Both bounds are inclusive. The key must be present, since at throws otherwise, so callers test
// contains first.
std::int64_t whole(const json::object& fields, const char* key, std::int64_t min, std::int64_t max) {
  const json::value& v = fields.at(key);
  if (!v.is_int64() || v.get_int64() < min || v.get_int64() > max)
    throw std::invalid_argument(std::string(key) + " must be a whole number from " + std::to_string(min) + " to " +
                                std::to_string(max));
  return v.get_int64();
}

}  // namespace

Fault parseFault(const json::object& fields) {
  static const char* known[] = {"route",    "status",        "body",      "contentType", "html",    "drop",  "reset",
                                "truncate", "oversizeBytes", "blackHole", "trickleMs",   "delayMs", "apply", "times"};
  // Refusing unknown keys turns a misspelt "delayMS" into an error instead of a fault without its
  // delay. A new key must be added to known as well.
  for (const auto& [key, value] : fields) {
    bool ok = false;
    for (const char* k : known) ok = ok || key == k;
    if (!ok) throw std::invalid_argument("unknown key " + std::string(key));
  }
  Fault f;
  const json::value* route = fields.if_contains("route");
  if (!route || !route->is_string() || route->get_string().empty())
    throw std::invalid_argument("route must be a route name or *");
  f.route = std::string(route->get_string());

  // Counts the breakages asked for. A later one overwrites f.breakage, which does no harm because
  // more than one is refused below.
  int kinds = 0;
  // Together with "html": true the status only sets the page's code, so status 503 with html
  // counts as one breakage, Html.
  if (fields.contains("status") && !flag(fields, "html")) {
    f.breakage = Breakage::Status;
    ++kinds;
  }
  if (flag(fields, "html")) {
    f.breakage = Breakage::Html;
    ++kinds;
  }
  if (flag(fields, "drop")) {
    f.breakage = Breakage::Drop;
    ++kinds;
  }
  if (flag(fields, "reset")) {
    f.breakage = Breakage::Reset;
    ++kinds;
  }
  if (flag(fields, "truncate")) {
    f.breakage = Breakage::Truncate;
    ++kinds;
  }
  // The number itself is the switch, so presence counts here, where the flags count only when
  // true.
  if (fields.contains("oversizeBytes")) {
    f.breakage = Breakage::Oversize;
    f.oversizeBytes = static_cast<std::uint64_t>(whole(fields, "oversizeBytes", 16, std::int64_t(1) << 32));
    ++kinds;
  }
  if (flag(fields, "blackHole")) {
    f.breakage = Breakage::BlackHole;
    ++kinds;
  }
  if (fields.contains("trickleMs")) {
    f.breakage = Breakage::Trickle;
    f.trickleMs = static_cast<unsigned>(whole(fields, "trickleMs", 1, 60000));
    ++kinds;
  }
  if (kinds > 1)
    throw std::invalid_argument("give only one of status, html, drop, reset, truncate, oversizeBytes, blackHole, trickleMs");

  // Past the check above, a status can be present only with Status or Html.
  if (fields.contains("status")) f.status = static_cast<unsigned>(whole(fields, "status", 100, 599));
  if (f.breakage == Breakage::Html && f.status == 0) f.status = 500;
  if (const json::value* body = fields.if_contains("body")) {
    if (f.breakage != Breakage::Status) throw std::invalid_argument("body goes only with status");
    if (body->is_string()) {
      f.body = std::string(body->get_string());
      f.contentType = "text/plain; charset=utf-8";
    } else {
      // Anything but a string is sent as its JSON text, a null included.
      f.body = writeJson(*body);
      f.contentType = "application/json";
    }
  } else if (f.breakage == Breakage::Status) {
    f.body = writeJson(json::object{{"error", "switched fault"}});
    f.contentType = "application/json";
  }
  // Must follow the body step, which sets a default type that this one replaces.
  if (const json::value* type = fields.if_contains("contentType")) {
    if (f.breakage != Breakage::Status || !type->is_string())
      throw std::invalid_argument("contentType goes only with status, as a text");
    f.contentType = std::string(type->get_string());
  }
  if (fields.contains("delayMs")) f.delayMs = static_cast<unsigned>(whole(fields, "delayMs", 0, 600000));
  f.apply = flag(fields, "apply");
  if (fields.contains("times")) f.times = whole(fields, "times", 1, std::int64_t(1) << 40);
  // Neither apply nor times changes an answer, so a switch with only those is refused, as is a
  // lone delayMs of 0.
  if (f.breakage == Breakage::None && f.delayMs == 0) throw std::invalid_argument("the fault changes nothing");
  return f;
}

// Leaves out fields that are zero, empty or unset. The breakage goes out under "kind", a key
// parseFault does not accept, so this output cannot be fed back as a switch.
json::object Fault::toJson() const {
  json::object o{{"route", route}, {"kind", breakageName(breakage)}};
  if (status) o["status"] = status;
  if (!body.empty()) o["body"] = body;
  if (!contentType.empty()) o["contentType"] = contentType;
  if (oversizeBytes) o["oversizeBytes"] = oversizeBytes;
  if (trickleMs) o["trickleMs"] = trickleMs;
  if (delayMs) o["delayMs"] = delayMs;
  if (apply) o["apply"] = true;
  if (times) o["times"] = *times;
  return o;
}

std::optional<Fault> FaultBoard::take(const std::string& route) {
  auto it = _faults.find(route);
  if (it == _faults.end()) it = _faults.find("*");
  if (it == _faults.end()) return std::nullopt;
  // Copied before the countdown, because erase destroys the entry. With times 1 the caller gets
  // the fault, the count falls to 0 and the next request finds none. Without times the fault stays
  // until it is cleared or replaced.
  Fault fault = it->second;
  if (it->second.times && --*it->second.times <= 0) _faults.erase(it);
  return fault;
}

json::array FaultBoard::toJson() const {
  json::array list;
  for (const auto& [route, fault] : _faults) list.push_back(fault.toJson());
  return list;
}

std::string htmlErrorPage(unsigned status) {
  const std::string code = std::to_string(status);
  return "<!DOCTYPE html>\n<html><head><title>" + code + " Error</title></head>\n<body><h1>" + code +
         " Error</h1><p>The upstream server did not answer this request.</p><hr><address>gateway</address></body></html>\n";
}

}  // namespace platform_server
