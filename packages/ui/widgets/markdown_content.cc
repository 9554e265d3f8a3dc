/*
 * Prepares article Markdown for display and interprets the addresses found in it. The text
 * functions drop marked lines, fill in placeholders and cut the text into plain pieces and embeds,
 * each in a forward scan that copies what it does not recognise. The address functions parse with
 * GLib's URI functions and derive a kind, a picture description, a video address or an article id.
 * They share no state, and an address they cannot use gives an empty result or a plain fallback
 * instead of an exception.
 */
#include "ui/widgets/markdown_content.h"

#include <glib.h>

#include <algorithm>
#include <memory>

#include "ui/widgets/string_hash.h"

namespace ui {
namespace {

struct UriDeleter {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using UriPtr = std::unique_ptr<GUri, UriDeleter>;

// Gives null when the address does not parse, which includes one without a scheme. Components keep
// their percent escapes, so callers decode them where needed. The copy supplies the terminating
// zero that a string_view does not promise.
UriPtr parsed(std::string_view address) {
  const std::string text(address);
  return UriPtr(g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, nullptr));
}

// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 characters stay intact.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = g_ascii_tolower(c);
  return out;
}

std::string trimmedBlanks(std::string_view text) {
  const auto begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return {};
  return std::string(text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1));
}

// Looks at the scheme alone, so it can also answer for an address that the full parse rejects.
std::string schemeOf(std::string_view address) {
  const std::string text(address);
  g_autofree char* scheme = g_uri_parse_scheme(text.c_str());
  return scheme ? lower(scheme) : std::string();
}

std::string pathOf(std::string_view address) {
  auto uri = parsed(address);
  return uri ? g_uri_get_path(uri.get()) : std::string();
}

std::string hostOf(GUri* uri) {
  const char* host = g_uri_get_host(uri);
  return host ? lower(host) : std::string();
}

// `from` must not be empty, or the search would match without advancing. Normally the scan resumes
// after the inserted text; for slashes it stays in place, so "a///b" becomes "a//b" and then
// "a/b".
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    if (from == "//" && to == "/") continue;  // "///" collapses fully
    at += to.size();
  }
}

// Asset paths are relative and stay below the bundle's root.
bool isInsideBundle(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos) return false;
  std::size_t start = 0;
  // The bound includes the size itself, so the empty segment after a trailing slash is still
  // visited. Whole segments are compared: "a/../b" is refused, while "a..b" passes.
  while (start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    const auto segment = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (segment == ".." || segment == ".") return false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}

}  // namespace

std::string dropToDoLines(std::string_view markdown) {
  std::string out;
  bool first = true;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = markdown.find('\n', start);
    const auto line = markdown.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (line.find("#ToDo") == std::string_view::npos) {
      if (!first) out += '\n';
      out += line;
      first = false;
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

std::string replacePlaceholders(std::string_view text,
                                const std::function<std::optional<std::string>(std::string_view)>& valueOf) {
  // A scan by hand: article texts come from the server, and a backtracking matcher recurses once
  // per character. A name is ASCII letters, digits and underscores between two percent signs.
  auto isNameChar = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  };
  std::string out;
  std::size_t last = 0;
  std::size_t from = 0;
  while (true) {
    const std::size_t open = text.find('%', from);
    if (open == std::string_view::npos) break;
    std::size_t end = open + 1;
    while (end < text.size() && isNameChar(text[end])) ++end;
    // In "50% of %name%" the first sign is followed by a blank and is skipped. `last` stays at 0,
    // so "50% of " is copied whole once the real placeholder is found.
    if (end == open + 1 || end == text.size() || text[end] != '%') {
      // No name closes here; a later candidate starts at the next percent sign, which lies at
      // or after `end` unless the name was empty.
      from = std::max(open + 1, end);
      continue;
    }
    out.append(text.substr(last, open - last));
    const auto value = valueOf(text.substr(open + 1, end - open - 1));
    // An unknown name stays as written, percent signs included. Inserted values are not scanned
    // again, and the closing sign is used up: in "%a%b%" only `a` is a placeholder.
    if (value) out += *value;
    else out.append(text.substr(open, end + 1 - open));
    last = from = end + 1;
  }
  out.append(text.substr(last));
  return out;
}

// Splitting always yields at least one item, even for empty content, so front() is valid. "tip,
// a,b" gives the name "tip" and the items "tip", " a" and "b"; only the name is trimmed.
MarkdownEmbed parseEmbed(std::string_view content) {
  MarkdownEmbed embed;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = content.find(',', start);
    embed.items.emplace_back(
        content.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  embed.name = trimmedBlanks(embed.items.front());
  return embed;
}

std::vector<MarkdownPiece> splitEmbeds(std::string_view text) {
  // A scan by hand, for the same reason as the placeholders. An embed is the shortest content
  // between the two tags on one line. The next closing tag and the next line end are found once
  // and reused for every opening before them, so unclosed openings cost no second pass.
  static constexpr std::string_view kOpen = "<tavik-widget>";
  static constexpr std::string_view kClose = "</tavik-widget>";
  std::vector<MarkdownPiece> pieces;
  std::size_t last = 0;
  std::size_t from = 0;
  std::size_t close = 0, lineEnd = 0;
  bool looked = false;
  while (true) {
    const std::size_t open = text.find(kOpen, from);
    if (open == std::string_view::npos) break;
    const std::size_t content = open + kOpen.size();
    // A found position is searched again only once it lies before the current content. This keeps
    // the scan linear in the text's length.
    if (!looked || (close != std::string_view::npos && close < content)) close = text.find(kClose, content);
    if (!looked || (lineEnd != std::string_view::npos && lineEnd < content)) lineEnd = text.find_first_of("\n\r", content);
    looked = true;
    if (close == std::string_view::npos) break;  // no closing tag follows, so no later opening matches either
    // The embed would span lines, so the opening tag remains ordinary text: `last` is not moved
    // and the next text piece includes it.
    if (lineEnd != std::string_view::npos && lineEnd < close) {
      from = open + 1;
      continue;
    }
    if (open > last) pieces.push_back({std::string(text.substr(last, open - last)), {}});
    pieces.push_back({{}, parseEmbed(text.substr(content, close - content))});
    last = from = close + kClose.size();
  }
  // The result is never empty: an empty text gives one empty piece. A text that ends with an embed
  // gets no empty piece after it.
  if (last < text.size() || pieces.empty()) pieces.push_back({std::string(text.substr(last)), {}});
  return pieces;
}

MarkdownImageKind imageKindOf(std::string_view address) {
  if (schemeOf(address) == "help") return MarkdownImageKind::articleLink;
  const std::string path = lower(pathOf(address));
  if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".mp4") == 0) return MarkdownImageKind::video;
  return MarkdownImageKind::picture;
}

