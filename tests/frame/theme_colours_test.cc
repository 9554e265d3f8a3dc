// The program's theme decides the colours of what it draws, whatever toolkit theme the desktop
// names: stock controls on a light page stay dark-on-light under a dark desktop theme, and the
// other way round.
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/settings.h>

#include <cmath>
#include <memory>
#include <vector>

#include "style_colours.h"
#include "flavors/flavor.h"
#include "frame/theme.h"
#include "ui_harness.h"

namespace {

ui_test::Rgb rgb(toolkit::Color c) { return {c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0}; }

// A colour of a widget's style, with its opacity.
GdkRGBA rgba(Gtk::Widget& widget, const char* property) {
  GtkStyleContext* style = gtk_widget_get_style_context(widget.gobj());
  GdkRGBA* colour = nullptr;
  gtk_style_context_get(style, gtk_style_context_get_state(style), property, &colour, nullptr);
  GdkRGBA out = *colour;
  gdk_rgba_free(colour);
  return out;
}

// What a person sees of `colour` over `under`.
ui_test::Rgb seen(const GdkRGBA& colour, const ui_test::Rgb& under) {
  const double a = colour.alpha;
  return {colour.red * a + under.r * (1 - a), colour.green * a + under.g * (1 - a), colour.blue * a + under.b * (1 - a)};
}

bool same(const ui_test::Rgb& a, const ui_test::Rgb& b) {
  return std::abs(a.r - b.r) < 0.01 && std::abs(a.g - b.g) < 0.01 && std::abs(a.b - b.b) < 0.01;
}

// A column on a page of the program's light or dark theme, installed while it lives.
struct ThemedPage {
  explicit ThemedPage(bool dark) : theme(dark ? frame::buildDarkTheme() : frame::buildLightTheme()) {
    installer.apply(theme);
    column.get_style_context()->add_class("tk-page");
  }
  frame::ThemeData theme;
  frame::ThemeInstaller installer;
  Gtk::Box column{Gtk::ORIENTATION_VERTICAL, 8};
};

// Every kind of button the program draws, `copies` of each in a row, packed into `column`; a
// button is labelled with its kind.
std::vector<std::unique_ptr<Gtk::Button>> everyKindOfButton(Gtk::Box& column, int copies) {
  std::vector<std::unique_ptr<Gtk::Button>> buttons;
  for (const char* kind : {"", "suggested-action", "destructive-action", "tavik-filled", "tavik-outlined", "tavik-text",
                           "simple-button", "simple-tonal-button"}) {
    for (int i = 0; i < copies; ++i) {
      auto button = std::make_unique<Gtk::Button>(*kind ? kind : "plain");
      if (*kind) button->get_style_context()->add_class(kind);
      column.pack_start(*button, false, false);
      buttons.push_back(std::move(button));
    }
  }
  return buttons;
}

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

// A disabled control tells that it takes no press: each kind of button draws its background or
// its text otherwise than when it may be pressed, in both brightnesses.
TEST_F(ThemeColours, everyKindOfButtonLooksDisabledWhenItIsDisabled) {
  auto& ui = ui_test::openDisplay();
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    ThemedPage themed(dark);
    auto pairs = everyKindOfButton(themed.column, 2);
    for (std::size_t i = 1; i < pairs.size(); i += 2) pairs[i]->set_sensitive(false);
    ui.show(themed.column);
    ui.waitForFrame(2);
    const ui_test::Rgb page = rgb(themed.theme.scaffoldBackground);
    for (std::size_t i = 0; i < pairs.size(); i += 2) {
      Gtk::Button& enabled = *pairs[i];
      Gtk::Button& disabled = *pairs[i + 1];
      SCOPED_TRACE(enabled.get_label());
      const auto fill = [&](Gtk::Widget& button) { return seen(rgba(button, "background-color"), page); };
      const auto ink = [&](Gtk::Button& button) { return seen(rgba(*button.get_child(), "color"), fill(button)); };
      const bool backgroundDiffers = !same(fill(enabled), fill(disabled));
      EXPECT_FALSE(same(ink(enabled), ink(disabled))) << "the disabled label is written like the enabled one";
      EXPECT_TRUE(backgroundDiffers ||
                  ui_test::contrast(ink(disabled), fill(disabled)) < ui_test::contrast(ink(enabled), fill(enabled)))
          << "the disabled button stands out as much as the enabled one";
    }
    ui.screenshot(dark ? "buttons-enabled-and-disabled-dark" : "buttons-enabled-and-disabled-light");
    ui.window().remove();
  }
}

