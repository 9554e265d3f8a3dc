// The session screen's menus over its app bar: colour scheme, read-aloud, font size and, in a
// simulated exam, the layout.
#include "screens/question/question_screen.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/scale.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/switch.h>

#include <algorithm>
#include <cmath>

#include "frame/appearance.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/overlay_host.h"
#include "provider/api/api_provider.h"
#include "screens/homepage/settings_tab/settings_pages.h"
#include "screens/question/question_screen_preferences.h"
#include "screens/question/question_session_dialogs.h"
#include "widgets/tavik/simple_app_bar.h"

namespace screens::question {

// Takes ownership of content: it is deleted when no overlay host is found, and otherwise handed to
// the host as a managed widget. Callers therefore pass a freshly made widget and don't touch it
// afterwards.
void QuestionScreen::_openMenu(Gtk::Widget* content, const std::string& name) {
  auto* host = toolkit::OverlayHost::of(*this);
  if (!host) {
    delete content;
    return;
  }
  content->get_style_context()->add_class("qs-menu");
  content->set_halign(Gtk::ALIGN_END);
  content->set_valign(Gtk::ALIGN_START);
  content->set_margin_end(8);
  content->set_margin_top(tavik::SimpleAppBar::kHeight + 8);
  _menuOpen = true;
  // The close callback can run after the screen is gone, so it checks the guard before writing to
  // the member.
  auto alive = _liveness.guard();
  host->showDialog(Gtk::manage(content), {true, name}, [this, alive](std::any) {
    if (alive) _menuOpen = false;
  });
}

// closeDialog() is not told which dialog to close, so the flag keeps this from reaching the host
// when no menu of this screen is open.
void QuestionScreen::_closeMenu() {
  if (!_menuOpen) return;
  if (auto* host = toolkit::OverlayHost::of(*this)) host->closeDialog();
  _menuOpen = false;
}

void QuestionScreen::openThemeMenu() {
  auto* column = new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8);
  for (auto mode :
       {frame::AppThemeMode::system, frame::AppThemeMode::light, frame::AppThemeMode::dark, frame::AppThemeMode::darkOled})
    column->pack_start(*Gtk::manage(new homepage::settings_tab::ThemeToggle(mode)), false, false);
  // GTK 3 widgets start out hidden, so the whole column is shown before it goes to the host.
  column->show_all();
  _openMenu(column, intl::intl("Farbschema"));
}

void QuestionScreen::openLayoutMenu() {
  auto* column = new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8);
  Gtk::RadioButton::Group group;
  const auto current = frame::desktopLayoutOptionsProvider().state();
  for (auto [option, label] : {std::pair{frame::DesktopLayoutOptions::ONLY_OFFICIAL_EXAM, intl::intl("Prüfungsansicht")},
                               std::pair{frame::DesktopLayoutOptions::NEVER, intl::intl("Normale Ansicht")}}) {
    auto* choice = Gtk::manage(new Gtk::RadioButton(group, label));
    // Set before the handler below is connected, so that showing the stored choice doesn't write
    // it back as a new one.
    choice->set_active(option == current);
    choice->get_style_context()->add_class("qs-menu-title");
    // A change of choice fires toggled on both buttons of the group, on the one switched off as
    // well. The get_active() check lets just the newly chosen one store its option.
    choice->signal_toggled().connect([choice, option = option] {
      if (choice->get_active()) async::spawn(frame::desktopLayoutOptionsProvider().setPreference(option));
    });
    column->pack_start(*choice, false, false);
  }
  column->show_all();
  _openMenu(column, intl::intl("Layout"));
}

// Builds the read-aloud row. Whether it is locked is worked out once, when the menu is built, and
// a locked row starts switched off whatever the stored preference says.
Gtk::Widget* QuestionScreen::_ttsSwitchRow() {
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  auto* label = Gtk::manage(new Gtk::Label(intl::intl("Vorlesen")));
  label->get_style_context()->add_class("qs-menu-title");
  auto* toggle = Gtk::manage(new Gtk::Switch());
  toolkit::setAccessibleName(*toggle, intl::intl("Vorlesen"));
  const bool locked = ttsLocked(_controller->mode() == QuestionScreenMode::tavikExam,
                                _controller->provider().student && _controller->provider().student->examWithVoiceAssistant);
  // The starting position is set before the handler is connected; otherwise opening the menu would
  // count as a press.
  toggle->set_active(locked ? false : questionScreenTtsProvider().state());
  auto alive = _liveness.guard();
  toggle->property_active().signal_changed().connect([this, alive, toggle, locked] {
    if (!alive) return;
    if (!locked) {
      async::spawn(questionScreenTtsProvider().set(toggle->get_active()));
      return;
    }
    // The real exam has no read-aloud: explain instead of switching it on.
    async::post(
        alive,
        [this] {
          // The switch sits inside the menu being closed, so this waits for the idle post, when
          // the switch's own signal has finished. The menu goes before the explanation opens,
          // since closing afterwards could hit the new dialog instead.
          _closeMenu();
          showReadAloudLockedDialog(*this);
        },
        async::PostPriority::idle);
  });
  row->pack_start(*label, false, false);
  row->pack_end(*toggle, false, false);
  return row;
}

