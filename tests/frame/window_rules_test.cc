/*
 * Checks the rules for window buttons without opening a window: the launcher's arguments settle a
 * layout string, the desktop's name picks a look, and the layout names the buttons. The launcher's
 * settings outlast a call, so they are reset before each case and at the end. In a layout, the
 * colon parts the leading side from the trailing one.
 */
#include <gtest/gtest.h>

#include "frame/linux_window.h"

namespace {

using frame::WindowButtonKind;

// The last layout argument wins. One that names no window button, such as an empty one or "menu:",
// gives way to the default.
TEST(WindowRules, theLaunchersLayoutDecidesWhereTheButtonsGo) {
  struct Case {
    std::vector<std::string> arguments;
    std::string layout;
    bool leading;
    bool composited;
  } cases[] = {
      {{"--decoration-layout=close,minimize"}, "close,minimize", true, false},
      {{"--decoration-layout=:minimize,maximize,close"}, ":minimize,maximize,close", false, false},
      {{"--decoration-layout="}, ":minimize,maximize,close", false, false},
      {{"--decoration-layout=menu:"}, ":minimize,maximize,close", false, false},
      {{"--decoration-layout=close:", "--composited"}, "close:", true, true},
      {{"--decoration-layout=close:", "--decoration-layout=appmenu:close", "other"}, "appmenu:close", false, false},
      {{}, ":minimize,maximize,close", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    frame::resetLinuxWindowForTesting();
    frame::initLinuxWindow(c.arguments);
    EXPECT_EQ(frame::decorationLayout(), c.layout);
    EXPECT_EQ(frame::linuxWindowButtonsLeading(), c.leading);
    EXPECT_EQ(frame::composited(), c.composited);
  }
  // Without a colon the whole layout is the leading side.
  EXPECT_TRUE(frame::linuxWindowButtonsLeading("close"));
  frame::resetLinuxWindowForTesting();
}

// The name may be a colon-separated list, and an empty or unknown one gives flat. The beginning of
// a name is not enough: gnome-classic is not taken for GNOME.
TEST(WindowRules, theDesktopFamilyChoosesTheButtonLook) {
  struct Case {
    const char* desktop;
    frame::WindowStyle style;
  } cases[] = {{"ubuntu:GNOME", frame::WindowStyle::adwaita},
               {"KDE", frame::WindowStyle::breeze},
               {"", frame::WindowStyle::flat},
               {"X-Cinnamon", frame::WindowStyle::adwaita},
               {"gnome:LXQt", frame::WindowStyle::breeze},
               {"XFCE", frame::WindowStyle::flat},
               {"gnome-classic", frame::WindowStyle::flat}};
  for (const auto& c : cases) EXPECT_EQ(frame::styleForDesktop(c.desktop), c.style) << c.desktop;
  EXPECT_EQ(frame::paramsOf(frame::WindowStyle::adwaita).windowCornerRadius, 12);
  EXPECT_FALSE(frame::paramsOf(frame::WindowStyle::flat).circle);
}

// Leading names come first, then trailing ones; blanks are trimmed, unknown names skipped and
// repeated ones dropped, so " close , close:minimize " leaves close and minimize. An empty layout
// stays empty here; initLinuxWindow is what puts the default in its place.
TEST(WindowRules, buttonsAppearOnceEachInTheOrderTheLayoutNamesThem) {
  using K = WindowButtonKind;
  struct Case {
    const char* layout;
    std::vector<K> buttons;
  } cases[] = {{":minimize,maximize,close", {K::minimize, K::maximize, K::close}},
               {"close:", {K::close}},
               {"appmenu:close", {K::close}},
               {"close,minimize:maximize", {K::close, K::minimize, K::maximize}},
               {" close , close:minimize ", {K::close, K::minimize}},
               {"", {}}};
  for (const auto& c : cases) EXPECT_EQ(frame::windowButtonsOf(c.layout), c.buttons) << c.layout;
}

}  // namespace
