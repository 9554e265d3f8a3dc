// The compact month view: one page per month between a first and a last date, stepped with two
// buttons, weeks from Monday, each day styled by the caller, the selected day highlighted.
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

  int currentIndex() const { return _index; }
  std::string title() const { return _title.get_text(); }
  // Steps the pages by `delta` months, within the list.
  void move(int delta);

 private:
  void _rebuild();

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
  Gtk::Grid _weekdays;
  std::unique_ptr<Gtk::Grid> _days;
};

}  // namespace ui
