/*
 * Keeps the question screen's settings as observable values and formats them for display. Each
 * provider function creates its notifier on first use and starts loading in the background, so
 * callers get a provisional state at once and are notified when the stored value, or the default
 * for a setting never stored, is in place. Two of those defaults come from the desktop: read-aloud
 * follows the screen reader and symbols follow a high-contrast theme.
 */
#include "widgets/questions/question_screen_preferences.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cmath>
#include <cstdio>

#include "ui/log/logger.h"

namespace questions {

template <typename T, typename P>
async::Task<void> QuestionScreenPreference<T, P>::load() {
  std::optional<T> stored;
  try {
    co_await ui::Preference::init();
    stored = _preference.value();
  } catch (const std::exception& error) {
    ui::Logger().debug(std::string("question screen setting not read: ") + error.what());
  }
  // A failed read ends up here like a missing value, so loading always finishes with a usable
  // state and a notification. _unset() is called only when needed, which spares the desktop query
  // when a value is stored.
  _state = stored ? *stored : _unset();
  _loaded = true;
  notifyListeners();
}

template <typename T, typename P>
async::Task<void> QuestionScreenPreference<T, P>::set(T value) {
  const bool written = co_await _preference.set(value);
  // The state follows the storage: after a failed write the old value stays and listeners hear
  // nothing.
  if (!written) co_return;
  _state = value;
  _loaded = true;
  notifyListeners();
}

// The member functions are defined in this file and not in the header, so each value type in use
// needs its instantiation here, or other files fail to link.
template class QuestionScreenPreference<double, ui::DoublePreference>;
template class QuestionScreenPreference<bool, ui::BoolPreference>;

namespace {
template <typename H>
H& holder(H*& slot, const char* key, auto beforeLoading, auto unset) {
  if (!slot) {
    slot = new H(key, beforeLoading, unset);
    // The slot is filled before loading starts, so code that load() sets off and that asks for the
    // same provider gets this object, not a second one. It is never deleted and lives as long as
    // the program.
    async::spawn(slot->load());
  }
  return *slot;
}
}  // namespace

bool platformAccessibleNavigation() {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (!source) return false;
  // g_settings_new and g_settings_get_boolean abort the program on an unknown schema or key, so
  // both are looked up first; a desktop without them counts as having no screen reader.
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, "org.gnome.desktop.a11y.applications", TRUE);
  if (!schema) return false;
  const bool has = g_settings_schema_has_key(schema, "screen-reader-enabled");
  g_settings_schema_unref(schema);
  if (!has) return false;
  GSettings* settings = g_settings_new("org.gnome.desktop.a11y.applications");
  const bool on = g_settings_get_boolean(settings, "screen-reader-enabled");
  g_object_unref(settings);
  return on;
}

bool platformHighContrast() {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return false;
  gchar* theme = nullptr;
  g_object_get(settings, "gtk-theme-name", &theme, nullptr);
  // A substring match, so variants such as "HighContrastInverse" count too. g_object_get hands
  // over a copy of the name, hence the g_free.
  const bool high = theme && g_strrstr(theme, "HighContrast");
  g_free(theme);
  return high;
}

QuestionScreenFontSizeNotifier& questionScreenFontSizeProvider() {
  static QuestionScreenFontSizeNotifier* slot = nullptr;
  return holder(slot, "question_screen_font_size", 1.0, [] { return 1.0; });
}
QuestionScreenTtsNotifier& questionScreenTtsProvider() {
  static QuestionScreenTtsNotifier* slot = nullptr;
  return holder(slot, "question_screen_tts", false, [] { return platformAccessibleNavigation(); });
}
QuestionScreenTtsSpeedNotifier& questionScreenTtsSpeedProvider() {
  static QuestionScreenTtsSpeedNotifier* slot = nullptr;
  return holder(slot, "question_screen_tts_speed", 1.0, [] { return 1.0; });
}
QuestionScreenAnimationNotifier& questionScreenAnimationProvider() {
  static QuestionScreenAnimationNotifier* slot = nullptr;
  return holder(slot, "question_screen_animation", true, [] { return true; });
}
QuestionScreenFocusModeProvider& questionScreenFocusModeProvider() {
  static QuestionScreenFocusModeProvider* slot = nullptr;
  return holder(slot, "question_screen_focus", false, [] { return false; });
}
SymbolPreferenceNotifier& questionScreenSymbolPreferenceProvider() {
  static SymbolPreferenceNotifier* slot = nullptr;
  return holder(slot, "question_screen_symbols", false, [] { return platformHighContrast(); });
}

// Step 0 gives min and step kSliderSteps gives max. Multiplying before dividing keeps the
// calculation in floating point, where step / kSliderSteps on its own could be cut to a whole
// number.
double sliderStep(double min, double max, int step) { return min + (max - min) * step / kSliderSteps; }

namespace {
std::string withComma(std::string text) {
  for (char& c : text)
    if (c == '.') c = ',';
  return text;
}
// The comparison is exact: a font size of 1.04 is printed as "1,0x" but without the suffix.
std::string standardSuffix(double value) { return value == 1.0 ? " (Standard)" : ""; }
}  // namespace

std::string fontSizeLabel(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return withComma(text) + "x" + standardSuffix(value);
}

std::string ttsSpeedLabel(double value) {
  // The shortest decimal that reads back as the value, with at least one decimal place.
  char text[32];
  // 1.25 fails with one digit, as "1.2" reads back as 1.2, and stops at two, giving "1,25x"; 1.0
  // stops at once as "1,0x (Standard)". Seventeen digits bound the search, and the last attempt is
  // kept if none matches.
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  return withComma(text) + "x" + standardSuffix(value);
}

bool ttsLocked(bool simulatedExam, bool studentHasVoiceAssistant) { return simulatedExam && !studentHasVoiceAssistant; }

}  // namespace questions
