// The dialog of the student's calendar feed: its address to subscribe to in a calendar program,
// a copy button and the help of three calendar programs.
#pragma once

#include <string>

#include "models/models/account.h"

namespace Gtk {
class Widget;
}

namespace provider {
class ApiProvider;
}

namespace homepage::drivingschool_tab {

// The first API address + "/calendar/" + the student's ticket code (empty without a ticket).
// The code signs the student in, so the address is shown and copied but never logged.
std::string calendarFeedAddress(const std::string& apiEndpoint, const models::V2Student& student);

// Shows CalendarExportDialog over the window of `context`.
void showCalendarExportDialog(Gtk::Widget& context, provider::ApiProvider& provider);

}  // namespace homepage::drivingschool_tab
