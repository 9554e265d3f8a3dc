#include "platform/html/linkify_html.h"

#include <algorithm>

namespace html {
namespace {

// Hand-written scans: the texts come from other people, and a backtracking matcher recurses
// once per character, so a long address or an unclosed tag would end the program.

bool isTrailingPunctuation(char c) { return c == '.' || c == ',' || c == ';' || c == ':' || c == '!' || c == '?'; }

// What may follow a scheme or "www." in an address: anything but blanks, angle brackets and quotes.
bool isAddressChar(char c) {
  switch (c) {
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case '<':
    case '>':
    case '"':
    case '\'': return false;
    default: return true;
  }
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsWithNoCase(std::string_view text, std::size_t at, std::string_view prefix) {
  if (text.size() - at < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (lowerAscii(text[at + i]) != prefix[i]) return false;
  return true;
}

// The length of "http://", "https://" or "www." at `at` when an address character follows it, else 0.
std::size_t addressStartAt(std::string_view text, std::size_t at) {
  for (std::string_view prefix : {"https://", "http://", "www."}) {
    if (startsWithNoCase(text, at, prefix) && at + prefix.size() < text.size() && isAddressChar(text[at + prefix.size()]))
      return prefix.size();
  }
  return 0;
}

std::string linkifyText(std::string_view text) {
  std::string out;
  std::size_t last = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t prefix = addressStartAt(text, at);
    if (prefix == 0) {
      ++at;
      continue;
    }
    std::size_t end = at + prefix;
    while (end < text.size() && isAddressChar(text[end])) ++end;
    // Trailing punctuation and a closing parenthesis without an opening one stay outside. The
    // characters moved out are never "(", so whether the address holds one is decided once.
    const bool hasOpening = text.substr(at, end - at).find('(') != std::string_view::npos;
    std::size_t cut = end;
    while (cut > at) {
      if (isTrailingPunctuation(text[cut - 1])) {
        --cut;
      } else if (text[cut - 1] == ')' && !hasOpening) {
        --cut;
      } else {
        break;
      }
    }
    const std::string_view address = text.substr(at, cut - at);
    out.append(text.substr(last, at - last));
    out += "<a href=\"";
    if (startsWithNoCase(address, 0, "www.")) out += "https://";
    out.append(address);
    out += "\">";
    out.append(address);
    out += "</a>";
    out.append(text.substr(cut, end - cut));
    last = at = end;
  }
  out.append(text.substr(last));
  return out;
}

bool isAnchorOpening(std::string_view tag) {
  return startsWithNoCase(tag, 0, "<a>") ? tag.size() == 3 : startsWithNoCase(tag, 0, "<a ");
}

}  // namespace

std::string linkifyHtml(std::string_view html) {
  std::string out;
  int depth = 0;
  std::size_t last = 0;
  while (true) {
    const std::size_t start = html.find('<', last);
    // An opening bracket without a closing one after it is text, and so is everything after it.
    const std::size_t close = start == std::string_view::npos ? start : html.find('>', start + 1);
    if (close == std::string_view::npos) break;
    const auto between = html.substr(last, start - last);
    if (depth == 0) out += linkifyText(between);
    else out.append(between);
    const auto tag = html.substr(start, close + 1 - start);
    if (isAnchorOpening(tag)) {
      ++depth;
    } else if (startsWithNoCase(tag, 0, "</a") && depth > 0) {
      --depth;
    }
    out.append(tag);
    last = close + 1;
  }
  const auto rest = html.substr(last);
  if (depth == 0) out += linkifyText(rest);
  else out.append(rest);
  return out;
}

}  // namespace html
