// The brand title of the home and question screens: the driving school's own logo when the
// student's school has a white label with a logo (and the student wants its look and the
// flavour brings no banner), else the flavour's banner picture or the product logo, 16 high.
#pragma once

#include <gtkmm/box.h>

#include <memory>
#include <string>

#include "flavors/flavor.h"
#include "flavors/whitelabel.h"
#include "frame/appearance.h"
#include "platform/toolkit/color.h"
#include "platform/toolkit/state_view.h"
#include "provider/api/api_provider.h"

namespace tavik {

struct BrandTitle {
  enum class Kind { schoolLogo, asset };
  Kind kind = Kind::asset;
  // The logo's address, or the asset's path.
  std::string source;
  // An SVG painted with the scheme's on-surface colour as its current colour.
  bool svgCurrentColor = false;
  double scale = 1.0;
  bool operator==(const BrandTitle&) const = default;
};

// Which picture the title shows (see the header comment); the flavour's picture is scaled by
// 2 in `startup` and by 2.6 in `nalvoria`.
BrandTitle chooseBrandTitle(const models::V2Student* student, bool useWhitelabel, flavors::WhitelabelImageMode bannerMode,
                            bool hasDarkBanner, bool darkScheme, flavors::Flavor flavor);

class DynamicWhitelabelAppBar : public Gtk::Box {
 public:
  static constexpr int kHeight = 16;

  // Both holders must outlive the title. `onSurface` and `dark` are the current theme's.
  DynamicWhitelabelAppBar(provider::ApiProvider& provider, frame::ThemeUseWhitelabelPreferenceNotifier& preference,
                          bool centred, toolkit::Color onSurface, bool dark);

  const BrandTitle& shown() const { return _shown; }
  toolkit::StateView& view() { return _view; }

 private:
  Gtk::Widget* _build();

  provider::ApiProvider& _provider;
  frame::ThemeUseWhitelabelPreferenceNotifier& _preference;
  bool _centred;
  toolkit::Color _onSurface;
  bool _dark;
  BrandTitle _shown;
  toolkit::StateView _view;
};

}  // namespace tavik
