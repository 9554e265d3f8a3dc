/*
 * Turns a row index into a finished text in one language. The table methods take the row's text
 * and the placeholder names from the shared key table and pass both to fillPlaceholders; for a
 * plural row, choosePluralForm first picks the form, asking ICU for the count's category where its
 * own checks do not decide. Tables are chosen by language code alone, so a region plays no part
 * here. The ICU rules and the delegate list are function-local statics, made on first use.
 */
#include "intl/app_localizations.h"

#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>

#include <limits>
#include <map>

#include "intl/generated/app_localizations_tables.h"
#include "intl/intl_error.h"

namespace intl {

namespace {

// ICU's rules per table language, made on first use. A rule object is not a translation;
// keeping it saves parsing the CLDR data on every plural lookup.
const icu::PluralRules* pluralRulesFor(std::string_view localeName) {
  // std::less<> lets find take the view without building a string. Entries are not removed, so a
  // returned pointer stays valid while the map lives.
  static std::map<std::string, std::unique_ptr<icu::PluralRules>, std::less<>> rules;
  auto it = rules.find(localeName);
  if (it != rules.end()) return it->second.get();
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::PluralRules> made(icu::PluralRules::forLocale(icu::Locale(std::string(localeName).c_str()), status));
  // A failure is stored as null and not tried again; categoryOf then answers other for that
  // language.
  if (U_FAILURE(status)) made.reset();
  return rules.emplace(std::string(localeName), std::move(made)).first->second.get();
}

PluralForm categoryOf(std::string_view localeName, std::int64_t count) {
  const icu::PluralRules* rules = pluralRulesFor(localeName);
  if (!rules) return PluralForm::other;
  // Counts above 2147483647 do not fit the int32 overload and go through double. Only the upper
  // bound is tested because choosePluralForm has already dealt with negative counts.
  icu::UnicodeString keyword = count <= std::numeric_limits<std::int32_t>::max()
                                   ? rules->select(static_cast<std::int32_t>(count))
                                   : rules->select(static_cast<double>(count));
  std::string name;
  keyword.toUTF8String(name);
  static const std::pair<std::string_view, PluralForm> kCategories[] = {
      {"zero", PluralForm::zero}, {"one", PluralForm::one},   {"two", PluralForm::two},
      {"few", PluralForm::few},   {"many", PluralForm::many},
  };
  for (const auto& [text, form] : kCategories) {
    if (name == text) return form;
  }
  // Also the normal way out for the keyword other, which the table leaves out.
  return PluralForm::other;
}

}  // namespace

PluralForm choosePluralForm(std::string_view localeName, std::int64_t count, const PluralForms& forms) {
  // CLDR has no zero category for de, en, hr or sl, so without this test their zero forms would
  // not be shown.
  if (count == 0 && forms.has(PluralForm::zero)) return PluralForm::zero;
  if (count == 1) return PluralForm::one;
  if (count < 0) return PluralForm::other;
  // Reached by counts from 2 up, and by 0 when the row has no zero form. Croatian 21 has the
  // category one and so shares the form of 1.
  const PluralForm category = categoryOf(localeName, count);
  if (forms.has(category)) return category;
  // Slovenian 2 has the category two; a row that defines few but not two shows it the form of 3
  // and 4.
  if (category == PluralForm::two && forms.has(PluralForm::few)) return PluralForm::few;
  return PluralForm::other;
}

// With "Hallo {name}!" and the value Eva, open is 6 and close is 11; "Hallo " and "Eva" are
// appended, i becomes 12, and the tail "!" follows after the loop. Values go straight to out and
// the search runs on text alone, so braces inside a value are left as they are.
std::string fillPlaceholders(std::string_view text, std::span<const std::string_view> params,
                             std::span<const std::string_view> values) {
  std::string out;
  out.reserve(text.size() + 16);
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t open = text.find('{', i);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find('}', open + 1);
    if (close == std::string_view::npos) break;
    const std::string_view name = text.substr(open + 1, close - open - 1);
    std::size_t index = 0;
    while (index < params.size() && params[index] != name) ++index;
    out.append(text.substr(i, open - i));
    if (index < params.size() && index < values.size()) {
      out.append(values[index]);
    } else {
      // A name that is not in params, or has no value, stays visible with its braces.
      out.append(text.substr(open, close - open + 1));
    }
    i = close + 1;
  }
  out.append(text.substr(i));
  return out;
}

// The texts are views, so the storage behind them must outlive this object.
AppLocalizations::AppLocalizations(std::string name, LanguageTexts texts) : localeName(std::move(name)), _texts(texts) {}

std::string AppLocalizations::format(std::size_t row, std::span<const std::string_view> values) const {
  return fillPlaceholders(_texts.rows[row], kKeyTable.paramsOf(kKeyTable.rows[row]), values);
}

// The row must be of kind plural: other rows carry -1, which is no index into plurals.
// IntlMapperEntry checks the kind before it calls this.
std::string AppLocalizations::plural(std::size_t row, std::span<const std::string_view> values, std::int64_t count) const {
  const KeyTableRow& keyRow = kKeyTable.rows[row];
  const PluralForms& forms = _texts.plurals[keyRow.plural];
  return fillPlaceholders(forms[choosePluralForm(localeName, count, forms)], kKeyTable.paramsOf(keyRow), values);
}

std::unique_ptr<AppLocalizations> lookupAppLocalizations(const Locale& locale) {
  const std::string& language = locale.languageCode;
  if (language == "de") return std::make_unique<AppLocalizationsDe>();
  if (language == "en") return std::make_unique<AppLocalizationsEn>();
  if (language == "hr") return std::make_unique<AppLocalizationsHr>();
  if (language == "sl") return std::make_unique<AppLocalizationsSl>();
  throw IntlError("AppLocalizations.delegate failed to load unsupported locale \"" + locale.toString() +
                  "\". This is likely an issue with the table generator that produced the localizations.");
}

// Must name the same languages as lookupAppLocalizations, or load throws for a locale that was
// declared supported.
bool AppLocalizationsDelegate::isSupported(const Locale& locale) const {
  const std::string& language = locale.languageCode;
  return language == "de" || language == "en" || language == "hr" || language == "sl";
}

const AppLocalizationsDelegate AppLocalizationsDelegate::delegate;

namespace {

class ToolkitLocalizationsDelegate final : public LocalizationsDelegate {
 public:
  explicit ToolkitLocalizationsDelegate(std::string_view name) : _name(name) {}
  std::string_view name() const override { return _name; }
  bool isSupported(const Locale& locale) const override { return !locale.languageCode.empty(); }
  bool shouldReload(const LocalizationsDelegate&) const override { return false; }

 private:
  std::string_view _name;
};

}  // namespace

const std::vector<const LocalizationsDelegate*>& appLocalizationsDelegates() {
  static const ToolkitLocalizationsDelegate material("GlobalMaterialLocalizations");
  static const ToolkitLocalizationsDelegate cupertino("GlobalCupertinoLocalizations");
  static const ToolkitLocalizationsDelegate widgets("GlobalWidgetsLocalizations");
  // The vector holds bare addresses, which stay good because the delegates are statics too.
  static const std::vector<const LocalizationsDelegate*> delegates = {&AppLocalizationsDelegate::delegate, &material,
                                                                      &cupertino, &widgets};
  return delegates;
}

const std::vector<Locale>& appSupportedLocales() {
  static const std::vector<Locale> locales = {Locale("de"), Locale("en"), Locale("hr"), Locale("sl")};
  return locales;
}

}  // namespace intl
