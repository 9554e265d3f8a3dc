// Text keys: every visible text is written in German at the call site and found in the
// language tables by a key computed from the text itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace intl {

namespace detail {

// Jenkins one-at-a-time, fed with UTF-16 code units; line feeds, blanks and tabs do not count,
// so texts that differ only in those share a key.
struct KeyHasher {
  std::uint32_t h = 0;
  constexpr void add(char16_t unit) {
    if (unit == u'\n' || unit == u' ' || unit == u'\t') return;
    h += unit;
    h += h << 10;
    h ^= h >> 6;
  }
  constexpr void addCodePoint(char32_t c) {
    if (c < 0x10000) {
      add(static_cast<char16_t>(c));
      return;
    }
    c -= 0x10000;
    add(static_cast<char16_t>(0xD800 + (c >> 10)));
    add(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
  constexpr std::uint32_t finish() const {
    std::uint32_t r = h;
    r += r << 3;
    r ^= r >> 11;
    r += r << 15;
    r &= 0x3FFFFFFF;
    return r == 0 ? 1 : r;
  }
};

// Decodes UTF-8; a malformed sequence counts as U+FFFD, as the platform's decoders do.
constexpr std::uint32_t keyOfUtf8(std::string_view text) {
  KeyHasher hasher;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) {
      hasher.add(b0);
      ++i;
      continue;
    }
    int length = 0;
    char32_t c = 0;
    char32_t minimum = 0;
    if ((b0 & 0xE0) == 0xC0) {
      length = 2, c = b0 & 0x1F, minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
      length = 3, c = b0 & 0x0F, minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
      length = 4, c = b0 & 0x07, minimum = 0x10000;
    }
    int taken = 1;
    bool ok = length > 0;
    for (; ok && taken < length; ++taken) {
      if (i + taken >= n) {
        ok = false;
        break;
      }
      const auto b = static_cast<unsigned char>(text[i + taken]);
      if ((b & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      c = (c << 6) | (b & 0x3F);
    }
    if (ok && (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
    hasher.addCodePoint(ok ? c : 0xFFFD);
    i += ok ? length : (taken > 1 ? taken : 1);
  }
  return hasher.finish();
}

constexpr std::uint32_t keyOfUtf16(std::u16string_view text) {
  KeyHasher hasher;
  for (char16_t unit : text) hasher.add(unit);
  return hasher.finish();
}

}  // namespace detail

// The key of a text: "t" followed by value in decimal, value between 1 and 2^30 - 1.
struct TextKey {
  std::uint32_t value = 1;

  constexpr explicit TextKey(std::uint32_t v) : value(v) {}
  constexpr static TextKey of(std::string_view utf8) { return TextKey(detail::keyOfUtf8(utf8)); }
  constexpr static TextKey of(std::u16string_view utf16) { return TextKey(detail::keyOfUtf16(utf16)); }

  std::string text() const { return "t" + std::to_string(value); }
  friend constexpr bool operator==(TextKey, TextKey) = default;
};

// intlSanitizedKey: the key of a text in its text form ("t753989889").
inline std::string intlSanitizedKey(std::string_view text) { return TextKey::of(text).text(); }
inline std::string intlSanitizedKey(std::u16string_view text) { return TextKey::of(text).text(); }

// A German source text together with its key. A string literal gets its key at compile time;
// a text built at run time gets it when it is wrapped (pass a const char* as std::string_view).
class IntlText {
 public:
  template <std::size_t N>
  consteval IntlText(const char (&literal)[N])  // NOLINT: implicit on purpose
      : _text(literal, N - 1), _key(TextKey::of(std::string_view(literal, N - 1))) {}
  IntlText(const std::string& text) : _text(text), _key(TextKey::of(_text)) {}  // NOLINT
  IntlText(std::string_view text) : _text(text), _key(TextKey::of(text)) {}     // NOLINT

  constexpr std::string_view text() const { return _text; }
  constexpr TextKey key() const { return _key; }

 private:
  std::string_view _text;
  TextKey _key;
};

}  // namespace intl

template <>
struct std::hash<intl::TextKey> {
  std::size_t operator()(intl::TextKey key) const noexcept { return key.value; }
};
