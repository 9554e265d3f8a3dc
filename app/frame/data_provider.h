// The root view's side of the data provider: the two themes in the school's colours, and the
// first-build hooks through which the root view reaches the provider.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "frame/tavik_app.h"
#include "frame/theme.h"
#include "provider/api/api_provider.h"

namespace frame {

// The school's light or dark colour scheme: with a student loaded, that of the student's school
// (none when it has no white label); without one, the scheme kept from the last run.
std::shared_ptr<models::V2ColorScheme> whitelabelScheme(const provider::ApiProvider& provider, Brightness brightness);

// The themes in the school's colours; with `whitelabel` false, or without a scheme, in the
// default colours.
ThemeData lightTheme(const provider::ApiProvider& provider, const std::optional<std::string>& fontFamily = std::nullopt,
                     bool whitelabel = true);
ThemeData darkTheme(const provider::ApiProvider& provider, const std::optional<std::string>& fontFamily = std::nullopt,
                    bool oled = false, bool whitelabel = true);

// Both schemes for the root view, keyed by their content.
WhitelabelSchemes whitelabelSchemes(const provider::ApiProvider& provider);

// Points the first build's hooks at `provider` (the colours kept from the last run go into it,
// answer posts kept after a failure are sent again when the network returns) and makes the
// theme follow its schemes. `provider` must outlive every root view.
void connectDataProvider(FirstBuildServices& services, provider::ApiProvider& provider);

}  // namespace frame
