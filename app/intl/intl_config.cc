/*
 * Connects text keys to the current language table. Each mapper entry holds a row index and a
 * pointer to the configuration, so a call checks the row's kind, collects the placeholder values
 * and then asks whichever table is current. Switching the language replaces the table and leaves
 * the mapper alone.
 */
#include "intl/intl_config.h"

#include <array>

#include "intl/generated/app_localizations_tables.h"
#include "intl/intl_error.h"

namespace intl {

namespace {

// The row's placeholder values in its declared order; the row takes at most three.
constexpr std::size_t kMaxParams = 8;

// The result holds views into params, which must therefore outlive the formatting call. Names in
// params that the row does not use are ignored.
std::array<std::string_view, kMaxParams> valuesFor(const KeyTableRow& row, const IntlParams& params) {
  std::array<std::string_view, kMaxParams> values{};
  const auto names = kKeyTable.paramsOf(row);
  if (names.size() > kMaxParams) throw IntlError("too many placeholders in row t" + std::to_string(row.key));
  for (std::size_t i = 0; i < names.size(); ++i) {
    auto it = params.find(names[i]);
    if (it == params.end()) {
      throw IntlError("no value for the placeholder {" + std::string(names[i]) + "} of t" + std::to_string(row.key));
    }
    values[i] = it->second;
  }
  return values;
}

}  // namespace

RowKind IntlMapperEntry::kind() const { return kKeyTable.rows[_row].kind; }

std::string IntlMapperEntry::operator()(const IntlParams& params) const {
  const KeyTableRow& row = kKeyTable.rows[_row];
  const AppLocalizations& table = _config->localization();
  switch (row.kind) {
    case RowKind::plain: return std::string(table.text(_row));
    case RowKind::placeholders: {
      const auto values = valuesFor(row, params);
      // The array has a fixed size, so only its first paramCount slots are passed on.
      return table.format(_row, std::span(values.data(), row.paramCount));
    }
    case RowKind::plural: break;
  }
  throw IntlError("t" + std::to_string(row.key) + " is a plural row and needs a count");
}

std::string IntlMapperEntry::operator()(std::int64_t count, const IntlParams& params) const {
  const KeyTableRow& row = kKeyTable.rows[_row];
  // Checked before the table is asked, since only plural rows have a valid index into the plural
  // forms.
  if (row.kind != RowKind::plural) {
    throw IntlError("t" + std::to_string(row.key) + " is not a plural row and takes no count");
  }
  const auto values = valuesFor(row, params);
  return _config->localization().plural(_row, std::span(values.data(), row.paramCount), count);
}

std::unordered_set<std::string> IntlConfig::_printedMissingTexts;

IntlConfig::IntlConfig() : _defaultLocale("de"), _locale("de"), _keyNotFound(&IntlConfig::_defaultKeyNotFound) {
  // Creates the first table. localization() dereferences the pointer without a check, and later
  // tags that match no branch leave this table in place.
  setLocalization(Locale("de"));
  _initializeMapper();
}

// A switch destroys the old table, so references and text views taken from it must not be kept
// across this call.
void IntlConfig::setLocalization(const Locale& locale) {
  _locale = locale;
  const std::string tag = locale.toLanguageTag();
  if (tag == "de") {
    _localization = std::make_unique<AppLocalizationsDe>();
  } else if (tag == "en") {
    _localization = std::make_unique<AppLocalizationsEn>();
  } else if (tag == "hr") {
    _localization = std::make_unique<AppLocalizationsHr>();
  } else if (tag == "sl") {
    _localization = std::make_unique<AppLocalizationsSl>();
  }
}

void IntlConfig::_initializeMapper() {
  _mapper.reserve(kKeyTable.rows.size());
  for (std::size_t i = 0; i < kKeyTable.rows.size(); ++i) {
    // The entry stores the address of this configuration, which must stay where it is; copying is
    // deleted for the class.
    _mapper.emplace(TextKey(kKeyTable.rows[i].key), IntlMapperEntry(*this, i));
  }
}

void IntlConfig::_defaultKeyNotFound(std::string_view text) {
  // emplace reports false for a text already in the set, which ends the repeat silently.
  if (!_printedMissingTexts.emplace(text).second) return;
  printToConsole("Translation for [" + std::string(text) + "] not found");
}

}  // namespace intl
