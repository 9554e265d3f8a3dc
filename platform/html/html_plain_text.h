// The visible text of an HTML fragment, for deciding whether server HTML shows anything.
#pragma once

#include <string>
#include <string_view>

namespace html {

// Every text node of the body, depth first, with a line break for each "br"; trimmed.
std::string htmlToPlainText(std::string_view html);

}  // namespace html
