// A text lookup handed to rules that make visible texts, so that their tests run without the
// localisation runtime (which needs a display): the program passes `kProgramTexts`, tests
// `kTextsAsWritten`, which gives each German text as the call site writes it.
#pragma once

#include <string>

#include "intl/intl_localizations.h"
#include "intl/text_key.h"

namespace intl {

struct TextLookup {
  std::string (*lookUp)(IntlText text);
  // A text with placeholders; without one, the placeholders of lookUp's text are filled in.
  std::string (*lookUpWithParams)(IntlText text, const IntlParams& params) = nullptr;
  std::string operator()(IntlText text) const { return lookUp(text); }
  std::string operator()(IntlText text, const IntlParams& params) const {
    if (lookUpWithParams) return lookUpWithParams(text, params);
    std::string out = lookUp(text);
    for (const auto& [name, value] : params) {
      const std::string mark = "{" + name + "}";
      for (auto at = out.find(mark); at != std::string::npos; at = out.find(mark, at + value.size())) out.replace(at, mark.size(), value);
    }
    return out;
  }
};

inline std::string lookUpInTables(IntlText text) { return intl(text); }
inline std::string lookUpInTablesWithParams(IntlText text, const IntlParams& params) { return intl(text, params); }
inline std::string textAsWritten(IntlText text) { return std::string(text.text()); }

inline constexpr TextLookup kProgramTexts{&lookUpInTables, &lookUpInTablesWithParams};
inline constexpr TextLookup kTextsAsWritten{&textAsWritten};

}  // namespace intl
