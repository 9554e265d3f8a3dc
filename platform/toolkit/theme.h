// Colour-scheme roles and their GTK CSS: the scheme becomes named colours
// (`@tk_primary`, `@tk_on_surface`, …) and the base colours of GTK's own widgets, applied to the
// whole screen at run time. Switching schemes swaps one provider; providers are cached per scheme.
#pragma once

#include <gtkmm/cssprovider.h>
#include <gtkmm/widget.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toolkit/color.h"

namespace toolkit {

enum class Brightness { light, dark };

struct ColorScheme {
  Brightness brightness = Brightness::light;
  Color primary{0xFF6750A4}, onPrimary{0xFFFFFFFF}, primaryContainer{0xFFEADDFF}, onPrimaryContainer{0xFF21005D};
  Color primaryFixedDim{0xFFD0BCFF};
  Color secondary{0xFF625B71}, onSecondary{0xFFFFFFFF}, secondaryContainer{0xFFE8DEF8}, onSecondaryContainer{0xFF1D192B};
  Color tertiary{0xFF7D5260}, onTertiary{0xFFFFFFFF};
  Color error{0xFFB3261E}, onError{0xFFFFFFFF}, errorContainer{0xFFF9DEDC}, onErrorContainer{0xFF410E0B};
  Color surface{0xFFFEF7FF}, onSurface{0xFF1D1B20}, surfaceVariant{0xFFE7E0EC}, onSurfaceVariant{0xFF49454F};
  Color surfaceTint{0xFF6750A4};
  Color outline{0xFF79747E}, outlineVariant{0xFFCAC4D0};
  Color inverseSurface{0xFF322F35}, onInverseSurface{0xFFF5EFF7}, inversePrimary{0xFFD0BCFF};
  Color scrim{0xFF000000}, shadow{0xFF000000};

  bool operator==(const ColorScheme&) const = default;

  // The roles as (CSS name, member), in declaration order: one table for the CSS and for tests.
  struct Role {
    std::string_view cssName;
    Color ColorScheme::*member;
  };
  static const std::vector<Role>& roles();
};

// The style sheet of the scheme: one @define-color per role and the base colours of GTK's
// widgets, plus the toolkit's own classes (pages, scrims, dialogs, snack bars).
std::string themeCss(const ColorScheme& scheme);

// Gives one widget rules of its own (a provider of its style context at application priority).
void addCss(Gtk::Widget& widget, const std::string& css);

// Applies schemes to the default screen. Only one of its providers is installed at a time.
class ThemeProvider {
 public:
  ThemeProvider() = default;
  ThemeProvider(const ThemeProvider&) = delete;
  ThemeProvider& operator=(const ThemeProvider&) = delete;
  ~ThemeProvider();

  // Replaces the installed scheme; the same scheme again reuses its parsed provider.
  // `extraCss` (rules of the layers above, resolved for this scheme) goes into the same sheet.
  void apply(const ColorScheme& scheme, const std::string& extraCss = {});
  const ColorScheme* current() const { return _installed ? &_current : nullptr; }
  std::size_t cachedProviders() const { return _cache.size(); }

 private:
  std::map<std::string, Glib::RefPtr<Gtk::CssProvider>> _cache;
  Glib::RefPtr<Gtk::CssProvider> _installed;
  ColorScheme _current;
};

}  // namespace toolkit
