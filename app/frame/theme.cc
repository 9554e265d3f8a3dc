/*
 * Turns a colour scheme into a ThemeData, the ThemeData into GTK style sheets, and installs those
 * for the default screen. The two builders fill the shared roles through fillCommon and then set
 * what differs by brightness and flavour, using tint blending and a contrast test at 4.5.
 * ThemeInstaller::apply makes two texts from the result, one for the app's own classes and one for
 * stock controls, and layers them by priority over a base theme. It also records the theme in
 * process-wide state, which themeInForce, schemeInForce and isLightMode read.
 */
#include "frame/theme.h"

#include <gdkmm/screen.h>
#include <gtkmm/stylecontext.h>

#include <array>
#include <cmath>

#include "flavors/flavor.h"
#include "frame/appearance.h"
#include "platform/toolkit/theme.h"
#include "ui/widgets/kit_theme.h"

namespace frame {

namespace {

constexpr Color kNearWhite(0xFFFFFBFF);

// Interpolates linearly between the two steps around the elevation: 1.5 lies a quarter of the way
// from 1 to 3, so 0.05 + 0.03 * 0.25 = 0.0575. Zero or less gives 0, and beyond 12 the last value,
// 0.14, holds. The steps must stay in strictly rising order, since the loop takes the first one
// that reaches the elevation and divides by the gap to its predecessor.
double tintOpacity(double elevation) {
  static constexpr std::array<std::pair<double, double>, 6> kSteps{
      {{0, 0.0}, {1, 0.05}, {3, 0.08}, {6, 0.11}, {8, 0.12}, {12, 0.14}}};
  if (elevation <= 0) return 0;
  for (std::size_t i = 1; i < kSteps.size(); ++i) {
    auto [e1, o1] = kSteps[i];
    if (elevation <= e1) {
      auto [e0, o0] = kSteps[i - 1];
      return o0 + (o1 - o0) * (elevation - e0) / (e1 - e0);
    }
  }
  return kSteps.back().second;
}

// The foreground, at its own alpha, over the background.
Color alphaBlend(Color foreground, Color background) {
  const int alpha = foreground.alpha();
  // Besides being a shortcut, this keeps outAlpha below above zero: two fully transparent colours
  // would otherwise divide by 0.
  if (alpha == 0) return background;
  const int inverse = 0xFF - alpha;
  int backAlpha = background.alpha();
  // Over an opaque background the result is opaque and the alphas need no weighting. The integer
  // division truncates: a channel of 0 at alpha 15 over 255 gives 240 * 255 / 255 = 240.
  if (backAlpha == 0xFF)
    return Color::fromArgb(0xFF, (alpha * foreground.red() + inverse * background.red()) / 0xFF,
                           (alpha * foreground.green() + inverse * background.green()) / 0xFF,
                           (alpha * foreground.blue() + inverse * background.blue()) / 0xFF);
  // The background counts only as far as the foreground lets it through. With both alphas at 128
  // it keeps 128 * 127 / 255 = 63, so outAlpha is 191, and the channels are weighted 128 to 63.
  backAlpha = (backAlpha * inverse) / 0xFF;
  const int outAlpha = alpha + backAlpha;
  return Color::fromArgb(outAlpha, (foreground.red() * alpha + background.red() * backAlpha) / outAlpha,
                         (foreground.green() * alpha + background.green() * backAlpha) / outAlpha,
                         (foreground.blue() * alpha + background.blue() * backAlpha) / outAlpha);
}

// The flavour is asked for only once it is set; until then the answer is false and the builders
// take their other branch.
bool isNalvoria() { return flavors::F::isSet() && flavors::F::appFlavor() == flavors::Flavor::nalvoria; }

// Called first by both builders, which then add or override fields. The scheme is stored as passed
// in, so a change to it, such as the OLED surface, has to be made before this call.
void fillCommon(ThemeData& t, const UiColorScheme& s, const std::optional<std::string>& fontFamily) {
  t.scheme = s;
  t.brightness = s.brightness;
  t.fontFamily = fontFamily.value_or("Roboto");
  t.primaryColor = t.secondaryHeaderColor = s.primary;
  t.filledButtonBackground = s.primary;
  t.textButtonForeground = s.primary;
  t.outlinedButtonForeground = t.outlinedButtonBorder = s.primary;
  t.dialogTitle = s.onSurface;
  t.headlineSmall = t.titleSmall = t.labelLarge = s.primary;
  t.appBarIcon = s.primary;
}

std::string css(Color color) { return color.toCss(); }

// The answer options' looks: the system green and red for borders, and where a text is green or
// red (or white on green or red) the deeper shades that keep it readable.
std::string answerBoxCss(const ThemeData& t) {
  const bool dark = t.brightness == Brightness::dark;
  const Color rightBorder(dark ? 0xFF30D158 : 0xFF34C759), wrongBorder(dark ? 0xFFFF453A : 0xFFFF3B30);
  const Color rightText(dark ? 0xFF30D158 : 0xFF1E7B34), wrongText(dark ? 0xFFFF453A : 0xFFD70015);
  const Color rightFill(0xFF1E7B34), wrongFill(0xFFD70015);
  // Primary at 200 of 255, about 78 %, is mixed into the card here rather than left translucent in
  // the CSS. The contrast test on the next line ignores alpha and needs the colour that will
  // really be seen.
  const Color selectedFill = alphaBlend(t.scheme.primary.withAlpha(200), t.cardColor);
  const Color onSelected = readableOn(selectedFill, kNearWhite, Color(0xFF000000));
  // The translation is written on the page and not on the selected card, so its colour is tested
  // against the scaffold background.
  const Color selectedText = readableOn(t.scaffoldBackground, t.scheme.primary, t.scheme.onSurface);
  std::string out;
  out += "button.qs-answer-card { border-radius: 8px; border: 1px solid " + css(Color(dark ? 0xC89E9E9E : 0xFF9E9E9E)) +
         "; background-image: none; background-color: " + css(t.cardColor) + "; padding: 0; box-shadow: none; }\n";
  out += "button.qs-answer-card label { color: " + css(t.scheme.onSurface) + "; }\n";
  out += "button.qs-answer-card.selected { background-color: " + css(selectedFill) + "; border-color: transparent; }\n";
  out += "button.qs-answer-card.selected label { color: " + css(onSelected) + "; }\n";
  out += "button.qs-answer-card.revealed.correct { border-color: " + css(rightBorder.withAlpha(200)) + "; }\n";
  out += "button.qs-answer-card.revealed.correct label { color: " + css(rightText) + "; }\n";
  // Four classes outrank the three of the plain revealed rule, so the selected right answer gets
  // the solid fill and loses its green border.
  out += "button.qs-answer-card.revealed.correct.selected { background-color: " + css(rightFill) +
         "; border-color: transparent; }\n";
  out += "button.qs-answer-card.revealed.wrong { border-color: " + css(wrongBorder.withAlpha(200)) + "; }\n";
  out += "button.qs-answer-card.revealed.wrong label { color: " + css(wrongText) + "; }\n";
  out += "button.qs-answer-card.revealed.wrong.selected { background-color: " + css(wrongFill) +
         "; border-color: transparent; }\n";
  // This has the same specificity as the revealed.correct and revealed.wrong label rules above and
  // wins by coming later. Moved before them, a selected answer would show green text on green or
  // red text on red.
  out += "button.qs-answer-card.revealed.selected label { color: " + css(kNearWhite) + "; }\n";
  out += ".qs-answer-translation.selected { color: " + css(selectedText) + "; }\n";
  out += ".qs-answer-translation.correct { color: " + css(rightText) + "; }\n";
  out += ".qs-answer-translation.wrong { color: " + css(wrongText) + "; }\n";
  return out;
}

}  // namespace

namespace {
// Relative luminance as WCAG defines it: each sRGB channel is made linear, then weighted. The
// weights add up to 1, so black gives 0 and white gives 1. Alpha plays no part, so translucent
// colours must be blended before they are compared.
double luminance(Color c) {
  auto linear = [](int v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
}

}  // namespace

// The swap puts the lighter colour on top, so the order of the arguments does not matter. The
// result runs from 1 for equal colours to 1.05 / 0.05 = 21 for black and white.
double contrastRatio(Color a, Color b) {
  double la = luminance(a), lb = luminance(b);
  if (la < lb) std::swap(la, lb);
  return (la + 0.05) / (lb + 0.05);
}

// The preferred colour wins if it reaches 4.5 or at least does as well as the other; ties go to
// it. At 3.0 against 7.0 the other is taken, at 3.0 against 2.0 the preferred one stays, so the
// result can lie below 4.5.
Color readableOn(Color background, Color preferred, Color other) {
  return contrastRatio(preferred, background) >= 4.5 ||
                 contrastRatio(preferred, background) >= contrastRatio(other, background)
             ? preferred
             : other;
}

// Moves the colour towards black or white, whichever stands out more from the background, and
// stops at the first mix that reaches 4.5. The better of the two has a contrast of at least the
// square root of 21, about 4.58, on whatever background, so the full mix at step 20 meets the
// limit. The colour's own alpha is dropped.
Color readableTint(Color color, Color background) {
  const Color black(0xFF000000), white(0xFFFFFFFF);
  const Color target = contrastRatio(black, background) >= contrastRatio(white, background) ? black : white;
  Color shown = color.withAlpha(255);
  // The contrast is tested before each mix, so a colour that already reads well is returned
  // unchanged. Step 0 mixes in nothing; after that the share grows by 5 % a step.
  for (int step = 0; step <= 20 && contrastRatio(shown, background) < 4.5; ++step)
    shown = toolkit::lerpColor(color.withAlpha(255), target, step / 20.0);
  return shown;
}

// Near-white comes first if it reaches 4.5 on the primary. Failing that, the scheme's own
// onPrimary is weighed against black, so a light primary ends up with dark ink.
Color onFilledPrimary(const UiColorScheme& s) {
  if (contrastRatio(kNearWhite, s.primary) >= 4.5) return kNearWhite;
  return readableOn(s.primary, s.onPrimary, Color(0xFF000000));
}

Color surfaceTintedAt(const UiColorScheme& scheme, double elevation) {
  // A tint of zero stands for no tint at all. The test has to come first, because withAlpha below
  // would turn it into a translucent black and darken the surface.
  if (scheme.surfaceTint == Color(0)) return scheme.surface;
  // At elevation 1.5 this is 255 * 0.0575 = 14.66, rounded to 15; at elevation 3 it is 20.4, so
  // 20.
  const int alpha = int(std::lround(255.0 * tintOpacity(elevation)));
  return alphaBlend(scheme.surfaceTint.withAlpha(alpha), scheme.surface);
}

Color navigationBarColor(const UiColorScheme& scheme) { return surfaceTintedAt(scheme, 3); }

ThemeData buildLightTheme(const std::optional<UiColorScheme>& given, const std::optional<std::string>& fontFamily) {
  const UiColorScheme s = given.value_or(kColorSchemeLight());
  const bool nalvoria = isNalvoria();
  const bool builtIn = s.primaryIsBuiltInSwatch;
  ThemeData t;
  fillCommon(t, s, fontFamily);
  t.scaffoldBackground = nalvoria ? s.surface : kNearWhite;
  t.cardColor = nalvoria ? s.surfaceContainerLowest : surfaceTintedAt(s, 1.5);
  t.iconColor = s.primary;
  // Set for the built-in swatch only. Otherwise the field stays empty and themeCss falls back to
  // navigationBarColor, the surface tinted at elevation 3.
  if (builtIn) t.navigationBarBackground = Color(0xFFF8EBEB);
  t.chipCheckmark = nalvoria ? s.onSecondaryContainer : s.onSurfaceVariant;
  t.inputHint = Color(0x73000000);
  t.inputFill = nalvoria ? s.surfaceContainerLow : surfaceTintedAt(s, 0.7);
  t.appBarBackground = nalvoria ? s.surfaceContainer : kNearWhite;
  t.appBarScrollTint = !nalvoria;
  // Left empty for the other flavours, and themeCss then writes no rule for the action icons.
  if (nalvoria) t.appBarActionIcon = s.primary;
  t.appBarTitle = nalvoria ? s.onSurface : s.primary;
  return t;
}

ThemeData buildDarkTheme(const std::optional<UiColorScheme>& given, const std::optional<std::string>& fontFamily,
                         bool oled) {
  UiColorScheme s = given.value_or(kColorSchemeDark());
  const bool nalvoria = isNalvoria();
  const bool builtIn = s.primaryIsBuiltInSwatch;
  // Cards take their colour from the surface before the OLED black replaces it.
  const Color card = builtIn ? Color(0xFF291D1B) : surfaceTintedAt(s, 1);
  // The change to the local copy comes before fillCommon, so the page background, the stored
  // scheme and a navigation bar colour derived from it all start from black, while the card keeps
  // its earlier tint.
  if (oled) s.surface = Color(0xFF000000);
  ThemeData t;
  fillCommon(t, s, fontFamily);
  t.scaffoldBackground = s.surface;
  t.cardColor = card;
  if (builtIn) t.navigationBarBackground = Color(0xFF221715);
  // White on the dark scheme's light primary would fall far under the text contrast.
  t.filledButtonForeground = onFilledPrimary(s);
  t.chipCheckmark = nalvoria ? s.onSecondaryContainer : kColorSchemeDark().onSurfaceVariant;
  t.inputFill = card;
  // Alpha 0 makes the bar transparent, so the page background behind it shows.
  t.appBarBackground = Color(0);
  t.appBarTitle = s.primary;
  return t;
}

// ThemeInstaller::apply uses the returned text as its cache key, so two themes that are to look
// different must differ somewhere in it.
std::string themeCss(const ThemeData& t) {
  // The roles, then the kit's controls in them, then the app's own rules over both.
  std::string out = toolkit::themeCss(t.scheme.toToolkit());
  out += ui::kitCss(t.scheme.toToolkit());
  // Family names are quoted because they may contain spaces. The fallbacks follow in order, and
  // with none the list is just the one name.
  std::string families = "\"" + t.fontFamily + "\"";
  for (const auto& fallback : t.fontFallback) families += ", \"" + fallback + "\"";
  // Writes a named colour that the rules below refer to as @name, so a colour used in several
  // places is set once.
  auto define = [&out](const char* name, Color color) {
    out += std::string("@define-color ") + name + " " + css(color) + ";\n";
  };
  define("tavik_page_background", t.scaffoldBackground);
  define("tavik_card", t.cardColor);
  define("tavik_input_fill", t.inputFill);
  define("tavik_app_bar", t.appBarBackground);
  define("tavik_app_bar_title", t.appBarTitle);
  define("tavik_chip_checkmark", t.chipCheckmark);
  define("tavik_on_primary", onFilledPrimary(t.scheme));
  // The green of a done step or a finished logbook, tinted on a dark card until it reads.
  define("tavik_done", readableTint(Color(0xFF2E7D32), t.cardColor));
  define("tavik_navigation_bar", t.navigationBarBackground.value_or(navigationBarColor(t.scheme)));
  out += "* { font-family: " + families + "; }\n";
  out += ".tk-page, .tavik-scaffold { background-color: @tavik_page_background; }\n";
  out += ".tavik-card { background-color: @tavik_card; border-radius: 12px; }\n";
  // The optional fields give a rule only when set. The dark builder leaves iconColor and inputHint
  // empty, so in dark those parts keep the colour they get from elsewhere.
  if (t.iconColor) out += ".tavik-icon { color: " + css(*t.iconColor) + "; }\n";
  out += ".tavik-list-tile { padding: 0 24px; }\n";
  out += ".tavik-navigation-bar { background-color: @tavik_navigation_bar; }\n";
  // Without a foreground of its own a filled button writes in the readable colour on the primary,
  // not in the page's ink that every button inherits.
  const Color filledInk = t.filledButtonForeground.value_or(onFilledPrimary(t.scheme));
  // The disabled state is listed here as well, with the same specificity as the dimmed rules
  // further down. Those win by coming later and must stay below.
  out += "button.tavik-filled, button.tavik-filled:disabled { background-image: none; background-color: " +
         css(t.filledButtonBackground) + "; border: none; color: " + css(filledInk) + "; }\n";
  out += "button.tavik-filled label, button.tavik-filled:disabled label { color: " + css(filledInk) + "; }\n";
  out += "button.tavik-text, button.tavik-text:disabled { color: " + css(t.textButtonForeground) + "; }\n";
  out += "button.tavik-outlined, button.tavik-outlined:disabled { color: " + css(t.outlinedButtonForeground) +
         "; border: 1px solid " + css(t.outlinedButtonBorder) + "; background-image: none; }\n";
  // These write in the brand's colour, which may read weakly on the page: the keyboard's ring
  // takes the page's ink.
  out += "button.tavik-outlined, button.tavik-text { outline-color: " + css(t.scheme.onSurface) + "; }\n";
  // Disabled, every kind writes dimmed on a faint fill (filled) or none (text, outlined).
  const Color disabledInk = t.scheme.onSurface.withAlpha(97);
  // The ink at alpha 31 is about 12 %, blended into the card to give an opaque fill; the dimmed
  // text at alpha 97 is about 38 %.
  out += "button.tavik-filled:disabled { background-color: " +
         css(alphaBlend(t.scheme.onSurface.withAlpha(31), t.cardColor)) + "; }\n";
  out +=
      "button.tavik-filled:disabled label, button.tavik-text:disabled, button.tavik-text:disabled label, "
      "button.tavik-outlined:disabled, button.tavik-outlined:disabled label { color: " +
      css(disabledInk) + "; }\n";
  out += "button.tavik-outlined:disabled { border-color: " + css(t.scheme.onSurface.withAlpha(31)) + "; }\n";
  out += ".tavik-chip-checkmark { color: @tavik_chip_checkmark; }\n";
  out += "entry.tavik-field { border: none; box-shadow: none; border-radius: 8px; }\n";
  out += "entry.tavik-field.filled { background-color: @tavik_input_fill; }\n";
  if (t.inputHint) out += "entry.tavik-field placeholder { color: " + css(*t.inputHint) + "; }\n";
  out += ".tavik-app-bar { background-color: @tavik_app_bar; min-height: 56px; }\n";
  out += ".tavik-app-bar .tavik-app-bar-icon { color: " + css(t.appBarIcon) + "; }\n";
  if (t.appBarActionIcon) out += ".tavik-app-bar .tavik-app-bar-action { color: " + css(*t.appBarActionIcon) + "; }\n";
  out +=
      ".tavik-app-bar-title { font-size: 22px; font-weight: 700; letter-spacing: -0.5px; color: @tavik_app_bar_title; }\n";
  out += ".tavik-dialog-title { font-size: 22px; font-weight: 400; color: " + css(t.dialogTitle) + "; }\n";
  out += ".tavik-headline-small { color: " + css(t.headlineSmall) +
         "; font-size: 21px; font-weight: 600; letter-spacing: -0.2px; }\n";
  out += ".tavik-title-large { font-weight: 800; }\n";
  out += ".tavik-title-medium { letter-spacing: 0; }\n";
  out += ".tavik-title-small { color: " + css(t.titleSmall) + "; }\n";
  out += ".tavik-label-large { color: " + css(t.labelLarge) + "; }\n";
  out += answerBoxCss(t);
  return out;
}

// Styles bare GTK controls by element name. apply installs this sheet at a lower priority than the
// themeCss one, and priority goes before specificity, so the app's class rules win over these
// where both set a property.
std::string stockControlsCss(const ThemeData& t) {
  const auto& s = t.scheme;
  // Hover and pressed fills are blended into the card beforehand, so a button stays opaque over
  // whatever lies behind it.
  const Color hover = alphaBlend(s.onSurface.withAlpha(20), t.cardColor);
  const Color pressed = alphaBlend(s.onSurface.withAlpha(31), t.cardColor);
  std::string out;
  out += "button { background-image: none; box-shadow: none; text-shadow: none; -gtk-icon-shadow: none; background-color: " +
         css(t.cardColor) + "; color: " + css(s.onSurface) + "; border: 1px solid " + css(s.outlineVariant) + "; }\n";
  out += "button:hover { background-color: " + css(hover) + "; }\n";
  out += "button:active { background-color: " + css(pressed) + "; }\n";
  out += "button:checked, button:checked:hover { background-color: " + css(s.secondaryContainer) +
         "; color: " + css(s.onSecondaryContainer) + "; border-color: transparent; }\n";
  out += "button:disabled { background-color: " + css(t.cardColor) + "; color: " + css(s.onSurface.withAlpha(97)) + "; }\n";
  out +=
      "button.flat, button.flat:hover, button.flat:active, button.flat:disabled { background-color: transparent; "
      "border-color: transparent; }\n";
  // Has to follow the rule above, which names the same selector and makes it transparent. The wash
  // stays translucent here because a flat button may sit on any background.
  out += "button.flat:hover { background-color: " + css(s.onSurface.withAlpha(20)) + "; }\n";
  out += "button.suggested-action, button.suggested-action:hover { background-color: " + css(s.primary) +
         "; color: " + css(readableOn(s.primary, s.onPrimary, kNearWhite)) + "; border-color: transparent; }\n";
  out += "button.destructive-action, button.destructive-action:hover { background-color: " + css(s.error) +
         "; color: " + css(s.onError) + "; border-color: transparent; }\n";
  // The stock theme draws the keyboard's ring in the ink at 30 %, which on a filled button or a
  // dark page is all but invisible; the ink itself stands out from every fill it writes on.
  out += "* { outline-color: currentColor; }\n";
  // The stock theme's dimmed text falls under the text contrast on tinted cards.
  out += ".dim-label, label.dim-label { opacity: 0.75; }\n";
  out += "entry { background-image: none; box-shadow: none; background-color: " + css(t.inputFill) +
         "; color: " + css(s.onSurface) + "; border-color: " + css(s.outlineVariant) + "; }\n";
  out += "entry:focus { border-color: " + css(s.primary) + "; }\n";
  // Disabled, a filled button keeps its shape on a faint fill and writes dimmed (the kit's
  // disabled state): the primary colour would promise a press that does nothing.
  const Color disabledFill = alphaBlend(s.onSurface.withAlpha(31), t.cardColor);
  const Color disabledInk = s.onSurface.withAlpha(97);
  out += "button.suggested-action:disabled, button.destructive-action:disabled { background-color: " + css(disabledFill) +
         "; color: " + css(disabledInk) + "; border-color: transparent; }\n";
  out += "button.suggested-action:disabled label, button.destructive-action:disabled label { color: " + css(disabledInk) +
         "; }\n";
  // Labels carry a colour of their own: a disabled button's label is dimmed with it.
  out += "button:disabled label { color: " + css(disabledInk) + "; }\n";
  // Tick boxes and radios in the brand's colours, not the desktop theme's.
  out +=
      "check, radio { background-image: none; background-color: transparent; box-shadow: none; -gtk-icon-shadow: none; "
      "border: 2px solid " +
      css(s.onSurfaceVariant) + "; color: transparent; min-width: 14px; min-height: 14px; }\n";
  out += "check { border-radius: 3px; }\nradio { border-radius: 9999px; -gtk-icon-source: none; }\n";
  out += "check:checked, check:indeterminate { background-color: " + css(s.primary) + "; border-color: " + css(s.primary) +
         "; color: " + css(readableOn(s.primary, s.onPrimary, kNearWhite)) + "; }\n";
  // The dot is drawn as a gradient because the theme's own glyph was switched off above: solid
  // primary up to 55 % of the radius, faded out by 65 %, which softens its edge.
  out += "radio:checked, radio:indeterminate { border-color: " + css(s.primary) +
         "; background-image: radial-gradient(circle closest-side, " + css(s.primary) + " 0%, " + css(s.primary) +
         " 55%, transparent 65%); }\n";
  out += "check:hover, radio:hover { box-shadow: 0 0 0 4px " + css(s.onSurface.withAlpha(20)) + "; }\n";
  out += "check:disabled, radio:disabled { border-color: " + css(disabledInk) + "; }\n";
  // Two states outrank the single one in check:checked, so a ticked but disabled box turns grey.
  // Its tick takes the card colour to stay visible on that fill.
  out += "check:checked:disabled, check:indeterminate:disabled { background-color: " + css(disabledInk) +
         "; border-color: transparent; color: " + css(t.cardColor) + "; }\n";
  out += "radio:checked:disabled { background-image: radial-gradient(circle closest-side, " + css(disabledInk) + " 0%, " +
         css(disabledInk) + " 55%, transparent 65%); }\n";
  // These stand before the plain switch rules yet still win by specificity. The combined checked
  // and disabled selector is needed because switch:checked below equals switch:disabled in weight
  // and, coming later, would paint a disabled switch in the primary colour.
  out += "switch:disabled, switch:checked:disabled { background-color: " + css(disabledFill) +
         "; border-color: " + css(disabledInk) + "; }\n";
  out += "switch { background-image: none; background-color: " + css(s.surfaceContainerHighest) +
         "; border-color: " + css(s.outline) + "; }\n";
  out += "switch:checked { background-color: " + css(s.primary) + "; }\n";
  out += "switch slider { background-image: none; background-color: " + css(s.outline) + "; border-color: transparent; }\n";
  out += "switch:checked slider { background-color: " + css(s.onPrimary) + "; }\n";
  // Equal in weight to the checked slider rule above, so it must come after it to dim a switch
  // that is both on and disabled.
  out += "switch:disabled slider { background-color: " + css(disabledInk) + "; }\n";
  return out;
}

namespace {
bool& lightInForce() {
  static bool light = true;
  return light;
}
}  // namespace

bool isLightMode() { return lightInForce(); }

namespace {
// Empty until the first apply. Nothing here clears it, so the last theme applied is still reported
// after its installer is gone.
std::optional<ThemeData>& installedTheme() {
  static std::optional<ThemeData> theme;
  return theme;
}
}  // namespace

// Returns a copy. Before the first apply it builds a default theme anew on each call, the light
// one, as lightInForce starts out true.
ThemeData themeInForce() {
  if (installedTheme()) return *installedTheme();
  return isLightMode() ? buildLightTheme() : buildDarkTheme();
}

toolkit::ColorScheme schemeInForce() { return themeInForce().scheme.toToolkit(); }

// The screen holds its own references to the providers, so without these calls the styles would
// stay in force after the installer is gone.
ThemeInstaller::~ThemeInstaller() {
  if (_installed) Gtk::StyleContext::remove_provider_for_screen(Gdk::Screen::get_default(), _installed);
  if (_base) Gtk::StyleContext::remove_provider_for_screen(Gdk::Screen::get_default(), _base);
  if (_stock) Gtk::StyleContext::remove_provider_for_screen(Gdk::Screen::get_default(), _stock);
}

void ThemeInstaller::_installBase(Brightness brightness) {
  const DesktopTheme desktop = desktopTheme();
  const bool dark = brightness == Brightness::dark;
  Glib::RefPtr<Gtk::CssProvider> wanted;
  // A base sheet is needed only if the desktop does not already run Adwaita in the wanted
  // brightness. With Adwaita light and a light theme, wanted stays null and a base added earlier
  // is taken out again.
  if (desktop.name != "Adwaita" || desktop.dark() != dark) {
    auto& base = _bases[brightness];
    if (!base) {
      base = Gtk::CssProvider::create();
      base->load_from_resource(dark ? "/org/gtk/libgtk/theme/Adwaita/gtk-contained-dark.css"
                                    : "/org/gtk/libgtk/theme/Adwaita/gtk-contained.css");
    }
    wanted = base;
  }
  // This compares pointers, which works because _bases keeps one provider per brightness. Repeated
  // calls then leave the screen alone and avoid restyling the widgets.
  if (wanted == _base) return;
  auto screen = Gdk::Screen::get_default();
  if (_base) Gtk::StyleContext::remove_provider_for_screen(screen, _base);
  // Just over the desktop's theme (which GTK installs at the settings' priority): every rule of
  // it wins over that theme's, and the program's own sheets still win over both.
  if (wanted) Gtk::StyleContext::add_provider_for_screen(screen, wanted, GTK_STYLE_PROVIDER_PRIORITY_SETTINGS + 1);
  _base = wanted;
}

void ThemeInstaller::apply(const ThemeData& theme) {
  auto text = themeCss(theme);
  // Going from light to dark and back parses each sheet once; the return finds the provider in the
  // cache.
  auto& provider = _cache[text];
  if (!provider) {
    provider = Gtk::CssProvider::create();
    provider->load_from_data(text);
  }
  _current = theme;
  // The state behind isLightMode and themeInForce is updated before the providers change, so code
  // that runs in response to the restyling already reads the new theme.
  lightInForce() = theme.brightness == Brightness::light;
  installedTheme() = theme;
  _installBase(theme.brightness);
  auto stockText = stockControlsCss(theme);
  auto& stock = _cache[stockText];
  if (!stock) {
    stock = Gtk::CssProvider::create();
    stock->load_from_data(stockText);
  }
  if (stock != _stock) {
    auto screen = Gdk::Screen::get_default();
    if (_stock) Gtk::StyleContext::remove_provider_for_screen(screen, _stock);
    // This gives the order of the layers: desktop theme at the settings' priority, base sheet at
    // plus 1, stock controls at plus 2, and the app's own sheet above them at the application
    // priority.
    Gtk::StyleContext::add_provider_for_screen(screen, stock, GTK_STYLE_PROVIDER_PRIORITY_SETTINGS + 2);
    _stock = stock;
  }
  // Leaves the whole method, so it has to stay after the base and stock steps: those may need
  // changing even when the app's own sheet does not.
  if (provider == _installed) return;
  auto screen = Gdk::Screen::get_default();
  if (_installed) Gtk::StyleContext::remove_provider_for_screen(screen, _installed);
  Gtk::StyleContext::add_provider_for_screen(screen, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  _installed = provider;
}

}  // namespace frame
