#include "ui/widgets/kit_theme.h"

#include "ui/widgets/simple_tonal_button.h"

namespace ui {

std::string kitCss(const toolkit::ColorScheme& scheme) {
  // Colours are written out for the scheme rather than named: the kit's sheet is per scheme
  // anyway, and GTK keeps a named colour of a rule whose text did not change across a swap.
  const bool dark = scheme.brightness == toolkit::Brightness::dark;
  const std::string primary = scheme.primary.toCss();
  std::string css = "button.simple-button { background-image: none; background-color: " + primary +
                    "; color: " + scheme.onPrimary.toCss() +
                    "; border: none; box-shadow: none; border-radius: 16px; font-size: 21px; font-weight: 700; }\n"
                    "button.simple-button:disabled { background-color: " +
                    scheme.onSurface.withAlpha(31).toCss() + "; }\n"
                    "button.simple-button label { color: inherit; }\n";
  // Tonal buttons: light schemes on the secondary container, dark ones on primary with the
  // surface colour as label; disabled, the same background at alpha 0.52.
  const toolkit::Color background = dark ? scheme.primary : scheme.secondaryContainer;
  const toolkit::Color label = dark ? scheme.surface : scheme.onSecondaryContainer;
  css += "button.simple-tonal-button { background-image: none; border: none; box-shadow: none; background-color: " +
         background.toCss() + "; color: " + label.toCss() + "; }\n";
  css += "button.simple-tonal-button:disabled { background-color: " + background.withAlpha(133).toCss() + "; }\n";
  for (auto type : {SimpleTonalButtonType::upper, SimpleTonalButtonType::middle, SimpleTonalButtonType::lower,
                    SimpleTonalButtonType::single}) {
    const auto radii = tonalCornerRadii(type);
    css += "button.simple-tonal-button." + std::string(tonalTypeClass(type)) + " { border-radius: " +
           std::to_string(radii.top) + "px " + std::to_string(radii.top) + "px " + std::to_string(radii.bottom) +
           "px " + std::to_string(radii.bottom) + "px; }\n";
  }
  css += ".loadable-layer { background-color: rgba(0,0,0,0.588); }\n"
         ".loadable-layer spinner { color: #FFFFFF; }\n";
  return css;
}

void KitTheme::apply(const toolkit::ColorScheme& scheme) {
  // One sheet with the scheme's colours: swapping two sheets left GTK's buttons on the old one.
  _base.apply(scheme, kitCss(scheme));
}

}  // namespace ui
