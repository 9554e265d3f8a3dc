/*
 * Parses HTML with gumbo, collects the text below the body in document order, and trims blanks
 * from both ends. The result is empty when the parse tree has no body or the body holds nothing
 * but blanks.
 */
#include "platform/html/html_plain_text.h"

#include <gumbo.h>

#include <vector>

namespace html {

namespace {

const GumboNode* bodyOf(const GumboNode* root) {
  if (root->type != GUMBO_NODE_ELEMENT) return nullptr;
  const GumboVector& children = root->v.element.children;
  for (unsigned i = 0; i < children.length; ++i) {
    const auto* child = static_cast<const GumboNode*>(children.data[i]);
    if (child->type == GUMBO_NODE_ELEMENT && child->v.element.tag == GUMBO_TAG_BODY) return child;
  }
  return nullptr;
}

}  // namespace

std::string htmlToPlainText(std::string_view html) {
  GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
  std::string text;
  // An explicit stack: server HTML may nest deeper than the call stack should.
  std::vector<const GumboNode*> pending;
  if (const GumboNode* body = bodyOf(output->root)) pending.push_back(body);
  while (!pending.empty()) {
    const GumboNode* node = pending.back();
    pending.pop_back();
    switch (node->type) {
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_WHITESPACE:
      case GUMBO_NODE_CDATA: text += node->v.text.text; break;
      case GUMBO_NODE_ELEMENT: {
        if (node->v.element.tag == GUMBO_TAG_BR) text += '\n';
        const GumboVector& children = node->v.element.children;
        // Pushed last to first, so the first child is popped next: for "a<br>b" the stack yields
        // "a", the break, then "b".
        for (unsigned i = children.length; i-- > 0;) pending.push_back(static_cast<const GumboNode*>(children.data[i]));
        break;
      }
      default: break;
    }
  }
  // The node texts belong to the parse output; they have been copied into the string by now.
  gumbo_destroy_output(&kGumboDefaultOptions, output);
  // Trimmed of blanks and no-break spaces alike, as "&nbsp;" alone shows nothing either.
  auto blankAt = [&text](std::size_t i) -> std::size_t {
    if (std::string_view(" \t\n\r\f\v").find(text[i]) != std::string_view::npos) return 1;
    // A no-break space is two bytes in UTF-8, so the caller must step over both.
    if (text.compare(i, 2, "\xC2\xA0") == 0) return 2;
    return 0;
  };
  std::size_t begin = 0;
  while (begin < text.size())
    if (std::size_t n = blankAt(begin)) begin += n;
    else break;
  std::size_t end = text.size();
  // The end stops at begin, so a text of blanks alone gives an empty string and the two-byte test
  // stays inside what is left.
  while (end > begin) {
    if (std::string_view(" \t\n\r\f\v").find(text[end - 1]) != std::string_view::npos) --end;
    else if (end - begin >= 2 && text.compare(end - 2, 2, "\xC2\xA0") == 0) end -= 2;
    else break;
  }
  return text.substr(begin, end - begin);
}

}  // namespace html
