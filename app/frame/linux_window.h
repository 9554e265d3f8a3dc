// What the launcher tells about the desktop (its window-button layout, compositing) and the
// desktop family whose window-button look the frame imitates.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace frame {

// Scans the launch arguments: "--decoration-layout=" with "close" in it sets the layout (a
// layout without close, as sent when GTK has none, keeps the default), "--composited" sets the
// compositing flag; a later argument wins.
void initLinuxWindow(const std::vector<std::string>& arguments);
// GTK notation: left buttons, ":", right buttons. Initially ":minimize,maximize,close".
const std::string& decorationLayout();
bool composited();
// "close" lies before the first ":" (the whole text when there is none).
bool linuxWindowButtonsLeading();
bool linuxWindowButtonsLeading(std::string_view layout);
// Back to the initial values (for tests).
void resetLinuxWindowForTesting();

enum class WindowStyle { adwaita, breeze, flat };
// From XDG_CURRENT_DESKTOP (lower-cased, split at ":"): kde or lxqt give breeze; gnome, unity,
// budgie, pantheon, x-cinnamon or cinnamon give adwaita; anything else flat.
WindowStyle styleForDesktop(std::string_view xdgCurrentDesktop);
// The style of this session, read once at first use.
WindowStyle windowStyle();

struct WindowStyleParams {
  double buttonSize;
  bool circle;  // else a rounded rectangle of corner radius 4
  double iconBox;
  double strokeWidth;
  int alphaNormal, alphaHover, alphaPressed;
  double gap;
  double windowCornerRadius;
};
const WindowStyleParams& paramsOf(WindowStyle style);

enum class WindowButtonKind { minimize, maximize, close };
// The buttons a layout names, each once, in the order of their first mention on either side.
std::vector<WindowButtonKind> windowButtonsOf(std::string_view layout);

}  // namespace frame
