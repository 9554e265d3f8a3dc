// The localisation runtime: the one configuration, the text lookups, the language choice and
// the locale stream. Everything runs on the UI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "intl/intl_config.h"
#include "intl/locale.h"
#include "intl/text_key.h"
#include "platform/async/broadcast_stream.h"

namespace intl {

class IntlLocalizations {
 public:
  // Keeps the configuration, applies the system's language and takes the window's slot for
  // changes of the system's locales. Called once by the entry routine after the UI binding is
  // up and before the first view; without a display it throws std::logic_error.
  static void init(std::shared_ptr<IntlConfigScheme> config);

  // The translated text. A text without a row is reported once ("Translation for [..] not
  // found") and comes back unchanged; a row that fails (a missing value, a plural row) is
  // reported at every call ("i18n error for ...") and the German text comes back unfilled.
  // Before init both throw IntlNotInitialized.
  static std::string i18n(IntlText text, const IntlParams& params = {});
  static std::string i18nPlural(IntlText text, const IntlParams& params, std::int64_t count);

  // de, en, hr or sl as given (an empty region counts as none), anything else German; then
  // pushes the current locale, even when it did not change.
  static void setLocale(const Locale& locale);
  // Chooses from the platform's locale name, applies and pushes; returns the choice.
  static Locale setPossibleLocaleBySystem();

  static const Locale& locale();
  static const std::vector<Locale>& supportedLocales();
  static const std::vector<const LocalizationsDelegate*>& localizationsDelegates();
  // Every applied locale, delivered after the call that applied it has returned; a new
  // listener gets the latest one first.
  static async::BroadcastStream<Locale>& stream();

  // The steps of the system choice, exposed for their own sake.
  static Locale _defaultLocaleStringAsLocale(std::string_view localeName);
  static Locale _getPossibleLocaleBySystem(std::string_view localeName, const std::vector<Locale>& supported);

 private:
  static IntlConfigScheme& config();
  static std::shared_ptr<IntlConfigScheme> _config;
};

// The form in which code writes a visible text: intl("Abbrechen"), intl("Hallo {name}!",
// {{"name", name}}).
inline std::string intl(IntlText text, const IntlParams& params = {}) { return IntlLocalizations::i18n(text, params); }

// The language of the first preferred system locale, supported or not; German when there is none.
Locale getPreferredLocale();
// The first supported locale whose language is that of a preferred system locale, walking the
// system's order; German when none matches.
Locale getSupportedPreferredLocale();
Locale getSupportedPreferredLocale(const std::vector<Locale>& preferred);

}  // namespace intl
