#include "ui/widgets/month_calendar.h"

#include <gtkmm/eventbox.h>
#include <gtkmm/stylecontext.h>
#include <handy.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/activation_keys.h"
#include "platform/toolkit/drawn_parts.h"
#include "platform/toolkit/shared_css.h"

namespace ui {
namespace {

// The cells' rules repeat (a few tints, the selected day): each is parsed once.
void style(Gtk::Widget& widget, const std::string& rule) { toolkit::addSharedCss(widget, "* { " + rule + " }"); }

// A day: its circle and number drawn by one widget. A button, a label and style sheets for each
// day made a month cost more than a frame to build.
class DayCell : public Gtk::Widget {
 public:
  DayCell(const std::string& markup, std::optional<Gdk::RGBA> fill, std::function<void()> select)
      : _number(create_pango_layout("")), _fill(std::move(fill)), _select(std::move(select)) {
    set_has_window(false);
    _number->set_markup(markup);
    _number->set_alignment(Pango::ALIGN_CENTER);
    set_can_focus(static_cast<bool>(_select));
  }
  void select() {
    if (_select) _select();
  }
  // Only the shown month's days are Tab stops: the neighbours the pager keeps ready lie out of view.
  void setShown(bool shown) { set_can_focus(shown && static_cast<bool>(_select)); }

 protected:
  // Made before it stands in a window, the number takes the window's font once it does.
  void on_style_updated() override {
    Gtk::Widget::on_style_updated();
    _number->context_changed();
    queue_resize();
  }
  void on_size_allocate(Gtk::Allocation& allocation) override {
    Gtk::Widget::on_size_allocate(allocation);
    int w = 0, h = 0;
    _number->get_pixel_size(w, h);
    _x = (allocation.get_width() - w) / 2;
    _y = (allocation.get_height() - h) / 2;
    toolkit::setDrawnParts(gobj(), {{GdkRectangle{_x, _y, w, h}, _number->gobj(), {}, {}}});
  }
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double w = get_allocated_width(), h = get_allocated_height();
    if (_fill) {
      cr->arc(w / 2, h / 2, std::min(w, h) / 2, 0, 2 * G_PI);
      cr->set_source_rgba(_fill->get_red(), _fill->get_green(), _fill->get_blue(), _fill->get_alpha());
      cr->fill();
    }
    cr->move_to(_x, _y);
    _number->show_in_cairo_context(cr);
    if (has_visible_focus()) get_style_context()->render_focus(cr, 0, 0, w, h);
    return true;
  }
  bool on_key_press_event(GdkEventKey* event) override {
    if (_select && toolkit::activatesControl(event->keyval)) {
      select();
      return true;
    }
    return Gtk::Widget::on_key_press_event(event);
  }

 private:
  Glib::RefPtr<Pango::Layout> _number;
  std::optional<Gdk::RGBA> _fill;
  std::function<void()> _select;
  int _x = 0, _y = 0;
};

// The day under (x, y) of `events`, the box around a month's days.
DayCell* dayAt(Gtk::EventBox& events, double x, double y) {
  auto* days = dynamic_cast<Gtk::Grid*>(events.get_child());
  if (!days) return nullptr;
  for (auto* child : days->get_children()) {
    auto* cell = dynamic_cast<DayCell*>(child);
    if (!cell || !cell->get_mapped()) continue;
    int cx = 0, cy = 0;
    if (!events.translate_coordinates(*cell, static_cast<int>(x), static_cast<int>(y), cx, cy)) continue;
    if (cx >= 0 && cy >= 0 && cx < cell->get_allocated_width() && cy < cell->get_allocated_height()) return cell;
  }
  return nullptr;
}

std::string hexOf(const Gdk::RGBA& color) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, " foreground=\"#%02X%02X%02X\" alpha=\"%d%%\"", int(color.get_red() * 255 + 0.5),
                int(color.get_green() * 255 + 0.5), int(color.get_blue() * 255 + 0.5),
                std::max(1, int(color.get_alpha() * 100 + 0.5)));
  return buffer;
}

