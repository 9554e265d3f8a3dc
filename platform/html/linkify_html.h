// Bare web addresses in an HTML text turned into links, for chat messages written by people.
#pragma once

#include <string>
#include <string_view>

namespace html {

// Wraps every bare "http://", "https://" or "www." address outside an anchor element in
// <a href="…">…</a>; "www." addresses get "https://" in their href. Trailing punctuation and an
// unbalanced closing parenthesis stay after the link. Tags are copied as they are and nothing is
// escaped or decoded: the result is for the allow-list converter, never shown raw.
std::string linkifyHtml(std::string_view html);

}  // namespace html
