// A text with placeholders through a rule's text lookup: the program's tables fill them
// themselves; any other lookup (the tests' texts as written) gets them filled in here.
#pragma once

#include <string>

#include "intl/intl_localizations.h"
#include "intl/text_lookup.h"

namespace tavik {

inline std::string lookUpWithParams(intl::TextLookup lookup, intl::IntlText text, const intl::IntlParams& params) {
  if (lookup.lookUp == intl::kProgramTexts.lookUp) return intl::intl(text, params);
  std::string out = lookup(text);
  for (const auto& [name, value] : params) {
    const std::string mark = "{" + name + "}";
    for (auto at = out.find(mark); at != std::string::npos; at = out.find(mark, at + value.size()))
      out.replace(at, mark.size(), value);
  }
  return out;
}

}  // namespace tavik