namespace {
// Builds a slider that rests only on the marks. The label function formats the value drawn above
// the handle, and the changed function receives the snapped value, also when a drag moves the
// handle without leaving the current step.
Gtk::Widget* sliderRow(const std::string& low, const std::string& high, double min, double max, double value,
                       std::function<std::string(double)> label, std::function<void(double)> changed,
                       const std::string& name) {
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
  auto* left = Gtk::manage(new Gtk::Label(low));
  left->set_margin_start(12);
  left->get_style_context()->add_class("qs-menu-title");
  auto* right = Gtk::manage(new Gtk::Label(high));
  right->set_margin_end(12);
  right->get_style_context()->add_class("qs-menu-title");
  auto* scale = Gtk::manage(new Gtk::Scale(Gtk::ORIENTATION_HORIZONTAL));
  scale->set_range(min, max);
  // Step and page increments are both the distance between two marks, so one key press moves
  // exactly one step.
  scale->set_increments((max - min) / kSliderSteps, (max - min) / kSliderSteps);
  // A negative count turns off GTK's own rounding to decimals, which could shift a step value off
  // its mark.
  scale->set_round_digits(-1);
  scale->set_size_request(220, -1);
  for (int step = 0; step <= kSliderSteps; ++step) scale->add_mark(sliderStep(min, max, step), Gtk::POS_BOTTOM, "");
  scale->set_value(value);
  scale->set_draw_value(true);
  scale->set_value_pos(Gtk::POS_TOP);
  if (!name.empty()) toolkit::setAccessibleName(*scale, name);
  scale->signal_format_value().connect([label](double v) { return Glib::ustring(label(v)); });
  // Change-value is emitted for the user's scrolling, not for set_value(), so setting the snapped
  // value in the handler doesn't call it again. The handler is connected ahead of GTK's default
  // one.
  scale->signal_change_value().connect(
      [scale, min, max, changed](Gtk::ScrollType, double v) {
        // Snap to the six steps.
        const int step = static_cast<int>(std::lround((v - min) / (max - min) * kSliderSteps));
        // The signal can propose a value beyond the ends of the range, so the step is clamped:
        // anything below min becomes step 0 and anything above max becomes kSliderSteps.
        const double snapped = sliderStep(min, max, std::clamp(step, 0, kSliderSteps));
        scale->set_value(snapped);
        changed(snapped);
        // Returning true stops the default handler, which would otherwise put the unsnapped value
        // back.
        return true;
      },
      false);
  row->pack_start(*left, false, false);
  row->pack_start(*scale, true, true);
  row->pack_start(*right, false, false);
  return row;
}
}  // namespace

void QuestionScreen::openReadAloudMenu() {
  auto* column = new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8);
  column->pack_start(*_ttsSwitchRow(), false, false);
  // The callback captures nothing of the screen and writes straight to the provider, so unlike the
  // switch row it needs no liveness guard.
  column->pack_start(*sliderRow(
                         "0,5x", "2x", kTtsSpeedMin, kTtsSpeedMax, questionScreenTtsSpeedProvider().state(), &ttsSpeedLabel,
                         [](double v) { async::spawn(questionScreenTtsSpeedProvider().set(v)); }, ""),
                     false, false);
  column->show_all();
  _openMenu(column, intl::intl("Vorlesen"));
}

void QuestionScreen::openFontSizeMenu() {
  auto* column = new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8);
  column->pack_start(*sliderRow(
                         "a", "A", kFontSizeMin, kFontSizeMax, questionScreenFontSizeProvider().state(), &fontSizeLabel,
                         [](double v) { async::spawn(questionScreenFontSizeProvider().set(v)); },
                         intl::intl("Schriftgröße")),
                     false, false);
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  auto* label = Gtk::manage(new Gtk::Label(intl::intl("Animationen")));
  label->set_margin_start(8);
  label->set_margin_end(8);
  label->get_style_context()->add_class("qs-menu-title");
  auto* toggle = Gtk::manage(new Gtk::Switch());
  // As in the other menus, the stored state is shown before the handler is connected, so that
  // opening the menu stores nothing.
  toggle->set_active(questionScreenAnimationProvider().state());
  toolkit::setAccessibleName(*toggle, intl::intl("Animationen"));
  toggle->property_active().signal_changed().connect(
      [toggle] { async::spawn(questionScreenAnimationProvider().set(toggle->get_active())); });
  row->pack_start(*label, false, false);
  row->pack_end(*toggle, false, false);
  column->pack_start(*row, false, false);
  column->show_all();
  _openMenu(column, intl::intl("Schriftgröße"));
}

}  // namespace screens::question
