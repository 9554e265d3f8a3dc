/*
 * Turns a colour scheme into GTK CSS and installs it for the whole screen. The role table drives
 * the text: themeCss walks it to define the named colours, then appends rules that refer to them.
 * ThemeProvider::apply loads that text and also uses it as the cache key, so going back to an
 * earlier scheme swaps in a provider already parsed. addCss stands apart from this path and styles
 * a single widget.
 */
#include "platform/toolkit/theme.h"

#include <gdkmm/screen.h>
#include <gtkmm/stylecontext.h>

namespace toolkit {

// A provider added to a widget's own style context does not reach its children, so the selectors
// in `css` can match only `widget` itself. Each call adds a further provider beside the earlier
// ones.
void addCss(Gtk::Widget& widget, const std::string& css) {
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data(css);
  widget.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

const std::vector<ColorScheme::Role>& ColorScheme::roles() {
  using S = ColorScheme;
  // Built once, on the first call. Member pointers let the one table read any scheme.
  static const std::vector<Role> table = {
      {"primary", &S::primary},
      {"on_primary", &S::onPrimary},
      {"primary_container", &S::primaryContainer},
      {"on_primary_container", &S::onPrimaryContainer},
      {"primary_fixed_dim", &S::primaryFixedDim},
      {"secondary", &S::secondary},
      {"on_secondary", &S::onSecondary},
      {"secondary_container", &S::secondaryContainer},
      {"on_secondary_container", &S::onSecondaryContainer},
      {"tertiary", &S::tertiary},
      {"on_tertiary", &S::onTertiary},
      {"error", &S::error},
      {"on_error", &S::onError},
      {"error_container", &S::errorContainer},
      {"on_error_container", &S::onErrorContainer},
      {"surface", &S::surface},
      {"on_surface", &S::onSurface},
      {"surface_variant", &S::surfaceVariant},
      {"on_surface_variant", &S::onSurfaceVariant},
      {"surface_tint", &S::surfaceTint},
      {"outline", &S::outline},
      {"outline_variant", &S::outlineVariant},
      {"inverse_surface", &S::inverseSurface},
      {"on_inverse_surface", &S::onInverseSurface},
      {"inverse_primary", &S::inversePrimary},
      {"scrim", &S::scrim},
      {"shadow", &S::shadow},
  };
  return table;
}

std::string themeCss(const ColorScheme& scheme) {
  std::string css;
  // The rules below use these names with the `tk_` prefix, so a role renamed in the table must be
  // renamed there too.
  for (const auto& role : ColorScheme::roles())
    css += "@define-color tk_" + std::string(role.cssName) + " " + (scheme.*role.member).toCss() + ";\n";
  css +=
      "@define-color theme_bg_color @tk_surface;\n"
      "@define-color theme_base_color @tk_surface;\n"
      "@define-color theme_fg_color @tk_on_surface;\n"
      "@define-color theme_text_color @tk_on_surface;\n"
      "@define-color theme_selected_bg_color @tk_primary;\n"
      "@define-color theme_selected_fg_color @tk_on_primary;\n"
      "@define-color accent_color @tk_primary;\n"
      ".background { background-color: @tk_surface; color: @tk_on_surface; }\n"
      ".tk-page { background-color: @tk_surface; color: @tk_on_surface; }\n"
      ".tk-scrim { background-color: alpha(@tk_scrim, 0.54); }\n"
      ".tk-dialog { background-color: @tk_surface; color: @tk_on_surface; border-radius: 28px; padding: 24px; }\n"
      ".tk-dialog.tk-bottom-sheet { border-radius: 28px 28px 0 0; }\n"
      ".tk-snackbar { background-color: @tk_inverse_surface; color: @tk_on_inverse_surface; border-radius: 4px;"
      " padding: 6px 16px; margin: 12px; }\n"
      ".tk-snackbar button { color: @tk_inverse_primary; }\n";
  return css;
}

ThemeProvider::~ThemeProvider() {
  // The screen keeps its own reference to the provider, so without this the styles would outlast
  // the object.
  if (_installed) Gtk::StyleContext::remove_provider_for_screen(Gdk::Screen::get_default(), _installed);
}

void ThemeProvider::apply(const ColorScheme& scheme, const std::string& extraCss) {
  auto css = themeCss(scheme) + extraCss;
  // A new key yields a null pointer, which marks the sheet as still to be parsed. The same scheme
  // with other `extraCss` is another key.
  auto& provider = _cache[css];
  if (!provider) {
    provider = Gtk::CssProvider::create();
    provider->load_from_data(css);
  }
  if (provider == _installed) return;
  auto screen = Gdk::Screen::get_default();
  // The old sheet goes first, so two schemes never apply together at the same priority.
  if (_installed) Gtk::StyleContext::remove_provider_for_screen(screen, _installed);
  Gtk::StyleContext::add_provider_for_screen(screen, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  _installed = provider;
  _current = scheme;
}

}  // namespace toolkit
