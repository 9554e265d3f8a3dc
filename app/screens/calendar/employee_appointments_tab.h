// The home page's calendar for employees: the signed-in employee's own calendar under the
// destination's title, with "Suchen" opening the people search. A user without an employee
// record sees the error card instead.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <memory>

#include "platform/async/clock.h"
#include "platform/async/subscription.h"

namespace schemas {
struct Employee;
}

namespace provider {
class ApiProvider;
}

namespace calendar {
class TavikCalendar;
}

namespace screens::calendar {

class EmployeeAppointmentsTab : public Gtk::Box {
 public:
  explicit EmployeeAppointmentsTab(provider::ApiProvider& provider, async::Clock& clock = async::defaultClock());

  // The calendar, or null while the user has no employee record.
  ::calendar::TavikCalendar* calendar() const { return _calendar; }

 protected:
  void on_map() override;

 private:
  void _build();
  void _applyTitle();

  provider::ApiProvider& _provider;
  async::Clock& _clock;
  std::shared_ptr<schemas::Employee> _employee;
  bool _built = false;
  Gtk::Label* _title = nullptr;
  ::calendar::TavikCalendar* _calendar = nullptr;
  async::Subscriptions _subscriptions;
};

}  // namespace screens::calendar
