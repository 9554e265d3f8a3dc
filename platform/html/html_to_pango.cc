/*
 * Converts HTML into markup for a GTK label. Gumbo parses the input, and Writer walks the tree
 * recursively, appending to one output string: inline tags become Pango tags, blocks become line
 * breaks, list items get markers, and accepted links become anchors. Writer's flags carry the
 * state of blanks, lists, preformatted text and links from one node to the next, so nodes must be
 * visited in document order.
 */
#include "platform/html/html_to_pango.h"

#include <glib.h>
#include <gumbo.h>

#include <string>
#include <vector>

namespace html {
namespace {

// Nesting beyond this gives nothing further: the walk recurses, and the text comes from outside.
constexpr int kMaxDepth = 200;

// Maps an HTML tag to the markup written before and after its children; both halves must match, or
// the label's markup does not parse.
struct Inline {
  GumboTag tag;
  const char* open;
  const char* close;
};

// clang-format off
constexpr Inline kInline[] = {
    {GUMBO_TAG_B, "<b>", "</b>"},          {GUMBO_TAG_STRONG, "<b>", "</b>"},
    {GUMBO_TAG_I, "<i>", "</i>"},          {GUMBO_TAG_EM, "<i>", "</i>"},
    {GUMBO_TAG_CITE, "<i>", "</i>"},       {GUMBO_TAG_U, "<u>", "</u>"},
    {GUMBO_TAG_INS, "<u>", "</u>"},        {GUMBO_TAG_S, "<s>", "</s>"},
    {GUMBO_TAG_STRIKE, "<s>", "</s>"},     {GUMBO_TAG_DEL, "<s>", "</s>"},
    {GUMBO_TAG_CODE, "<tt>", "</tt>"},     {GUMBO_TAG_TT, "<tt>", "</tt>"},
    {GUMBO_TAG_KBD, "<tt>", "</tt>"},      {GUMBO_TAG_SUB, "<sub>", "</sub>"},
    {GUMBO_TAG_SUP, "<sup>", "</sup>"},    {GUMBO_TAG_SMALL, "<small>", "</small>"},
    {GUMBO_TAG_BIG, "<big>", "</big>"},    {GUMBO_TAG_MARK, "<span background=\"#FFF59D\">", "</span>"},
};
// clang-format on

bool isDropped(GumboTag tag) {
  // These elements vanish with their whole subtree, so script source or fallback content does not
  // show up as text.
  switch (tag) {
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_HEAD:
    case GUMBO_TAG_TITLE:
    case GUMBO_TAG_TEMPLATE:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_FRAME:
    case GUMBO_TAG_FRAMESET:
    case GUMBO_TAG_OBJECT:
    case GUMBO_TAG_EMBED:
    case GUMBO_TAG_NOSCRIPT:
    case GUMBO_TAG_SVG:
    case GUMBO_TAG_MATH:
    case GUMBO_TAG_IMG:
    case GUMBO_TAG_VIDEO:
    case GUMBO_TAG_AUDIO:
    case GUMBO_TAG_CANVAS:
    case GUMBO_TAG_SELECT:
    case GUMBO_TAG_TEXTAREA:
    case GUMBO_TAG_BUTTON:
    case GUMBO_TAG_INPUT:
    case GUMBO_TAG_APPLET: return true;
    default: return false;
  }
}

bool isBlock(GumboTag tag) {
  // Tags in none of the tables, such as a table cell or a span, are transparent: their children
  // are written without a break.
  switch (tag) {
    case GUMBO_TAG_P:
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
    case GUMBO_TAG_UL:
    case GUMBO_TAG_OL:
    case GUMBO_TAG_TABLE:
    case GUMBO_TAG_TR:
    case GUMBO_TAG_SECTION:
    case GUMBO_TAG_ARTICLE:
    case GUMBO_TAG_HEADER:
    case GUMBO_TAG_FOOTER:
    case GUMBO_TAG_HR: return true;
    default: return false;
  }
}

// Relies on gumbo numbering H1 to H6 consecutively.
bool isHeading(GumboTag tag) { return tag >= GUMBO_TAG_H1 && tag <= GUMBO_TAG_H6; }

bool isLinkAddress(const char* href, LinkAddresses links) {
  g_autofree char* scheme = g_uri_parse_scheme(href);
  // A relative address such as "/login" has no scheme and does not become a link.
  if (!scheme) return false;
  if (links == LinkAddresses::anyWithScheme) return true;
  for (const char* allowed : {"http", "https", "mailto", "tel"})
    if (g_ascii_strcasecmp(scheme, allowed) == 0) return true;
  return false;
}

std::string escaped(std::string_view text) {
  // The returned string is a copy, made before the GLib buffer is released.
  g_autofree char* out = g_markup_escape_text(text.data(), static_cast<gssize>(text.size()));
  return out;
}

// The host of a web address, lower case without a leading "www."; empty for anything else.
// A shown text may also name one bare ("www.x.at", "x.at/login": one word with a dot and no
// "@", read as https).
enum class AddressForm { target, shownText };
std::string webHost(std::string_view address, AddressForm form) {
  std::string text(address);
  const auto first = text.find_first_not_of(" \t\n");
  if (first == std::string::npos) return {};
  text = text.substr(first, text.find_last_not_of(" \t\n") - first + 1);
  const bool bare = text.find("://") == std::string::npos && text.find_first_of(" \t\n@") == std::string::npos &&
                    text.find('.') != std::string::npos;
  if (form == AddressForm::shownText && bare) text = "https://" + text;
  if (g_ascii_strncasecmp(text.c_str(), "http://", 7) != 0 && g_ascii_strncasecmp(text.c_str(), "https://", 8) != 0)
    return {};
  GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_PARSE_RELAXED, nullptr);
  if (!uri) return {};
  std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
  g_uri_unref(uri);
  g_autofree char* lower = g_ascii_strdown(host.c_str(), -1);
  host = lower;
  // rfind from position 0 tests for the prefix alone.
  if (host.rfind("www.", 0) == 0) host.erase(0, 4);
  return host;
}

// What of a text shows: anything but blanks and no-break spaces.
bool showsSomething(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f' || c == '\v') continue;
    if (text.compare(i, 2, "\xC2\xA0") == 0) {
      // Together with the loop's own step this passes both bytes of the no-break space.
      ++i;
      continue;
    }
    return true;
  }
  return false;
}

