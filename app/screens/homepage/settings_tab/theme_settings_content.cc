/*
 * Builds the appearance page and the chip that stands for a single theme mode. Both pass a build
 * function to a view; the constructors register the providers to watch, and the build functions
 * turn the current states into rows. The tap callbacks only spawn a write to a preference
 * provider, whose state decides the selection at the next build. The page ends early without a
 * student and offers the school's colours only when flavour and school allow it.
 */
#include "screens/homepage/settings_tab/settings_pages.h"

#include <fontconfig/fontconfig.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/switch.h>

#include "flavors/flavor.h"
#include "frame/data_provider.h"
#include "frame/theme.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/navigator.h"
#include "platform/toolkit/overlay_host.h"
#include "provider/api/api_provider.h"
#include "screens/homepage/drivingschool_tab/driving_school_tabs.h"
#include "screens/homepage/settings_tab/settings_rules.h"
#include "screens/question/question_screen_preferences.h"
#include "screens/question/question_view_controls.h"
#include "ui/platform/platform.h"
#include "widgets/tavik/material_icons.h"
#include "widgets/tavik/own_pictures.h"
#include "ui/widgets/kit_inputs.h"
#include "ui/widgets/loadable.h"
#include "ui/widgets/simple_button.h"
#include "ui/widgets/simple_card.h"
#include "utils/network/command.h"
#include "utils/network/dialogs.h"
#include "utils/network/dio.h"
#include "widgets/tavik/clamped.h"
#include "widgets/tavik/error_card.h"
#include "widgets/tavik/error_screen.h"
#include "widgets/tavik/qr_code_view.h"
#include "widgets/tavik/simple_app_bar.h"
#include "widgets/tavik/tavik_snack_bar.h"
#include "platform/toolkit/theme.h"
#include "screens/homepage/settings_tab/settings_page_parts.h"

namespace homepage::settings_tab {

using intl::intl;
using namespace parts;

// Takes the family that frame names for the font, or Roboto when it names none, and looks for that
// name among fontconfig's application fonts. A miss leaves bundled false, which the page words as
// coming from the system; the system's own fonts are not searched.
FontSource fontSourceOf(frame::AppFont font) {
  const auto family = frame::fontFamilyOf(font).value_or("Roboto");
  FontSource source{family, false};
  // Fonts of the program's own folder are application fonts of fontconfig's configuration.
  if (FcFontSet* set = FcConfigGetFonts(nullptr, FcSetApplication)) {
    // The set belongs to fontconfig's current configuration, so it is read and never destroyed
    // here. The loop stops at the first font that bears the family.
    for (int i = 0; i < set->nfont && !source.bundled; ++i) {
      FcChar8* name = nullptr;
      // A pattern can list several family names, so n runs on until fontconfig reports no further
      // match. The name points into the pattern and is not freed; the comparison is exact,
      // including upper and lower case.
      for (int n = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, n, &name) == FcResultMatch; ++n)
        if (family == reinterpret_cast<const char*>(name)) source.bundled = true;
    }
  }
  return source;
}

ThemeSettingsContent::ThemeSettingsContent(provider::ApiProvider& provider)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _provider(provider), _view([this] { return _build(); }) {
  // Each preference that _build reads needs its watch here, or a change made elsewhere would leave
  // the old selection on the page. The provider itself is watched for the student and the school.
  _view.watch(provider);
  _view.watch(frame::themePreferenceProvider());
  _view.watch(frame::themeFontPreferenceProvider());
  _view.watch(frame::themeUseWhitelabelPreferenceProvider());
  _view.watch(frame::desktopLayoutOptionsProvider());
  _view.watch(screens::question::questionScreenTtsProvider());
  _view.watch(screens::question::questionScreenSymbolPreferenceProvider());
  pack_start(_view, true, true);
  _view.show();
}

