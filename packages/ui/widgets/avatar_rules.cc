/*
 * Derives the initials and the background colour of an avatar from a name alone, so the same name
 * gives the same result each time. Initials come from trimming, splitting at blanks, picking code
 * points through ICU and upper-casing last. The colour skips all of that and hashes the name
 * exactly as given, so an added blank can change it.
 */
#include "ui/widgets/avatar_rules.h"

#include <glib.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <array>
#include <vector>

#include "ui/widgets/string_hash.h"

namespace ui {
namespace {

// Leading and trailing white space as Unicode defines it.
std::string_view trimmed(std::string_view text) {
  auto isSpaceAt = [](const char* p) { return g_unichar_isspace(g_utf8_get_char(p)); };
  // The GLib stepping functions need valid UTF-8; other input is returned untrimmed.
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
  const char* begin = text.data();
  const char* end = begin + text.size();
  while (begin < end && isSpaceAt(begin)) begin = g_utf8_next_char(begin);
  while (end > begin) {
    const char* last = g_utf8_find_prev_char(begin, end);
    if (!last || !isSpaceAt(last)) break;
    end = last;
  }
  return {begin, static_cast<std::size_t>(end - begin)};
}

// ICU offsets count UTF-16 units, so moveIndex32 is used to step over a surrogate pair as one
// letter. An index past the end gives an empty string.
std::string codePointAt(std::string_view word, std::size_t index) {
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(word.data(), static_cast<int32_t>(word.size())));
  int32_t offset = 0;
  for (std::size_t i = 0; i < index && offset < text.length(); ++i) offset = text.moveIndex32(offset, 1);
  if (offset >= text.length()) return {};
  std::string out;
  icu::UnicodeString(text, offset, text.moveIndex32(offset, 1) - offset).toUTF8String(out);
  return out;
}

std::size_t codePointCount(std::string_view word) {
  return static_cast<std::size_t>(
      icu::UnicodeString::fromUTF8(icu::StringPiece(word.data(), static_cast<int32_t>(word.size()))).countChar32());
}

}  // namespace

std::string getInitials(std::string_view name) {
  const std::string_view text = trimmed(name);
  std::vector<std::string_view> words;
  std::size_t start = 0;
  while (true) {
    const std::size_t blank = text.find(' ', start);
    words.push_back(text.substr(start, blank == std::string_view::npos ? std::string_view::npos : blank - start));
    if (blank == std::string_view::npos) break;
    start = blank + 1;
  }
  if (words.front().empty()) return "?";
  std::string initials = codePointAt(words[0], 0);
  // Two blanks in a row produce an empty second word: "Ada  Lovelace" splits into "Ada", "" and
  // "Lovelace", and falls through to "AD".
  if (words.size() >= 2 && !words[1].empty()) {
    initials += codePointAt(words[1], 0);
  } else if (codePointCount(words[0]) >= 2) {
    initials += codePointAt(words[0], 1);
  }
  std::string upper;
  // The root locale keeps the result independent of the user's language, such as the Turkish
  // dotted i. Upper-casing can lengthen the text: "ß" becomes "SS".
  icu::UnicodeString::fromUTF8(initials).toUpper(icu::Locale::getRoot()).toUTF8String(upper);
  return upper;
}

std::uint32_t nameToColor(std::string_view name) {
  static constexpr std::array<std::uint32_t, 6> kColors = {
      0xFFFF3B30,  // system red
      0xFF2196F3,  // blue
      0xFF4CAF50,  // green
      0xFFFF6E40,  // deep orange accent
      0xFF673AB7,  // deep purple
      0xFF009688,  // teal
  };
  // A hash of 15 gives 15 % 6 = 3, the deep orange. Reordering or resizing the table would
  // recolour existing names.
  return kColors[stringHash30(name) % kColors.size()];
}

}  // namespace ui
