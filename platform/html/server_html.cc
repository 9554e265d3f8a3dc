/*
 * Turns a server's text into label markup at a bounded cost and keeps recent results. A text first
 * goes through shownPart, which decides between HTML and plain text, cuts it and repairs its
 * UTF-8; convertShown then adds links, runs the allow-list converter, breaks long words and
 * appends the cut mark. serverHtml puts the cache between these two steps, so texts that differ
 * only behind the cut share one entry, while convertServerHtml goes straight through. The cache is
 * one static object without a lock.
 */
#include "platform/html/server_html.h"

#include <glib.h>

#include <list>
#include <unordered_map>

#include "platform/html/linkify_html.h"

namespace html {

namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Pango lays out a word too long for its line again for every line it breaks off, so a word of
// thousands of letters takes seconds; a zero-width space every 32 letters lets it break there.
// Text between tags only; an entity counts as one letter.
std::string breakLongWords(const std::string& markup) {
  // A run of 70 letters gets two breaks, before the 33rd and the 65th.
  constexpr int kLongestRun = 32;
  std::string out;
  out.reserve(markup.size() + markup.size() / 16);
  int run = 0;
  for (std::size_t i = 0; i < markup.size();) {
    const char c = markup[i];
    // Tags are copied whole, so a long href is never split, and `run` carries on across them: a
    // word that is partly bold still counts as one.
    if (c == '<') {
      const std::size_t close = markup.find('>', i);
      const std::size_t end = close == std::string::npos ? markup.size() : close + 1;
      out.append(markup, i, end - i);
      i = end;
      continue;
    }
    std::size_t length = 1;
    // An entity has to stay in one piece, as a space inside "&amp;" would make the markup invalid.
    if (c == '&') {
      const std::size_t semicolon = markup.find(';', i);
      length = semicolon == std::string::npos ? 1 : semicolon + 1 - i;
    } else if (static_cast<unsigned char>(c) >= 0x80) {
      while (i + length < markup.size() && (static_cast<unsigned char>(markup[i + length]) & 0xC0) == 0x80) ++length;
    }
    const bool blank = c == ' ' || c == '\n' || c == '\t';
    run = blank ? 0 : run + 1;
    if (run > kLongestRun) {
      out += "\u200B";
      // The current letter already belongs to the new run.
      run = 1;
    }
    out.append(markup, i, length);
    i += length;
  }
  return out;
}

struct Shown {
  std::string text;  // valid UTF-8
  bool html = false;
  bool cut = false;
};

// The part of `text` that is parsed: looks at no more than kServerTextLimit bytes of it.
Shown shownPart(std::string_view text, const ServerHtmlOptions& options) {
  // `end` only ever moves down from here, so the size limit holds whichever mark is counted below.
  std::size_t end = characterBoundary(text, kServerTextLimit);
  const std::string_view head = text.substr(0, end);
  const bool html = options.form == ServerTextForm::html || looksLikeHtml(head);
  const char mark = html ? '<' : '\n';
  const std::size_t limit = html ? kServerTagLimit : kServerLineLimit;
  std::size_t seen = 0;
  // The mark that reaches the limit is itself dropped: 399 tags or 199 line breaks remain. Closing
  // tags count too, so "<b>x</b>" uses up two.
  for (std::size_t at = head.find(mark); at != std::string_view::npos; at = head.find(mark, at + 1))
    if (++seen == limit) {
      end = at;
      break;
    }
  // The repair can lengthen the text, so whether it was cut is judged by `end` against the
  // original size.
  g_autofree char* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(end));
  return {valid, html, end < text.size()};
}

