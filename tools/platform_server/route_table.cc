/*
 * Matches request paths against endpoint patterns. Each added route is compiled once into
 * segments, stored at the same index as the route itself. A lookup splits the request path,
 * compares it with the compiled patterns and keeps the fit with the most literal segments.
 * Decoding comes after splitting, so an encoded slash stays inside its segment.
 */
#include "route_table.h"

#include <glib.h>

#include <stdexcept>

namespace platform_server {

namespace {

std::string percentDecoded(std::string_view segment) {
  const std::string raw(segment);
  char* decoded = g_uri_unescape_string(raw.c_str(), nullptr);
  if (!decoded) return raw;  // a broken escape is taken literally and then matches nothing
  std::string result(decoded);
  g_free(decoded);
  return result;
}

}  // namespace

std::vector<std::string> splitPath(std::string_view path) {
  std::vector<std::string> segments;
  std::size_t start = 0;
  // The bound includes path.size(), so "a/" still yields an empty last segment. The loops below
  // trim such ends, while an empty segment in the middle, as in "a//b", stays and counts.
  while (start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
    segments.push_back(percentDecoded(path.substr(start, end - start)));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  while (!segments.empty() && segments.back().empty()) segments.pop_back();
  while (!segments.empty() && segments.front().empty()) segments.erase(segments.begin());
  return segments;
}

// The name check comes before any change, so a duplicate leaves the table as it was. Growing
// _routes may move its elements, so pointers from find or named hold only until the next add.
void RouteTable::add(Route route) {
  if (named(route.name)) throw std::logic_error("route " + route.name + " is in the table twice");
  Compiled c;
  std::string_view pattern = route.pattern;
  std::size_t start = 0;
  while (start <= pattern.size()) {
    const std::size_t slash = pattern.find('/', start);
    const std::size_t end = slash == std::string_view::npos ? pattern.size() : slash;
    std::string segment(pattern.substr(start, end - start));
    const bool param = segment.size() > 2 && segment.front() == '{' && segment.back() == '}';
    c.segments.push_back(param ? segment.substr(1, segment.size() - 2) : segment);
    c.isParam.push_back(param);
    if (!param) ++c.literals;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  _routes.push_back(std::move(route));
  _compiled.push_back(std::move(c));
}

RouteMatch RouteTable::find(std::string_view method, std::string_view path) const {
  const std::vector<std::string> segments = splitPath(path);
  RouteMatch best;
  // Starting at -1 lets a pattern made only of parameters, with 0 literals, win. On equal counts
  // the route added first stays.
  int bestLiterals = -1;
  for (std::size_t i = 0; i < _routes.size(); ++i) {
    const Compiled& c = _compiled[i];
    if (c.segments.size() != segments.size()) continue;
    std::map<std::string, std::string> params;
    bool matches = true;
    for (std::size_t s = 0; s < segments.size() && matches; ++s) {
      if (c.isParam[s]) {
        if (segments[s].empty()) matches = false;
        else params[c.segments[s]] = segments[s];
      } else if (c.segments[s] != segments[s]) {
        matches = false;
      }
    }
    if (!matches) continue;
    // Set before the method is compared, so a path that exists only for another method returns a
    // null route with pathKnown true.
    best.pathKnown = true;
    if (_routes[i].method != method || c.literals <= bestLiterals) continue;
    best.route = &_routes[i];
    best.params = std::move(params);
    bestLiterals = c.literals;
  }
  return best;
}

const Route* RouteTable::named(std::string_view name) const {
  for (const auto& route : _routes)
    if (route.name == name) return &route;
  return nullptr;
}

}  // namespace platform_server
