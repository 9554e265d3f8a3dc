// The one way server text shown as HTML reaches a label (chat messages, a school's opening
// times, help texts, any later field): cut before it is parsed, parsed once per distinct text,
// through the allow-list converter.
//
// The cut comes first because the parser's cost grows with the square of the nesting (10,000
// nested <div> took 800 MB and seconds, 30,000 nested <b> aborted inside the parser), and a label
// of megabytes takes seconds to lay out and stands taller than a window can draw.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/html/html_to_pango.h"

namespace html {

// A text is cut (at a character boundary) at 8 KiB, before its 400th tag ("<"), and a text that
// is no HTML at its 200th line break; what is shown of a cut text ends in kCutMark.
inline constexpr std::size_t kServerTextLimit = 8 * 1024;
inline constexpr std::size_t kServerTagLimit = 400;
inline constexpr std::size_t kServerLineLimit = 200;
inline constexpr std::string_view kCutMark = "…";

enum class ServerTextForm {
  html,          // always HTML (opening times): line breaks are blanks, as in a browser
  htmlOrPeople,  // written by people (chat): a text without tags keeps its line breaks, and bare
                 // web addresses become links
};

struct ServerHtmlOptions {
  ServerTextForm form = ServerTextForm::html;
  LinkAddresses links = LinkAddresses::webAndContact;
  bool operator==(const ServerHtmlOptions&) const = default;
};

struct ShownHtml {
  // Markup for gtk_label_set_markup: every link carries its target as its title (the tooltip),
  // and a link whose text names another host than its target has the target's host after it.
  std::string markup;
  // Whether anything visible remains (text other than blanks and no-break spaces).
  bool showsText = false;
  // Whether the text was cut; the markup then ends in kCutMark.
  bool cut = false;
};

// Something that looks like an HTML tag: "<", an optional "/", a letter, anything but ">", ">".
bool looksLikeHtml(std::string_view text);
// HTML as it stands; plain text with "&", "<" and ">" escaped and line breaks as "<br>".
std::string plainTextAsHtml(std::string_view text);
// The longest prefix of at most `limit` bytes that does not end inside a UTF-8 sequence.
std::size_t characterBoundary(std::string_view text, std::size_t limit);

// Converts without remembering; costs at most what a text of kServerTextLimit bytes costs,
// whatever the length of `text`. Never fails.
ShownHtml convertServerHtml(std::string_view text, const ServerHtmlOptions& options = {});

// The same, remembered by the shown part of the text and the options for the life of the
// process (the most recent few hundred texts), so a page rebuilt for every change of its
// provider parses its fields once. Main thread only.
std::shared_ptr<const ShownHtml> serverHtml(std::string_view text, const ServerHtmlOptions& options = {});
// How many conversions serverHtml has made, for tests of the remembering.
std::size_t serverHtmlConversions();

}  // namespace html
