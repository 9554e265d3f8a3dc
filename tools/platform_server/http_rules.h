#pragma once

#include <gio/gio.h>

#include <optional>
#include <string>
#include <string_view>

namespace platform_server {

// Whether a peer may use the control path: IPv4 127.0.0.0/8, IPv6 ::1 and the IPv4-mapped form of
// a 127 address. Anything else, including addresses that are not internet addresses, is refused.
bool isLoopbackPeer(GSocketAddress* address);

// The strong ETag of an answer body.
std::string etagOf(std::string_view body);

// Whether an If-None-Match header names the ETag: a list of entity tags, weak ones compared
// weakly, or "*".
bool ifNoneMatchMatches(std::string_view header, std::string_view etag);

// The token of an "Authorization: AuthToken <token>" header; none for any other form.
std::optional<std::string> authToken(std::string_view header);

}  // namespace platform_server