ShownHtml convertShown(const Shown& shown, const ServerHtmlOptions& options) {
  std::string source = shown.text;
  // Escaping comes before linking: the added anchors would make a plain text look like HTML, and
  // plainTextAsHtml would then leave its line breaks alone.
  if (options.form == ServerTextForm::htmlOrPeople) source = linkifyHtml(shown.html ? source : plainTextAsHtml(source));
  PangoText converted = htmlToPangoText(source, options.links, LinkTitles::targetAndForeignHost);
  ShownHtml out;
  out.markup = breakLongWords(converted.markup);
  out.showsText = converted.showsText;
  out.cut = shown.cut;
  // After the conversion, so that no element (nor the converter's depth limit) can hide it.
  if (shown.cut) out.markup += kCutMark;
  return out;
}

// The most recent texts, by their shown part and options.
class Remembered {
 public:
  static constexpr std::size_t kCapacity = 256;

  // A hit moves its entry to the front. splice relinks the node without copying it, so the
  // iterator in the index stays valid.
  std::shared_ptr<const ShownHtml> find(const std::string& key) {
    auto it = _index.find(key);
    if (it == _index.end()) return nullptr;
    _order.splice(_order.begin(), _order, it->second);
    return it->second->second;
  }

  // Only for a key that find has just missed; a second entry under one key would leave the index
  // pointing at just one of them.
  void add(std::string key, std::shared_ptr<const ShownHtml> shown) {
    _order.emplace_front(key, std::move(shown));
    _index[std::move(key)] = _order.begin();
    if (_order.size() <= kCapacity) return;
    // The index entry goes first, because its key is read from the list entry about to be removed.
    _index.erase(_order.back().first);
    _order.pop_back();
  }

  std::size_t conversions = 0;

 private:
  using Entry = std::pair<std::string, std::shared_ptr<const ShownHtml>>;
  std::list<Entry> _order;
  std::unordered_map<std::string, std::list<Entry>::iterator> _index;
};

Remembered& remembered() {
  static Remembered cache;
  return cache;
}

}  // namespace

std::size_t characterBoundary(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  // text[end] is the first byte left out; while it continues a character, that character's start
  // must go as well. With limit 2, "aé" (three bytes) gives 1.
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return end;
}

bool looksLikeHtml(std::string_view text) {
  // One pass: a candidate closes when any ">" follows its first letter, so the last ">" decides.
  const std::size_t lastClose = text.rfind('>');
  if (lastClose == std::string_view::npos) return false;
  // A "<" behind the last ">" can never close. "a < b > c" is plain text because of the blank, but
  // "2<b and c>d" counts as HTML.
  for (std::size_t at = text.find('<'); at != std::string_view::npos && at < lastClose; at = text.find('<', at + 1)) {
    std::size_t letter = at + 1;
    if (letter < text.size() && text[letter] == '/') ++letter;
    if (letter < text.size() && isAsciiLetter(text[letter]) && lastClose > letter) return true;
  }
  return false;
}

std::string plainTextAsHtml(std::string_view text) {
  if (looksLikeHtml(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '\n') out += "<br>";
    else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    else out += c;
  }
  return out;
}

ShownHtml convertServerHtml(std::string_view text, const ServerHtmlOptions& options) {
  return convertShown(shownPart(text, options), options);
}

std::shared_ptr<const ShownHtml> serverHtml(std::string_view text, const ServerHtmlOptions& options) {
  Shown shown = shownPart(text, options);
  std::string key;
  key.reserve(shown.text.size() + 3);
  // Whatever changes the markup must be part of the key. With default options an uncut "Hi" has
  // the key "00=Hi"; the cut flag is needed because only a cut text gets the mark.
  key += static_cast<char>('0' + static_cast<int>(options.form));
  key += static_cast<char>('0' + static_cast<int>(options.links));
  key += shown.cut ? '+' : '=';
  key += shown.text;
  auto& cache = remembered();
  if (auto found = cache.find(key)) return found;
  ++cache.conversions;
  auto made = std::make_shared<const ShownHtml>(convertShown(shown, options));
  // The caller shares ownership, so a result still in use outlives its removal from the cache.
  cache.add(std::move(key), made);
  return made;
}

std::size_t serverHtmlConversions() { return remembered().conversions; }

}  // namespace html
