#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "models/schemas/core.h"

namespace records {

// The text of a lookup entry in one language: the value of the first localisation whose language
// is languageID, else the value of the first one; none for an absent or empty list. The data
// layer passes the current language's identifier ("de" when none is known).
std::optional<std::string> localize(const List<schemas::Localization>& localizations, std::string_view languageID);
std::optional<std::string> localize(const OptionalList<schemas::Localization>& localizations, std::string_view languageID);

}  // namespace records