Gdk::RGBA rgbaOf(std::uint32_t argb) {
  Gdk::RGBA color;
  color.set_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                 ((argb >> 24) & 0xFF) / 255.0);
  return color;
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
  // Lends the days the colours of a flat button; never shown.
  _cellLook.set_relief(Gtk::RELIEF_NONE);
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

  _carousel = hdy_carousel_new();
  hdy_carousel_set_allow_mouse_drag(HDY_CAROUSEL(_carousel), TRUE);
  hdy_carousel_set_animation_duration(HDY_CAROUSEL(_carousel), 250);
  for (std::size_t i = 0; i < _months.size(); ++i) {
    auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    page->set_hexpand(true);
    page->set_valign(Gtk::ALIGN_START);
    _pages.push_back(page);
    _filled.push_back(false);
    hdy_carousel_insert(HDY_CAROUSEL(_carousel), GTK_WIDGET(page->gobj()), -1);
  }
  gtk_widget_set_hexpand(_carousel, TRUE);
  gtk_widget_set_valign(_carousel, GTK_ALIGN_START);
  pack_start(*Glib::wrap(_carousel), false, false);
  g_signal_connect(_carousel, "notify::position", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer self) {
                     static_cast<MonthCalendar*>(self)->_onPosition();
                   }),
                   this);
  // The carousel is destroyed with this box, before this object's destructor runs, and its pages
  // leaving move its position: from its destruction on, it is left alone.
  g_signal_connect(_carousel, "destroy", G_CALLBACK(+[](GtkWidget* carousel, gpointer self) {
                     g_signal_handlers_disconnect_by_data(carousel, self);
                     static_cast<MonthCalendar*>(self)->_carousel = nullptr;
                   }),
                   this);
  // The shown month at once; its neighbours, which a swipe or a step shows first, right after
  // (the carousel fills further as it moves).
  _fill(_index);
  async::post(
      _liveness.guard(),
      [this] {
        _fill(_index - 1);
        _fill(_index + 1);
      },
      async::PostPriority::idle);
  hdy_carousel_scroll_to_full(HDY_CAROUSEL(_carousel), GTK_WIDGET(_pages[static_cast<std::size_t>(_index)]->gobj()), 0);
  _updateHeader();
  if (footer) {
    footer->set_margin_top(8);
    pack_end(*footer, false, false);
  }
}

MonthCalendar::~MonthCalendar() {
  if (_carousel) g_signal_handlers_disconnect_by_data(_carousel, this);
}

void MonthCalendar::move(int delta) {
  const int target = std::clamp(_index + delta, 0, static_cast<int>(_months.size()) - 1);
  if (target == _index || !_carousel) return;
  _fill(target - 1);
  _fill(target);
  _fill(target + 1);
  hdy_carousel_scroll_to_full(HDY_CAROUSEL(_carousel), GTK_WIDGET(_pages[static_cast<std::size_t>(target)]->gobj()), 250);
}

double MonthCalendar::position() const { return _carousel ? hdy_carousel_get_position(HDY_CAROUSEL(_carousel)) : _index; }

int MonthCalendar::pagerHeightRequest() const {
  int height = -1;
  if (_carousel) gtk_widget_get_size_request(_carousel, nullptr, &height);
  return height;
}

void MonthCalendar::expectWidth(int width) {
  if (width <= 0 || width == _width || !_carousel) return;
  _width = width;
  _sizedFor = width;
  for (int i = 0; i < static_cast<int>(_pages.size()); ++i) _sizeCells(i);
  // Not placed yet, the pager stands at the shown month.
  gtk_widget_set_size_request(_carousel, -1, static_cast<int>(std::lround(heightOf(_months, _index, _width))));
}

void MonthCalendar::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Box::on_size_allocate(allocation);
  if (allocation.get_width() == _width) return;
  _width = allocation.get_width();
  // A new height request from inside an allocation is taken on the next turn.
  async::post(
      _liveness.guard(), [this] { _updateHeight(); }, async::PostPriority::idle);
}

void MonthCalendar::_onPosition() {
  const int index = ui::currentIndex(position(), static_cast<int>(_months.size()));
  // Swiping shows the neighbours: they get their days before they come into view.
  const int from = static_cast<int>(std::floor(position())), to = static_cast<int>(std::ceil(position()));
  for (int i = from - 1; i <= to + 1; ++i) _fill(i);
  if (index != _index) {
    _index = index;
    _updateHeader();
    for (int i = 0; i < static_cast<int>(_pages.size()); ++i) _focusShownMonth(i);
  }
  _updateHeight();
}

void MonthCalendar::_updateHeader() {
  _title.set_text(monthTitle(_months[static_cast<std::size_t>(_index)], _locale));
  _previous.set_sensitive(_index >= 1);
  _next.set_sensitive(_index < static_cast<int>(_months.size()) - 1);
}

void MonthCalendar::_updateHeight() {
  if (_width <= 0 || !_carousel) return;
  if (_sizedFor != _width) {
    _sizedFor = _width;
    for (int i = 0; i < static_cast<int>(_pages.size()); ++i) _sizeCells(i);
  }
  const int height = static_cast<int>(std::lround(pagerHeight(_months, position(), _width)));
  if (height != pagerHeightRequest()) gtk_widget_set_size_request(_carousel, -1, height);
}

