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
  std::string operator()(IntlText text) const { return lookUp(text); }
};

inline std::string lookUpInTables(IntlText text) { return intl(text); }
inline std::string textAsWritten(IntlText text) { return std::string(text.text()); }

inline constexpr TextLookup kProgramTexts{&lookUpInTables};
inline constexpr TextLookup kTextsAsWritten{&textAsWritten};

}  // namespace intl
