// The language tables. The generated classes AppLocalizationsDe, …En, …Hr and …Sl
// (intl/generated/app_localizations_tables.h) each hand their rows to this base; a row is
// addressed by its index in the key table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "intl/locale.h"

namespace intl {

enum class RowKind : std::uint8_t { plain, placeholders, plural };

// One row of the key table. Its placeholder names are paramNames[paramBegin, +paramCount), in
// the order of their first appearance in the German text; plural is the row's index among the
// plural rows, or -1.
struct KeyTableRow {
  std::uint32_t key;
  RowKind kind;
  std::uint16_t paramBegin;
  std::uint8_t paramCount;
  std::int16_t plural;
};

struct KeyTable {
  std::span<const KeyTableRow> rows;
  std::span<const std::string_view> paramNames;

  std::span<const std::string_view> paramsOf(const KeyTableRow& row) const {
    return paramNames.subspan(row.paramBegin, row.paramCount);
  }
};

enum class PluralForm : std::uint8_t { zero, one, two, few, many, other };

struct PluralForms {
  std::string_view forms[6];  // indexed by PluralForm
  std::uint8_t present;       // bit i: forms[i] is defined

  bool has(PluralForm form) const { return present & (1u << static_cast<unsigned>(form)); }
  std::string_view operator[](PluralForm form) const { return forms[static_cast<unsigned>(form)]; }
};

// The texts of one language: per row the text (the other form for plural rows), and per
// plural row its forms.
struct LanguageTexts {
  std::span<const std::string_view> rows;
  std::span<const PluralForms> plurals;
};

// Which form a plural row shows for a count: 0 and a zero form give the zero form, 1 the one
// form, any other count the form of its CLDR category in the language, falling back to the
// other form for a category the row does not define. Negative counts give the other form.
PluralForm choosePluralForm(std::string_view localeName, std::int64_t count, const PluralForms& forms);

// Replaces each {name} of text by the value of that name; params holds the names in the order
// of values. A value is inserted as it is and never filled again.
std::string fillPlaceholders(std::string_view text, std::span<const std::string_view> params,
                             std::span<const std::string_view> values);

class AppLocalizations {
 public:
  virtual ~AppLocalizations() = default;
  AppLocalizations(const AppLocalizations&) = delete;
  AppLocalizations& operator=(const AppLocalizations&) = delete;

  const std::string localeName;

  // The rows, by their index in the key table (intl::kKeyTable).
  std::string_view text(std::size_t row) const { return _texts.rows[row]; }
  std::string format(std::size_t row, std::span<const std::string_view> values) const;
  std::string plural(std::size_t row, std::span<const std::string_view> values, std::int64_t count) const;
  std::size_t rowCount() const { return _texts.rows.size(); }

 protected:
  AppLocalizations(std::string localeName, LanguageTexts texts);

 private:
  LanguageTexts _texts;
};

// A new table of the locale's language; an unsupported language throws IntlError.
std::unique_ptr<AppLocalizations> lookupAppLocalizations(const Locale& locale);

// What tells the window's widgets about a language. Our tables come first; after them come the
// toolkit's own kinds, which only need the language to exist (GTK lays out all four languages
// left to right).
class LocalizationsDelegate {
 public:
  virtual ~LocalizationsDelegate() = default;
  virtual std::string_view name() const = 0;
  virtual bool isSupported(const Locale& locale) const = 0;
  virtual bool shouldReload(const LocalizationsDelegate& old) const = 0;
};

class AppLocalizationsDelegate final : public LocalizationsDelegate {
 public:
  std::string_view name() const override { return "AppLocalizations"; }
  // True for de, en, hr and sl, whatever the region.
  bool isSupported(const Locale& locale) const override;
  // The table, at once: there is nothing to wait for.
  std::unique_ptr<AppLocalizations> load(const Locale& locale) const { return lookupAppLocalizations(locale); }
  bool shouldReload(const LocalizationsDelegate&) const override { return false; }

  static const AppLocalizationsDelegate delegate;
};

// The four delegates in their fixed order: ours, then the toolkit's for its design-system
// controls, its iOS-style controls and its basic controls.
const std::vector<const LocalizationsDelegate*>& appLocalizationsDelegates();

// de, en, hr, sl, without regions.
const std::vector<Locale>& appSupportedLocales();

}  // namespace intl
