// The screen wrapper: the system-bar style a screen asks for, the orientations it allows and,
// when it fixes one, its own light or dark theme for its part of the window only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frame/appearance.h"
#include "frame/ui_color_scheme.h"
#include "platform/async/subscription.h"
#include "provider/api/api_provider.h"

namespace tavik {

enum class ThemeMode { system, light, dark };
enum class DeviceOrientation { portraitUp, portraitDown, landscapeLeft, landscapeRight };

// The style of the system's status and navigation bars over a screen.
struct SystemUiOverlayStyle {
  std::optional<toolkit::Color> statusBarColor, systemNavigationBarColor, systemNavigationBarDividerColor;
  std::optional<frame::Brightness> statusBarIconBrightness, systemNavigationBarIconBrightness;
  std::optional<bool> systemNavigationBarContrastEnforced;
  bool operator==(const SystemUiOverlayStyle&) const = default;
};

// The style the layout carries: `style` with transparent bars, no contrast enforcement and
// navigation-bar icons that stand out against `brightness` (light icons on dark).
SystemUiOverlayStyle layoutOverlayStyle(const SystemUiOverlayStyle& style, frame::Brightness brightness);

// Asks the platform to allow only `orientations`; `done` runs once it has taken them. A desktop
// window turns with its screen, so the list is only kept (see preferredOrientations()).
void setPreferredOrientations(std::vector<DeviceOrientation> orientations, std::function<void()> done = {});
const std::vector<DeviceOrientation>& preferredOrientations();

struct BasicLayoutOptions {
  std::optional<SystemUiOverlayStyle> overlayStyle;
  // None: portrait-up only.
  std::optional<std::vector<DeviceOrientation>> orientations;
  std::optional<ThemeMode> themeMode;
  // None: the brightness of the theme in force.
  std::optional<frame::Brightness> brightness;
};

class BasicLayout : public Gtk::Box {
 public:
  // `child` is managed; both holders must outlive the layout.
  BasicLayout(Gtk::Widget* child, BasicLayoutOptions options, provider::ApiProvider& provider,
              frame::ThemeUseWhitelabelPreferenceNotifier& preference);
  ~BasicLayout() override;

  // The style of the annotated region around the child; none without an overlay style.
  const std::optional<SystemUiOverlayStyle>& annotatedRegion() const { return _region; }
  // The sheet of the theme the layout fixes for its sub-tree; none when it follows the window's.
  const Glib::RefPtr<Gtk::CssProvider>& scopedTheme() const { return _scoped; }

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void on_map() override;

 private:
  void _applyTheme();
  void _scope(Gtk::Widget& widget);

  BasicLayoutOptions _options;
  provider::ApiProvider& _provider;
  frame::ThemeUseWhitelabelPreferenceNotifier& _preference;
  std::optional<SystemUiOverlayStyle> _region;
  Glib::RefPtr<Gtk::CssProvider> _scoped;
  std::string _scopedCss;
  bool _orientationsSent = false;
  async::Subscription _providerChanges, _preferenceChanges;
};

}  // namespace tavik
