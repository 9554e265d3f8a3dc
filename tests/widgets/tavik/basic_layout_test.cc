// The screen wrapper: the system-bar style it carries, the orientations it asks for once, and a
// light or dark theme that holds for its part of the window only, in a real window.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <vector>

#include "frame/theme.h"
#include "platform/toolkit/accessibility.h"
#include "ui_harness.h"
#include "widgets/tavik/basic_layout.h"

namespace tavik {
namespace {

using frame::Brightness;
using toolkit::Color;

// The given style sets fields that must be overwritten, such as the bar colour and the contrast
// flag, and one that must survive: the status bar icons stay light even for the light layout.
TEST(BasicLayoutOverlayStyle, barsTransparentAndIconsAgainstTheBrightness) {
  SystemUiOverlayStyle given;
  given.statusBarIconBrightness = Brightness::light;
  given.systemNavigationBarColor = Color(0xFF123456);
  given.systemNavigationBarContrastEnforced = true;
  struct Case {
    Brightness brightness;
    Brightness navigationIcons;
  };
  // Icons are the opposite of the brightness behind them: a dark layout gets light navigation
  // icons, a light one dark icons.
  for (const Case& c : {Case{Brightness::dark, Brightness::light}, Case{Brightness::light, Brightness::dark}}) {
    const auto style = layoutOverlayStyle(given, c.brightness);
    EXPECT_EQ(style.systemNavigationBarIconBrightness, c.navigationIcons);
    EXPECT_EQ(style.statusBarIconBrightness, Brightness::light) << "the rest of the given style stays";
    EXPECT_EQ(style.systemNavigationBarColor, Color(0));
    EXPECT_EQ(style.systemNavigationBarDividerColor, Color(0));
    EXPECT_EQ(style.statusBarColor, Color(0));
    EXPECT_EQ(style.systemNavigationBarContrastEnforced, false);
  }
}

// Managed, so the container it is packed into deletes it.
Gtk::Label* label(const std::string& text) {
  auto* l = Gtk::manage(new Gtk::Label(text));
  toolkit::setAccessible(*l, text, ATK_ROLE_LABEL);
  return l;
}

// GTK gives channels from 0 to 1. Adding 0.5 rounds them: 21/255 may come back as 20.9999, which a
// plain cast would turn into 20. Alpha is set to 255, so this compares with opaque colours only.
Color colorOf(Gtk::Widget& widget) {
  const Gdk::RGBA c = widget.get_style_context()->get_color(widget.get_state_flags());
  return Color::fromArgb(255, int(c.get_red() * 255 + 0.5), int(c.get_green() * 255 + 0.5), int(c.get_blue() * 255 + 0.5));
}

// Members are built in this order and destroyed in reverse, so the harness exists before the theme
// installer and outlives it.
class BasicLayoutView : public ::testing::Test {
 protected:
  ui_test::UiHarness ui{480, 240};
  frame::ThemeInstaller theme;
  provider::ApiProvider provider;
  frame::ThemeUseWhitelabelPreferenceNotifier preference;
  void SetUp() override { theme.apply(frame::buildLightTheme()); }
};

TEST_F(BasicLayoutView, darkThemeHoldsForItsSubTreeOnlyAndReachesWidgetsAddedLater) {
  // Runs both ways round, with window and layout always using opposite themes. A colour from the
  // wrong side then shows up as a difference.
  for (const bool windowDark : {false, true}) {
    SCOPED_TRACE(windowDark ? "dark window" : "light window");
    const frame::ThemeData window = windowDark ? frame::buildDarkTheme() : frame::buildLightTheme();
    const frame::ThemeData scoped = windowDark ? frame::buildLightTheme() : frame::buildDarkTheme();
    theme.apply(window);
    Gtk::Box row(Gtk::ORIENTATION_HORIZONTAL, 0);
    auto* outside = label("Außen");
    row.pack_start(*outside, true, true);
    auto* inner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    auto* inside = label("Innen");
    inner->pack_start(*inside, false, false);
    int clicks = 0;
    auto* button = Gtk::manage(new Gtk::Button("Weiter"));
    toolkit::setAccessible(*button, "Weiter", ATK_ROLE_PUSH_BUTTON);
    button->signal_clicked().connect([&clicks] { ++clicks; });
    inner->pack_start(*button, false, false);
    BasicLayoutOptions options;
    options.themeMode = windowDark ? ThemeMode::light : ThemeMode::dark;
    auto* layout = Gtk::manage(new BasicLayout(inner, options, provider, preference));
    row.pack_start(*layout, true, true);
    ui.show(row);
    ui.waitForFrame(2);

    ASSERT_TRUE(layout->scopedTheme());
    EXPECT_EQ(colorOf(*inside), scoped.scheme.onSurface) << "text inside takes the layout's theme";
    EXPECT_EQ(colorOf(*outside), window.scheme.onSurface) << "text outside keeps the window's";
    // Looks up the named colour as the button's own style would, so it also covers controls that
    // take their colours from the theme's names.
    Gdk::RGBA named;
    ASSERT_TRUE(button->get_style_context()->lookup_color("tk_surface", named));
    // The tolerance is below one colour step, 1/255 or about 0.004, so a neighbouring shade would
    // fail.
    EXPECT_NEAR(named.get_red(), scoped.scheme.surface.red() / 255.0, 1e-3) << "inner controls see the layout's roles";

    // A view rebuilt inside the layout gets the theme too.
    auto* later = label("Später");
    inner->pack_start(*later, false, false);
    later->show();
    ui.waitForFrame(3);
    EXPECT_EQ(colorOf(*later), scoped.scheme.onSurface);

    // One click with the pointer and one with Return on the focused button make the 2 expected
    // below.
    ui.click("Weiter");
    ui.tabTo("Weiter");
    ui.pressKey(GDK_KEY_Return);
    EXPECT_EQ(clicks, 2) << "the themed part takes pointer and keyboard";
    ui.screenshot(windowDark ? "dark-window-light-part" : "light-window-dark-part");
    // The row lives on the stack of this pass, so the window has to let go of it before it is
    // destroyed and the next one is shown.
    ui.window().remove();
  }
}

// Covers a layout without a theme mode and one that follows the system; neither may bring its own
// theme. With no orientations given it asks for portraitUp alone, otherwise for exactly the given
// list.
TEST_F(BasicLayoutView, systemModeAndNoStyleLeaveTheWindowAloneAndOrientationsGoOutOnce) {
  struct Case {
    std::optional<ThemeMode> mode;
    std::optional<std::vector<DeviceOrientation>> orientations;
    std::vector<DeviceOrientation> expected;
  };
  const std::vector<DeviceOrientation> all{DeviceOrientation::portraitUp, DeviceOrientation::portraitDown,
                                           DeviceOrientation::landscapeLeft, DeviceOrientation::landscapeRight};
  for (const Case& c :
       {Case{std::nullopt, std::nullopt, {DeviceOrientation::portraitUp}}, Case{ThemeMode::system, all, all}}) {
    // The preferred orientations are kept outside the layout, so the previous case's request has
    // to be cleared before the emptiness check below can mean anything.
    setPreferredOrientations({});
    BasicLayoutOptions options;
    options.themeMode = c.mode;
    options.orientations = c.orientations;
    auto* text = label("Inhalt");
    BasicLayout layout(text, options, provider, preference);
    EXPECT_FALSE(layout.scopedTheme()) << "no theme of its own";
    EXPECT_FALSE(layout.annotatedRegion()) << "no overlay style, no annotated region";
    EXPECT_TRUE(preferredOrientations().empty()) << "asked only after the first build";
    ui.show(layout);
    EXPECT_EQ(preferredOrientations(), c.expected);
    EXPECT_EQ(colorOf(*text), frame::buildLightTheme().scheme.onSurface);
    // Cleared again so that a second request would be visible. Unmapping and mapping hides the
    // layout and brings it back, which must not repeat the request.
    setPreferredOrientations({});
    layout.unmap();
    layout.map();
    EXPECT_TRUE(preferredOrientations().empty()) << "once per mounted layout";
    ui.window().remove();
  }

  // This layout is never shown: the region is there from construction. A default style is enough
  // for it, because what counts is that one was given, and the dark brightness turns the
  // navigation icons light.
  BasicLayoutOptions styled;
  styled.overlayStyle = SystemUiOverlayStyle{};
  styled.brightness = Brightness::dark;
  BasicLayout withStyle(label("Inhalt"), styled, provider, preference);
  ASSERT_TRUE(withStyle.annotatedRegion());
  EXPECT_EQ(withStyle.annotatedRegion()->systemNavigationBarIconBrightness, Brightness::light);
}

}  // namespace
}  // namespace tavik
