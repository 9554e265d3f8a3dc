// A colour-scheme swap restyles the kit's controls already on screen, not only those built after.
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/settings.h>

#include "ui/widgets/kit_theme.h"
#include "ui/widgets/simple_button.h"
#include "ui/widgets/simple_tonal_button.h"
#include "ui_harness.h"

namespace ui {
namespace {

toolkit::Color background(Gtk::Widget& widget) {
  GdkRGBA* rgba = nullptr;
  gtk_style_context_get(widget.get_style_context()->gobj(), gtk_style_context_get_state(widget.get_style_context()->gobj()),
                        "background-color", &rgba, nullptr);
  const auto color = toolkit::Color::fromArgb(int(rgba->alpha * 255 + 0.5), int(rgba->red * 255 + 0.5),
                                              int(rgba->green * 255 + 0.5), int(rgba->blue * 255 + 0.5));
  gdk_rgba_free(rgba);
  return color;
}

TEST(SchemeSwap, buttonsOnScreenTakeTheNewSchemesColours) {
  ui_test::UiHarness ui(640, 320);
  KitTheme theme;
  toolkit::ColorScheme light;
  theme.apply(light);
  Gtk::Box page(Gtk::ORIENTATION_VERTICAL, 8);
  SimpleButton filled("Speichern", [] {});
  SimpleTonalButton tonal("Weiter", [] {});
  page.pack_start(filled, false, false);
  page.pack_start(tonal, false, false);
  ui.show(page);
  EXPECT_EQ(background(filled), light.primary);
  EXPECT_EQ(background(tonal), light.secondaryContainer);

  toolkit::ColorScheme dark;
  dark.brightness = toolkit::Brightness::dark;
  dark.primary = toolkit::Color(0xFFD0BCFF);
  dark.surface = toolkit::Color(0xFF141218);
  // GTK's theme fades a button's colours over 200 ms; without animations the new ones are
  // there at the next frame (with them, a picture taken at once shows the colours half way).
  auto settings = Gtk::Settings::get_default();
  const bool animations = settings->property_gtk_enable_animations().get_value();
  settings->property_gtk_enable_animations() = false;
  theme.apply(dark);
  ui.waitForFrame(2);
  EXPECT_EQ(background(filled), dark.primary);
  EXPECT_EQ(background(tonal), dark.primary) << "dark tonal buttons stand on primary";
  ui.screenshot("after-swap-dark");
  settings->property_gtk_enable_animations() = animations;
}

}  // namespace
}  // namespace ui
