#include "screens/homepage/drivingschool_tab/booking_entry.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "intl/intl_localizations.h"
#include "platform/toolkit/navigator.h"
#include "ui/widgets/page_routes.h"
#include "widgets/tavik/simple_app_bar.h"

namespace homepage::drivingschool_tab {

void openBookingScreen(Gtk::Widget& from, std::optional<std::string>) {
  auto* navigator = toolkit::Navigator::of(from);
  if (!navigator) return;
  navigator->push(std::make_unique<ui::FadePageRoute>([] {
    auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    page->get_style_context()->add_class("tavik-scaffold");
    tavik::SimpleAppBarOptions bar;
    bar.title = Gtk::manage(new Gtk::Label(intl::intl("Fahrlektion buchen")));
    page->pack_start(*Gtk::manage(new tavik::SimpleAppBar(bar)), false, false);
    page->show_all();
    return page;
  }));
}

}  // namespace homepage::drivingschool_tab
