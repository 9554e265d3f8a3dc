/*
 * Stacks an app bar titled "Fehler" over an ErrorCard; message and version source pass straight to
 * the card, and the screen keeps no state of its own.
 */
#include "widgets/tavik/error_screen.h"

#include <gtkmm/label.h>

#include "intl/intl_localizations.h"
#include "widgets/tavik/simple_app_bar.h"

namespace tavik {

ErrorScreen::ErrorScreen(std::string message, ErrorCard::AppInfoSource appInfo) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  get_style_context()->add_class("tavik-scaffold");
  SimpleAppBarOptions bar;
  bar.title = Gtk::manage(new Gtk::Label(intl::intl("Fehler")));
  pack_start(*Gtk::manage(new SimpleAppBar(bar)), false, false);
  auto* card = Gtk::manage(new ErrorCard(std::move(message), std::move(appInfo)));
  card->set_margin_top(16);
  // Keeps the card at the top of the height it is given.
  card->set_valign(Gtk::ALIGN_START);
  pack_start(*card, true, true);
  show_all_children();
}

}  // namespace tavik