Gtk::Widget* ThemeSettingsContent::_build() {
  using frame::AppFont;
  using frame::AppThemeMode;
  auto* content = column();
  content->pack_start(*heading(intl("Erscheinungsbild")), false, false);
  std::vector<RadioRow> modes;
  const auto mode = frame::themePreferenceProvider().state();
  for (auto each : {AppThemeMode::system, AppThemeMode::light, AppThemeMode::dark, AppThemeMode::darkOled})
    modes.push_back({t(frame::localizedKey(each)), std::nullopt, each == mode,
                     [each] { async::spawn(frame::themePreferenceProvider().setPreference(each)); }});
  content->pack_start(*radioGroup(modes, true), false, false);

  content->pack_start(*heading(intl("Schriftart")), false, false);
  std::vector<RadioRow> fonts;
  const auto font = frame::themeFontPreferenceProvider().state();
  for (auto [each, label] : {std::pair{AppFont::byDefault, "Standard"}, std::pair{AppFont::serif, "Serif"},
                             std::pair{AppFont::dyslexic, "Für Leseschwäche"}}) {
    const FontSource source = fontSourceOf(each);
    // The second text joins family and origin: with Roboto found among the application fonts it
    // reads "Roboto · mitgeliefert" in German. The capture is written each = each because C++17
    // does not let a lambda capture a structured binding by its plain name.
    fonts.push_back({t(label), source.family + " · " + (source.bundled ? intl("mitgeliefert") : intl("vom System")),
                     each == font, [each = each] { async::spawn(frame::themeFontPreferenceProvider().setPreference(each)); },
                     source.family});
  }
  content->pack_start(*radioGroup(fonts, true), false, false);
  // An instructor's account has no student: the page keeps the program's mode and font and leaves
  // out the question screen's rows and the school's theme, which belong to a student.
  if (!_provider.student) {
    content->pack_start(*bottomInset(), false, false);
    return content;
  }

  content->pack_start(*heading(intl("Fragenansicht")), false, false);
  content->pack_start(*switchRow(intl("Vorlesen"), screens::question::questionScreenTtsProvider().state(),
                                 [](bool on) { async::spawn(screens::question::questionScreenTtsProvider().set(on)); }),
                      false, false);
  content->pack_start(
      *switchRow(intl("Symbole für richtig/falsch"), screens::question::questionScreenSymbolPreferenceProvider().state(),
                 [](bool on) { async::spawn(screens::question::questionScreenSymbolPreferenceProvider().set(on)); }),
      false, false);

  content->pack_start(*heading(intl("Offizielle Fragenansicht")), false, false);
  using frame::DesktopLayoutOptions;
  const auto layout = frame::desktopLayoutOptionsProvider().state();
  std::vector<RadioRow> layouts;
  // These two labels are shown as written.
  for (auto [each, label] : {std::pair{DesktopLayoutOptions::ONLY_OFFICIAL_EXAM, "Nur bei simulierten Prüfungen"},
                             std::pair{DesktopLayoutOptions::NEVER, "Nie"}})
    layouts.push_back({label, std::nullopt, each == layout,
                       [each = each] { async::spawn(frame::desktopLayoutOptionsProvider().setPreference(each)); }});
  content->pack_start(*radioGroup(layouts, true), false, false);

  const auto* school = _provider.student->drivingSchool.get();
  // label is set only when school is, so the block below may dereference school once label has
  // been tested. Both are plain pointers into the student's data, used during this build and not
  // captured by the tap callback.
  const auto* label = school && school->whiteLabel ? school->whiteLabel.get() : nullptr;
  // isSet stands before appFlavor so that the flavour is asked for only once there is one. A
  // single colour scheme is enough: a school with just a light one gets the cards in dark mode
  // too.
  if (flavors::F::isSet() && flavors::F::appFlavor() == flavors::Flavor::tavik && label &&
      (label->lightColorScheme || label->darkColorScheme)) {
    content->pack_start(*heading("Theme"), false, false);
    const bool dark = !frame::isLightMode();
    // Taken from the stored preference, not from what is on screen: under the mode system, dark
    // may be true while oled is false.
    const bool oled = mode == AppThemeMode::darkOled;
    const bool on = frame::themeUseWhitelabelPreferenceProvider().state();
    // Makes one selectable preview painted in the theme it stands for, not in the theme now in
    // use. The outer lambda may capture by reference since it is called only during this build;
    // the tap callback copies whitelabel because it outlives the call.
    auto card = [&](bool whitelabel, const std::string& title, const std::string& subtitle) {
      const auto theme = dark ? frame::darkTheme(_provider, std::nullopt, oled, whitelabel)
                              : frame::lightTheme(_provider, std::nullopt, whitelabel);
      auto* inner = column(4);
      inner->set_margin_top(16);
      inner->set_margin_bottom(16);
      inner->set_margin_start(16);
      inner->set_margin_end(16);
      const std::string ink = "color: " + theme.scheme.onSurface.toCss() + ";";
      inner->pack_start(*text(title, ink + " font-size: 18px; font-weight: 600;"), false, false);
      inner->pack_start(*text(subtitle, ink), false, false);
      auto* box = Gtk::manage(new Gtk::EventBox());
      box->add(*inner);
      toolkit::addCss(*box, "* { background-color: " + theme.scheme.surface.toCss() + "; border-radius: 12px; }");
      auto* selectable = Gtk::manage(new ui::SelectableCard(*box, on == whitelabel, [whitelabel] {
        async::spawn(frame::themeUseWhitelabelPreferenceProvider().setThemePreference(whitelabel));
      }));
      selectable->set_margin_start(16);
      selectable->set_margin_end(16);
      selectable->set_margin_bottom(8);
      toolkit::setAccessibleName(*selectable, title);
      return selectable;
    };
    content->pack_start(*card(true, drivingschool_tab::displayName(*school), "Design der coolsten Fahrschule 😎"), false,
                        false);
    content->pack_start(*card(false, "Tavik", "Originales Design der App"), false, false);
  }
  content->pack_start(*bottomInset(), false, false);
  return content;
}

