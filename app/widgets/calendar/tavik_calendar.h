// The employee's own calendar: a toolbar (month button with its month picker, "Heute", the
// day/week toggle, "Neuladen") over the calendar view in the day or week grid, fed by a data
// source; and what both employee calendars share (theme colours, what a tapped entry opens).
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>

#include "platform/async/clock.h"
#include "platform/async/main_context.h"
#include "platform/calendar_view/calendar_view.h"
#include "widgets/calendar/tavik_appointment_cards.h"
#include "widgets/calendar/tavik_calendar_data_source.h"

namespace provider {
class ApiProvider;
}

namespace calendar {

// The theme's colours as `widget` sees them (the defaults where the theme names none).
CardColors cardColorsOf(Gtk::Widget& widget);

// The colour of the calendars' toolbar icons in the theme `widget` sees.
toolkit::Color iconColorOf(Gtk::Widget& widget);

// What a tapped entry opens over the navigator of `context` (the calendar): the screen that
// places the calendar hands it in (the lesson pages are the screens').
using AppointmentOpener = std::function<void(Gtk::Widget& context, const std::shared_ptr<TavikAppointment>& appointment)>;

// Whether a change the source tells of can alter what the view shows: a load that found
// everything known already ("added", nothing) keeps the pages laid out.
bool entriesDiffer(TavikCalendarDataSource::ChangeKind kind, const Appointments& changed);

// The entry of a region the view drew: its first one.
std::shared_ptr<TavikAppointment> firstAppointment(const TavikCalendarDataSource& source,
                                                   const calendar_view::Region& region);
// What both calendars' builders do first: the "Mehr..." box for the region of entries that do
// not fit (null then), else the region's first entry with the region's size stored in it.
std::shared_ptr<TavikAppointment> sizedAppointment(Gtk::Widget& themed, const Cairo::RefPtr<Cairo::Context>& cr,
                                                   const TavikCalendarDataSource& source,
                                                   const calendar_view::Region& region);

// The view's load request for a lazily loading source: its load request for the range shown.
calendar_view::CalendarView::LoadMore loadMoreOf(const std::shared_ptr<TavikCalendarDataSource>& source);

// The view's options both calendars share: 30-minute slots 50 high, Monday first, weekends
// shaded, the theme's surface and text, the language's hour labels.
calendar_view::CalendarOptions calendarOptions(Gtk::Widget& themed, const std::string& languageId);

class TavikCalendar : public Gtk::Box {
 public:
  // Starts a reload of the 60 days around now (not awaited) and shows today's grid from two
  // hours ago.
  TavikCalendar(provider::ApiProvider& provider, std::shared_ptr<TavikCalendarDataSource> source,
                AppointmentOpener openAppointment, async::Clock& clock = async::defaultClock());
  ~TavikCalendar() override;

  calendar_view::CalendarView& view() { return *_view; }
  const std::shared_ptr<TavikCalendarDataSource>& source() const { return _source; }
  int refreshCounter() const { return _refreshCounter; }

  // The grid at today (or yesterday's start, just after midnight), two hours before now.
  void goToNow();
  // Empties the source and loads now ± 30 days; the counter rises when the load ends.
  async::Task<void> refresh();
  // The month picker of the month button and of the view's title: a titled date picker from
  // 2000 to 2100 in the program's language, weeks from Monday, with a cancel; the day picked
  // moves the calendar there.
  void showMonthPicker();
  void moveTo(const calendar_view::Date& date);
  void toggleView();

 private:
  void _updateToolbar();
  void _build(const Cairo::RefPtr<Cairo::Context>& cr, const calendar_view::Region& region);

  provider::ApiProvider& _provider;
  std::shared_ptr<TavikCalendarDataSource> _source;
  AppointmentOpener _openAppointment;
  async::Clock& _clock;
  int _refreshCounter = 0;
  Gtk::Box _toolbar{Gtk::ORIENTATION_HORIZONTAL, 4};
  Gtk::Button _month;
  Gtk::Label _monthLabel;
  Gtk::Button _today;
  Gtk::Button _toggle;
  Gtk::Button _reload;
  std::unique_ptr<calendar_view::CalendarView> _view;
  async::Liveness _liveness;
};

}  // namespace calendar
