// Where the driving-school tab starts a booking. The booking screen belongs to the booking
// work; until it lands the entry opens its frame only.
#pragma once

#include <optional>
#include <string>

namespace Gtk {
class Widget;
}

namespace homepage::drivingschool_tab {

// Pushes the booking page over the navigator of `from`, the lesson `preselection` chosen.
void openBookingScreen(Gtk::Widget& from, std::optional<std::string> preselection = std::nullopt);

}  // namespace homepage::drivingschool_tab