// Builds the markup for one document. The string ends without trailing blanks or breaks, and take
// moves it out, so it can be taken once.
class Writer {
 public:
  Writer(LinkAddresses links, LinkTitles titles) : _links(links), _titles(titles) {}

  bool showsText() const { return _showsText; }

  std::string take() {
    while (!_out.empty() && (_out.back() == '\n' || _out.back() == ' ')) _out.pop_back();
    return std::move(_out);
  }

  void node(const GumboNode* node, int depth) {
    // Skipping a node here leaves the markup balanced, because an element writes its opening and
    // closing tags in the same call.
    if (depth > kMaxDepth) return;
    switch (node->type) {
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_CDATA:
      case GUMBO_NODE_WHITESPACE: text(node->v.text.text); return;
      case GUMBO_NODE_DOCUMENT: children(&node->v.document.children, depth); return;
      case GUMBO_NODE_ELEMENT:
      case GUMBO_NODE_TEMPLATE: element(node, depth); return;
      case GUMBO_NODE_COMMENT: return;
    }
  }

 private:
  struct List {
    bool ordered;
    int next;
  };

  void children(const GumboVector* list, int depth) {
    for (unsigned i = 0; i < list->length; ++i) node(static_cast<const GumboNode*>(list->data[i]), depth + 1);
  }

  void text(std::string_view raw) {
    // Tracked apart from the output, since markers are output too: an empty list item writes "•"
    // although the HTML has no text to show.
    if (!_showsText) _showsText = showsSomething(raw);
    // Collected raw, before escaping and collapsing, because webHost compares it as an address.
    if (_inLink) _linkText += raw;
    // Inside preformatted text, blanks and line breaks are kept as they are.
    if (_pre > 0) {
      _out += escaped(raw);
      _space = false;
      return;
    }
    std::string collapsed;
    for (char c : raw) {
      if (c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f') {
        // _space remembers a blank across nodes, which the last output character cannot show once
        // a tag follows it: "a <b> b</b>" gives one blank, not two.
        if (!_space && !(collapsed.empty() && atLineStart())) collapsed += ' ';
        _space = true;
      } else {
        collapsed += c;
        _space = false;
      }
    }
    _out += escaped(collapsed);
  }

  bool atLineStart() const { return _out.empty() || _out.back() == '\n'; }

  void lineBreak() {
    while (!_out.empty() && _out.back() == ' ') _out.pop_back();
    _out += '\n';
    // Counts as a blank already written, so "a <br> b" becomes "a" and "b" on two lines without
    // stray blanks.
    _space = true;
  }

  // A blank line before the next block, none at the very start.
  void blockBreak() {
    while (!_out.empty() && _out.back() == ' ') _out.pop_back();
    if (_out.empty()) return;
    if (_out.back() != '\n') _out += '\n';
    // Outside lists a second newline makes the blank line: "a" becomes "a\n\n", and a repeated
    // call adds nothing. Within a list one newline is enough.
    if (_lists.empty() && (_out.size() < 2 || _out[_out.size() - 2] != '\n')) _out += '\n';
    _space = true;
  }

