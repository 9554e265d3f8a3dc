/*
 * Decides how the window's title bar looks and where its buttons go. initLinuxWindow copies the
 * recognised command-line arguments into the object behind arguments(), and decorationLayout(),
 * composited() and the button-side check read from there, so it has to run before them to have an
 * effect. The style comes separately from XDG_CURRENT_DESKTOP and selects a fixed set of measures.
 * The functions taking a layout or desktop text depend on that text alone.
 */
#include "frame/linux_window.h"

#include <glib.h>

#include <algorithm>
#include <optional>

namespace frame {

namespace {

constexpr const char* kInitialLayout = ":minimize,maximize,close";

struct WindowArguments {
  std::string layout = kInitialLayout;
  bool composited = false;
};

WindowArguments& arguments() {
  static WindowArguments value;
  return value;
}

// Any character of separators splits, and empty parts are kept: ":minimize,maximize,close" split
// at ":," gives "", "minimize", "maximize" and "close".
std::vector<std::string> splitAt(std::string_view text, std::string_view separators) {
  std::vector<std::string> parts;
  std::string current;
  for (char c : text) {
    if (separators.find(c) != std::string_view::npos) {
      parts.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  parts.push_back(current);
  return parts;
}

std::string trimmed(const std::string& text) {
  auto begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return "";
  auto end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

}  // namespace

void initLinuxWindow(const std::vector<std::string>& args) {
  constexpr std::string_view kLayoutPrefix = "--decoration-layout=";
  for (const auto& argument : args) {
    // A layout without "close" is ignored, so the window does not lose its close button. With
    // several accepted layouts the last one wins.
    if (argument.starts_with(kLayoutPrefix) && argument.find("close") != std::string::npos)
      arguments().layout = argument.substr(kLayoutPrefix.size());
    else if (argument == "--composited") arguments().composited = true;
  }
}

const std::string& decorationLayout() { return arguments().layout; }
bool composited() { return arguments().composited; }
bool linuxWindowButtonsLeading() { return linuxWindowButtonsLeading(decorationLayout()); }

bool linuxWindowButtonsLeading(std::string_view layout) {
  // Without a colon, find gives npos and the whole layout counts as the leading side. "close:menu"
  // is therefore leading, while the initial layout has nothing before its colon and is not.
  auto leading = layout.substr(0, layout.find(':'));
  return leading.find("close") != std::string_view::npos;
}

void resetLinuxWindowForTesting() { arguments() = WindowArguments{}; }

WindowStyle styleForDesktop(std::string_view xdgCurrentDesktop) {
  std::string lower(xdgCurrentDesktop);
  // Takes unsigned char because std::tolower is undefined for negative values.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  auto parts = splitAt(lower, ":");
  auto any = [&](std::initializer_list<std::string_view> names) {
    return std::any_of(parts.begin(), parts.end(),
                       [&](const std::string& part) { return std::find(names.begin(), names.end(), part) != names.end(); });
  };
  // Whole entries are compared, so "ubuntu:GNOME" matches through its second entry. The KDE test
  // comes first and wins if a list names both kinds.
  if (any({"kde", "lxqt"})) return WindowStyle::breeze;
  if (any({"gnome", "unity", "budgie", "pantheon", "x-cinnamon", "cinnamon"})) return WindowStyle::adwaita;
  return WindowStyle::flat;
}

WindowStyle windowStyle() {
  // Worked out once, on the first call; later changes to the environment variable have no effect.
  static const WindowStyle style = [] {
    const char* desktop = g_getenv("XDG_CURRENT_DESKTOP");
    return styleForDesktop(desktop ? desktop : "");
  }();
  return style;
}

const WindowStyleParams& paramsOf(WindowStyle style) {
  // The values are matched to the fields by position, so reordering WindowStyleParams means
  // reordering all three rows.
  static const WindowStyleParams adwaita{24, true, 9, 1.5, 26, 40, 77, 8, 12};
  static const WindowStyleParams breeze{18, true, 8, 1.3, 0, 50, 90, 8, 6};
  static const WindowStyleParams flat{28, false, 10, 1.5, 0, 30, 60, 2, 6};
  switch (style) {
    case WindowStyle::adwaita: return adwaita;
    case WindowStyle::breeze: return breeze;
    case WindowStyle::flat: break;
  }
  return flat;
}

// Flattens both sides of the colon into one list in layout order. Names such as "menu" and empty
// pieces are skipped, and a repeated button keeps its first place: "close:minimize,close" gives
// close, minimize.
std::vector<WindowButtonKind> windowButtonsOf(std::string_view layout) {
  std::vector<WindowButtonKind> buttons;
  for (const auto& piece : splitAt(layout, ":,")) {
    auto name = trimmed(piece);
    std::optional<WindowButtonKind> kind;
    if (name == "minimize") kind = WindowButtonKind::minimize;
    else if (name == "maximize") kind = WindowButtonKind::maximize;
    else if (name == "close") kind = WindowButtonKind::close;
    if (kind && std::find(buttons.begin(), buttons.end(), *kind) == buttons.end()) buttons.push_back(*kind);
  }
  return buttons;
}

}  // namespace frame
