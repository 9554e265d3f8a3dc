/*
 * Builds the dialog that offers the student's calendar feed address for copying, next to help
 * links that open outside the app. The shown view calls dialogContent for its content and watches
 * the provider and the theme preference, so a change in either builds it again from the current
 * student and colours. The widgets hold no state that has to survive such a rebuild. They are
 * managed, so the container each is added to owns it.
 */
#include "screens/homepage/drivingschool_tab/calendar_export_dialog.h"

#include <glibmm/markup.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include <cstdio>

#include "frame/appearance.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/overlay_host.h"
#include "platform/toolkit/state_view.h"
#include "provider/api/api_provider.h"
#include "screens/homepage/settings_tab/driving_school_info.h"
#include "widgets/tavik/mail_actions.h"
#include "utils/env/environment.h"
#include "widgets/home/driving_school_colors.h"
#include "widgets/tavik/error_card.h"
#include "widgets/tavik/material_icons.h"

namespace homepage::drivingschool_tab {

namespace {

using settings_tab::contactSettings;

// Eight characters hold "#", six hex digits and the terminator: red 13, green 71, blue 161 gives
// "#0D47A1". Alpha is dropped.
std::string markupColor(toolkit::Color color) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", color.red(), color.green(), color.blue());
  return text;
}

Gtk::Widget* linkText(const std::string& text, const std::string& address, bool dark) {
  auto* button = Gtk::manage(new Gtk::Button());
  button->set_relief(Gtk::RELIEF_NONE);
  auto* label = Gtk::manage(new Gtk::Label());
  // Dark blue; on a dark dialog a light blue, so the link stays readable.
  const std::string blue = dark ? "#90CAF9" : "#0D47A1";
  // The text is escaped because it stands inside markup, where a plain "&" or "<" would break the
  // parsing.
  label->set_markup("<span foreground=\"" + blue + "\" underline=\"single\">" + Glib::Markup::escape_text(text) + "</span>");
  label->set_xalign(0);
  button->add(*label);
  button->set_halign(Gtk::ALIGN_START);
  // The widget is a button, so its role is set to make assistive tools announce a link.
  toolkit::setAccessible(*button, text, ATK_ROLE_LINK);
  // The address is captured by value because the click comes long after this function has
  // returned.
  button->signal_clicked().connect([button, address] { tavik::openExternalLink(*button, address); });
  return button;
}

Gtk::Widget* dialogContent(provider::ApiProvider& provider) {
  auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
  box->set_border_width(24);
  box->set_size_request(360, -1);
  // The student can be missing at any rebuild, not just the first. Returning here is what allows
  // the dereference further down when the feed address is made.
  if (!provider.student) {
    box->pack_start(*Gtk::manage(new tavik::ErrorCard("student is null")), false, false);
    return box;
  }
  const auto theme = home::themeAround(*box);
  const bool dark = theme.brightness == toolkit::Brightness::dark;
  auto* title = Gtk::manage(new Gtk::Label());
  title->set_markup("<span size=\"x-large\">" + Glib::Markup::escape_text(intl::intl("Kalender exportieren")) + "</span>");
  title->set_xalign(0);
  box->pack_start(*title, false, false);
  auto* text = Gtk::manage(new Gtk::Label(
      intl::intl("Du kannst diesen Link in deinem Kalender hinzufügen, dann werden deine Termine immer aktualisiert.")));
  text->set_line_wrap(true);
  // Limits the natural width, so the sentence wraps instead of stretching the dialog.
  text->set_max_width_chars(44);
  text->set_xalign(0);
  box->pack_start(*text, false, false);
  const auto& settings = contactSettings();
  box->pack_start(*linkText(intl::intl("Anleitung für Google Kalendar"), settings.googleCalendarHelp, dark), false, false);
  box->pack_start(*linkText(intl::intl("Anleitung für Apple Kalender"), settings.appleCalendarHelp, dark), false, false);
  box->pack_start(*linkText(intl::intl("Anleitung für Outlook"), settings.outlookCalendarHelp, dark), false, false);

  const std::string address = calendarFeedAddress(env::apiEndpoint(), *provider.student);
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
  auto* addressButton = Gtk::manage(new Gtk::Button());
  addressButton->set_relief(Gtk::RELIEF_NONE);
  auto* addressLabel = Gtk::manage(new Gtk::Label());
  addressLabel->set_markup("<span foreground=\"" + markupColor(theme.primaryColor) + "\" underline=\"single\">" +
                           Glib::Markup::escape_text(address) + "</span>");
  // Shortens only what is drawn: the accessible name and the clipboard get the whole address.
  addressLabel->set_ellipsize(Pango::ELLIPSIZE_END);
  addressLabel->set_xalign(0);
  addressButton->add(*addressLabel);
  toolkit::setAccessible(*addressButton, address, ATK_ROLE_LINK);
  auto* copy = Gtk::manage(new Gtk::Button());
  copy->set_relief(Gtk::RELIEF_NONE);
  copy->add(*tavik::iconImage("copy", 18, theme.scheme.onSurface));
  const std::string copyText = intl::intl("Link kopieren");
  copy->set_tooltip_text(copyText);
  toolkit::setAccessible(*copy, copyText, ATK_ROLE_PUSH_BUTTON);
  // Both the address and the icon copy; unlike the help links, a click on the address opens
  // nothing.
  for (auto* button : {addressButton, copy})
    button->signal_clicked().connect([button, address] { tavik::copyToClipboard(*button, address); });
  // The address takes the spare width, which leaves the copy button at its own size at the end of
  // the row.
  row->pack_start(*addressButton, true, true);
  row->pack_start(*copy, false, false);
  box->pack_start(*row, false, false);

  const std::string close = intl::intl("Schließen");
  auto* closeButton = Gtk::manage(new Gtk::Button(close));
  closeButton->set_relief(Gtk::RELIEF_NONE);
  closeButton->set_halign(Gtk::ALIGN_END);
  toolkit::setAccessible(*closeButton, close, ATK_ROLE_PUSH_BUTTON);
  closeButton->signal_clicked().connect([closeButton] {
    // The host is looked up at the click, when the button stands in the shown dialog; without one
    // the click does nothing.
    if (auto* host = toolkit::OverlayHost::of(*closeButton)) host->closeDialog();
  });
  box->pack_start(*closeButton, false, false);
  return box;
}

}  // namespace

std::string calendarFeedAddress(const std::string& apiEndpoint, const models::V2Student& student) {
  // An address written with its closing "/" would otherwise give "//calendar/".
  std::string base = apiEndpoint;
  // back() is undefined on an empty string, hence the test before it. Just one slash is removed:
  // "/api/" gives "/api/calendar/" and then the code, the same as "/api" does.
  if (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/calendar/" + (student.ticket ? student.ticket->code : std::string());
}

void showCalendarExportDialog(Gtk::Widget& context, provider::ApiProvider& provider) {
  auto* host = toolkit::OverlayHost::of(context);
  // Without an overlay host around `context` no dialog appears, and the caller is not told.
  if (!host) return;
  // The builder keeps a reference to the provider and runs again on later changes, so the provider
  // must outlive the dialog.
  auto* view = Gtk::manage(new toolkit::StateView([&provider] { return dialogContent(provider); }));
  view->watch(provider);
  view->watch(frame::themePreferenceProvider());
  view->get_style_context()->add_class("tk-dialog");
  toolkit::DialogOptions options;
  options.accessibleName = intl::intl("Kalender exportieren");
  host->showDialog(view, options);
}

}  // namespace homepage::drivingschool_tab