void MonthCalendar::_fill(int index) {
  if (index < 0 || index >= static_cast<int>(_months.size()) || _filled[static_cast<std::size_t>(index)]) return;
  _filled[static_cast<std::size_t>(index)] = true;
  const CalendarDate month = _months[static_cast<std::size_t>(index)];
  const auto look = _cellLook.get_style_context();
  const Gdk::RGBA plain = look->get_color(Gtk::STATE_FLAG_NORMAL);
  Gdk::RGBA primary, onPrimary;
  if (!look->lookup_color("tk_primary", primary)) primary = look->get_color(Gtk::STATE_FLAG_SELECTED);
  if (!look->lookup_color("tk_on_primary", onPrimary)) onPrimary = plain;
  auto* days = Gtk::manage(new Gtk::Grid());
  grid(*days);
  const auto cells = cellsOf(month);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const int column = static_cast<int>(i % 7);
    const int row = static_cast<int>(i / 7);
    if (!cells[i]) {
      days->attach(*Gtk::manage(new Gtk::Label("")), column, row);
      continue;
    }
    const CalendarDate date = *cells[i];
    const MonthCalendarDay day = _dayStyle ? _dayStyle(date) : MonthCalendarDay{};
    const bool selected = date == _selected;
    // The colours a flat button of the kit would take; the selected day in the primary colour.
    std::optional<Gdk::RGBA> fill;
    Gdk::RGBA ink = plain;
    if (selected) {
      fill = primary;
      ink = onPrimary;
    } else {
      if (day.background) fill = rgbaOf(*day.background);
      if (day.active && day.foreground) ink = rgbaOf(*day.foreground);
      if (!day.active) ink.set_alpha(ink.get_alpha() * 0.38);
    }
    const char* weight = selected ? "700" : day.active ? "500" : "400";
    std::string text = std::to_string(date.day);
    if (day.marked) text += "\n<span size=\"4000\">●</span>";
    const std::string number = "<span weight=\"" + std::string(weight) + "\"" + hexOf(ink) + ">" + text + "</span>";
    // An inactive day, also a selected one, does not react.
    std::function<void()> select;
    if (day.active)
      select = [this, date] {
        if (_onSelect) _onSelect(date);
      };
    auto* cell = Gtk::manage(new DayCell(number, fill, std::move(select)));
    // A circle in the middle of its cell; its size follows the row height (see _sizeCells).
    cell->set_halign(Gtk::ALIGN_CENTER);
    cell->set_valign(Gtk::ALIGN_CENTER);
    cell->get_style_context()->add_class("month-day");
    toolkit::setAccessible(*cell,
                           std::to_string(date.day) + "." + std::to_string(date.month) + "." + std::to_string(date.year),
                           ATK_ROLE_PUSH_BUTTON);
    days->attach(*cell, column, row);
  }
  // The days take clicks through the box around them: a press and a release on the same day.
  auto* events = Gtk::manage(new Gtk::EventBox());
  events->set_visible_window(false);
  events->add(*days);
  events->signal_button_press_event().connect([this, events](GdkEventButton* event) {
    _pressedDay = event->button == 1 ? dayAt(*events, event->x, event->y) : nullptr;
    return false;
  });
  events->signal_button_release_event().connect([this, events](GdkEventButton* event) {
    auto* day = event->button == 1 ? dayAt(*events, event->x, event->y) : nullptr;
    const bool same = day && day == _pressedDay;
    _pressedDay = nullptr;
    if (same) static_cast<DayCell*>(day)->select();  // may build the calendar again: nothing here is used after
    return false;
  });
  _pages[static_cast<std::size_t>(index)]->pack_start(*events, false, false);
  events->show_all();
  _sizeCells(index);
  _focusShownMonth(index);
}

void MonthCalendar::_focusShownMonth(int index) {
  if (!_filled[static_cast<std::size_t>(index)]) return;
  for (auto* child : _pages[static_cast<std::size_t>(index)]->get_children()) {
    auto* events = dynamic_cast<Gtk::EventBox*>(child);
    auto* days = events ? dynamic_cast<Gtk::Grid*>(events->get_child()) : nullptr;
    if (!days) continue;
    for (auto* cell : days->get_children())
      if (auto* day = dynamic_cast<DayCell*>(cell)) day->setShown(index == _index);
  }
}

// Cells are 1.15 times as wide as high: the day circles take the row height.
void MonthCalendar::_sizeCells(int index) {
  if (_width <= 0 || !_filled[static_cast<std::size_t>(index)]) return;
  const int side = std::max(16, static_cast<int>(std::floor(cellHeight(_width))));
  for (auto* child : _pages[static_cast<std::size_t>(index)]->get_children()) {
    auto* events = dynamic_cast<Gtk::EventBox*>(child);
    auto* days = events ? dynamic_cast<Gtk::Grid*>(events->get_child()) : nullptr;
    if (!days) continue;
    for (auto* cell : days->get_children()) {
      if (cell->get_style_context()->has_class("month-day")) cell->set_size_request(side, side);
      else cell->set_size_request(-1, side);
    }
  }
}

}  // namespace ui
