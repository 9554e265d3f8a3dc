/*
 * Draws the exam computer's settings: a card with the computer's name and three read-only
 * switches, and a card with three actions. An action row opens a dialog through askChoice, whose
 * one option calls the controller, which then clears the code, turns the mode off or ends the
 * program. The computer's record is read once in the constructor, without listening to the
 * provider, so later changes appear when the screen is opened anew.
 */
#include "screens/exam_computer/exam_settings_screen.h"

#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/switch.h>
#include <handy.h>

#include <utility>
#include <vector>

#include "frame/native_dialog.h"
#include "frame/routes.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "provider/api/api_provider.h"
#include "screens/exam_computer/exam_computer_controls.h"
#include "screens/exam_computer/exam_home_controller.h"
#include "widgets/tavik/simple_app_bar.h"

namespace exam_computer {

using controls::dialogContext;
using controls::installStyle;
using controls::label;
using controls::later;
using frame::AppNavigator;
using frame::NavigationRoute;

namespace {

// The accessible name goes on the switch itself, because the label beside it is a separate widget.
Gtk::Widget* switchRow(const std::string& title, bool on) {
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
  row->set_margin_top(8);
  auto* text = label(title);
  text->set_xalign(0);
  row->pack_start(*text, true, true);
  auto* toggle = Gtk::manage(new Gtk::Switch());
  toggle->set_active(on);
  // Shows the server's setting; nothing here changes it.
  toggle->set_sensitive(false);
  toggle->set_valign(Gtk::ALIGN_CENTER);
  toolkit::setAccessibleName(*toggle, title);
  row->pack_start(*toggle, false, false);
  return row;
}

// The whole row is one button: icon, title and subtitle sit inside it, so a click on any of them
// runs the action. Its accessible name is the title alone.
Gtk::Widget* actionRow(const std::string& icon, const std::string& title, const std::string& subtitle, bool red,
                       std::function<void()> action) {
  auto* button = Gtk::manage(new Gtk::Button());
  button->set_relief(Gtk::RELIEF_NONE);
  toolkit::setAccessibleName(*button, title);
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
  auto* image = Gtk::manage(new Gtk::Image());
  image->set_from_icon_name(icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
  row->pack_start(*image, false, false);
  auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
  auto* titleLabel = label(title);
  titleLabel->set_xalign(0);
  auto* subtitleLabel = label(subtitle);
  subtitleLabel->set_xalign(0);
  texts->pack_start(*titleLabel, false, false);
  texts->pack_start(*subtitleLabel, false, false);
  row->pack_start(*texts, true, true);
  if (red) {
    button->get_style_context()->add_class("exam-settings-exit");
    titleLabel->get_style_context()->add_class("exam-settings-exit");
    subtitleLabel->get_style_context()->add_class("exam-settings-exit");
  }
  button->add(*row);
  button->signal_clicked().connect(std::move(action));
  return button;
}

// Stacks the rows under the headline in the given order. The rows must be managed widgets, since
// packing them then passes their ownership to the card.
Gtk::Widget* card(const std::string& headline, std::vector<Gtk::Widget*> rows) {
  auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
  box->get_style_context()->add_class("tavik-card");
  box->set_margin_top(16);
  auto* title = label(headline, "tavik-card-headline");
  title->set_xalign(0);
  box->pack_start(*title, false, false);
  for (auto* row : rows) box->pack_start(*row, false, false);
  return box;
}

// Puts a question with a single choice, which carries the action. The call returns while the
// dialog is still open, so nothing after it may count on an answer.
void askChoice(const std::string& title, const std::string& message, const std::string& choice,
               std::function<void()> action) {
  frame::NativeDialogParams params;
  params.message = message;
  std::vector<frame::NativeDialogOption> options;
  options.push_back({choice, std::move(action)});
  async::spawn(frame::showNativeDialog(dialogContext(), std::move(options), title, std::move(params)));
}

}  // namespace

ExamSettingsScreen::ExamSettingsScreen(provider::ApiProvider& provider, ExamSettingsController::Services services)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  installStyle();
  get_style_context()->add_class("exam-home");
  toolkit::setAccessibleName(*this, "Einstellungen");
  // The home passes only the exit and the clock, so its settings use this default when signing
  // off.
  if (!services.openFetcher)
    services.openFetcher = [] { later([] { AppNavigator::replaceRouteNamed(NavigationRoute::fetcher); }); };
  // The controller skips an empty exit function, so without this default quitting would do
  // nothing.
  if (!services.exitProgram) services.exitProgram = ExamHomeServices::standard().exitProgram;
  // Made after the defaults are filled in, since it takes the services over. It has to be owned by
  // a shared pointer, because deactivate calls shared_from_this.
  _controller = std::make_shared<ExamSettingsController>(std::move(services));
  auto controller = _controller;

