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
  double cardElevation = 0;
  std::optional<Color> iconColor;  // none: the toolkit's default
  double listTileHorizontalPadding = 24, listTileVerticalPadding = 0;
  std::optional<Color> navigationBarBackground;
  Color filledButtonBackground;
  std::optional<Color> filledButtonForeground;
  Color chipCheckmark;
  Color textButtonForeground;
  Color outlinedButtonForeground, outlinedButtonBorder;
  double outlinedButtonBorderWidth = 1;
  std::optional<Color> inputHint;
  double inputCornerRadius = 8;
  Color inputFill;
  bool inputFilled = false;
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
// The colour of navigation bars: the surface tinted at elevation 3.
Color navigationBarColor(const UiColorScheme& scheme);

// No scheme: kColorSchemeLight() / kColorSchemeDark(). No family: "Roboto".
ThemeData buildLightTheme(const std::optional<UiColorScheme>& scheme = std::nullopt,
                          const std::optional<std::string>& fontFamily = std::nullopt);
ThemeData buildDarkTheme(const std::optional<UiColorScheme>& scheme = std::nullopt,
                         const std::optional<std::string>& fontFamily = std::nullopt, bool oled = false);

// The style sheet of a theme: the toolkit's colour roles and its own settings on top.
std::string themeCss(const ThemeData& theme);

// The brightness of the theme in force is light (the last one installed; light before any).
bool isLightMode();

// Installs one theme at a time on the default screen; a theme seen before reuses its parsed
// style sheet.
class ThemeInstaller {
 public:
  ThemeInstaller() = default;
  ThemeInstaller(const ThemeInstaller&) = delete;
  ThemeInstaller& operator=(const ThemeInstaller&) = delete;
  ~ThemeInstaller();
  void apply(const ThemeData& theme);
  const ThemeData* current() const { return _installed ? &_current : nullptr; }

 private:
  std::map<std::string, Glib::RefPtr<Gtk::CssProvider>> _cache;
  Glib::RefPtr<Gtk::CssProvider> _installed;
  ThemeData _current;
};

}  // namespace frame
