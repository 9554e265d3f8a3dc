/*
 * Turns the bundled driving-school JSON and picture files into the process-wide brand state, and
 * converts colour texts into toolkit colours. loadWhitelabel drives it: it fixes the flavour,
 * parses the asset, passes the school's schemes through toMaterial to the frame's defaults, then
 * probes for banner and logo files. The result stays in the single object behind state(), which
 * whitelabel() exposes as const. Until loading has finished, readers see the built-in modes or a
 * partly filled state.
 */
#include "flavors/whitelabel.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <iostream>

#include "flavors/flavor.h"
#include <boost/json.hpp>

#include "models/records/json.h"

namespace flavors {

namespace {

WhitelabelState& state() {
  static WhitelabelState value;
  return value;
}

// Shifts in four bits per digit, so "1F" gives 1, then 1 * 16 + 15 = 31. Both callers check for
// exactly eight digits first, which just fills the 32 bits; longer input would push the leading
// digits out.
std::optional<std::uint32_t> readHex(std::string_view digits) {
  std::uint32_t value = 0;
  for (char c : digits) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return std::nullopt;
    value = (value << 4) | std::uint32_t(d);
  }
  return value;
}

}  // namespace

const WhitelabelState& whitelabel() { return state(); }
void resetWhitelabelForTesting() { state() = WhitelabelState{}; }

// Only "#" is dropped here, so a stray character still counts towards the length and then fails in
// readHex. "#12AB34" becomes "FF12AB34" and gives 0xFF12AB34, while "12AB3G" reaches eight
// characters and ends in the fallback.
toolkit::Color hexToColor(std::string_view text) {
  constexpr toolkit::Color kFallback(0xFFFF4081);
  std::string digits;
  for (char c : text)
    if (c != '#') digits += c;
  if (digits.size() == 6) digits = "FF" + digits;
  if (digits.size() != 8) return kFallback;
  auto value = readHex(digits);
  return value ? toolkit::Color(*value) : kFallback;
}

std::optional<toolkit::Color> parseColor(std::string_view text) {
  std::string digits;
  // The cast matters: std::isxdigit is undefined for negative values, which a plain char can hold
  // for non-ASCII bytes.
  for (char c : text)
    if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
  if (digits.size() == 6) digits = "FF" + digits;
  if (digits.size() != 8) return std::nullopt;
  // The dereference relies on the filter above: only hexadecimal digits are left, so readHex
  // cannot return nothing.
  return toolkit::Color(*readHex(digits));
}

// Copies role by role, so a role added to the UI scheme needs its own line here. Names match on
// both sides except onInverseSurface, which is filled from inverseOnSurface.
frame::UiColorScheme toMaterial(const models::V2ColorScheme& s, toolkit::Brightness brightness) {
  frame::UiColorScheme out;
  out.brightness = brightness;
  auto set = [](toolkit::Color& role, const std::string& text) { role = parseColor(text).value_or(toolkit::Color(0)); };
  set(out.primary, s.primary);
  set(out.onPrimary, s.onPrimary);
  set(out.primaryContainer, s.primaryContainer);
  set(out.onPrimaryContainer, s.onPrimaryContainer);
  set(out.primaryFixed, s.primaryFixed);
  set(out.primaryFixedDim, s.primaryFixedDim);
  set(out.onPrimaryFixed, s.onPrimaryFixed);
  set(out.onPrimaryFixedVariant, s.onPrimaryFixedVariant);
  set(out.secondary, s.secondary);
  set(out.onSecondary, s.onSecondary);
  set(out.secondaryContainer, s.secondaryContainer);
  set(out.onSecondaryContainer, s.onSecondaryContainer);
  set(out.secondaryFixed, s.secondaryFixed);
  set(out.secondaryFixedDim, s.secondaryFixedDim);
  set(out.onSecondaryFixed, s.onSecondaryFixed);
  set(out.onSecondaryFixedVariant, s.onSecondaryFixedVariant);
  set(out.tertiary, s.tertiary);
  set(out.onTertiary, s.onTertiary);
  set(out.tertiaryContainer, s.tertiaryContainer);
  set(out.onTertiaryContainer, s.onTertiaryContainer);
  set(out.tertiaryFixed, s.tertiaryFixed);
  set(out.tertiaryFixedDim, s.tertiaryFixedDim);
  set(out.onTertiaryFixed, s.onTertiaryFixed);
  set(out.onTertiaryFixedVariant, s.onTertiaryFixedVariant);
  set(out.error, s.error);
  set(out.onError, s.onError);
  set(out.errorContainer, s.errorContainer);
  set(out.onErrorContainer, s.onErrorContainer);
  set(out.surface, s.surface);
  set(out.onSurface, s.onSurface);
  set(out.onSurfaceVariant, s.onSurfaceVariant);
  set(out.surfaceDim, s.surfaceDim);
  set(out.surfaceBright, s.surfaceBright);
  set(out.surfaceContainerLowest, s.surfaceContainerLowest);
  set(out.surfaceContainerLow, s.surfaceContainerLow);
  set(out.surfaceContainer, s.surfaceContainer);
  set(out.surfaceContainerHigh, s.surfaceContainerHigh);
  set(out.surfaceContainerHighest, s.surfaceContainerHighest);
  set(out.outline, s.outline);
  set(out.outlineVariant, s.outlineVariant);
  set(out.shadow, s.shadow);
  set(out.scrim, s.scrim);
  set(out.inverseSurface, s.inverseSurface);
  set(out.onInverseSurface, s.inverseOnSurface);
  set(out.inversePrimary, s.inversePrimary);
  set(out.surfaceTint, s.surfaceTint);
  return out;
}

