// The white-label brand that ships among the assets: the driving school the build is made for,
// its colour schemes and its banner and logo pictures; and the colour-text helpers.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "frame/ui_color_scheme.h"
#include "models/models/account.h"
#include "platform/async/task.h"
#include "utils/assets/asset_bundle.h"

namespace flavors {

inline constexpr const char* kDrivingSchoolAsset = "assets/flavor/driving-school.json";

enum class WhitelabelImageMode { tavik, png, svg };

// Written only by loadWhitelabel, read-only afterwards.
struct WhitelabelState {
  std::shared_ptr<models::V2DrivingSchool> drivingSchool;
  WhitelabelImageMode bannerMode = WhitelabelImageMode::tavik;
  WhitelabelImageMode logoMode = WhitelabelImageMode::tavik;
  bool hasDarkBanner = false;
};
const WhitelabelState& whitelabel();
void resetWhitelabelForTesting();

// Fixes F.appFlavor from `flavorName`, then reads the driving-school asset: its schemes replace
// the built-in default schemes, and the banner and logo modes follow the picture files present.
// A missing or unreadable asset is reported on the console and leaves the built-in brand; it
// never fails the start.
async::Task<void> loadWhitelabel(assets::AssetBundle& bundle, std::string flavorName);

// The key is listed among the bundle's assets.
async::Task<bool> assetExists(assets::AssetBundle& bundle, std::string key);

// A colour text as servers send it: "#" signs dropped, six digits get an opaque alpha, eight
// are ARGB. Any other text gives the fallback 0xFFFF4081; so do eight characters that are not
// all hexadecimal digits (a bad colour from a server must not break a screen).
toolkit::Color hexToColor(std::string_view text);

// The lenient reading of the driving-school pages: characters other than hexadecimal digits
// are dropped, six digits get an opaque alpha, eight are ARGB, anything else gives nothing.
std::optional<toolkit::Color> parseColor(std::string_view text);

// The UI scheme of a server colour scheme; a role whose text gives no colour is fully
// transparent black. background, on_background and surface_variant are not used.
frame::UiColorScheme toMaterial(const models::V2ColorScheme& scheme,
                                toolkit::Brightness brightness = toolkit::Brightness::light);

}  // namespace flavors
