/*
 * Runs the lookups and the language choice on one shared configuration. init stores it, applies
 * the system's language and registers for later system changes; lookups before that throw. A
 * lookup goes from text key to mapper entry to rendered text and falls back to the German source
 * text on failure. Both ways of choosing a language set the configuration first and then push its
 * locale to the stream, so a listener that reads the configuration finds the new table.
 */
#include "intl/intl_localizations.h"

#include <gdk/gdk.h>

#include <stdexcept>

#include "intl/intl_error.h"
#include "intl/system_locales.h"

namespace intl {

namespace {

// Keeps a text with several lines on one line of the report.
std::string escapeLineFeeds(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

// An IntlError brings the stack of its throw; for other exceptions only the stack of this report
// is available. IntlError must be caught first because it is itself a std::exception. The failure
// has to derive from std::exception, or it leaves this function.
void reportFailure(std::string_view what, std::string_view text, std::exception_ptr failure) {
  std::string message;
  std::string trace;
  try {
    std::rethrow_exception(failure);
  } catch (const IntlError& error) {
    message = error.what();
    trace = error.stackTrace();
  } catch (const std::exception& error) {
    message = error.what();
    trace = currentStackTrace();
  }
  printToConsole(std::string(what) + " \"" + escapeLineFeeds(text) + "\": " + message + "\n" + trace);
}

}  // namespace

std::shared_ptr<IntlConfigScheme> IntlLocalizations::_config;

IntlConfigScheme& IntlLocalizations::config() {
  if (!_config) throw IntlNotInitialized();
  return *_config;
}

void IntlLocalizations::init(std::shared_ptr<IntlConfigScheme> config) {
  if (!gdk_display_get_default()) {
    throw std::logic_error("IntlLocalizations::init needs the UI binding: no display is open");
  }
  // Must be set before the next call, which reads it through config(). The display check comes
  // earlier, so a failed init leaves the previous configuration in place.
  _config = std::move(config);
  setPossibleLocaleBySystem();
  setSystemLocalesChangedCallback([] { setPossibleLocaleBySystem(); });
}

namespace {

// The row of a text in the current table, rendered by `render`; a missing row or one that fails
// shows the German text as written, after the runtime's console report.
template <class Render>
std::string lookUp(IntlConfigScheme& configuration, IntlText text, const char* failureReport, Render render) {
  const IntlMapper& mapper = configuration.mapper();
  auto entry = mapper.find(text.key());
  if (entry == mapper.end()) {
    configuration.keyNotFound(text.text());
    return std::string(text.text());
  }
  try {
    // Only the rendering is guarded. The callers evaluate config() before they enter lookUp, so
    // IntlNotInitialized reaches the caller instead of becoming a report.
    return render(entry->second);
  } catch (const std::exception&) {
    reportFailure(failureReport, text.text(), std::current_exception());
    return std::string(text.text());
  }
}

}  // namespace

std::string IntlLocalizations::i18n(IntlText text, const IntlParams& params) {
  return lookUp(config(), text, "i18n error for", [&](const auto& row) { return row(params); });
}

std::string IntlLocalizations::i18nPlural(IntlText text, const IntlParams& params, std::int64_t count) {
  return lookUp(config(), text, "i18nPlural error for", [&](const auto& row) { return row(count, params); });
}

void IntlLocalizations::setLocale(const Locale& locale) {
  IntlConfigScheme& configuration = config();
  bool supported = false;
  for (const Locale& candidate : configuration.supportedLocales()) {
    if (candidate == locale) supported = true;
  }
  // The whole locale has to match, not just its language: with the app's list, en_US ends up
  // German here, while setPossibleLocaleBySystem would settle on en.
  configuration.setLocalization(supported ? locale : Locale("de"));
  stream().add(configuration.locale());
}

Locale IntlLocalizations::setPossibleLocaleBySystem() {
  IntlConfigScheme& configuration = config();
  // The first name whose language is offered decides; the locale name (the last) decides alone
  // when none is.
  const std::vector<std::string> names = interfaceLocaleNames();
  // The list must hold at least one name. For fr_FR, en_GB, de_AT the loop skips fr, stops at
  // en_GB, and the choice below becomes en.
  std::string decisive = names.back();
  for (const std::string& name : names) {
    const std::string language = _defaultLocaleStringAsLocale(name).languageCode;
    bool offered = false;
    for (const Locale& candidate : configuration.supportedLocales()) offered = offered || candidate.languageCode == language;
    if (offered) {
      decisive = name;
      break;
    }
  }
  // If no language was offered, the last name matches nothing in the list and the result is
  // German.
  Locale chosen = _getPossibleLocaleBySystem(decisive, configuration.supportedLocales());
  configuration.setLocalization(chosen);
  stream().add(configuration.locale());
  return chosen;
}

// Only underscores separate the parts, and anything after a second one is dropped: sl_SI_x gives
// language sl and region SI. An empty name counts as de_AT, which the app's list turns into de.
Locale IntlLocalizations::_defaultLocaleStringAsLocale(std::string_view localeName) {
  if (localeName.empty()) return Locale("de", "AT");
  const std::size_t first = localeName.find('_');
  if (first == std::string_view::npos) return Locale(std::string(localeName));
  const std::string_view rest = localeName.substr(first + 1);
  return Locale(std::string(localeName.substr(0, first)), std::string(rest.substr(0, rest.find('_'))));
}

// Three passes from the closest match to the loosest: the same locale, the language without a
// region, then the first entry of that language with whatever region. Thus de_AT gives de from a
// list with de, and de_DE from a list whose only German entry is de_DE.
Locale IntlLocalizations::_getPossibleLocaleBySystem(std::string_view localeName, const std::vector<Locale>& supported) {
  const Locale locale = _defaultLocaleStringAsLocale(localeName);
  const Locale languageOnly(locale.languageCode);
  for (const Locale& candidate : supported) {
    if (candidate == locale) return locale;
  }
  for (const Locale& candidate : supported) {
    if (candidate == languageOnly) return languageOnly;
  }
  for (const Locale& candidate : supported) {
    if (candidate.languageCode == locale.languageCode) return candidate;
  }
  return Locale("de");
}

const Locale& IntlLocalizations::locale() { return config().locale(); }

const std::vector<Locale>& IntlLocalizations::supportedLocales() { return config().supportedLocales(); }

const std::vector<const LocalizationsDelegate*>& IntlLocalizations::localizationsDelegates() {
  return config().localizationsDelegates();
}

// Does not need the configuration, so a listener can subscribe before init.
async::BroadcastStream<Locale>& IntlLocalizations::stream() {
  // Made on first use and kept for the whole run, like the configuration.
  static auto* source = new async::BroadcastStream<Locale>();
  return *source;
}

Locale getPreferredLocale() {
  const std::vector<Locale> preferred = systemPreferredLocales();
  if (preferred.empty()) return Locale("de");
  return Locale(preferred.front().languageCode);
}

Locale getSupportedPreferredLocale() { return getSupportedPreferredLocale(systemPreferredLocales()); }

// The outer loop walks the preferences, so their order beats that of the supported list: fr, sl,
// de gives sl although de is listed first. The supported entry is returned, which carries no
// region.
Locale getSupportedPreferredLocale(const std::vector<Locale>& preferred) {
  for (const Locale& locale : preferred) {
    for (const Locale& supported : appSupportedLocales()) {
      if (supported.languageCode == locale.languageCode) return supported;
    }
  }
  return Locale("de");
}

}  // namespace intl
