/*
 * Holds the user's appearance choices and works out whether the desktop wants a dark style. Each
 * preference holder starts with its default, and its provider function creates it on first use and
 * spawns load(), which puts in the stored value and notifies listeners. Setters write the
 * preference before they touch the state. SystemBrightness watches the desktop's color-scheme
 * setting and GTK's theme properties; a change in either leads to _read(), which combines both and
 * notifies only when the answer differs.
 */
#include "frame/appearance.h"

#include <fontconfig/fontconfig.h>
#include <gio/gio.h>

namespace frame {

const char* localizedKey(AppThemeMode mode) {
  switch (mode) {
    case AppThemeMode::system: return "System";
    case AppThemeMode::light: return "Hell";
    case AppThemeMode::dark: return "Dunkel";
    case AppThemeMode::darkOled: return "Dunkel (OLED)";
  }
  // Reached only by a value outside the enumeration, such as one cast from a bad integer.
  return "System";
}

namespace {

// Lists fonts instead of matching them: FcFontMatch substitutes the nearest font for an unknown
// family, so it could not tell whether this one is installed.
bool fontconfigHas(const char* family) {
  FcPattern* pattern = FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, family, nullptr);
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* found = FcFontList(nullptr, pattern, objects);
  const bool has = found && found->nfont > 0;
  if (found) FcFontSetDestroy(found);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return has;
}

// What fontconfig gives for a generic name ("serif") on this machine.
std::string genericFamily(const char* generic) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(generic));
  // Both substitutions have to run before FcFontMatch: the first applies the configuration's
  // aliases for the generic name, the second fills in the properties still unset.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  std::string family = generic;
  FcChar8* name = nullptr;
  // The name belongs to the matched pattern, so it is copied into family before that pattern is
  // destroyed. If nothing matches, the generic name itself is returned.
  if (match && FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch) family = reinterpret_cast<const char*>(name);
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return family;
}

// The list is in order of preference; the generic name is resolved only when none of the families
// is installed.
std::string firstInstalled(std::initializer_list<const char*> wanted, const char* generic) {
  for (const char* family : wanted)
    if (fontconfigHas(family)) return family;
  return genericFamily(generic);
}

}  // namespace

std::optional<std::string> fontFamilyOf(AppFont font) {
  switch (font) {
    case AppFont::byDefault: return std::nullopt;
    case AppFont::serif: return firstInstalled({"Source Serif Pro", "Source Serif 4"}, "serif");
    case AppFont::dyslexic: return firstInstalled({"OpenDyslexic", "Open Dyslexic"}, "sans-serif");
  }
  return std::nullopt;
}

bool isOfficialLayout(DesktopLayoutOptions option, QuestionScreenMode mode) {
  if (mode == QuestionScreenMode::officialExam) return true;
  return option == DesktopLayoutOptions::ONLY_OFFICIAL_EXAM && mode == QuestionScreenMode::tavikExam;
}

template <typename T>
async::Task<void> EnumPreferenceNotifier<T>::load() {
  co_await ui::Preference::init();
  // Nothing stored counts as index 0, the first enumerator, which is also the initial state. With
  // a count of 4, indices 0 to 3 are accepted; others return without notifying.
  auto stored = _preference.value().value_or(0);
  if (stored < 0 || stored >= _count) co_return;
  _state = static_cast<T>(stored);
  notifyListeners();
}

template <typename T>
async::Task<void> EnumPreferenceNotifier<T>::setPreference(T value) {
  bool written = co_await _preference.set(static_cast<std::int64_t>(value));
  if (!written) co_return;
  _state = value;
  notifyListeners();
}

// The templates' bodies are in this source file, so each enumeration used with them needs an
// explicit instantiation here or its users fail to link.
template class EnumPreferenceNotifier<AppThemeMode>;
template class EnumPreferenceNotifier<AppFont>;
template class EnumPreferenceNotifier<DesktopLayoutOptions>;

async::Task<void> ThemeUseWhitelabelPreferenceNotifier::load() {
  co_await ui::Preference::init();
  _state = _preference.value().value_or(true);
  notifyListeners();
}

async::Task<void> ThemeUseWhitelabelPreferenceNotifier::setThemePreference(bool on) {
  bool written = co_await _preference.set(on);
  if (!written) co_return;
  _state = on;
  notifyListeners();
}

namespace {

template <typename Holder>
Holder& created(Holder* holder) {
  // Runs inside the initialisation of the provider's static, so the load is started once. The
  // holder is never deleted, which keeps it valid for the coroutine and for listeners until the
  // process ends.
  async::spawn(holder->load());
  return *holder;
}

}  // namespace

