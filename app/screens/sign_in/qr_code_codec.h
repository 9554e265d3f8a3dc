// The QR payloads the phone app reads: a text scrambled byte-wise with the program's key, in
// Base64url with "=" padding, between a prefix and a suffix. The key only obfuscates; the phone
// confirms every hand-off itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sign_in {

class QrCodeCodec {
 public:
  QrCodeCodec(std::string prefix, std::string suffix, std::string key);

  // The hand-off token of the QR sign-in; the student's own identifier card.
  static const QrCodeCodec& handoff();
  static const QrCodeCodec& studentId();
  // The scrambling key of the build (a build setting shared with the phone app).
  static const std::string& defaultKey();

  std::string encode(std::string_view text) const;
  // The text of a payload of this codec; none for a text without its prefix and suffix or
  // whose middle is not padded Base64url.
  std::optional<std::string> decode(std::string_view payload) const;
  // Byte i of the text plus key byte (i mod key length), modulo 256.
  std::vector<std::uint8_t> scramble(std::string_view text) const;
  std::string unscramble(const std::vector<std::uint8_t>& bytes) const;

 private:
  std::string _prefix, _suffix, _key;
};

// RFC 4648 section 5 ("-" and "_"), with "=" padding.
std::string base64Url(const std::vector<std::uint8_t>& bytes);
// The bytes of padded Base64url; none for any other text.
std::optional<std::vector<std::uint8_t>> fromBase64Url(std::string_view text);

}  // namespace sign_in
