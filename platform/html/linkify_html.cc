#include "platform/html/linkify_html.h"

#include <algorithm>
#include <regex>

namespace html {
namespace {

const std::regex& tagPattern() {
  static const std::regex pattern("<[^>]*>");
  return pattern;
}

const std::regex& urlPattern() {
  static const std::regex pattern(R"((?:https?://|www\.)[^\s<>"']+)", std::regex::icase);
  return pattern;
}

bool isTrailingPunctuation(char c) {
  return c == '.' || c == ',' || c == ';' || c == ':' || c == '!' || c == '?';
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string linkifyText(std::string_view text) {
  std::string out;
  auto begin = text.begin();
  auto last = begin;
  for (std::cregex_iterator it(text.data(), text.data() + text.size(), urlPattern()), end; it != end; ++it) {
    const auto& match = *it;
    out.append(last, begin + match.position(0));
    std::string address = match.str(0);
    std::string trailing;
    while (!address.empty()) {
      if (isTrailingPunctuation(address.back())) {
        auto cut = address.size();
        while (cut > 0 && isTrailingPunctuation(address[cut - 1])) --cut;
        trailing.insert(0, address.substr(cut));
        address.resize(cut);
      } else if (address.back() == ')' && address.find('(') == std::string::npos) {
        trailing.insert(0, ")");
        address.pop_back();
      } else {
        break;
      }
    }
    const bool bareWww = lower(std::string_view(address).substr(0, 4)) == "www.";
    const std::string href = bareWww ? "https://" + address : address;
    out += "<a href=\"" + href + "\">" + address + "</a>" + trailing;
    last = begin + match.position(0) + match.length(0);
  }
  out.append(last, text.end());
  return out;
}

}  // namespace

std::string linkifyHtml(std::string_view html) {
  std::string out;
  int depth = 0;
  std::size_t last = 0;
  for (std::cregex_iterator it(html.data(), html.data() + html.size(), tagPattern()), end; it != end; ++it) {
    const auto& match = *it;
    const auto start = static_cast<std::size_t>(match.position(0));
    const auto between = html.substr(last, start - last);
    out += depth == 0 ? linkifyText(between) : std::string(between);
    const std::string tag = lower(match.str(0));
    if (tag == "<a>" || tag.rfind("<a ", 0) == 0) {
      ++depth;
    } else if (tag.rfind("</a", 0) == 0 && depth > 0) {
      --depth;
    }
    out += match.str(0);
    last = start + static_cast<std::size_t>(match.length(0));
  }
  const auto rest = html.substr(last);
  out += depth == 0 ? linkifyText(rest) : std::string(rest);
  return out;
}

}  // namespace html
