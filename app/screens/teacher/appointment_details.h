// What a tapped entry of the employee calendars opens: the lesson page of a course lesson or a
// driving lesson; exam lists and time entries open nothing.
#pragma once

#include <gtkmm/widget.h>

#include <memory>

#include "widgets/calendar/tavik_calendar.h"

namespace provider {
class ApiProvider;
}

namespace teacher {

// Pushes the entry's lesson page on the navigator of `context`, over the calendar's own data
// provider.
void openAppointmentDetails(Gtk::Widget& context, provider::ApiProvider& provider,
                            const std::shared_ptr<calendar::TavikAppointment>& appointment);

// The calendars' opener over `provider`, which must outlive the calendar.
calendar::AppointmentOpener appointmentDetailsOpener(provider::ApiProvider& provider);

}  // namespace teacher
