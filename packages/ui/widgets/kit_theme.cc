#include "ui/widgets/kit_theme.h"

#include "ui/widgets/simple_tonal_button.h"

namespace ui {

toolkit::Color kitCardColor(const toolkit::ColorScheme& scheme) {
  // A surface faintly tinted with primary, so cards stand off the page in both brightnesses.
  return toolkit::lerpColor(scheme.surface, scheme.surfaceTint,
                            scheme.brightness == toolkit::Brightness::dark ? 0.08 : 0.05);
}

std::string kitCss(const toolkit::ColorScheme& scheme) {
  // Colours are written out for the scheme rather than named: the kit's sheet is per scheme
  // anyway, and GTK keeps a named colour of a rule whose text did not change across a swap.
  const bool dark = scheme.brightness == toolkit::Brightness::dark;
  const std::string primary = scheme.primary.toCss();
  std::string css = "button.simple-button { background-image: none; background-color: " + primary +
                    "; color: " + scheme.onPrimary.toCss() +
                    "; border: none; box-shadow: none; border-radius: 16px; font-size: 21px; font-weight: 700; }\n"
                    "button.simple-button:disabled { background-color: " +
                    scheme.onSurface.withAlpha(31).toCss() + "; color: " + scheme.onSurface.withAlpha(97).toCss() +
                    "; }\n"
                    "button.simple-button label { color: inherit; }\n";
  // Tonal buttons: light schemes on the secondary container, dark ones on primary with the
  // surface colour as label; disabled, the same background at alpha 0.52.
  const toolkit::Color background = dark ? scheme.primary : scheme.secondaryContainer;
  const toolkit::Color label = dark ? scheme.surface : scheme.onSecondaryContainer;
  css += "button.simple-tonal-button { background-image: none; border: none; box-shadow: none; background-color: " +
         background.toCss() + "; color: " + label.toCss() + "; }\n";
  css += "button.simple-tonal-button:disabled { background-color: " + background.withAlpha(133).toCss() +
         "; color: " + label.withAlpha(97).toCss() + "; }\n";
  css += "button.simple-tonal-button:disabled label { color: " + label.withAlpha(97).toCss() + "; }\n";
  css += "button.simple-icon-button:disabled { opacity: 0.38; }\n";
  for (auto type : {SimpleTonalButtonType::upper, SimpleTonalButtonType::middle, SimpleTonalButtonType::lower,
                    SimpleTonalButtonType::single}) {
    const auto radii = tonalCornerRadii(type);
    css += "button.simple-tonal-button." + std::string(tonalTypeClass(type)) +
           " { border-radius: " + std::to_string(radii.top) + "px " + std::to_string(radii.top) + "px " +
           std::to_string(radii.bottom) + "px " + std::to_string(radii.bottom) + "px; }\n";
  }
  css +=
      ".loadable-layer { background-color: rgba(0,0,0,0.588); }\n"
      ".loadable-layer spinner { color: #FFFFFF; }\n";
  css +=
      "button.simple-icon-button { background-image: none; background-color: transparent; border: none; "
      "border-radius: 9999px; padding: 16px; box-shadow: inset 0 0 0 1px #FFFFFF; }\n"
      "button.simple-icon-button label.simple-icon-glyph { color: #FFFFFF; font-size: 24px; min-height: 24px; min-width: 24px; }\n";
  // The ink: the content's own colour over it, faintly, for the press.
  css +=
      ".simple-ink-well { background-color: transparent; transition: background-color 200ms ease-out; }\n"
      ".simple-ink-well.ink { background-color: " +
      scheme.onSurface.withAlpha(31).toCss() + "; transition: none; }\n";
  // Named too, for the controls that paint the card colour themselves.
  css += "@define-color kit_card " + kitCardColor(scheme).toCss() + ";\n";
  css += ".simple-card { background-color: " + kitCardColor(scheme).toCss() +
         "; }\n"
         ".simple-collapsed-card expander title > arrow { min-width: 24px; }\n"
         ".simple-card-headline { font-size: 21px; font-weight: 600; }\n";
  css += "button.desktop-close-action { color: " + primary + "; }\n";
  // Chosen text in any field in the page's ink on a light wash of the primary, as in the kit's
  // own fields: the desktop theme's selection colours read at 2:1 on the program's surfaces.
  css += "entry selection, entry selection:focus { background-color: " + scheme.primary.withAlpha(90).toCss() +
         "; color: " + scheme.onSurface.toCss() + "; }\n";
  css += ".simple-text-field { background-color: " + kitCardColor(scheme).toCss() +
         "; }\n"
         ".simple-text-field entry, .simple-text-field entry:focus { border: none; box-shadow: none; "
         "background-color: transparent; caret-color: " +
         primary +
         "; }\n"
         ".simple-text-field entry selection { background-color: " +
         scheme.primary.withAlpha(90).toCss() +
         "; }\n"
         ".simple-text-field-counter { font-size: 12px; }\n"
         ".simple-text-field scrolledwindow, .simple-text-field textview, .simple-text-field textview text "
         "{ background-color: transparent; color: " +
         scheme.onSurface.toCss() + "; caret-color: " + primary +
         "; }\n"
         ".simple-text-field-hint { color: " +
         scheme.onSurface.withAlpha(153).toCss() + "; }\n";
  css += ".simple-dropdown-field-box { background-color: " + kitCardColor(scheme).toCss() +
         "; border-radius: 4px 4px 0 0; border: none; border-bottom: 1px solid " + scheme.onSurfaceVariant.toCss() +
         "; padding: 8px 12px; }\n"
         ".simple-dropdown-field-box label, button.dropdown-filter-chip label, .dropdown-entry label { color: " +
         scheme.onSurface.toCss() +
         "; text-shadow: none; }\n"
         ".simple-dropdown-field-box label.simple-dropdown-field-label { font-size: 12px; color: " +
         scheme.onSurfaceVariant.toCss() +
         "; }\n"
         ".simple-dropdown-field-error { font-size: 12px; color: " +
         scheme.error.toCss() +
         "; }\n"
         ".dropdown-arrow { color: " +
         scheme.onSurfaceVariant.toCss() +
         "; }\n"
         ".dropdown-entry { min-height: 48px; border-radius: 0; }\n"
         ".dropdown-current label { font-weight: 600; }\n.dropdown-other label { font-weight: 400; }\n"
         ".dropdown-check { color: " +
         primary +
         "; }\n"
         "button.dropdown-filter-chip { border-radius: 8px; padding: 2px 8px; min-height: 28px; background-image: none; "
         "background-color: transparent; border: 1px solid " +
         scheme.outline.toCss() +
         "; }\n"
         "button.dropdown-filter-chip.selected { background-color: " +
         scheme.secondaryContainer.toCss() + "; border-color: transparent; }\n";
  css += "button.tk-text-button label { color: " + primary +
         "; font-weight: 500; }\n"
         ".tk-dialog-title { font-size: 22px; }\n";
  css += ".tk-snackbar.floating { border-radius: 8px; padding: 16px; margin-bottom: 16px; }\n";
  return css;
}

void KitTheme::apply(const toolkit::ColorScheme& scheme) {
  // One sheet with the scheme's colours: swapping two sheets left GTK's buttons on the old one.
  _base.apply(scheme, kitCss(scheme));
}

}  // namespace ui
