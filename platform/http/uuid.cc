/*
 * Builds UUID text from raw bytes. For a name-based UUID, the namespace text is parsed into 16
 * bytes, hashed with the name through GLib's SHA-1, marked with version and variant bits, and
 * formatted. The random kind comes ready-made from GLib, so it bypasses the parsing and formatting
 * helpers.
 */
#include "platform/http/uuid.h"

#include <glib.h>

#include <array>
#include <cstdint>
#include <stdexcept>

namespace http {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::array<std::uint8_t, 16> parse(std::string_view text) {
  std::array<std::uint8_t, 16> bytes{};
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '-') continue;
    // Dashes are skipped between byte pairs, so 32 bare digits parse too; a dash inside a pair
    // fails as a non-hex digit.
    if (i + 1 >= text.size() || n == 16) throw std::invalid_argument("not a UUID");
    const int high = hexValue(text[i]);
    const int low = hexValue(text[i + 1]);
    if (high < 0 || low < 0) throw std::invalid_argument("not a UUID");
    bytes[n++] = static_cast<std::uint8_t>(high * 16 + low);
    ++i;
  }
  if (n != 16) throw std::invalid_argument("not a UUID");
  return bytes;
}

std::string format(const std::uint8_t* bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

}  // namespace

std::string uuidV5(std::string_view namespaceUuid, std::string_view name) {
  const auto space = parse(namespaceUuid);
  GChecksum* sha1 = g_checksum_new(G_CHECKSUM_SHA1);
  g_checksum_update(sha1, space.data(), space.size());
  g_checksum_update(sha1, reinterpret_cast<const guchar*>(name.data()), static_cast<gssize>(name.size()));
  // SHA-1 yields 20 bytes; format reads the first 16 and the rest are dropped.
  std::uint8_t digest[20];
  gsize length = sizeof digest;
  g_checksum_get_digest(sha1, digest, &length);
  g_checksum_free(sha1);
  // The high nibble becomes version 5: 0xa7 turns into 0x57.
  digest[6] = static_cast<std::uint8_t>((digest[6] & 0x0f) | 0x50);
  // The top two bits become 10, the variant: 0xff turns into 0xbf.
  digest[8] = static_cast<std::uint8_t>((digest[8] & 0x3f) | 0x80);
  return format(digest);
}

std::string uuidV4() {
  gchar* text = g_uuid_string_random();
  std::string result(text);
  g_free(text);
  return result;
}

}  // namespace http
