/*
 * Builds the labels and buttons of the exam screens with their accessible names, and installs the
 * CSS for the exam classes. The factories return managed widgets, so the container a widget is
 * packed into takes care of deleting it.
 */
#include "screens/exam_computer/exam_computer_controls.h"

#include <glibmm/main.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include <utility>

#include "frame/routes.h"
#include "platform/toolkit/accessibility.h"

namespace exam_computer::controls {

Gtk::Widget& dialogContext() { return frame::AppNavigator::navigator(); }

// The idle source runs once, when the main loop has nothing more urgent to do, so the work must
// keep alive whatever it captures.
void later(std::function<void()> work) { Glib::signal_idle().connect_once(std::move(work)); }

void installStyle() {
  static bool installed = false;
  // exchange sets the flag and returns its former value, so the first call goes on and later ones
  // leave.
  if (std::exchange(installed, true)) return;
  auto css = Gtk::CssProvider::create();
  // A button's text is drawn by a child label, hence the selectors ending in `label`. @tk_surface
  // and @tk_primary are named colours that this sheet uses but does not define.
  css->load_from_data(R"(
    .exam-home { background-color: @tk_surface; }
    .exam-card { background-color: @tk_primary; border-radius: 16px; padding: 16px; }
    .exam-card-name { color: #FFFFFF; }
    .exam-card-models { color: rgba(255, 255, 255, 0.8); }
    .exam-greeting { background-color: @tk_primary; }
    .exam-greeting-text { color: #FFFFFF; font-size: 60px; font-weight: 600; }
    .exam-greeting-wave { font-size: 90px; }
    .exam-greeting-model { background-color: @tk_surface; border-radius: 16px; }
    .exam-greeting-back, .exam-greeting-back label { color: #FFFFFF; font-size: 20px; font-weight: 500; }
    .exam-manual-button label { font-size: 20px; }
    .exam-password-dialog { border-radius: 16px; }
    .exam-password-error, .exam-field-error { color: #B3261E; }
    .exam-error-bar { background-color: #D32F2F; color: #FFFFFF; }
    .exam-error-bar label { color: #FFFFFF; }
    .exam-settings-exit, .exam-settings-exit label { color: #B3261E; }
  )");
  Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

Gtk::Label* label(const std::string& text, const char* style) {
  auto* l = Gtk::manage(new Gtk::Label(text));
  if (style) l->get_style_context()->add_class(style);
  toolkit::setAccessibleName(*l, text);
  return l;
}

Gtk::Button* textButton(const std::string& text, std::function<void()> action, const char* style) {
  auto* button = Gtk::manage(new Gtk::Button(text));
  button->set_relief(Gtk::RELIEF_NONE);
  // Keeps the button at its natural width where a vertical box would stretch it.
  button->set_halign(Gtk::ALIGN_CENTER);
  if (style) button->get_style_context()->add_class(style);
  toolkit::setAccessibleName(*button, text);
  button->signal_clicked().connect(std::move(action));
  return button;
}

Gtk::Button* iconButton(const std::string& icon, const std::string& tooltip, std::function<void()> action) {
  auto* button = Gtk::manage(new Gtk::Button());
  button->set_relief(Gtk::RELIEF_NONE);
  button->set_image_from_icon_name(icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
  button->set_tooltip_text(tooltip);
  // The button shows no text, so the tooltip doubles as its name for screen readers.
  toolkit::setAccessibleName(*button, tooltip);
  button->signal_clicked().connect(std::move(action));
  return button;
}

}  // namespace exam_computer::controls
