/*
 * Opens the booking page as a fading route on the navigator found from the given widget; where
 * there is none, the call does nothing.
 */
#include "screens/homepage/drivingschool_tab/booking_entry.h"

#include "platform/toolkit/navigator.h"
#include "screens/homepage/drivingschool_tab/booking_screen.h"
#include "ui/widgets/page_routes.h"

namespace homepage::drivingschool_tab {

void openBookingScreen(Gtk::Widget& from, provider::ApiProvider& provider, std::optional<std::string> preselection) {
  auto* navigator = toolkit::Navigator::of(from);
  if (!navigator) return;
  // The builder keeps its own copy of `preselection` but only a reference to the provider.
  navigator->push(std::make_unique<ui::FadePageRoute>(
      [&provider, preselection] { return Gtk::manage(new BookingScreen(provider, preselection)); }));
}

}  // namespace homepage::drivingschool_tab