// The keyboard's place is seen on every kind of button: the focus ring stands out from the
// button's own fill (3:1, as for any mark a person must see), in both brightnesses.
TEST_F(ThemeColours, theFocusRingOfEveryKindOfButtonStandsOutFromItsFill) {
  auto& ui = ui_test::openDisplay();
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    ThemedPage themed(dark);
    auto buttons = everyKindOfButton(themed.column, 1);
    ui.show(themed.column);
    gtk_window_set_focus_visible(ui.window().gobj(), TRUE);
    const ui_test::Rgb page = rgb(themed.theme.scaffoldBackground);
    for (auto& button : buttons) {
      SCOPED_TRACE(button->get_label());
      // Focused for the screenshot; the ring's colour does not hang on the window being active,
      // which a display shared with other tests does not promise.
      button->grab_focus();
      ui.waitForFrame(1);
      const ui_test::Rgb fill = seen(rgba(*button, "background-color"), page);
      EXPECT_GE(ui_test::contrast(seen(rgba(*button, "outline-color"), fill), fill), 3.0);
    }
    ui.screenshot(dark ? "focused-buttons-dark" : "focused-buttons-light");
    ui.window().remove();
  }
}

// Tick boxes and radios are the brand's: a ticked box is filled with the primary colour, a
// chosen radio is ringed in it, whatever the desktop's theme draws.
TEST_F(ThemeColours, ticksAndRadiosAreDrawnInThePrimaryColour) {
  auto& ui = ui_test::openDisplay();
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    const frame::ThemeData theme = dark ? frame::buildDarkTheme() : frame::buildLightTheme();
    frame::ThemeInstaller installer;
    installer.apply(theme);
    Gtk::Box page(Gtk::ORIENTATION_VERTICAL, 8);
    page.get_style_context()->add_class("tk-page");
    Gtk::CheckButton tick("AGB gelesen");
    tick.set_active(true);
    Gtk::RadioButton radio("Hell");
    radio.set_active(true);
    page.pack_start(tick, false, false);
    page.pack_start(radio, false, false);
    ui.show(page);
    ui.waitForFrame(2);
    // The indicator nodes: GTK keeps them private, so their style is looked up by path.
    auto indicator = [](Gtk::Widget& owner, const char* node) {
      GtkWidgetPath* path = gtk_widget_path_copy(gtk_widget_get_path(owner.gobj()));
      const gint at = gtk_widget_path_append_type(path, G_TYPE_NONE);
      gtk_widget_path_iter_set_object_name(path, at, node);
      GtkStyleContext* style = gtk_style_context_new();
      gtk_style_context_set_path(style, path);
      gtk_style_context_set_parent(style, gtk_widget_get_style_context(owner.gobj()));
      gtk_style_context_set_state(style, GTK_STATE_FLAG_CHECKED);
      gtk_widget_path_unref(path);
      return style;
    };
    auto read = [](GtkStyleContext* style, const char* property) {
      GdkRGBA* colour = nullptr;
      gtk_style_context_get(style, GTK_STATE_FLAG_CHECKED, property, &colour, nullptr);
      ui_test::Rgb out{colour->red, colour->green, colour->blue};
      gdk_rgba_free(colour);
      return out;
    };
    const auto primary = rgb(theme.scheme.primary);
    GtkStyleContext* check = indicator(tick, "check");
    EXPECT_TRUE(same(read(check, "background-color"), primary));
    GtkStyleContext* dot = indicator(radio, "radio");
    EXPECT_TRUE(same(read(dot, "border-top-color"), primary));
    g_object_unref(check);
    g_object_unref(dot);
    ui.screenshot(dark ? "tick-and-radio-dark" : "tick-and-radio-light");
    ui.window().remove();
  }
}

}  // namespace
