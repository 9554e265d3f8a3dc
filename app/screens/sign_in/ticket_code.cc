/*
 * Stateless text routines for ticket codes and holder names. The code routines go byte by byte and
 * keep ASCII only, while the name routine steps through whole UTF-8 characters so that umlauts
 * change case too. A ticket can come in bare or inside a link; its length decides which, and a
 * value taken from a link passes the same length test again.
 */
#include "screens/sign_in/ticket_code.h"

#include <glib.h>

namespace sign_in {

namespace {

bool isAsciiAlnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
// A fixed list, so the result does not depend on the locale as isspace would.
bool isBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The first value of the query parameter `name`, decoded; none when the text is no URI or has none.
std::optional<std::string> queryParameter(const std::string& text, const char* name) {
  // The query stays percent-encoded here, so an escaped "&" inside a value does not split it;
  // g_uri_parse_params decodes after splitting.
  GUri* uri = g_uri_parse(text.c_str(), GUriFlags(G_URI_FLAGS_PARSE_RELAXED | G_URI_FLAGS_ENCODED_QUERY), nullptr);
  if (!uri) {
    // A path with a query and no scheme ("/dl?c=…") is no absolute URI; read it against a base.
    GUri* base = g_uri_parse("tavik-link:///", G_URI_FLAGS_NONE, nullptr);
    uri = g_uri_parse_relative(base, text.c_str(), GUriFlags(G_URI_FLAGS_PARSE_RELAXED | G_URI_FLAGS_ENCODED_QUERY),
                               nullptr);
    g_uri_unref(base);
  }
  if (!uri) return std::nullopt;
  std::optional<std::string> value;
  if (const char* query = g_uri_get_query(uri)) {
    if (GHashTable* params = g_uri_parse_params(query, -1, "&", G_URI_PARAMS_NONE, nullptr)) {
      // Copied into the string before the table, which owns the text, is released.
      if (auto* found = static_cast<const char*>(g_hash_table_lookup(params, name))) value = found;
      g_hash_table_unref(params);
    }
  }
  g_uri_unref(uri);
  return value;
}

}  // namespace

std::string formatLicenseCode(std::string_view text) {
  std::string kept;
  for (char c : text)
    if (isAsciiAlnum(c)) kept += c;
  std::string out;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    out += static_cast<char>(g_ascii_toupper(kept[i]));
    // The second condition avoids a dash at the end: "abcd" gives "ABCD", "abcd1" gives "ABCD-1".
    if ((i + 1) % 4 == 0 && i + 1 < kept.size()) out += '-';
  }
  return out;
}

std::string filterLicenseInput(std::string_view text) {
  std::string out;
  for (char c : text)
    if (isAsciiAlnum(c) || c == '-') out += c;
  return out;
}

std::optional<std::string> extractTicket(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string value = *text;
  // Any other length is read as a link, and without a parameter "c" there is no ticket.
  if (value.size() != 16 && value.size() != kTicketCodeLength) {
    auto code = queryParameter(value, "c");
    if (!code) return std::nullopt;
    value = *code;
  }
  if (value.size() == 16) return formatLicenseCode(value);
  // Nineteen characters are returned as they came; only the sixteen-character form is regrouped
  // and put in upper case.
  if (value.size() == kTicketCodeLength) return value;
  return std::nullopt;
}

std::string capitalizeWords(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  const std::string trimmed(text.substr(begin, end - begin));
  if (trimmed.empty()) return trimmed;
  std::string out;
  bool atWordStart = true;
  const char* p = trimmed.c_str();
  while (*p) {
    const char* next = g_utf8_next_char(p);
    const std::string piece(p, next);
    if (isBlank(static_cast<unsigned char>(*p))) {
      out += piece;
      atWordStart = true;
    } else {
      // Bytes that are not valid UTF-8 have no case to map and are copied unchanged.
      const gunichar c = g_utf8_get_char_validated(p, next - p);
      if (c == gunichar(-1) || c == gunichar(-2)) {
        out += piece;
      } else {
        char buffer[8];
        // Only blanks start a new word, and inner blanks are kept: "anna-LENA  maria" becomes
        // "Anna-lena  Maria".
        const gunichar mapped = atWordStart ? g_unichar_toupper(c) : g_unichar_tolower(c);
        // g_unichar_to_utf8 writes no terminator, so the length it returns tells append how much
        // to take.
        out.append(buffer, g_unichar_to_utf8(mapped, buffer));
      }
      atWordStart = false;
    }
    p = next;
  }
  return out;
}

}  // namespace sign_in