ThemeToggle::ThemeToggle(frame::AppThemeMode mode) : _mode(mode), _view([this] { return _build(); }) {
  _view.watch(frame::themePreferenceProvider());
  add(_view);
  _view.show();
  get_style_context()->add_class("tavik-theme-toggle");
  toolkit::addCss(*this,
                  "eventbox.tavik-theme-toggle { background-color: @tk_surface_container_high; border-radius: 32px;"
                  " box-shadow: 0 2px 4px alpha(black, 0.3); }");
  // Without this the radio button inside would take the click and switch itself, and the
  // preference would not be stored.
  set_above_child(true);
  toolkit::setAccessible(*this, t(frame::localizedKey(mode)), ATK_ROLE_RADIO_BUTTON);
  set_can_focus(true);
  add_events(Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK);
  auto store = [mode] { async::spawn(frame::themePreferenceProvider().setPreference(mode)); };
  signal_button_release_event().connect([store](GdkEventButton*) {
    store();
    return true;
  });
  signal_key_press_event().connect([store](GdkEventKey* key) {
    // Other keys return false and go on to GTK's default handling, so Tab still moves the focus.
    if (key->keyval != GDK_KEY_Return && key->keyval != GDK_KEY_space && key->keyval != GDK_KEY_KP_Enter) return false;
    store();
    return true;
  });
}

Gtk::Widget* ThemeToggle::_build() {
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  row->set_margin_start(12);
  row->set_margin_end(16);
  row->set_margin_top(6);
  row->set_margin_bottom(6);
  // The mark only shows the state: the chip's window lies above it and takes every tap. It stays
  // sensitive, so it is drawn as a live radio, not a disabled one.
  auto* mark = Gtk::manage(new Gtk::RadioButton());
  mark->set_active(true);
  mark->set_can_focus(false);
  // Compared with the stored preference, not with the brightness on screen: under system the light
  // and dark chips both stay faint at 0.45.
  mark->set_opacity(frame::themePreferenceProvider().state() == _mode ? 1.0 : 0.45);
  // A radio button cannot be switched off alone, since its group keeps one member active. A second
  // button in the group takes that place: for a dark chip while light is stored, other is on and
  // mark is off. The row owns it, and no_show_all keeps it hidden when a parent calls show_all.
  if (frame::themePreferenceProvider().state() != _mode) {
    Gtk::RadioButton::Group group = mark->get_group();
    auto* other = Gtk::manage(new Gtk::RadioButton(group));
    other->set_active(true);
    other->set_no_show_all(true);
    row->pack_start(*other, false, false);
  }
  row->pack_start(*mark, false, false);
  row->pack_start(*text(t(frame::localizedKey(_mode)), "font-size: 18px;"), false, false);
  return row;
}

}  // namespace homepage::settings_tab
