// Platform flags of this build and the screen-width rules that choose narrow or wide layouts.
#pragma once

namespace Gtk {
class Widget;
}

namespace ui {

inline constexpr bool kIsDesktop = true;
inline constexpr bool kIsLinux = true;
inline constexpr bool kIsAndroid = false;
inline constexpr bool kIsIos = false;
inline constexpr bool kIsApple = false;
inline constexpr bool kIsMacos = false;
inline constexpr bool kIsWindows = false;
// Push messaging and federated sign-in exist only on the other platforms.
inline constexpr bool kSupportsFirebase = kIsAndroid || kIsIos || kIsWindows || kIsMacos;

inline constexpr double kDesktopMaxScreenWidth = 768.0;

// A rounded rectangle without border line; all four corners use this radius.
struct RoundedRectangleBorder {
  double radius;
};
inline constexpr RoundedRectangleBorder kRoundedRectangleBorder{16.0};

// The widest a page's content column may become.
inline constexpr double optimalMaxScreenWidth() { return kIsDesktop ? kDesktopMaxScreenWidth : 1e9; }

// Thresholds on the logical window width; the limits themselves count as narrow.
inline constexpr bool isALittleWiderScreen(double windowWidth) { return windowWidth > 1000; }
inline constexpr bool isWideScreen(double windowWidth) { return windowWidth > 1400; }

// The same, for the window that holds `widget` (its allocated logical width).
double windowWidthOf(const Gtk::Widget& widget);
inline bool isALittleWiderScreen(const Gtk::Widget& widget) { return isALittleWiderScreen(windowWidthOf(widget)); }
inline bool isWideScreen(const Gtk::Widget& widget) { return isWideScreen(windowWidthOf(widget)); }

}  // namespace ui
