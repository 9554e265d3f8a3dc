// The four appearance settings (theme mode, font, white-label colours, official exam layout),
// each an app-wide state holder backed by one typed preference, and the system's dark style.
#pragma once

#include <gtkmm/settings.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/async/change_notifier.h"
#include "platform/async/task.h"
#include "ui/preferences/preference.h"

namespace frame {

// Stored by index, in this order.
enum class AppThemeMode { system, light, dark, darkOled };
enum class AppFont { byDefault, serif, dyslexic };
enum class DesktopLayoutOptions { ONLY_OFFICIAL_EXAM, NEVER };

// How a question session is shown; an exam is tavikExam or officialExam.
enum class QuestionScreenMode { tavik, tavikCorrectPreview, tavikExam, officialExam };

// The German label of a mode, to be looked up by the caller: "System", "Hell", "Dunkel",
// "Dunkel (OLED)".
const char* localizedKey(AppThemeMode mode);
// None for byDefault (the theme's "Roboto"). Else the first family of the choice that
// fontconfig knows, bundled or installed ("Source Serif Pro", "Source Serif 4"; "OpenDyslexic"),
// and otherwise what fontconfig gives for "serif" or "sans-serif" here, so the choice always
// shows in a font the machine has.
std::optional<std::string> fontFamilyOf(AppFont font);

// officialExam always; tavikExam only with ONLY_OFFICIAL_EXAM.
bool isOfficialLayout(DesktopLayoutOptions option, QuestionScreenMode mode);

// One holder: the default state at once, then the stored value once its load has finished. A
// stored index outside the enumeration leaves the default. A setter writes first and changes
// the state only when the write went through.
template <typename T>
class EnumPreferenceNotifier : public async::ChangeNotifier {
 public:
  EnumPreferenceNotifier(std::string key, int count) : _preference(std::move(key)), _count(count) {}
  T state() const { return _state; }
  // Reads the stored value (called once by whoever creates the holder).
  async::Task<void> load();
  async::Task<void> setPreference(T value);

 private:
  ui::IntPreference _preference;
  int _count;
  T _state{};
};

using ThemePreferenceNotifier = EnumPreferenceNotifier<AppThemeMode>;
using FontPreferenceNotifier = EnumPreferenceNotifier<AppFont>;
using DesktopLayoutOptionProvider = EnumPreferenceNotifier<DesktopLayoutOptions>;

class ThemeUseWhitelabelPreferenceNotifier : public async::ChangeNotifier {
 public:
  ThemeUseWhitelabelPreferenceNotifier() : _preference("theme_use_white_label") {}
  bool state() const { return _state; }
  async::Task<void> load();
  async::Task<void> setThemePreference(bool on);

 private:
  ui::BoolPreference _preference;
  bool _state = true;
};

// The holders, created (and their loads started) on first use; they live for the process.
ThemePreferenceNotifier& themePreferenceProvider();
FontPreferenceNotifier& themeFontPreferenceProvider();
ThemeUseWhitelabelPreferenceNotifier& themeUseWhitelabelPreferenceProvider();
DesktopLayoutOptionProvider& desktopLayoutOptionsProvider();

// The toolkit theme the desktop names: GTK_THEME ("Name:variant") where set, else GTK's theme
// name, with the variant "dark" when GTK's dark-theme preference is on.
struct DesktopTheme {
  std::string name, variant;
  bool dark() const;
};
DesktopTheme desktopTheme();

// Whether the desktop asks for a dark style: the desktop interface setting "color-scheme"
// ("prefer-dark") where that setting exists, else a dark desktop theme (a dark variant, or a
// name ending in "-dark"). Follows changes of either.
class SystemBrightness : public async::ChangeNotifier {
 public:
  SystemBrightness();
  ~SystemBrightness() override;
  bool prefersDark() const { return _dark; }

 private:
  void _read();
  bool _dark = false;
  void* _settings = nullptr;  // GSettings, when the desktop schema is installed
  unsigned long _settingsHandler = 0;
  sigc::connection _preferDark, _themeName;
};

SystemBrightness& systemBrightness();
// Reads the desktop interface setting once on the calling thread, any thread: the settings
// store it needs is then open when the main thread first asks.
void prepareSystemBrightness();

}  // namespace frame
