// A locale value: language, optional script and optional region.
#pragma once

#include <string>

namespace intl {

struct Locale {
  std::string languageCode;
  std::string scriptCode;
  std::string countryCode;

  Locale() = default;
  explicit Locale(std::string language, std::string country = {})
      : languageCode(std::move(language)), countryCode(std::move(country)) {}
  Locale(std::string language, std::string script, std::string country)
      : languageCode(std::move(language)), scriptCode(std::move(script)), countryCode(std::move(country)) {}

  // Language, script and region all equal (an empty region counts as none).
  friend bool operator==(const Locale&, const Locale&) = default;

  // "de", "de-AT", "sr-Latn-RS".
  std::string toLanguageTag() const;
  // The text form: language and region joined by an underscore ("fr_FR").
  std::string toString() const;
};

}  // namespace intl