  tavik::SimpleAppBarOptions bar;
  bar.title = label(intl::intl("Einstellungen"), "tavik-app-bar-title");
  pack_start(*Gtk::manage(new tavik::SimpleAppBar(bar)), false, false);

  // Without a computer record the name is empty and the three switches are off.
  const auto& computer = provider.examComputer;
  const std::string name = computer ? computer->name : "";
  auto* nameRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
  auto* computerIcon = Gtk::manage(new Gtk::Image());
  computerIcon->set_from_icon_name("computer-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
  nameRow->pack_start(*computerIcon, false, false);
  auto* nameLabel = label(name);
  nameLabel->set_xalign(0);
  nameRow->pack_start(*nameLabel, true, true);
  auto* first =
      card(intl::intl("Prüfungscomputer"),
           {nameRow,
            switchRow(intl::intl("Passwortabfrage bei Prüfungsabbruch"), computer && computer->passwordPromptOnExamCancel),
            switchRow(intl::intl("Passwortabfrage bei manueller Prüfung"), computer && computer->passwordPromptOnManualExam),
            switchRow(intl::intl("Geburtstagsabfrage bei geplanter Prüfung"), computer && computer->birthdayPromptOnStart)});
  const std::string deactivateMessage = intl::intl(
      "Du kannst optional auch diesen Prüfungscomputer deaktivieren, wenn du diesen Computer regulär zum Lernen verwenden "
      "möchtest.");
  auto* second = card(
      intl::intl("Aktionen"),
      {actionRow("dialog-password-symbolic", intl::intl("Abmelden"), intl::intl("Ändere den Zugangscode für die Prüfung"),
                 false,
                 [controller] {
                   // Signing off empties the stored code but leaves the mode activated, so the
                   // computer stays an exam computer.
                   askChoice(intl::intl("Abmelden"),
                             intl::intl("Nachdem du dich abgemeldet hast, musst du den Verknüpfungscode aus dem Dashboard "
                                        "erneut eingeben"),
                             intl::intl("Abmelden"), [controller] { controller->signOff(); });
                 }),
       actionRow("window-close-symbolic", intl::intl("Prüfungsmodus deaktivieren"),
                 intl::intl("Kehre zum normalen Modus zurück"), false,
                 [controller, deactivateMessage] {
                   // The controller keeps itself alive through the 2 seconds and the writes, even
                   // when this screen closes before the program ends.
                   askChoice(intl::intl("Prüfungsmodus deaktivieren"), deactivateMessage, intl::intl("Deaktivieren"),
                             [controller] { async::spawn(controller->deactivate()); });
                 }),
       actionRow("application-exit-symbolic", intl::intl("App verlassen"), intl::intl("Beende die Anwendung"), true,
                 [controller, deactivateMessage] {
                   // Quitting changes no preference; it calls the exit function with status 0 and
                   // nothing else.
                   askChoice(intl::intl("App schließen"), deactivateMessage, intl::intl("App schließen"),
                             [controller] { controller->quit(); });
                 })});
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  column->set_margin_start(16);
  column->set_margin_end(16);
  column->set_margin_bottom(16);
  column->pack_start(*first, false, false);
  column->pack_start(*second, false, false);
  // The clamp is a libhandy widget without a gtkmm class here, so it is built and filled through
  // the C functions. It keeps the column at most 700 wide and centred in a wider window.
  GtkWidget* clamp = hdy_clamp_new();
  hdy_clamp_set_maximum_size(HDY_CLAMP(clamp), 700);
  gtk_container_add(GTK_CONTAINER(clamp), GTK_WIDGET(column->gobj()));
  auto* scroll = Gtk::manage(new Gtk::ScrolledWindow());
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  // The clamp cannot scroll by itself; gtk_container_add makes GTK put it into a viewport.
  gtk_container_add(GTK_CONTAINER(scroll->gobj()), clamp);
  pack_start(*scroll, true, true);
  // Widgets made by the C functions start hidden too, so the whole tree is shown once the clamp is
  // in place.
  show_all();
}

}  // namespace exam_computer
