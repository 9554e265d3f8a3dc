/*
 * Turns a text into a QR payload and back. Encoding scrambles the bytes with the key, writes them
 * as Base64url and puts the prefix and suffix around them; decoding checks and strips that frame,
 * then runs the two steps in reverse. A wrong key is not noticed: it gives a different text, not
 * an error. The two shared codecs use the same prefix and key and differ in their suffix.
 */
#include "screens/sign_in/qr_code_codec.h"

#include <stdexcept>

#ifndef TAVIK_QR_CODE_KEY
#error "TAVIK_QR_CODE_KEY is set by the build"
#endif

namespace sign_in {

QrCodeCodec::QrCodeCodec(std::string prefix, std::string suffix, std::string key)
    : _prefix(std::move(prefix)), _suffix(std::move(suffix)), _key(std::move(key)) {
  // The key's length is the divisor in scramble and unscramble, so an empty key would mean a
  // division by zero there. The member is tested because the parameter has already been moved
  // from.
  if (_key.empty()) throw std::invalid_argument("QR code key must not be empty");
}

const std::string& QrCodeCodec::defaultKey() {
  static const std::string key = TAVIK_QR_CODE_KEY;
  return key;
}

const QrCodeCodec& QrCodeCodec::handoff() {
  static const QrCodeCodec codec("TAVIK_", "_HANDOFF", defaultKey());
  return codec;
}

const QrCodeCodec& QrCodeCodec::studentId() {
  static const QrCodeCodec codec("TAVIK_", "_ID", defaultKey());
  return codec;
}

std::vector<std::uint8_t> QrCodeCodec::scramble(std::string_view text) const {
  std::vector<std::uint8_t> out(text.size());
  // The cast back to one byte is the modulo: text byte 97 with key byte 200 gives 297, stored as
  // 41. unscramble computes 41 - 200 = -159, which the same cast turns back into 97.
  for (std::size_t i = 0; i < text.size(); ++i)
    out[i] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(text[i]) +
                                       static_cast<std::uint8_t>(_key[i % _key.size()]));
  return out;
}

std::string QrCodeCodec::unscramble(const std::vector<std::uint8_t>& bytes) const {
  std::string out(bytes.size(), '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i)
    out[i] = static_cast<char>(static_cast<std::uint8_t>(bytes[i] - static_cast<std::uint8_t>(_key[i % _key.size()])));
  return out;
}

std::string QrCodeCodec::encode(std::string_view text) const { return _prefix + base64Url(scramble(text)) + _suffix; }

std::optional<std::string> QrCodeCodec::decode(std::string_view payload) const {
  // The length test keeps prefix and suffix from sharing characters: "TAVIK_ID" starts with
  // "TAVIK_" and ends with "_ID", but its 8 characters are fewer than 6 + 3. Without the test the
  // unsigned subtraction below would wrap.
  if (payload.size() < _prefix.size() + _suffix.size() || !payload.starts_with(_prefix) || !payload.ends_with(_suffix))
    return std::nullopt;
  const auto bytes = fromBase64Url(payload.substr(_prefix.size(), payload.size() - _prefix.size() - _suffix.size()));
  if (!bytes) return std::nullopt;
  return unscramble(*bytes);
}

std::string base64Url(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap for fewer than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One leftover byte fills two characters, two fill three, with zero bits at the end; "="
  // completes the four. The single byte 0x4D becomes "TQ==".
  const std::size_t rest = bytes.size() - i;
  if (rest == 1) {
    const unsigned v = bytes[i] << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (rest == 2) {
    const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> fromBase64Url(std::string_view text) {
  // Empty text passes this test and gives an empty vector, so a payload with nothing between
  // prefix and suffix decodes to an empty text.
  if (text.size() % 4 != 0) return std::nullopt;
  const auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
  };
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    // Padding counts in the last group only; an "=" anywhere else reaches value(), gets -1 and
    // rejects the text.
    const int padding = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
    if (padding == 1 && text[i + 2] == '=') return std::nullopt;  // "x=" before a character
    unsigned v = 0;
    for (int k = 0; k < 4 - padding; ++k) {
      const int d = value(text[i + k]);
      if (d < 0) return std::nullopt;
      v |= unsigned(d) << (18 - 6 * k);
    }
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    if (padding < 2) out.push_back(static_cast<std::uint8_t>(v >> 8));
    if (padding < 1) out.push_back(static_cast<std::uint8_t>(v));
  }
  return out;
}

}  // namespace sign_in
