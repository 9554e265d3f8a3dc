// The sub-tab "Termine": the cached education's list with the student tab's flags, refreshed
// by pulling past its top.
#pragma once

#include <gtkmm/widget.h>

namespace provider {
class ApiProvider;
}

namespace homepage::drivingschool_tab {

Gtk::Widget* makeStudentAppointmentsTab(provider::ApiProvider& provider);

}  // namespace homepage::drivingschool_tab
