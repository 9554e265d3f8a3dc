/*
 * Judges a request's peer and headers and makes the entity tag of an answer body. The functions
 * keep no state; etagOf yields the quoted form that ifNoneMatchMatches compares with.
 */
#include "http_rules.h"

#include <glib.h>

namespace platform_server {

bool isLoopbackPeer(GSocketAddress* address) {
  if (!address || !G_IS_INET_SOCKET_ADDRESS(address)) return false;
  // Borrowed from the socket address, so it must not be unreferenced here.
  GInetAddress* inet = g_inet_socket_address_get_address(G_INET_SOCKET_ADDRESS(address));
  if (g_inet_address_get_is_loopback(inet)) return true;
  // The reads below need the 16 bytes of an IPv6 address; an IPv4 one has only four.
  if (g_inet_address_get_family(inet) != G_SOCKET_FAMILY_IPV6) return false;
  // ::ffff:127.x.y.z
  const guint8* bytes = g_inet_address_to_bytes(inet);
  for (int i = 0; i < 10; ++i)
    if (bytes[i] != 0) return false;
  return bytes[10] == 0xff && bytes[11] == 0xff && bytes[12] == 127;
}

std::string etagOf(std::string_view body) {
  gchar* digest = g_compute_checksum_for_data(G_CHECKSUM_SHA1, reinterpret_cast<const guchar*>(body.data()), body.size());
  // Keeps the first 20 of the 40 hex digits, so a tag is 22 characters with its quotes.
  std::string tag = "\"" + std::string(digest, 20) + "\"";
  g_free(digest);
  return tag;
}

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Drops the weak mark, so W/"a" and "a" compare equal.
std::string_view opaque(std::string_view tag) {
  if (tag.size() >= 2 && (tag[0] == 'W' || tag[0] == 'w') && tag[1] == '/') tag.remove_prefix(2);
  return tag;
}

}  // namespace

bool ifNoneMatchMatches(std::string_view header, std::string_view etag) {
  const std::string_view want = opaque(etag);
  std::size_t start = 0;
  while (start <= header.size()) {
    // Entity tags are quoted and may hold commas, so split only outside quotes.
    std::size_t end = start;
    bool quoted = false;
    // The header "a,b", "c" thus gives two items, not three.
    while (end < header.size() && (quoted || header[end] != ',')) {
      if (header[end] == '"') quoted = !quoted;
      ++end;
    }
    const std::string_view item = trim(header.substr(start, end - start));
    if (item == "*" || (!item.empty() && opaque(item) == want)) return true;
    if (end >= header.size()) break;
    start = end + 1;
  }
  return false;
}

std::optional<std::string> authToken(std::string_view header) {
  static constexpr std::string_view scheme = "AuthToken ";
  // The match is case-sensitive and includes the space; substr merely shortens on a short header,
  // so nothing throws.
  if (header.substr(0, scheme.size()) != scheme) return std::nullopt;
  const std::string_view token = trim(header.substr(scheme.size()));
  if (token.empty()) return std::nullopt;
  return std::string(token);
}

}  // namespace platform_server
