/*
 * Lays out one centred column: a wave, the student's name, a card per exam model, the start button
 * and the way back. Everything is built in the constructor, so the texts keep the language that
 * was set at that moment. Starting calls the handler that was passed in, while going back pops the
 * page from the navigator.
 */
#include "screens/exam_computer/exam_greeting_screen.h"

#include <gtkmm/stylecontext.h>

#include <utility>

#include "frame/routes.h"
#include "frame/ui_color_scheme.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/navigator.h"
#include "provider/api/api_provider.h"
#include "screens/exam_computer/exam_computer_controls.h"
#include "ui/widgets/simple_button.h"

namespace exam_computer {

using controls::installStyle;
using controls::label;
using controls::textButton;
using frame::AppNavigator;

ExamGreetingScreen::ExamGreetingScreen(std::function<void()> onStart, std::string name,
                                       records::List<models::V2ExamModel> examModels, provider::ApiProvider& provider)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  // Safe to repeat for each new screen, because the sheet is installed only once.
  installStyle();
  get_style_context()->add_class("exam-greeting");
  toolkit::setAccessibleName(*this, "Begrüßung");
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  column->set_valign(Gtk::ALIGN_CENTER);
  column->set_halign(Gtk::ALIGN_CENTER);
  column->set_vexpand(true);
  column->pack_start(*label("👋", "exam-greeting-wave"), false, false);
  // The name is filled into the translated sentence, so a translation can place it where its
  // grammar needs it.
  const std::string hello = intl::intl("Hallo {name}!", {{"name", name}});
  column->pack_start(*label(hello, "exam-greeting-text"), false, false);
  auto* models = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
  models->set_halign(Gtk::ALIGN_CENTER);
  models->set_margin_top(32);
  // Entries are dereferenced unchecked, so the list must hold no null. A model without a localised
  // abbreviation keeps its card with an empty label; one without a designation gets no second
  // line.
  for (const auto& model : examModels) {
    auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    card->get_style_context()->add_class("exam-greeting-model");
    // This is a minimum size: longer texts make the card grow.
    card->set_size_request(200, 120);
    const std::string text = provider.localize(model->abbreviations).value_or("");
    auto* abbreviation = label(text, "tavik-dialog-title");
    abbreviation->set_vexpand(true);
    card->pack_start(*abbreviation, true, true);
    if (auto designation = provider.localize(model->designations)) card->pack_start(*label(*designation), false, false);
    models->pack_start(*card, false, false);
  }
  column->pack_start(*models, false, false);
  ui::SimpleButtonOptions buttonOptions;
  buttonOptions.backgroundColor = toolkit::Color(0xFFFFFFFF);
  // On white the kit's label colour (white on primary) would vanish; the exam computer is light.
  buttonOptions.textColor = frame::kColorSchemeLight().primary;
  auto* start = Gtk::manage(new ui::SimpleButton(intl::intl("Prüfung starten"), std::move(onStart), buttonOptions));
  start->set_halign(Gtk::ALIGN_CENTER);
  start->set_size_request(450, -1);
  start->set_margin_top(32);
  toolkit::setAccessibleName(*start, intl::intl("Prüfung starten"));
  column->pack_start(*start, false, false);
  auto* back = textButton(
      intl::intl("Zurück zur Auswahl"), [] { AppNavigator::navigator().pop(); }, "exam-greeting-back");
  back->set_margin_top(16);
  column->pack_start(*back, false, false);
  pack_start(*column, true, true);
  // GTK 3 widgets start hidden; this shows the box and everything packed into it above.
  show_all();
}

}  // namespace exam_computer