// Compares whole keys, case included, and asks the bundle for its list again on every call.
async::Task<bool> assetExists(assets::AssetBundle& bundle, std::string key) {
  auto keys = co_await bundle.listAssetKeys();
  co_return std::find(keys.begin(), keys.end(), key) != keys.end();
}

async::Task<void> loadWhitelabel(assets::AssetBundle& bundle, std::string flavorName) {
  // Stands before the try block, so the flavour is fixed even if the asset fails to load, and the
  // exception for a second setting is not swallowed by the catch below.
  F::setAppFlavor(flavorFromName(flavorName));
  auto& s = state();
  try {
    std::string text = co_await bundle.loadString(kDrivingSchoolAsset);
    auto json = records::parseJson(text);
    if (!json.is_object()) throw std::runtime_error("the driving-school asset is not a JSON object");
    s.drivingSchool = models::V2DrivingSchool::fromJson(json.as_object());
    // The school is already stored at this point, so an exception while applying its colours still
    // leaves it in place for the picture checks.
    if (const auto& label = s.drivingSchool->whiteLabel) {
      std::optional<frame::UiColorScheme> light, dark;
      if (label->lightColorScheme) light = toMaterial(*label->lightColorScheme, toolkit::Brightness::light);
      if (label->darkColorScheme) dark = toMaterial(*label->darkColorScheme, toolkit::Brightness::dark);
      // A null pointer stands for a brightness the school has no scheme for.
      frame::setDefaultColorSchemes(light ? &*light : nullptr, dark ? &*dark : nullptr);
    }
  } catch (const std::exception& error) {
    std::cout << "White label not loaded: " << error.what() << std::endl;
  }
  // Without a school the picture files are not looked at, and both modes keep their built-in
  // value.
  if (!s.drivingSchool) co_return;
  // SVG wins over PNG when both exist. The dark banner is looked for only beside a PNG banner, so
  // hasDarkBanner stays false with an SVG one.
  if (co_await assetExists(bundle, "assets/flavor/Banner.svg")) {
    s.bannerMode = WhitelabelImageMode::svg;
  } else if (co_await assetExists(bundle, "assets/flavor/Banner.png")) {
    s.bannerMode = WhitelabelImageMode::png;
    s.hasDarkBanner = co_await assetExists(bundle, "assets/flavor/BannerDark.png");
  }
  if (co_await assetExists(bundle, "assets/flavor/Logo.svg")) s.logoMode = WhitelabelImageMode::svg;
  else if (co_await assetExists(bundle, "assets/flavor/Logo.png")) s.logoMode = WhitelabelImageMode::png;
}

}  // namespace flavors
