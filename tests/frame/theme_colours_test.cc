// The program's theme decides the colours of what it draws, whatever toolkit theme the desktop
// names: stock controls on a light page stay dark-on-light under a dark desktop theme, and the
// other way round.
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/settings.h>

#include "style_colours.h"
#include "flavors/flavor.h"
#include "frame/theme.h"
#include "ui_harness.h"

namespace {

ui_test::Rgb rgb(toolkit::Color c) { return {c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0}; }

class ThemeColours : public ::testing::Test {
 protected:
  void SetUp() override {
    flavors::F::resetForTesting();
    flavors::F::setAppFlavor(flavors::Flavor::wenlow);
    frame::resetDefaultColorSchemes();
  }
  void TearDown() override {
    Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = false;
    flavors::F::resetForTesting();
  }
};

TEST_F(ThemeColours, stockControlsFollowTheProgramsBrightnessNotTheDesktops) {
  auto& ui = ui_test::openDisplay();
  struct Case {
    bool desktopDark;
    frame::ThemeData theme;
  } cases[] = {{true, frame::buildLightTheme()}, {false, frame::buildDarkTheme()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.desktopDark ? "light program, dark desktop" : "dark program, light desktop");
    Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = c.desktopDark;
    frame::ThemeInstaller installer;
    installer.apply(c.theme);
    Gtk::Box page(Gtk::ORIENTATION_VERTICAL, 8);
    page.get_style_context()->add_class("tk-page");
    Gtk::Label text("Einstellungen");
    Gtk::Button button("Weiter");
    button.set_relief(Gtk::RELIEF_NONE);
    Gtk::Entry entry;
    entry.set_text("Lukas");
    page.pack_start(text, false, false);
    page.pack_start(button, false, false);
    page.pack_start(entry, false, false);
    ui.show(page);
    const auto background = rgb(c.theme.scaffoldBackground);
    EXPECT_GE(ui_test::contrast(ui_test::textColour(text), background), 4.5);
    EXPECT_GE(ui_test::contrast(ui_test::textColour(*button.get_child()), background), 4.5);
    EXPECT_GE(ui_test::contrast(ui_test::textColour(entry), ui_test::backgroundColour(entry)), 4.5);
    ui.screenshot(c.desktopDark ? "light-on-dark-desktop" : "dark-on-light-desktop");
    ui.window().remove();
  }
}

}  // namespace