std::optional<MarkdownPicture> pictureOf(std::string_view address) {
  auto uri = parsed(address);
  MarkdownPicture picture;
  std::string withoutQuery(address.substr(0, address.find_first_of("?#")));
  if (uri && lower(g_uri_get_scheme(uri.get())) == "assets") {
    // Address parsing folds ".." away silently; an address that tries it is refused as written.
    const std::string raw(address.substr(0, address.find_first_of("?#")));
    // Decoded before the check, so a ".." written as "%2e%2e" is found too. A malformed escape
    // gives null and refuses the address.
    g_autofree char* rawUnescaped = g_uri_unescape_string(raw.c_str(), nullptr);
    // The colon's index in the raw text also holds in the decoded one, since a scheme contains no
    // escapes.
    const std::string rawPath = rawUnescaped ? std::string(rawUnescaped).substr(raw.find(':') + 1) : std::string();
    if (!rawUnescaped || rawPath.find("/../") != std::string::npos || rawPath.find("/./") != std::string::npos ||
        rawPath.ends_with("/..") || rawPath.ends_with("/.") || rawPath.find('\\') != std::string::npos)
      return std::nullopt;
    std::string path = hostOf(uri.get()) + "/" + g_uri_get_path(uri.get());
    replaceAll(path, "//", "/");
    g_autofree char* unescaped = g_uri_unescape_string(path.c_str(), nullptr);
    if (!unescaped || !isInsideBundle(unescaped)) return std::nullopt;
    picture.address = unescaped;
    picture.fromAssets = true;
  } else {
    picture.address = withoutQuery;
  }
  const char* query = uri ? g_uri_get_query(uri.get()) : nullptr;
  if (query) {
    // The query is still encoded here and is decoded after splitting, so an escaped "&" stays
    // inside its value. If it cannot be parsed, every parameter counts as absent.
    g_autoptr(GHashTable) params = g_uri_parse_params(query, -1, "&", G_URI_PARAMS_NONE, nullptr);
    auto param = [&params](const char* name) -> std::optional<std::string> {
      if (!params) return std::nullopt;
      auto* value = static_cast<const char*>(g_hash_table_lookup(params, name));
      return value ? std::optional<std::string>(value) : std::nullopt;
    };
    // The whole text must be a number: "120" gives 120, "120px" nothing. The ASCII conversion
    // expects a decimal point even where the locale uses a comma.
    auto number = [](const std::optional<std::string>& text) -> std::optional<double> {
      if (!text || text->empty()) return std::nullopt;
      char* end = nullptr;
      const double value = g_ascii_strtod(text->c_str(), &end);
      if (*end != '\0') return std::nullopt;
      return value;
    };
    if (auto align = param("align")) {
      const std::string a = lower(*align);
      // An unrecognised value means centre; without the parameter the struct's default stays.
      picture.align = a == "left" ? ImageAlign::left : a == "right" ? ImageAlign::right : ImageAlign::center;
    }
    picture.width = number(param("width"));
    picture.height = number(param("height"));
    if (auto clickable = param("clickable")) picture.clickable = lower(*clickable) != "false";
  }
  // Taken from the address without its query, so the same picture at two widths gets the same tag.
  picture.heroTag = std::to_string(stringHash30(picture.address));
  return picture;
}

// Accepts only http and https addresses with a host, and returns them unchanged, query included.
std::optional<std::string> playableVideoAddress(std::string_view address) {
  const std::string scheme = schemeOf(address);
  if (scheme != "http" && scheme != "https") return std::nullopt;
  auto uri = parsed(address);
  if (!uri || hostOf(uri.get()).empty()) return std::nullopt;
  return std::string(address);
}

std::string articleIdOf(std::string_view address) {
  auto uri = parsed(address);
  if (!uri) return {};
  std::string id = hostOf(uri.get()) + g_uri_get_path(uri.get());
  replaceAll(id, ".md", "");
  return id;
}

}  // namespace ui
