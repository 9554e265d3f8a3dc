#include "ui/widgets/month_calendar.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cstdio>

#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"

namespace ui {
namespace {

std::string css(std::uint32_t argb) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "rgba(%u,%u,%u,%.3f)", (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF,
                ((argb >> 24) & 0xFF) / 255.0);
  return buffer;
}

void style(Gtk::Widget& widget, const std::string& rule) {
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data("* { " + rule + " }");
  widget.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

void grid(Gtk::Grid& g) {
  g.set_column_spacing(2);
  g.set_row_spacing(2);
  g.set_column_homogeneous(true);
}

}  // namespace

MonthCalendar::MonthCalendar(CalendarDate firstDate, CalendarDate lastDate, CalendarDate selectedDate, std::string locale,
                             std::function<MonthCalendarDay(CalendarDate)> dayStyle,
                             std::function<void(CalendarDate)> onSelect, Gtk::Widget* footer)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      _months(monthList(firstDate, lastDate)),
      _selected(selectedDate),
      _locale(std::move(locale)),
      _dayStyle(std::move(dayStyle)),
      _onSelect(std::move(onSelect)),
      _index(initialPage(_months, selectedDate)) {
  _previous.set_image_from_icon_name("go-previous-symbolic");
  _previous.set_relief(Gtk::RELIEF_NONE);
  _previous.set_tooltip_text(intl::intl("Vorheriger Monat"));
  toolkit::setAccessible(_previous, intl::intl("Vorheriger Monat"), ATK_ROLE_PUSH_BUTTON);
  _previous.signal_clicked().connect([this] { move(-1); });
  _next.set_image_from_icon_name("go-next-symbolic");
  _next.set_relief(Gtk::RELIEF_NONE);
  _next.set_tooltip_text(intl::intl("Nächster Monat"));
  toolkit::setAccessible(_next, intl::intl("Nächster Monat"), ATK_ROLE_PUSH_BUTTON);
  _next.signal_clicked().connect([this] { move(1); });
  style(_title, "font-weight: 600;");
  _header.pack_start(_previous, false, false);
  _header.pack_start(_title, true, true);
  _header.pack_start(_next, false, false);
  pack_start(_header, false, false);

  grid(_weekdays);
  int column = 0;
  const intl::IntlText weekdays[] = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
  for (const intl::IntlText& day : weekdays) {
    auto* label = Gtk::manage(new Gtk::Label(intl::intl(day)));
    label->get_style_context()->add_class("dim-label");
    _weekdays.attach(*label, column++, 0);
  }
  _weekdays.set_margin_bottom(2);
  pack_start(_weekdays, false, false);
  _rebuild();
  if (footer) {
    footer->set_margin_top(8);
    pack_end(*footer, false, false);
  }
}

void MonthCalendar::move(int delta) {
  const int target = std::clamp(_index + delta, 0, static_cast<int>(_months.size()) - 1);
  if (target == _index) return;
  _index = target;
  _rebuild();
}

void MonthCalendar::_rebuild() {
  const CalendarDate month = _months[static_cast<std::size_t>(_index)];
  _title.set_text(monthTitle(month, _locale));
  _previous.set_sensitive(_index >= 1);
  _next.set_sensitive(_index < static_cast<int>(_months.size()) - 1);
  if (_days) remove(*_days);
  _days = std::make_unique<Gtk::Grid>();
  grid(*_days);
  const auto cells = cellsOf(month);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const int column = static_cast<int>(i % 7);
    const int row = static_cast<int>(i / 7);
    if (!cells[i]) {
      _days->attach(*Gtk::manage(new Gtk::Label("")), column, row);
      continue;
    }
    const CalendarDate date = *cells[i];
    const MonthCalendarDay day = _dayStyle ? _dayStyle(date) : MonthCalendarDay{};
    const bool selected = date == _selected;
    auto* cell = Gtk::manage(new Gtk::Button());
    auto* number = Gtk::manage(new Gtk::Label());
    const char* weight = selected ? "700" : day.active ? "500" : "400";
    std::string text = std::to_string(date.day);
    if (day.marked) text += "\n<span size=\"4000\">●</span>";
    number->set_markup("<span weight=\"" + std::string(weight) + "\">" + text + "</span>");
    number->set_justify(Gtk::JUSTIFY_CENTER);
    cell->add(*number);
    cell->set_relief(Gtk::RELIEF_NONE);
    std::string rule = "border-radius: 999px; margin: 2px; min-height: 32px; padding: 0; border: none; background-image: none;";
    if (selected) {
      rule += " background-color: @tk_primary; color: @tk_on_primary;";
    } else {
      if (day.background) rule += " background-color: " + css(*day.background) + ";";
      if (day.active && day.foreground) rule += " color: " + css(*day.foreground) + ";";
      if (!day.active) rule += " color: alpha(currentColor, 0.38);";
    }
    style(*cell, rule);
    style(*number, selected ? "color: @tk_on_primary;" : "");
    toolkit::setAccessible(*cell, std::to_string(date.day) + "." + std::to_string(date.month) + "." + std::to_string(date.year),
                           ATK_ROLE_PUSH_BUTTON);
    // An inactive day, also a selected one, does not react.
    if (day.active) {
      cell->signal_clicked().connect([this, date] {
        if (_onSelect) _onSelect(date);
      });
    } else {
      cell->set_can_focus(false);
    }
    _days->attach(*cell, column, row);
  }
  pack_start(*_days, false, false);
  _days->show_all();
}

}  // namespace ui
