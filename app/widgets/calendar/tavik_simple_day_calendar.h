// The compact calendar of any data source: the schedule (at start), week, month and day views
// with a switcher, the student's cancellation conditions above when the provider holds them,
// and the simple entry cards. A lazily loading source is asked for each range shown.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/togglebutton.h>

#include <memory>
#include <vector>

#include "platform/async/clock.h"
#include "platform/calendar_view/calendar_view.h"
#include "widgets/calendar/tavik_calendar.h"
#include "widgets/calendar/tavik_calendar_data_source.h"

namespace provider {
class ApiProvider;
}

namespace calendar {

class TavikSimpleDayCalendar : public Gtk::Box {
 public:
  TavikSimpleDayCalendar(provider::ApiProvider& provider, std::shared_ptr<TavikCalendarDataSource> source,
                         AppointmentOpener openAppointment, async::Clock& clock = async::defaultClock());
  ~TavikSimpleDayCalendar() override;

  calendar_view::CalendarView& view() { return *_view; }
  const std::shared_ptr<TavikCalendarDataSource>& source() const { return _source; }
  void setView(calendar_view::ViewKind kind);

 private:
  provider::ApiProvider& _provider;
  std::shared_ptr<TavikCalendarDataSource> _source;
  AppointmentOpener _openAppointment;
  std::unique_ptr<calendar_view::CalendarView> _view;
  std::vector<std::pair<calendar_view::ViewKind, Gtk::ToggleButton*>> _switches;
  bool _switching = false;
};

}  // namespace calendar
