/*
 * Stacks an optional card of cancellation conditions, a row of view toggles and the calendar view
 * that draws the source's entries. Toggle clicks and day taps both end in setView, which changes
 * the view and then rewrites the toggles to match it. Changes in the data travel the other way,
 * from the source through its listener to the view. The source is shared and may outlive this
 * widget, so the destructor takes the listener out again.
 */
#include "widgets/calendar/tavik_simple_day_calendar.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>

#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "provider/api/api_provider.h"
#include "ui/widgets/simple_card.h"
#include "widgets/calendar/tavik_calendar.h"
#include "widgets/tavik/material_icons.h"

namespace calendar {

namespace {

using calendar_view::ViewKind;

struct ViewSwitch {
  ViewKind kind;
  const char* icon;
  intl::IntlText name;
};

}  // namespace

TavikSimpleDayCalendar::TavikSimpleDayCalendar(provider::ApiProvider& provider,
                                               std::shared_ptr<TavikCalendarDataSource> source,
                                               AppointmentOpener openAppointment, async::Clock& clock)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      _provider(provider),
      _source(std::move(source)),
      _openAppointment(std::move(openAppointment)) {
  const auto language = _provider.language();
  auto options = calendarOptions(*this, language ? language->id : "de");
  // The day view is reached by tapping a day; the switcher offers it too, to leave it again.
  options.allowedViews = {ViewKind::schedule, ViewKind::week, ViewKind::month, ViewKind::day};
  // The view is built on a reference to the source, so the source must not be null. `_source` is
  // declared before `_view` and is therefore destroyed after it.
  _view = std::make_unique<calendar_view::CalendarView>(*_source, options, clock);
  toolkit::setAccessibleName(*_view, intl::intl("Kalender"));

  const auto& education = _provider.education;
  if (education && education->cancellationConditionsDrivingLessons) {
    auto* text = Gtk::manage(new Gtk::Label(*education->cancellationConditionsDrivingLessons));
    text->set_line_wrap(true);
    text->set_xalign(0);
    ui::SimpleCardOptions options;
    options.contentInset = ui::EdgeInsets::all(12);
    auto* card = Gtk::manage(new ui::SimpleCard(std::nullopt, {text}, options));
    card->set_margin_start(8);
    card->set_margin_end(8);
    card->set_margin_top(8);
    pack_start(*card, false, false);
  }

  auto* switcher = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
  switcher->set_halign(Gtk::ALIGN_END);
  switcher->set_margin_end(8);
  const ViewSwitch switches[] = {{ViewKind::schedule, "view-list-symbolic", "Termine"},
                                 {ViewKind::day, "view-paged-symbolic", "Tagesansicht"},
                                 {ViewKind::week, "view-grid-symbolic", "Wochenansicht"},
                                 {ViewKind::month, "x-office-calendar-symbolic", "Monat"}};
  // The chosen view in a tint of the primary colour, readable in either theme.
  auto css = Gtk::CssProvider::create();
  css->load_from_data(
      "button { background-image: none; border: none; box-shadow: none; }"
      "button:checked { background-color: alpha(@tk_primary, 0.24); }");
  for (const ViewSwitch& each : switches) {
    auto* button = Gtk::manage(new Gtk::ToggleButton());
    // A provider added to a style context styles that one widget and not its children, so every
    // button needs it added.
    button->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    const std::string name = intl::intl(each.name);
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_image(*tavik::iconImage(each.icon, 20, iconColorOf(*this)));
    button->set_tooltip_text(name);
    toolkit::setAccessibleName(*button, name);
    // Clicking the toggle that is already active switches it off first; setView with the same kind
    // then switches it on again, so one toggle stays lit.
    button->signal_toggled().connect([this, kind = each.kind] {
      if (!_switching) setView(kind);
    });
    _switches.push_back({each.kind, button});
    switcher->pack_start(*button, false, false);
  }
  pack_start(*switcher, false, false);
  pack_start(*_view, true, true);

  // Read once and captured by the painter: a later change of the feature shows only in a newly
  // built calendar.
  const bool showLocation = _provider.isFeatureEnabled(provider::features::drivingLessonLocation);
  _view->setAppointmentBuilder(
      [this, showLocation](const Cairo::RefPtr<Cairo::Context>& cr, const calendar_view::Region& region) {
        auto appointment = sizedAppointment(*this, cr, *_source, region);
        if (!appointment) return;
        if (_view->view() == ViewKind::schedule)
          paintTavikSimpleAppointmentCard(cr, region.rect, *appointment, cardColorsOf(*this), showLocation);
        else paintTavikAppointmentCardWeek(cr, region.rect, *appointment);
      });
  _view->setRegionTapped([this](const calendar_view::Region& region) {
    // A tap on a region marked `more` opens nothing, and neither does any tap when no opener was
    // given.
    if (!region.more && _openAppointment) _openAppointment(*this, firstAppointment(*_source, region));
  });
  // Goes through setView of this class rather than the view's own, so that the day toggle lights
  // up as well.
  _view->setDayTapped([this](const calendar_view::Date& day) {
    _view->setDisplayDate(day);
    setView(ViewKind::day);
  });
  // The source holds a single listener, so this replaces any earlier one. It captures the bare
  // view pointer, which is valid only until this widget is destroyed.
  _source->setChangeListener([view = _view.get()](TavikCalendarDataSource::ChangeKind kind, const Appointments& changed) {
    if (entriesDiffer(kind, changed)) view->entriesChanged();
  });
  if (_source->loadsLazily()) {
    _view->setLoadMore(loadMoreOf(_source));
  }
  // Comes after the toggles are collected in `_switches`, because setView can light only those it
  // finds there.
  setView(ViewKind::schedule);
  show_all();
}

TavikSimpleDayCalendar::~TavikSimpleDayCalendar() { _source->setChangeListener({}); }

// set_active emits "toggled" for each button whose state changes, and `_switching` makes the
// handlers ignore that. Without it, going from schedule to week would switch the schedule toggle
// off, and its handler would set the schedule view again. The toggles are compared with what the
// view reports, not with `kind`.
void TavikSimpleDayCalendar::setView(ViewKind kind) {
  _view->setView(kind);
  _switching = true;
  for (auto& [each, button] : _switches) button->set_active(each == _view->view());
  _switching = false;
}

}  // namespace calendar
