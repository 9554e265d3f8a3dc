#include "screens/homepage/drivingschool_tab/booking_slot_list.h"

#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>

#include <algorithm>

#include "frame/theme.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/cairo_shapes.h"
#include "provider/api/api_provider.h"
#include "screens/homepage/drivingschool_tab/appointment_icon_row.h"
#include "screens/homepage/drivingschool_tab/student_appointments.h"
#include "ui/widgets/month_calendar.h"
#include "widgets/tavik/clamped.h"
#include "widgets/tavik/error_screen.h"
#include "widgets/tavik/material_icons.h"
#include "widgets/tavik/tavik_empty_view.h"

namespace homepage::drivingschool_tab {

namespace {

using toolkit::Color;

// A box with its own rounded fill: the list holds many cards, and a style sheet each would
// make every card's style be computed on its own.
class RoundedBox : public Gtk::Box {
 public:
  RoundedBox(Gtk::Orientation orientation, Color fill, double radius) : Gtk::Box(orientation, 0), _fill(fill), _radius(radius) {
    set_app_paintable(true);
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    cr->save();
    toolkit::roundedRectangle(cr, 0, 0, get_allocated_width(), get_allocated_height(), _radius);
    toolkit::setSourceColor(cr, _fill);
    cr->fill_preserve();
    cr->clip();
    Gtk::Box::on_draw(cr);
    cr->restore();
    return true;
  }

 private:
  Color _fill;
  double _radius;
};

// A dot of the calendar legend.
class Dot : public Gtk::DrawingArea {
 public:
  Dot(int size, Color color) : _color(color) { set_size_request(size, size), set_valign(Gtk::ALIGN_CENTER); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double r = std::min(get_allocated_width(), get_allocated_height()) / 2.0;
    cr->arc(get_allocated_width() / 2.0, get_allocated_height() / 2.0, r, 0, 2 * G_PI);
    toolkit::setSourceColor(cr, _color);
    cr->fill();
    return true;
  }

 private:
  Color _color;
};

// The divider between two compact rows.
class Rule : public Gtk::DrawingArea {
 public:
  explicit Rule(Color color) : _color(color) { set_size_request(-1, 1); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    toolkit::setSourceColor(cr, _color);
    cr->paint();
    return true;
  }

