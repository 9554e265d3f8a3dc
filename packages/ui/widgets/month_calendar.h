// The compact month view: one page per month between a first and a last date, swiped or stepped
// with two buttons, weeks from Monday, each day styled by the caller, the selected day
// highlighted. The pager's height follows the weeks of the month shown, also while swiping.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/main_context.h"
#include "ui/widgets/month_calendar_rules.h"

namespace ui {

struct MonthCalendarDay {
  std::optional<std::uint32_t> background;  // ARGB
  bool active = false;
  bool marked = false;
  std::optional<std::uint32_t> foreground;
};

class MonthCalendar : public Gtk::Box {
 public:
  MonthCalendar(CalendarDate firstDate, CalendarDate lastDate, CalendarDate selectedDate, std::string locale,
                std::function<MonthCalendarDay(CalendarDate)> dayStyle, std::function<void(CalendarDate)> onSelect,
                Gtk::Widget* footer = nullptr);
  ~MonthCalendar() override;

  int currentIndex() const { return _index; }
  std::string title() const { return _title.get_text(); }
  // Animates the pager by `delta` months, within the list (250 ms, ease-out cubic).
  void move(int delta);
  // The pager's position in pages (fractional while swiping).
  double position() const;
  int pagerHeightRequest() const;
  // Sizes the days and the pager for `width` before the calendar is placed: a first allocation
  // of that width then lays it out once, with no second pass for the days' size.
  void expectWidth(int width);

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  void _onPosition();
  void _fill(int index);
  void _updateHeader();
  void _updateHeight();
  void _sizeCells(int index);
  void _focusShownMonth(int index);

  std::vector<CalendarDate> _months;
  CalendarDate _selected;
  std::string _locale;
  std::function<MonthCalendarDay(CalendarDate)> _dayStyle;
  std::function<void(CalendarDate)> _onSelect;
  int _index = 0;
  Gtk::Box _header{Gtk::ORIENTATION_HORIZONTAL, 0};
  Gtk::Button _previous;
  Gtk::Label _title;
  Gtk::Button _next;
  Gtk::Button _cellLook;
  Gtk::Widget* _pressedDay = nullptr;
  Gtk::Grid _weekdays;
  GtkWidget* _carousel = nullptr;
  // One box per month; a box holds its day grid while its page is within one of the shown one.
  std::vector<Gtk::Box*> _pages;
  std::vector<bool> _filled;
  int _width = 0;
  int _sizedFor = 0;
  async::Liveness _liveness;
};

}  // namespace ui
