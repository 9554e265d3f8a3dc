/*
 * Reads the user's languages from the environment, as raw names or as parsed locales, and holds
 * one callback for changes. Both lists take LANGUAGE from front to back and end with the platform
 * locale name, so earlier entries rank higher.
 */
#include "intl/system_locales.h"

#include <cstdlib>

namespace intl {

namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  // Unset and empty look the same to callers, so an empty LC_ALL falls through to LC_MESSAGES.
  return value ? value : "";
}

// Built on first use and shared by the setter and the notifier; no lock guards it.
std::function<void()>& localesChangedCallback() {
  static std::function<void()> callback;
  return callback;
}

}  // namespace

std::string platformLocaleName() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    std::string value = environment(name);
    if (!value.empty()) return value;
  }
  return {};
}

std::vector<std::string> interfaceLocaleNames() {
  std::vector<std::string> names;
  const std::string languages = environment("LANGUAGE");
  std::string_view list = languages;
  while (!list.empty()) {
    const std::size_t colon = list.find(':');
    const std::string_view entry = list.substr(0, colon);
    if (!entry.empty() && entry != "C" && entry != "POSIX") names.emplace_back(entry);
    list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
  }
  // Added unfiltered, so the list has at least one name, which may be empty or "C".
  names.push_back(platformLocaleName());
  return names;
}

std::vector<Locale> parsePreferredLocales(std::string_view languageList, std::string_view localeName) {
  std::vector<Locale> locales;
  auto addEntry = [&](std::string_view entry) {
    // Cut first, so that "C.UTF-8" is dropped like "C", and "de_AT.UTF-8" and "de_AT" count as
    // one.
    entry = entry.substr(0, entry.find_first_of(".@"));
    if (entry.empty() || entry == "C" || entry == "POSIX") return;
    const std::size_t underscore = entry.find('_');
    Locale locale(std::string(entry.substr(0, underscore)),
                  underscore == std::string_view::npos ? std::string() : std::string(entry.substr(underscore + 1)));
    if (locale.languageCode.empty()) return;
    for (const Locale& known : locales) {
      if (known == locale) return;
    }
    locales.push_back(std::move(locale));
  };
  while (!languageList.empty()) {
    const std::size_t colon = languageList.find(':');
    addEntry(languageList.substr(0, colon));
    languageList = colon == std::string_view::npos ? std::string_view() : languageList.substr(colon + 1);
  }
  addEntry(localeName);
  return locales;
}

// The temporary strings live until the call returns, and the locales own their text.
std::vector<Locale> systemPreferredLocales() { return parsePreferredLocales(environment("LANGUAGE"), platformLocaleName()); }

void setSystemLocalesChangedCallback(std::function<void()> callback) { localesChangedCallback() = std::move(callback); }

void notifySystemLocalesChanged() {
  // Calling an empty std::function would throw, so without a callback nothing happens.
  if (auto& callback = localesChangedCallback()) callback();
}

}  // namespace intl
