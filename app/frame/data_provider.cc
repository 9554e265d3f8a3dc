/*
 * Connects the data provider's school colours to the frame's themes. whitelabelScheme picks the
 * server scheme for a brightness, and the theme builders and whitelabelSchemes convert its result
 * with toMaterial. connectDataProvider installs callbacks that keep a reference to the provider,
 * so later calls read its state at that moment.
 */
#include "frame/data_provider.h"

#include <boost/json/serialize.hpp>

#include "flavors/whitelabel.h"

namespace frame {

namespace {

// An empty result makes the theme builders use the default colours, whether the white label is
// switched off or no scheme exists.
std::optional<UiColorScheme> uiScheme(const provider::ApiProvider& provider, Brightness brightness, bool whitelabel) {
  if (!whitelabel) return std::nullopt;
  auto scheme = whitelabelScheme(provider, brightness);
  if (!scheme) return std::nullopt;
  return flavors::toMaterial(*scheme, brightness);
}

// The text stands for the scheme's content, so equal colours give equal keys even from different
// objects.
std::string keyOf(const std::shared_ptr<models::V2ColorScheme>& scheme) {
  return scheme ? scheme->toJsonText() : std::string("none");
}

}  // namespace

std::shared_ptr<models::V2ColorScheme> whitelabelScheme(const provider::ApiProvider& provider, Brightness brightness) {
  const bool dark = brightness == Brightness::dark;
  // The kept schemes count only while no student is loaded. Once there is one, a school without a
  // white label gives null and does not fall back to them.
  if (!provider.student) return dark ? provider.whiteLabelDarkScheme : provider.whiteLabelLightScheme;
  const auto& school = provider.student->drivingSchool;
  if (!school || !school->whiteLabel) return nullptr;
  return dark ? school->whiteLabel->darkColorScheme : school->whiteLabel->lightColorScheme;
}

ThemeData lightTheme(const provider::ApiProvider& provider, const std::optional<std::string>& fontFamily, bool whitelabel) {
  return buildLightTheme(uiScheme(provider, Brightness::light, whitelabel), fontFamily);
}

ThemeData darkTheme(const provider::ApiProvider& provider, const std::optional<std::string>& fontFamily, bool oled,
                    bool whitelabel) {
  return buildDarkTheme(uiScheme(provider, Brightness::dark, whitelabel), fontFamily, oled);
}

WhitelabelSchemes whitelabelSchemes(const provider::ApiProvider& provider) {
  auto light = whitelabelScheme(provider, Brightness::light);
  auto dark = whitelabelScheme(provider, Brightness::dark);
  WhitelabelSchemes schemes;
  // Light comes first, and a missing scheme still fills its place: with neither present the key is
  // "none|none".
  schemes.key = keyOf(light) + "|" + keyOf(dark);
  if (light) schemes.light = flavors::toMaterial(*light, Brightness::light);
  if (dark) schemes.dark = flavors::toMaterial(*dark, Brightness::dark);
  return schemes;
}

void connectDataProvider(FirstBuildServices& services, provider::ApiProvider& provider) {
  // Only stores the scheme and tells nobody; listeners are notified by whitelabelSchemesRestored,
  // so both brightnesses can be put back before a single notice.
  services.restoreWhitelabelScheme = [&provider](Brightness brightness, std::shared_ptr<models::V2ColorScheme> scheme) {
    (brightness == Brightness::dark ? provider.whiteLabelDarkScheme : provider.whiteLabelLightScheme) = std::move(scheme);
  };
  services.whitelabelSchemesRestored = [&provider] { provider.tellListeners(provider::Part::student); };
  services.resendKeptAnswers = [&provider] { return provider.retryKeptAnswerPosts(); };
  TavikApp::setWhitelabelSchemeSource([&provider] { return whitelabelSchemes(provider); }, &provider.studentState);
}

}  // namespace frame
