/*
 * Holds the two built-in colour schemes as literal values and the program-wide defaults that may
 * stand in front of them. Each default accessor looks at its override slot first and falls back to
 * a built-in scheme built on first use and kept for the rest of the run. The setter copies schemes
 * into the slots and the reset empties them, so both act on whichever accessor call comes next. A
 * separate table pairs role names with members for code that walks the roles by name, and a
 * conversion narrows a scheme to the roles the toolkit takes.
 */
#include "frame/ui_color_scheme.h"

#include <optional>

namespace frame {

// Pairs each colour member with its name through a pointer to member, so a caller can read or
// write a role with scheme.*role.member. The brightness and the swatch flag are not colours and
// have no entry. A colour added to the struct needs a line here too, because nothing ties the
// table to the struct.
const std::vector<UiColorScheme::Role>& UiColorScheme::roles() {
  using S = UiColorScheme;
  // Built once on the first call; the names are string literals, so the string views stay valid
  // for the whole run.
  static const std::vector<Role> table = {
      {"primary", &S::primary},
      {"onPrimary", &S::onPrimary},
      {"primaryContainer", &S::primaryContainer},
      {"onPrimaryContainer", &S::onPrimaryContainer},
      {"primaryFixed", &S::primaryFixed},
      {"primaryFixedDim", &S::primaryFixedDim},
      {"onPrimaryFixed", &S::onPrimaryFixed},
      {"onPrimaryFixedVariant", &S::onPrimaryFixedVariant},
      {"secondary", &S::secondary},
      {"onSecondary", &S::onSecondary},
      {"secondaryContainer", &S::secondaryContainer},
      {"onSecondaryContainer", &S::onSecondaryContainer},
      {"secondaryFixed", &S::secondaryFixed},
      {"secondaryFixedDim", &S::secondaryFixedDim},
      {"onSecondaryFixed", &S::onSecondaryFixed},
      {"onSecondaryFixedVariant", &S::onSecondaryFixedVariant},
      {"tertiary", &S::tertiary},
      {"onTertiary", &S::onTertiary},
      {"tertiaryContainer", &S::tertiaryContainer},
      {"onTertiaryContainer", &S::onTertiaryContainer},
      {"tertiaryFixed", &S::tertiaryFixed},
      {"tertiaryFixedDim", &S::tertiaryFixedDim},
      {"onTertiaryFixed", &S::onTertiaryFixed},
      {"onTertiaryFixedVariant", &S::onTertiaryFixedVariant},
      {"error", &S::error},
      {"onError", &S::onError},
      {"errorContainer", &S::errorContainer},
      {"onErrorContainer", &S::onErrorContainer},
      {"surface", &S::surface},
      {"onSurface", &S::onSurface},
      {"surfaceVariant", &S::surfaceVariant},
      {"onSurfaceVariant", &S::onSurfaceVariant},
      {"surfaceDim", &S::surfaceDim},
      {"surfaceBright", &S::surfaceBright},
      {"surfaceContainerLowest", &S::surfaceContainerLowest},
      {"surfaceContainerLow", &S::surfaceContainerLow},
      {"surfaceContainer", &S::surfaceContainer},
      {"surfaceContainerHigh", &S::surfaceContainerHigh},
      {"surfaceContainerHighest", &S::surfaceContainerHighest},
      {"outline", &S::outline},
      {"outlineVariant", &S::outlineVariant},
      {"shadow", &S::shadow},
      {"scrim", &S::scrim},
      {"inverseSurface", &S::inverseSurface},
      {"onInverseSurface", &S::onInverseSurface},
      {"inversePrimary", &S::inversePrimary},
      {"surfaceTint", &S::surfaceTint},
  };
  return table;
}

// Copies role by role, so a colour left out here never reaches the toolkit's scheme. Of the fixed
// roles only primaryFixedDim goes over; the tertiary container pair, surfaceDim, surfaceBright and
// the five surface containers stay behind, and code that needs those has to read them from the
// UiColorScheme. The swatch flag is dropped as well.
toolkit::ColorScheme UiColorScheme::toToolkit() const {
  toolkit::ColorScheme s;
  s.brightness = brightness;
  s.primary = primary;
  s.onPrimary = onPrimary;
  s.primaryContainer = primaryContainer;
  s.onPrimaryContainer = onPrimaryContainer;
  s.primaryFixedDim = primaryFixedDim;
  s.secondary = secondary;
  s.onSecondary = onSecondary;
  s.secondaryContainer = secondaryContainer;
  s.onSecondaryContainer = onSecondaryContainer;
  s.tertiary = tertiary;
  s.onTertiary = onTertiary;
  s.error = error;
  s.onError = onError;
  s.errorContainer = errorContainer;
  s.onErrorContainer = onErrorContainer;
  s.surface = surface;
  s.onSurface = onSurface;
  s.surfaceVariant = surfaceVariant;
  s.onSurfaceVariant = onSurfaceVariant;
  s.surfaceTint = surfaceTint;
  s.outline = outline;
  s.outlineVariant = outlineVariant;
  s.inverseSurface = inverseSurface;
  s.onInverseSurface = onInverseSurface;
  s.inversePrimary = inversePrimary;
  s.scrim = scrim;
  s.shadow = shadow;
  return s;
}

// The values the tonal-spot algorithm gives for the seed 0xFFFF5722 (computed once and kept
// here, the algorithm is not part of the program), with the program's own roles put over them.
UiColorScheme builtInLightScheme() {
  UiColorScheme s;
  s.brightness = Brightness::light;
  // Nothing derives this flag from the value of primary. Code that copies this scheme and puts in
  // another primary has to clear it itself.
  s.primaryIsBuiltInSwatch = true;
  // The seed itself serves as primary, written alpha first: FF opaque, then red FF, green 57, blue
  // 22.
  s.primary = Color(0xFFFF5722);
  s.onPrimary = Color(0xFFFFFFFF);
  s.primaryContainer = Color(0xFFFFDBD1);
  s.onPrimaryContainer = Color(0xFF3B0900);
  s.primaryFixed = Color(0xFFFFDBD1);
  s.primaryFixedDim = Color(0xFFFFB5A0);
  s.onPrimaryFixed = Color(0xFF3A0B01);
  s.onPrimaryFixedVariant = Color(0xFF723523);
  s.secondary = Color(0xFF77574E);
  s.onSecondary = Color(0xFFFFFFFF);
  s.secondaryContainer = Color(0xFFFCCFC4);
  s.onSecondaryContainer = Color(0xFF2C150F);
  s.secondaryFixed = Color(0xFFFFDBD1);
  s.secondaryFixedDim = Color(0xFFE7BDB2);
  s.onSecondaryFixed = Color(0xFF2C150F);
  s.onSecondaryFixedVariant = Color(0xFF5D4037);
  s.tertiary = Color(0xFF6C5D2F);
  s.onTertiary = Color(0xFFFFFFFF);
  s.tertiaryContainer = Color(0xFFF5E1A7);
  s.onTertiaryContainer = Color(0xFF231B00);
  s.tertiaryFixed = Color(0xFFF5E1A7);
  s.tertiaryFixedDim = Color(0xFFD8C58D);
  s.onTertiaryFixed = Color(0xFF231B00);
  s.onTertiaryFixedVariant = Color(0xFF534619);
  s.error = Color(0xFFBA1A1A);
  s.onError = Color(0xFFFFFFFF);
  s.errorContainer = Color(0xFFFFDAD6);
  s.onErrorContainer = Color(0xFF410002);
  s.surface = Color(0xFFFFFBFF);
  s.onSurface = Color(0xFF201A18);
  s.surfaceVariant = Color(0xFFF5DED8);
  s.onSurfaceVariant = Color(0xFF53433F);
  s.surfaceDim = Color(0xFFE8D6D2);
  s.surfaceBright = Color(0xFFFFF8F6);
  s.surfaceContainerLowest = Color(0xFFFFFFFF);
  s.surfaceContainerLow = Color(0xFFFFF1ED);
  s.surfaceContainer = Color(0xFFFCEAE5);
  s.surfaceContainerHigh = Color(0xFFF7E4E0);
  // The same value as surfaceVariant above, but only in the light scheme; the dark one has
  // 0xFF53433F and 0xFF30231F, so the two roles are not interchangeable.
  s.surfaceContainerHighest = Color(0xFFF5DED8);
  s.outline = Color(0xFF85736E);
  s.outlineVariant = Color(0xFFD8C2BC);
  s.shadow = Color(0xFF000000);
  s.scrim = Color(0xFF000000);
  s.inverseSurface = Color(0xFF362F2D);
  s.onInverseSurface = Color(0xFFFBEEEB);
  s.inversePrimary = Color(0xFFFFB5A0);
  // Darker than primary and separate from it: elevated surfaces move toward this red. At elevation
  // 3, an 8 % blend takes the red channel of surface from 255 to about 249 (0.92 * 255 + 0.08 *
  // 176).
  s.surfaceTint = Color(0xFFB02F00);
  return s;
}

// Fills every role as the light scheme does; a role missed here would keep whatever a default
// Color holds.
UiColorScheme builtInDarkScheme() {
  UiColorScheme s;
  s.brightness = Brightness::dark;
  s.primaryIsBuiltInSwatch = true;
  s.primary = Color(0xFFFF5722);
  s.onPrimary = Color(0xFF613427);
  s.primaryContainer = Color(0xFF764638);
  s.onPrimaryContainer = Color(0xFFFFDCD2);
  // The twelve fixed roles of primary, secondary and tertiary have the same values as in the light
  // scheme, so a change to one belongs in both functions.
  s.primaryFixed = Color(0xFFFFDBD1);
  s.primaryFixedDim = Color(0xFFFFB5A0);
  s.onPrimaryFixed = Color(0xFF3A0B01);
  s.onPrimaryFixedVariant = Color(0xFF723523);
  s.secondary = Color(0xFFE7BDB2);
  s.onSecondary = Color(0xFF563931);
  s.secondaryContainer = Color(0xFF50352D);
  s.onSecondaryContainer = Color(0xFFDFB6AB);
  s.secondaryFixed = Color(0xFFFFDBD1);
  s.secondaryFixedDim = Color(0xFFE7BDB2);
  s.onSecondaryFixed = Color(0xFF2C150F);
  s.onSecondaryFixedVariant = Color(0xFF5D4037);
  s.tertiary = Color(0xFFFFE8C4);
  s.onTertiary = Color(0xFF6D531E);
  s.tertiaryContainer = Color(0xFFFDD896);
  s.onTertiaryContainer = Color(0xFF634A16);
  s.tertiaryFixed = Color(0xFFF5E1A7);
  s.tertiaryFixedDim = Color(0xFFD8C58D);
  s.onTertiaryFixed = Color(0xFF231B00);
  s.onTertiaryFixedVariant = Color(0xFF534619);
  s.error = Color(0xFFFA746F);
  s.onError = Color(0xFF490006);
  s.errorContainer = Color(0xFF871F21);
  s.onErrorContainer = Color(0xFFFF9993);
  s.surface = Color(0xFF130D0B);
  s.onSurface = Color(0xFFE3CCC5);
  s.surfaceVariant = Color(0xFF53433F);
  s.onSurfaceVariant = Color(0xFFA48F89);
  s.surfaceDim = Color(0xFF1A110F);
  s.surfaceBright = Color(0xFF423734);
  s.surfaceContainerLowest = Color(0xFF140C0A);
  s.surfaceContainerLow = Color(0xFF231917);
  s.surfaceContainer = Color(0xFF271D1B);
  s.surfaceContainerHigh = Color(0xFF322825);
  s.surfaceContainerHighest = Color(0xFF30231F);
  s.outline = Color(0xFF84716C);
  s.outlineVariant = Color(0xFF554440);
  s.shadow = Color(0xFF000000);
  s.scrim = Color(0xFF000000);
  s.inverseSurface = Color(0xFFFFF8F6);
  s.onInverseSurface = Color(0xFF392E2B);
  s.inversePrimary = Color(0xFF855243);
  // A light tint, so raising a dark surface brightens it: at elevation 3 the red channel of
  // surface goes from 19 to about 38 (0.92 * 19 + 0.08 * 255).
  s.surfaceTint = Color(0xFFFFB5A0);
  return s;
}

namespace {

// Empty means that the built-in scheme applies. As a static inside a function the slot is
// constructed on first use, so it does not depend on the order in which other files' globals are
// initialised.
std::optional<UiColorScheme>& lightOverride() {
  static std::optional<UiColorScheme> scheme;
  return scheme;
}
std::optional<UiColorScheme>& darkOverride() {
  static std::optional<UiColorScheme> scheme;
  return scheme;
}

}  // namespace

// Returns a reference, not a copy. One taken before an override is set goes on showing the
// built-in scheme, and one taken while an override is set must not be used after
// resetDefaultColorSchemes(), which destroys the scheme it refers to. Callers that keep a scheme
// should copy it.
const UiColorScheme& kColorSchemeLight() {
  static const UiColorScheme builtIn = builtInLightScheme();
  return lightOverride() ? *lightOverride() : builtIn;
}

const UiColorScheme& kColorSchemeDark() {
  static const UiColorScheme builtIn = builtInDarkScheme();
  return darkOverride() ? *darkOverride() : builtIn;
}

// A null argument leaves that brightness as it is, including an override set earlier; it does not
// bring the built-in scheme back. The schemes are copied, so the caller's objects may go away
// afterwards. The swatch flag is taken over as the caller left it.
void setDefaultColorSchemes(const UiColorScheme* light, const UiColorScheme* dark) {
  if (light) lightOverride() = *light;
  if (dark) darkOverride() = *dark;
}

// Empties both slots, so the next accessor calls fall back to the built-in schemes, which were
// never altered.
void resetDefaultColorSchemes() {
  lightOverride().reset();
  darkOverride().reset();
}

}  // namespace frame