  void element(const GumboNode* node, int depth) {
    const GumboElement& e = node->v.element;
    if (isDropped(e.tag)) return;
    if (e.tag == GUMBO_TAG_BR) return lineBreak();
    for (const Inline& style : kInline) {
      // An inline style is written around its children and ends the handling of the element.
      if (style.tag != e.tag) continue;
      _out += style.open;
      children(&e.children, depth);
      _out += style.close;
      return;
    }
    if (e.tag == GUMBO_TAG_A) return anchor(node, depth);
    if (e.tag == GUMBO_TAG_LI) return listItem(node, depth);
    if (!isBlock(e.tag)) return children(&e.children, depth);

    blockBreak();
    if (e.tag == GUMBO_TAG_HR) return;
    const bool list = e.tag == GUMBO_TAG_UL || e.tag == GUMBO_TAG_OL;
    // Pushed after the first break and popped before the last, so an outermost list has blank
    // lines around it while a nested one stays tight. Numbering starts at 1 for each list.
    if (list) _lists.push_back({e.tag == GUMBO_TAG_OL, 1});
    if (e.tag == GUMBO_TAG_PRE) ++_pre;
    if (isHeading(e.tag)) _out += "<b>";
    children(&e.children, depth);
    if (isHeading(e.tag)) _out += "</b>";
    if (e.tag == GUMBO_TAG_PRE) --_pre;
    if (list) _lists.pop_back();
    blockBreak();
  }

  void listItem(const GumboNode* node, int depth) {
    if (!atLineStart()) lineBreak();
    const std::size_t level = _lists.empty() ? 1 : _lists.size();
    // Two blanks for each level below the first: the second item of an ordered list inside another
    // list starts with "  2. ".
    _out += std::string(2 * (level - 1), ' ');
    if (!_lists.empty() && _lists.back().ordered) {
      _out += std::to_string(_lists.back().next++) + ". ";
    } else {
      _out += "• ";
    }
    _space = true;
    children(&node->v.element.children, depth);
    // An item that ended in a nested list is at a line start already and needs no further break.
    if (!atLineStart()) lineBreak();
  }

  void anchor(const GumboNode* node, int depth) {
    const GumboAttribute* href = gumbo_get_attribute(&node->v.element.attributes, "href");
    // A label cannot nest links; the inner anchor shows as text of the outer one.
    if (_inLink || !href || !isLinkAddress(href->value, _links)) return children(&node->v.element.children, depth);
    _inLink = true;
    _linkText.clear();
    // Escaping covers quotes as well, so the address cannot end the attribute early.
    const std::string target = escaped(href->value);
    _out += "<a href=\"" + target + "\"";
    if (_titles == LinkTitles::targetAndForeignHost) _out += " title=\"" + target + "\"";
    _out += ">";
    children(&node->v.element.children, depth);
    _out += "</a>";
    _inLink = false;
    if (_titles != LinkTitles::targetAndForeignHost) return;
    const std::string shown = webHost(_linkText, AddressForm::shownText);
    const std::string opened = webHost(href->value, AddressForm::target);
    if (!shown.empty() && shown != opened) {
      g_autofree char* host = nullptr;
      if (GUri* uri = g_uri_parse(href->value, G_URI_FLAGS_PARSE_RELAXED, nullptr)) {
        host = g_strdup(g_uri_get_host(uri) ? g_uri_get_host(uri) : "");
        g_uri_unref(uri);
      }
      // A target without a host, such as a mailto address, is named in full.
      const std::string named = host && *host ? std::string(host) : std::string(href->value);
      _out += " (" + escaped(named) + ")";
      // The output now ends in ")", so a blank that follows must be kept.
      _space = false;
    }
  }

  LinkAddresses _links;
  LinkTitles _titles;
  std::string _linkText;
  bool _showsText = false;
  std::string _out;
  std::vector<List> _lists;
  int _pre = 0;
  bool _space = true;
  bool _inLink = false;
};

}  // namespace

PangoText htmlToPangoText(std::string_view html, LinkAddresses links, LinkTitles titles) {
  GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
  Writer writer(links, titles);
  writer.node(output->document, 0);
  // Writer has copied what it needs, so the tree can go before the result is taken.
  gumbo_destroy_output(&kGumboDefaultOptions, output);
  const bool shows = writer.showsText();
  return {writer.take(), shows};
}

std::string htmlToPango(std::string_view html, LinkAddresses links, LinkTitles titles) {
  return htmlToPangoText(html, links, titles).markup;
}

}  // namespace html
