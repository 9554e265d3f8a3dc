// Where the driving-school tab and the appointment list start a booking.
#pragma once

#include <optional>
#include <string>

namespace Gtk {
class Widget;
}
namespace provider {
class ApiProvider;
}

namespace homepage::drivingschool_tab {

// Pushes the booking page over the navigator of `from`, the lesson `preselection` chosen;
// `provider` must outlive the page.
void openBookingScreen(Gtk::Widget& from, provider::ApiProvider& provider,
                       std::optional<std::string> preselection = std::nullopt);

}  // namespace homepage::drivingschool_tab
