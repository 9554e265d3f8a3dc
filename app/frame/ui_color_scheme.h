// The full colour scheme of the program's themes: every role of the design system, and
// whether its primary is the built-in deep-orange swatch (the themes treat that scheme apart;
// a white-label scheme whose primary has the same value is not it).
#pragma once

#include <string_view>
#include <vector>

#include "platform/toolkit/color.h"
#include "platform/toolkit/theme.h"

namespace frame {

using toolkit::Brightness;
using toolkit::Color;

struct UiColorScheme {
  Brightness brightness = Brightness::light;
  bool primaryIsBuiltInSwatch = false;
  Color primary, onPrimary, primaryContainer, onPrimaryContainer;
  Color primaryFixed, primaryFixedDim, onPrimaryFixed, onPrimaryFixedVariant;
  Color secondary, onSecondary, secondaryContainer, onSecondaryContainer;
  Color secondaryFixed, secondaryFixedDim, onSecondaryFixed, onSecondaryFixedVariant;
  Color tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
  Color tertiaryFixed, tertiaryFixedDim, onTertiaryFixed, onTertiaryFixedVariant;
  Color error, onError, errorContainer, onErrorContainer;
  Color surface, onSurface, surfaceVariant, onSurfaceVariant;
  Color surfaceDim, surfaceBright;
  Color surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh, surfaceContainerHighest;
  Color outline, outlineVariant, shadow, scrim;
  Color inverseSurface, onInverseSurface, inversePrimary, surfaceTint;

  bool operator==(const UiColorScheme&) const = default;

  struct Role {
    std::string_view name;  // the role's name as the design system spells it
    Color UiColorScheme::*member;
  };
  static const std::vector<Role>& roles();

  // The roles the toolkit's style sheet knows.
  toolkit::ColorScheme toToolkit() const;
};

// The built-in schemes (seed 0xFFFF5722) before any white label replaces them.
UiColorScheme builtInLightScheme();
UiColorScheme builtInDarkScheme();

// The program-wide default schemes: built in, or the white-label asset's once start-up has
// read it. Only the white-label loader writes them.
const UiColorScheme& kColorSchemeLight();
const UiColorScheme& kColorSchemeDark();
void setDefaultColorSchemes(const UiColorScheme* light, const UiColorScheme* dark);
// Back to the built-in schemes (for tests).
void resetDefaultColorSchemes();

}  // namespace frame
