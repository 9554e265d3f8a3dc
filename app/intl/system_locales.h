// What the system says about languages on Linux.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "intl/locale.h"

namespace intl {

// The process's locale name as the C library resolves it for messages: LC_ALL, else
// LC_MESSAGES, else LANG ("de_AT.UTF-8"); empty when none is set.
std::string platformLocaleName();
// The names the program's language is chosen from, in order: the entries of LANGUAGE (the
// desktop's list of interface languages, "C" and "POSIX" left out), then the locale name. The
// welcome card and the later screens choose from the same list.
std::vector<std::string> interfaceLocaleNames();

// The preferred locales: the entries of LANGUAGE (a colon-separated list), then the locale name.
// Encodings (".UTF-8") and modifiers ("@euro") are cut off, "C" and "POSIX" are dropped, and a
// locale that is already in the list is not repeated.
std::vector<Locale> parsePreferredLocales(std::string_view languageList, std::string_view localeName);
std::vector<Locale> systemPreferredLocales();

// The window's one slot for changes of the system's locales; setting it replaces the previous
// callback. Linux desktops report no change while a program runs, so only the platform layer
// (and tests) call notifySystemLocalesChanged.
void setSystemLocalesChangedCallback(std::function<void()> callback);
void notifySystemLocalesChanged();

}  // namespace intl
