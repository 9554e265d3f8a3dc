// The localisation configuration: current locale and table, and the key table that maps every
// text key to its row in whichever table is current.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "intl/app_localizations.h"
#include "intl/locale.h"
#include "intl/text_key.h"

namespace intl {

// Placeholder values by name, passed as texts that the caller has already formatted.
using IntlParams = std::map<std::string, std::string, std::less<>>;

class IntlConfigScheme;

// One entry of the key table. It reads the configuration's current table at every call, so a
// language switch needs no new key table. A call in the wrong form (a count for a row that takes
// none, no count for a plural row) or without a value for one of the row's placeholders throws
// IntlError before the table is asked.
class IntlMapperEntry {
 public:
  IntlMapperEntry(const IntlConfigScheme& config, std::size_t row) : _config(&config), _row(row) {}

  std::string operator()(const IntlParams& params = {}) const;
  std::string operator()(std::int64_t count, const IntlParams& params = {}) const;

  RowKind kind() const;
  std::size_t row() const { return _row; }

 private:
  const IntlConfigScheme* _config;
  std::size_t _row;
};

using IntlMapper = std::unordered_map<TextKey, IntlMapperEntry>;

// What the generic runtime reads of a configuration.
class IntlConfigScheme {
 public:
  virtual ~IntlConfigScheme() = default;
  virtual const Locale& defaultLocale() const = 0;
  virtual const Locale& locale() const = 0;
  virtual const AppLocalizations& localization() const = 0;
  virtual const IntlMapper& mapper() const = 0;
  virtual void keyNotFound(std::string_view text) = 0;
  virtual const std::vector<Locale>& supportedLocales() const = 0;
  virtual const std::vector<const LocalizationsDelegate*>& localizationsDelegates() const = 0;
  virtual void setLocalization(const Locale& locale) = 0;
};

class IntlConfig final : public IntlConfigScheme {
 public:
  using KeyNotFound = std::function<void(std::string_view text)>;

  IntlConfig();
  IntlConfig(const IntlConfig&) = delete;
  IntlConfig& operator=(const IntlConfig&) = delete;

  const Locale& defaultLocale() const override { return _defaultLocale; }
  const Locale& locale() const override { return _locale; }
  const AppLocalizations& localization() const override { return *_localization; }
  const IntlMapper& mapper() const override { return _mapper; }
  void keyNotFound(std::string_view text) override { _keyNotFound(text); }
  const std::vector<Locale>& supportedLocales() const override { return appSupportedLocales(); }
  const std::vector<const LocalizationsDelegate*>& localizationsDelegates() const override {
    return appLocalizationsDelegates();
  }

  // Makes the locale current; only the region-free tags de, en, hr and sl switch the table,
  // any other tag keeps the previous one.
  void setLocalization(const Locale& locale) override;

  // Reports a text once for the life of the program: "Translation for [text] not found".
  static void _defaultKeyNotFound(std::string_view text);

 private:
  void _initializeMapper();

  Locale _defaultLocale;
  Locale _locale;
  std::unique_ptr<const AppLocalizations> _localization;
  IntlMapper _mapper;
  KeyNotFound _keyNotFound;

  // Texts already reported missing, shared by every configuration and never cleared.
  static std::unordered_set<std::string> _printedMissingTexts;
};

}  // namespace intl
