// The program's two themes, built from a colour scheme, a font family and (dark only) the
// OLED flag, and turned into one style sheet over the toolkit's colour roles.
#pragma once

#include <gtkmm/cssprovider.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "frame/ui_color_scheme.h"

namespace frame {

struct ThemeData {
  Brightness brightness = Brightness::light;
  // The scheme installed in the theme (in dark OLED with a black surface).
  UiColorScheme scheme;
  std::string fontFamily = "Roboto";
  std::vector<std::string> fontFallback{"Roboto", "TavikEmoji"};
  Color primaryColor, secondaryHeaderColor;
  Color scaffoldBackground;
  Color cardColor;
  std::optional<Color> iconColor;  // none: the toolkit's default
  std::optional<Color> navigationBarBackground;
  Color filledButtonBackground;
  std::optional<Color> filledButtonForeground;
  Color chipCheckmark;
  Color textButtonForeground;
  Color outlinedButtonForeground, outlinedButtonBorder;
  std::optional<Color> inputHint;
  Color inputFill;
  Color appBarBackground;
  bool appBarScrollTint = true;
  Color appBarIcon;
  std::optional<Color> appBarActionIcon;
  Color appBarTitle;
  Color dialogTitle;
  Color headlineSmall, titleSmall, labelLarge;

  bool operator==(const ThemeData&) const = default;
};

// Surface blended with the surface tint at the design system's tonal-elevation opacity for
// `elevation` (0 % at 0, 5 % at 1, 8 % at 3, 11 % at 6, 12 % at 8, 14 % at 12, linear between).
// A fully transparent tint leaves the surface unchanged.
Color surfaceTintedAt(const UiColorScheme& scheme, double elevation);
// Contrast of two opaque colours as WCAG measures it, 1 to 21.
double contrastRatio(Color a, Color b);
// The preferred text colour where it reaches 4.5:1 on `background`, else the better of the two.
Color readableOn(Color background, Color preferred, Color other);
// `color` moved toward black or white, whichever reads on `background`, until it reaches 4.5:1.
Color readableTint(Color color, Color background);
// Text on a filled primary: white where it reads, else the scheme's on-primary, else black.
Color onFilledPrimary(const UiColorScheme& scheme);

// The colour of navigation bars: the surface tinted at elevation 3.
Color navigationBarColor(const UiColorScheme& scheme);

// No scheme: kColorSchemeLight() / kColorSchemeDark(). No family: "Roboto".
ThemeData buildLightTheme(const std::optional<UiColorScheme>& scheme = std::nullopt,
                          const std::optional<std::string>& fontFamily = std::nullopt);
ThemeData buildDarkTheme(const std::optional<UiColorScheme>& scheme = std::nullopt,
                         const std::optional<std::string>& fontFamily = std::nullopt, bool oled = false);

// The style sheet of a theme: the toolkit's colour roles and its own settings on top.
std::string themeCss(const ThemeData& theme);
// The stock controls (buttons, toggles, fields) in the theme's colours, without the stock
// theme's gradients; beneath every sheet of the program's own, over the desktop's theme.
std::string stockControlsCss(const ThemeData& theme);

// The brightness of the theme in force is light (the last one installed; light before any).
bool isLightMode();
// The colour scheme of the theme in force, as the toolkit's roles (before any theme is
// installed: the default scheme of the brightness in force).
toolkit::ColorScheme schemeInForce();
// The theme in force (before any is installed: the default theme of the brightness in force).
ThemeData themeInForce();

// Installs one theme at a time on the default screen; a theme seen before reuses its parsed
// style sheet. Beneath it, where the desktop's toolkit theme is not the stock theme in the
// theme's brightness, the stock theme in that brightness goes over the desktop's, so what the
// program does not colour itself follows the program's brightness, never the desktop's.
class ThemeInstaller {
 public:
  ThemeInstaller() = default;
  ThemeInstaller(const ThemeInstaller&) = delete;
  ThemeInstaller& operator=(const ThemeInstaller&) = delete;
  ~ThemeInstaller();
  void apply(const ThemeData& theme);
  const ThemeData* current() const { return _installed ? &_current : nullptr; }

 private:
  void _installBase(Brightness brightness);
  std::map<std::string, Glib::RefPtr<Gtk::CssProvider>> _cache;
  Glib::RefPtr<Gtk::CssProvider> _installed, _stock;
  std::map<Brightness, Glib::RefPtr<Gtk::CssProvider>> _bases;
  Glib::RefPtr<Gtk::CssProvider> _base;
  ThemeData _current;
};

}  // namespace frame
