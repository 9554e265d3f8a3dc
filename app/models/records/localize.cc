/*
 * Picks one text from a list of localisations, falling back to the front entry when no language
 * matches; null entries are skipped in the search, and a null front entry gives none.
 */
#include "models/records/localize.h"

namespace records {

std::optional<std::string> localize(const List<schemas::Localization>& localizations, std::string_view languageID) {
  if (localizations.empty()) return std::nullopt;
  for (const auto& localization : localizations)
    if (localization && localization->languageID == languageID) return localization->value;
  const auto first = localizations.front();
  if (!first) return std::nullopt;
  return first->value;
}

std::optional<std::string> localize(const OptionalList<schemas::Localization>& localizations, std::string_view languageID) {
  if (!localizations) return std::nullopt;
  return localize(*localizations, languageID);
}

}  // namespace records