 private:
  Color _color;
};

Gtk::Button* flatButton(Gtk::Widget& content, const std::string& name, std::function<void()> onPressed) {
  auto* button = Gtk::manage(new Gtk::Button());
  button->set_relief(Gtk::RELIEF_NONE);
  button->add(content);
  toolkit::setAccessible(*button, name, ATK_ROLE_PUSH_BUTTON);
  button->signal_clicked().connect(std::move(onPressed));
  return button;
}

Gtk::Widget* centred(Gtk::Widget* child) {
  child->set_halign(Gtk::ALIGN_CENTER);
  child->set_valign(Gtk::ALIGN_CENTER);
  child->set_margin_top(32);
  return child;
}

}  // namespace

BookingSlotList::BookingSlotList(provider::ApiProvider& provider, BookingSlotListInputs inputs)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _provider(provider), _inputs(std::move(inputs)), _view([this] { return _build(); }) {
  if (const auto language = _provider.language()) _language = language->id;
  pack_start(_view, true, true);
  _view.watch(_provider);
  show_all();
  async::spawn(_fetch(_liveness.guard()));
}

BookingSlotList::~BookingSlotList() = default;

async::Task<void> BookingSlotList::_fetch(async::LivenessGuard alive) {
  std::optional<std::string> employee;
  if (_inputs.employeeFilter) employee = std::to_string(*_inputs.employeeFilter);
  std::optional<std::string> error;
  try {
    co_await _provider.getV2StudentBookingServicesSlots(_inputs.service->id, employee);
  } catch (const std::exception& failure) {
    error = failure.what();
  }
  if (!alive || !error) co_return;
  _fetchError = error;
  _view.markNeedsRebuild();
}

void BookingSlotList::setCalendarMode(bool calendarMode) {
  if (_inputs.calendarMode == calendarMode) return;
  _inputs.calendarMode = calendarMode;
  _view.markNeedsRebuild();
}

std::optional<std::string> BookingSlotList::_nameOf(const models::V2BookingSlot& slot) const {
  if (!_inputs.showNames) return std::nullopt;
  const auto it = _inputs.instructorNames.find(slot.employeeID);
  if (it == _inputs.instructorNames.end()) return std::nullopt;
  return it->second;
}

Gtk::Widget* BookingSlotList::_build() {
  const auto it = _provider.bookingSlots.find({_inputs.service->id, _inputs.employeeFilter});
  const auto entry = it == _provider.bookingSlots.end() ? nullptr : it->second;
  if (!entry) {
    if (_fetchError) return Gtk::manage(new tavik::ErrorScreen(*_fetchError));
    auto* spinner = Gtk::manage(new Gtk::Spinner());
    spinner->start();
    return centred(spinner);
  }
  if (!entry->available) return _inputs.refusedView ? _inputs.refusedView(entry->message) : centred(Gtk::manage(new Gtk::Box()));

  const std::vector<SlotDay> days = groupSlotsByDay(entry->slots);
  auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  column->set_margin_start(16);
  column->set_margin_end(16);
  column->set_margin_top(8);
  column->set_margin_bottom(24);
  if (_inputs.chipRow) column->pack_start(*_inputs.chipRow(), false, false);
  column->pack_start(*(_inputs.calendarMode && !days.empty() ? _calendar(days) : _days(days, *entry)), false, false);
  scroller->add(*tavik::makeClamped(*column, 600));
  return scroller;
}

Gtk::Widget* BookingSlotList::_dayHeader(const DayKey& day) {
  const auto theme = frame::themeInForce();
  const std::string title = dayTitle(day, viennaDay(records::now()), _language);
  auto* header = markupLabel(title, theme.scheme.onSurface, " weight=\"semibold\"");
  header->set_margin_top(16);
  header->set_margin_bottom(8);
  toolkit::setAccessible(*header, title, ATK_ROLE_HEADING);
  return header;
}

Gtk::Widget* BookingSlotList::_card(const SlotPtr& slot) {
  const auto theme = frame::themeInForce();
  auto* card = Gtk::manage(new RoundedBox(Gtk::ORIENTATION_HORIZONTAL, theme.cardColor, 8));
  const std::string time = timeToAustria(slot->start).format("%H:%M");
  const std::string details = slotDetails(*slot, _nameOf(*slot));
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  row->set_margin_start(16);
  row->set_margin_end(8);
  row->set_margin_top(8);
  row->set_margin_bottom(8);
  auto* start = markupLabel(time, theme.scheme.onSurface, " weight=\"bold\"");
  start->set_size_request(64, -1);
  row->pack_start(*start, false, false);
  auto* text = markupLabel(details, theme.scheme.onSurfaceVariant, " size=\"small\"");
  text->set_line_wrap(true);
  row->pack_start(*text, true, true);
  auto* book = Gtk::manage(new Gtk::Button(intl::intl("Buchen")));
  book->get_style_context()->add_class("suggested-action");
  book->set_valign(Gtk::ALIGN_CENTER);
  toolkit::setAccessible(*book, intl::intl("Buchen") + " " + time, ATK_ROLE_PUSH_BUTTON);
  book->signal_clicked().connect([this, slot] { _inputs.onBook(slot); });
  row->pack_end(*book, false, false);
  // A tap on the card books as its button does.
  auto* area = flatButton(*row, time + " " + details, [this, slot] { _inputs.onBook(slot); });
  area->set_focus_on_click(false);
  card->pack_start(*area, true, true);
  return card;
}

Gtk::Widget* BookingSlotList::_moreList(const std::vector<SlotPtr>& slots) {
  const auto theme = frame::themeInForce();
  auto* card = Gtk::manage(new RoundedBox(Gtk::ORIENTATION_VERTICAL, theme.cardColor, 8));
  const Color divider = theme.scheme.outlineVariant.withAlpha(theme.scheme.outlineVariant.alpha() / 2);
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const auto& slot = slots[i];
    if (i > 0) {
      auto* line = Gtk::manage(new Rule(divider));
      line->set_margin_start(16);
      line->set_margin_end(16);
      card->pack_start(*line, false, false);
    }
    const std::string time = timeToAustria(slot->start).format("%H:%M");
    const std::string details = slotDetails(*slot, _nameOf(*slot));
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    row->set_margin_start(8);
    row->set_margin_top(6);
    row->set_margin_bottom(6);
    auto* start = markupLabel(time, theme.scheme.onSurface, " weight=\"semibold\"");
    start->set_size_request(64, -1);
    row->pack_start(*start, false, false);
    auto* text = markupLabel(details, theme.scheme.onSurfaceVariant, " size=\"small\"");
    text->set_line_wrap(true);
    row->pack_start(*text, true, true);
    row->pack_end(*tavik::iconImage("chevron_right", 20, theme.scheme.onSurfaceVariant), false, false);
    card->pack_start(*flatButton(*row, time + " " + details, [this, slot] { _inputs.onBook(slot); }), false, false);
  }
  return card;
}

