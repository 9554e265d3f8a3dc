/*
 * Builds a centred column with an icon, a text and a button that hands the same text to the
 * caller's callback as the reason for contacting the school.
 */
#include "widgets/mydrivingschool/L17/finished_list_screen.h"

#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "intl/intl_localizations.h"

namespace mydrivingschool {

// The callback may be empty: the button still shows, and a click then does nothing.
FinishedListScreen::FinishedListScreen(std::function<void(std::string reason)> contactSchool)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16),
      _contact(intl::intl("Fahrschule kontaktieren")),
      _contactSchool(std::move(contactSchool)) {
  set_valign(Gtk::ALIGN_CENTER);
  set_halign(Gtk::ALIGN_CENTER);
  set_border_width(24);
  auto* icon = Gtk::make_managed<Gtk::Image>();
  icon->set_from_icon_name("object-select-symbolic", Gtk::ICON_SIZE_DIALOG);
  icon->set_pixel_size(64);
  pack_start(*icon, false, false);
  auto* reason = Gtk::make_managed<Gtk::Label>(kContactReason);
  reason->set_line_wrap(true);
  reason->set_justify(Gtk::JUSTIFY_CENTER);
  reason->set_max_width_chars(40);
  pack_start(*reason, false, false);
  _contact.get_style_context()->add_class("suggested-action");
  // Capturing `this` fits here, since the button is a member and its signal ends with the page.
  _contact.signal_clicked().connect([this] {
    if (_contactSchool) _contactSchool(kContactReason);
  });
  pack_start(_contact, false, false);
  show_all();
}

}  // namespace mydrivingschool