ThemePreferenceNotifier& themePreferenceProvider() {
  // The count must equal the number of AppThemeMode enumerators: if it is too small, load()
  // ignores the last modes. The same goes for the other two enumeration holders below.
  static auto& holder = created(new ThemePreferenceNotifier("theme_mode", 4));
  return holder;
}
FontPreferenceNotifier& themeFontPreferenceProvider() {
  static auto& holder = created(new FontPreferenceNotifier("theme_font_mode", 3));
  return holder;
}
ThemeUseWhitelabelPreferenceNotifier& themeUseWhitelabelPreferenceProvider() {
  static auto& holder = created(new ThemeUseWhitelabelPreferenceNotifier());
  return holder;
}
DesktopLayoutOptionProvider& desktopLayoutOptionsProvider() {
  static auto& holder = created(new DesktopLayoutOptionProvider("desktop_layout_option", 2));
  return holder;
}

bool DesktopTheme::dark() const {
  // The length test keeps size() - 5 from wrapping around for short names. "Yaru-dark" has nine
  // characters, so the comparison starts at 4 and matches.
  return variant == "dark" || (name.size() >= 5 && name.compare(name.size() - 5, 5, "-dark") == 0);
}

DesktopTheme desktopTheme() {
  DesktopTheme theme;
  std::string named;
  // An empty GTK_THEME counts as unset. When it is set, GTK's own theme name and dark preference
  // are not consulted.
  if (const char* given = g_getenv("GTK_THEME"); given && *given) {
    named = given;
  } else if (auto gtk = Gtk::Settings::get_default()) {
    named = gtk->property_gtk_theme_name().get_value();
    if (gtk->property_gtk_application_prefer_dark_theme().get_value()) theme.variant = "dark";
  }
  const auto colon = named.rfind(':');
  // Without a colon, rfind gives npos and substr keeps the whole name. "Adwaita:dark" splits into
  // "Adwaita" and "dark", and a variant given this way replaces the one set above.
  theme.name = named.substr(0, colon);
  if (colon != std::string::npos) theme.variant = named.substr(colon + 1);
  return theme;
}

namespace {

constexpr const char* kInterfaceSchema = "org.gnome.desktop.interface";

// Has to be asked before any g_settings_new or read of the key, since GLib aborts the process on a
// schema or key that is not installed. TRUE makes the lookup search the parent sources too.
bool hasColorScheme() {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, kInterfaceSchema, TRUE) : nullptr;
  if (!schema) return false;
  const bool has = g_settings_schema_has_key(schema, "color-scheme");
  g_settings_schema_unref(schema);
  return has;
}

}  // namespace

void prepareSystemBrightness() {
  if (!hasColorScheme()) return;
  GSettings* settings = g_settings_new(kInterfaceSchema);
  // The value is dropped at once; the read is done for its effect on the settings store.
  g_free(g_settings_get_string(settings, "color-scheme"));
  g_object_unref(settings);
}

SystemBrightness::SystemBrightness() {
  if (hasColorScheme()) {
    auto* settings = g_settings_new(kInterfaceSchema);
    _settings = settings;
    _settingsHandler = g_signal_connect_swapped(settings, "changed::color-scheme",
                                                G_CALLBACK(+[](SystemBrightness* self) { self->_read(); }), this);
  }
  if (auto gtk = Gtk::Settings::get_default()) {
    _preferDark = gtk->property_gtk_application_prefer_dark_theme().signal_changed().connect([this] { _read(); });
    _themeName = gtk->property_gtk_theme_name().signal_changed().connect([this] { _read(); });
  }
  // Comes after the signal is connected because GSettings promises "changed" only for keys read
  // while a handler is attached. It also sets the first value.
  _read();
}

SystemBrightness::~SystemBrightness() {
  _preferDark.disconnect();
  _themeName.disconnect();
  if (_settings) {
    // The handler holds a raw pointer to this object, and the settings object may outlive our
    // reference, so it is disconnected before the unref.
    g_signal_handler_disconnect(_settings, _settingsHandler);
    g_object_unref(_settings);
  }
}

void SystemBrightness::_read() {
  bool dark = false;
  if (_settings) {
    gchar* scheme = g_settings_get_string(static_cast<GSettings*>(_settings), "color-scheme");
    dark = scheme && std::string(scheme) == "prefer-dark";
    g_free(scheme);
  }
  // The theme can only turn dark on: a color-scheme of "default" with the theme "Adwaita-dark"
  // still gives dark.
  if (desktopTheme().dark()) dark = true;
  if (dark == _dark) return;
  _dark = dark;
  notifyListeners();
}

SystemBrightness& systemBrightness() {
  static auto* holder = new SystemBrightness();
  return *holder;
}

}  // namespace frame