Gtk::Widget* BookingSlotList::_days(const std::vector<SlotDay>& days, const models::V2BookingSlots&) {
  const auto theme = frame::themeInForce();
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  if (days.empty()) {
    std::string text = intl::intl("Keine freien Termine gefunden");
    if (_inputs.employeeFilter) {
      const auto it = _inputs.instructorNames.find(*_inputs.employeeFilter);
      if (it != _inputs.instructorNames.end()) text = intl::intl("Bei {name} sind gerade keine Termine frei", {{"name", it->second}});
    }
    column->pack_start(*centred(Gtk::manage(new tavik::TavikEmptyView("event_busy", text, theme.primaryColor))), false, false);
    return column;
  }
  for (const auto& day : days) {
    column->pack_start(*_dayHeader(day.day), false, false);
    const DaySlots split = splitDaySlots(day.slots);
    auto* cards = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    for (const auto& slot : split.preferred) cards->pack_start(*_card(slot), false, false);
    column->pack_start(*cards, false, false);
    if (split.rest.empty()) continue;
    const bool expanded = _expanded.count(day.day) > 0;
    if (expanded) {
      auto* more = _moreList(split.rest);
      more->set_margin_top(8);
      column->pack_start(*more, false, false);
    }
    const std::string label = expanded ? intl::intl("Weniger anzeigen") : moreTimesLabel(split.rest.size());
    auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    content->pack_start(*tavik::iconImage(expanded ? "expand_less" : "expand_more", 18, theme.primaryColor), false, false);
    content->pack_start(*markupLabel(label, theme.primaryColor), false, false);
    auto* toggle = flatButton(*content, label, [this, key = day.day] {
      if (!_expanded.erase(key)) _expanded.insert(key);
      _view.markNeedsRebuild();
    });
    toggle->set_halign(Gtk::ALIGN_START);
    toggle->set_margin_top(4);
    column->pack_start(*toggle, false, false);
  }
  return column;
}

Gtk::Widget* BookingSlotList::_calendar(const std::vector<SlotDay>& days) {
  const auto theme = frame::themeInForce();
  const auto shown = std::find_if(days.begin(), days.end(), [&](const SlotDay& d) { return _selectedDay && d.day == *_selectedDay; });
  const SlotDay& day = shown != days.end() ? *shown : days.front();
  std::size_t most = 0;
  std::map<DayKey, std::size_t> counts;
  for (const auto& each : days) {
    counts[each.day] = each.slots.size();
    most = std::max(most, each.slots.size());
  }
  const std::set<DayKey> busy = busyDays(_provider.education.get());
  const Color card = theme.cardColor;
  const Color primary = theme.primaryColor;
  const Color onDay = theme.scheme.onPrimaryContainer;
  auto dayStyle = [counts, most, busy, card, primary, onDay](ui::CalendarDate date) {
    ui::MonthCalendarDay style;
    const auto it = counts.find(date);
    const std::size_t count = it == counts.end() ? 0 : it->second;
    const double opacity = dayTintOpacity(count, most);
    if (opacity > 0) style.background = toolkit::lerpColor(card, primary, opacity).argb;
    style.active = count > 0;
    style.marked = busy.count(date) > 0;
    style.foreground = onDay.argb;
    return style;
  };

  // The legend: how full a day is, and the student's own appointments.
  const Color legendText = theme.scheme.onSurface.withAlpha(191);
  auto* legend = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
  legend->set_halign(Gtk::ALIGN_CENTER);
  auto* scale = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 3));
  for (double opacity : {0.12, 0.34, 0.55}) scale->pack_start(*Gtk::manage(new Dot(10, toolkit::lerpColor(card, primary, opacity))), false, false);
  scale->pack_start(*markupLabel(intl::intl("wenig bis viel frei"), legendText, " size=\"small\""), false, false, 3);
  legend->pack_start(*scale, false, false);
  if (!busy.empty()) {
    auto* mine = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 3));
    mine->pack_start(*Gtk::manage(new Dot(4, legendText)), false, false);
    mine->pack_start(*markupLabel(intl::intl("dein Termin"), legendText, " size=\"small\""), false, false, 3);
    legend->pack_start(*mine, false, false);
  }

  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  auto* frame = Gtk::manage(new RoundedBox(Gtk::ORIENTATION_VERTICAL, card, 8));
  auto* calendar = Gtk::manage(new ui::MonthCalendar(days.front().day, days.back().day, day.day, _language, dayStyle,
                                                     [this](ui::CalendarDate date) {
                                                       _selectedDay = date;
                                                       _view.markNeedsRebuild();
                                                     },
                                                     legend));
  calendar->set_margin_top(8);
  calendar->set_margin_bottom(8);
  frame->pack_start(*calendar, false, false);
  frame->set_margin_top(8);
  column->pack_start(*frame, false, false);

  column->pack_start(*_dayHeader(day.day), false, false);
  const DaySlots split = splitDaySlots(day.slots);
  auto* cards = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
  for (const auto& slot : split.preferred) cards->pack_start(*_card(slot), false, false);
  column->pack_start(*cards, false, false);
  if (!split.rest.empty()) {
    auto* caption = markupLabel(intl::intl("Weitere Uhrzeiten"), theme.scheme.onSurfaceVariant, " size=\"small\"");
    caption->set_margin_top(8);
    caption->set_margin_bottom(8);
    column->pack_start(*caption, false, false);
    column->pack_start(*_moreList(split.rest), false, false);
  }
  return column;
}

}  // namespace homepage::drivingschool_tab
