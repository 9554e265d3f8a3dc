// The kit's look on top of the toolkit's colour-scheme CSS: buttons, tonal groups and the
// loading layer, their colours resolved per scheme (some depend on its brightness). Applied to
// the whole screen together with the scheme, cached per scheme.
#pragma once

#include <string>

#include "platform/toolkit/theme.h"

namespace ui {

// The card colour of the kit's cards, badges and fields for `scheme`.
toolkit::Color kitCardColor(const toolkit::ColorScheme& scheme);

// The kit's style sheet for `scheme` (the toolkit's named colours come from its own sheet).
std::string kitCss(const toolkit::ColorScheme& scheme);

class KitTheme {
 public:
  KitTheme() = default;
  KitTheme(const KitTheme&) = delete;
  KitTheme& operator=(const KitTheme&) = delete;

  // Installs the scheme's colours and the kit's rules for it, replacing the ones before.
  void apply(const toolkit::ColorScheme& scheme);
  const toolkit::ColorScheme* current() const { return _base.current(); }

 private:
  toolkit::ThemeProvider _base;
};

}  // namespace ui
