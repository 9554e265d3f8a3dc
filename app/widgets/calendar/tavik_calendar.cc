/*
 * Builds a day and week calendar: a toolbar above a CalendarView that draws from one shared data
 * source. refresh() empties the source and loads a range again; the source reports changes to a
 * listener, which has the view take up its entries anew. For painting, the view hands _build a
 * region, whose first index leads to the entry and so to a card, and a tap takes the same way to a
 * lesson screen. Moves of the calendar end in _updateToolbar, which reads the date and the kind of
 * view back from the view. Work that can finish late checks a liveness guard before it touches the
 * calendar.
 */
#include "widgets/calendar/tavik_calendar.h"

#include <gtkmm/cssprovider.h>
#include <glibmm/main.h>
#include <gtkmm/image.h>

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>

#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/navigator.h"
#include "platform/toolkit/overlay_host.h"
#include "provider/api/api_provider.h"
#include "screens/teacher/course_lesson_screen.h"
#include "screens/teacher/legacy_lesson_screens.h"
#include "ui/format/formats.h"
#include "ui/widgets/month_calendar.h"
#include "ui/widgets/month_calendar_rules.h"
#include "ui/widgets/page_routes.h"
#include "widgets/calendar/tavik_calendar_rules.h"
#include "widgets/tavik/material_icons.h"

namespace calendar {

namespace {

using calendar_view::Date;
using calendar_view::ViewKind;

toolkit::Color themeColor(Gtk::Widget& widget, const char* name, toolkit::Color fallback) {
  Gdk::RGBA rgba;
  if (!widget.get_style_context()->lookup_color(name, rgba)) return fallback;
  // Adding 0.5 before the cut to int rounds to the nearest step: a channel of 0.5 becomes 128, not
  // 127.
  return toolkit::Color::fromArgb(int(rgba.get_alpha() * 255 + 0.5), int(rgba.get_red() * 255 + 0.5),
                                  int(rgba.get_green() * 255 + 0.5), int(rgba.get_blue() * 255 + 0.5));
}

// The month and year of a date in the interface language ("Dezember 2026").
std::string monthAndYear(const Date& date) { return ui::monthTitle(date, intl::IntlLocalizations::locale().languageCode); }

Gtk::Button& iconButton(Gtk::Button& button, const std::string& icon, const std::string& name) {
  button.set_relief(Gtk::RELIEF_NONE);
  button.set_image(*tavik::iconImage(icon, 22, iconColorOf(button)));
  button.set_tooltip_text(name);
  toolkit::setAccessibleName(button, name);
  return button;
}

}  // namespace

toolkit::Color iconColorOf(Gtk::Widget& widget) {
  return themeColor(widget, "tk_on_surface_variant", toolkit::Color(0xFF49454F));
}

CardColors cardColorsOf(Gtk::Widget& widget) {
  CardColors colors;
  colors.card = themeColor(widget, "tk_surface", colors.card);
  // Falls back in steps: the container colour, then the primary colour, then the default in
  // CardColors. The text colour below does the same on its own.
  colors.primaryContainer = themeColor(widget, "tk_primary_container",
                                       themeColor(widget, "tk_primary", colors.primaryContainer));
  colors.onPrimaryContainer = themeColor(widget, "tk_on_primary_container",
                                         themeColor(widget, "tk_on_primary", colors.onPrimaryContainer));
  return colors;
}

calendar_view::CalendarOptions calendarOptions(Gtk::Widget& themed, const std::string& languageId) {
  calendar_view::CalendarOptions options;
  // toggleView relies on this height when it turns a scroll offset into minutes, so change both
  // together.
  options.grid.slotHeight = 50;
  // moreRegionWidth measures these same words and paintMoreRegion draws them; a new text has to be
  // changed in all three places.
  options.moreText = "Mehr...";
  options.grid.minMoreWidth = moreRegionWidth();
  options.timeLabelPattern = timeLabelPattern(languageId);
  // The hours in the program's language ("13:00", "1:00 PM"), the column as wide as the widest.
  options.hourCaption = [languageId](int hour) {
    const ui::DatePattern pattern(languageId == "de" ? "HH:mm" : "h:mm a");
    // Only the hour of this made-up date is shown. UTC has no clock changes, so each hour from 0
    // to 23 exists.
    return pattern.format(Glib::DateTime::create_utc(2000, 1, 1, hour, 0, 0), languageId);
  };
  {
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 1, 1);
    auto cr = Cairo::Context::create(surface);
    calendar_view::TextStyle style;
    style.size = 11;
    int widest = 0;
    for (int hour = 1; hour < 24; ++hour) {
      int w = 0, h = 0;
      calendar_view::laidOutText(cr, options.hourCaption(hour), -1, style)->get_pixel_size(w, h);
      widest = std::max(widest, w);
    }
    // The default width is a floor: a widest caption of 60 px asks for 76, and the column grows
    // only if its default is less. Midnight is not among the hours measured.
    options.timeColumnWidth = std::max(options.timeColumnWidth, double(widest) + 16);
  }
  // Every frame draws these texts again: each is formatted once and kept.
  auto captions = std::make_shared<std::map<std::tuple<int, int, int, int>, std::string>>();
  // The map sits behind a shared pointer so that copies of this callback fill and read the same
  // one. The kind belongs to the key, because one date has a different text for each kind.
  options.dateCaption = [languageId, captions](const Date& date, calendar_view::DateCaption kind) {
    static const ui::DatePattern kMonth("MMMM yyyy"), kWeekday("EEE"), kDay("d");
    // A new key gets an empty text here, and empty means not formatted yet.
    auto& text = (*captions)[{date.year, date.month, date.day, static_cast<int>(kind)}];
    if (!text.empty()) return text;
    // Noon keeps clear of clock changes, which in some time zones skip midnight.
    const auto time = Glib::DateTime::create_local(date.year, date.month, date.day, 12, 0, 0);
    switch (kind) {
      case calendar_view::DateCaption::monthAndYear: text = kMonth.format(time, languageId); break;
      case calendar_view::DateCaption::weekday: text = kWeekday.format(time, languageId); break;
      case calendar_view::DateCaption::dayOfMonth: text = kDay.format(time, languageId); break;
    }
    return text;
  };
  options.surfaceColor = themeColor(themed, "tk_surface", toolkit::Color(options.surfaceColor)).argb;
  options.textColor = themeColor(themed, "tk_on_surface", toolkit::Color(options.textColor)).argb;
  // Lines and weekends use the text colour at alpha 31 and 10 of 255 (about 12 % and 4 %), so they
  // stand out on a light and on a dark surface.
  options.lineColor = themeColor(themed, "tk_on_surface", toolkit::Color(0xFF000000)).withAlpha(0x1F).argb;
  options.weekendColor = themeColor(themed, "tk_on_surface", toolkit::Color(0xFF000000)).withAlpha(0x0A).argb;
  options.accentColor = themeColor(themed, "tk_primary", toolkit::Color(options.accentColor)).argb;
  return options;
}

// A reset can mean that entries went away, so it counts even with an empty list. For any other
// kind an empty list leaves nothing to lay out again.
bool entriesDiffer(TavikCalendarDataSource::ChangeKind kind, const Appointments& changed) {
  return kind == TavikCalendarDataSource::ChangeKind::reset || !changed.empty();
}

// A region's indices point into source.entries(). One laid out before the entries shrank can point
// past the end; it gives null, as does a region without indices.
std::shared_ptr<TavikAppointment> firstAppointment(const TavikCalendarDataSource& source,
                                                   const calendar_view::Region& region) {
  if (region.indices.empty() || region.indices.front() >= source.entries().size()) return nullptr;
  return source.entries()[region.indices.front()];
}

// Null tells the caller that nothing is left to paint: the region was the "Mehr..." box, painted
// here, or has no entry. Otherwise the size is written into the entry itself, which is shared with
// the source and so holds the size of its latest painting.
std::shared_ptr<TavikAppointment> sizedAppointment(Gtk::Widget& themed, const Cairo::RefPtr<Cairo::Context>& cr,
                                                   const TavikCalendarDataSource& source,
                                                   const calendar_view::Region& region) {
  if (region.more) {
    paintMoreRegion(cr, region.rect, cardColorsOf(themed));
    return nullptr;
  }
  auto appointment = firstAppointment(source, region);
  if (!appointment) return nullptr;
  appointment->width = region.rect.width;
  appointment->height = region.rect.height;
  return appointment;
}

// The callback holds the source weakly, so it does not keep alive a source that everyone else has
// dropped. Once a load starts, the local strong pointer keeps the source until the load ends.
calendar_view::CalendarView::LoadMore loadMoreOf(const std::shared_ptr<TavikCalendarDataSource>& source) {
  std::weak_ptr<TavikCalendarDataSource> weak = source;
  return [weak](std::int64_t start, std::int64_t end) -> async::Task<void> {
    auto source = weak.lock();
    if (!source) co_return;
    co_await source->handleLoadMore(records::Instant::utc(start), records::Instant::utc(end));
  };
}

void openAppointmentDetails(Gtk::Widget& context, provider::ApiProvider& provider,
                            const std::shared_ptr<TavikAppointment>& appointment) {
  if (!appointment) return;
  auto* navigator = toolkit::Navigator::of(context);
  if (!navigator) return;
  switch (appointmentTarget(*appointment)) {
    case AppointmentTarget::courseLesson:
      // The page builder shares ownership of the entry, which therefore stays valid when refresh()
      // clears the source. The provider is held by reference and must outlive the builder.
      navigator->push(std::make_unique<ui::FadePageRoute>([appointment, &provider] {
        return Gtk::manage(new teacher::LegacyCourseLessonScreen(appointment->courseLesson, appointment, provider));
      }));
      break;
    case AppointmentTarget::drivingLesson:
      navigator->push(std::make_unique<ui::FadePageRoute>([appointment, &provider] {
        return Gtk::manage(new teacher::LegacyDrivingLessonScreen(appointment->drivingLesson, appointment, provider));
      }));
      break;
    case AppointmentTarget::none: break;
  }
}

TavikCalendar::TavikCalendar(provider::ApiProvider& provider, std::shared_ptr<TavikCalendarDataSource> source,
                             async::Clock& clock)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _provider(provider), _source(std::move(source)), _clock(clock) {
  const auto language = _provider.language();
  auto options = calendarOptions(*this, language ? language->id : "de");
  options.allowedViews = {ViewKind::day, ViewKind::week};
  _view = std::make_unique<calendar_view::CalendarView>(*_source, options, _clock);
  toolkit::setAccessibleName(*_view, intl::intl("Kalender"));
  _view->setTodayAction([this] { goToNow(); });

  _toolbar.get_style_context()->add_class("tavik-calendar-toolbar");
  _toolbar.set_margin_start(8);
  _toolbar.set_margin_end(8);
  auto* monthRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
  monthRow->pack_start(_monthLabel, false, false);
  monthRow->pack_start(*tavik::iconImage("pan-down-symbolic", 16, iconColorOf(*this)), false, false);
  _month.add(*monthRow);
  // The month in the page's text colour: a flat button's label would take the button's.
  auto monthCss = Gtk::CssProvider::create();
  monthCss->load_from_data("label { color: @tk_on_surface; font-weight: 500; }");
  _monthLabel.get_style_context()->add_provider(monthCss, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  _month.set_relief(Gtk::RELIEF_NONE);
  _month.signal_clicked().connect([this] { showMonthPicker(); });
  _toolbar.pack_start(_month, false, false);
  // pack_end fills from the right, so reload stands outermost, then the view switch, then today.
  _toolbar.pack_end(iconButton(_reload, "view-refresh-symbolic", intl::intl("Neuladen")), false, false);
  _toolbar.pack_end(_toggle, false, false);
  _toolbar.pack_end(iconButton(_today, "calendar_today", intl::intl("Heute")), false, false);
  _toggle.set_relief(Gtk::RELIEF_NONE);
  _today.signal_clicked().connect([this] { goToNow(); });
  _toggle.signal_clicked().connect([this] { toggleView(); });
  _reload.signal_clicked().connect([this] { async::spawn(refresh()); });
  pack_start(_toolbar, false, false);
  pack_start(*_view, true, true);

  _view->setAppointmentBuilder(
      [this](const Cairo::RefPtr<Cairo::Context>& cr, const calendar_view::Region& region) { _build(cr, region); });
  _view->setRegionTapped([this](const calendar_view::Region& region) {
    if (!region.more) openAppointmentDetails(*this, _provider, firstAppointment(*_source, region));
  });
  // The date is set before the view, so the day view opens on the tapped day.
  _view->setDayTapped([this](const Date& day) {
    _view->setDisplayDate(day);
    _view->setView(ViewKind::day);
    _updateToolbar();
  });
  _view->setTitleTapped([this] { showMonthPicker(); });
  _view->setRangeListener([this](std::int64_t, std::int64_t) { _updateToolbar(); });
  // The source is shared and can outlive this calendar, hence the guard beside the captured this.
  _source->setChangeListener(
      [guard = _liveness.guard(), this](TavikCalendarDataSource::ChangeKind kind, const Appointments& changed) {
        if (guard && entriesDiffer(kind, changed)) _view->entriesChanged();
      });
  if (_source->loadsLazily()) {
    _view->setLoadMore(loadMoreOf(_source));
  }
  _updateToolbar();
  show_all();
  // Started only now, because refresh() needs the view and the listeners in place. goToNow does
  // not wait for the load, so slow answers do not hold back the starting position.
  async::spawn(refresh());
  goToNow();
}

// A refresh() still waiting for its load holds the source too, so the source can go on reporting
// changes after this. Its listener captures the calendar and has to go first.
TavikCalendar::~TavikCalendar() { _source->setChangeListener({}); }

void TavikCalendar::_updateToolbar() {
  _monthLabel.set_text(monthAndYear(_view->displayDate()));
  toolkit::setAccessibleName(_month, _monthLabel.get_text());
  const bool week = _view->view() == ViewKind::week;
  // The switch carries the name and icon of the view it leads to, not of the one shown.
  const std::string name = intl::intl(week ? intl::IntlText("Tagesansicht") : intl::IntlText("Wochenansicht"));
  iconButton(_toggle, week ? "view-paged-symbolic" : "view-grid-symbolic", name);
  _toggle.show_all();
}

// A slot of 50 px stands for 30 minutes: an offset of 800 is 16 slots or 480 minutes, so 08:00
// stays at the top. The offset is read before the view changes and applied after it.
void TavikCalendar::toggleView() {
  // The grid keeps the hours it shows across the switch.
  const int minutes = int(_view->scrollOffset() / 50 * 30);
  _view->setView(_view->view() == ViewKind::week ? ViewKind::day : ViewKind::week);
  _view->scrollToMinutes(minutes);
  _updateToolbar();
}

// Date and minutes come from a single reading of the injected clock, so they belong to the same
// moment even around midnight.
void TavikCalendar::goToNow() {
  const CalendarMoment moment = nowTwoHoursAgo(_clock.wallNow());
  _view->setDisplayDate(moment.date);
  _view->scrollToMinutes(moment.minutes);
  _updateToolbar();
}

void TavikCalendar::moveTo(const Date& date) {
  _view->setDisplayDate(date);
  _updateToolbar();
}

// The local guard and source let this coroutine outlive the calendar: the load finishes on a
// source that still exists, and the guard then stops it before a member is touched. Everything
// read from members is read before the wait.
async::Task<void> TavikCalendar::refresh() {
  auto guard = _liveness.guard();
  auto source = _source;
  const DateRange range = refreshRange(_clock.wallNow());
  source->clear();
  // Failed parts are logged by the source and stay missing; "Neuladen" tries them again.
  co_await source->handleLoadMore(range.start, range.end);
  if (!guard) co_return;
  // Counts only the refreshes that finished while the calendar was alive. The view is told in any
  // case, even if the load brought nothing that the change listener would pass on.
  ++_refreshCounter;
  _view->entriesChanged();
}

void TavikCalendar::showMonthPicker() {
  auto* host = toolkit::OverlayHost::of(*this);
  if (!host) return;
  const auto language = _provider.language();
  const std::string languageId = language ? language->id : "de";
  auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
  content->set_margin_top(16);
  content->set_margin_bottom(8);
  content->set_margin_start(16);
  content->set_margin_end(16);
  const std::string title = intl::intl("Datum auswählen");
  auto* heading = Gtk::manage(new Gtk::Label(title));
  heading->set_halign(Gtk::ALIGN_START);
  heading->get_style_context()->add_class("tavik-dialog-title");
  auto titleCss = Gtk::CssProvider::create();
  titleCss->load_from_data("label { color: @tk_on_surface; font-size: 18px; font-weight: 500; }");
  heading->get_style_context()->add_provider(titleCss, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  content->pack_start(*heading, false, false);
  // Weeks from Monday and month names in the program's language, as the calendar itself shows.
  const Date shown = _view->displayDate();
  auto* picker = Gtk::manage(new ui::MonthCalendar(
      {2000, 1, 1}, {2100, 1, 1}, shown, languageId,
      [](ui::CalendarDate date) {
        // This rule checks just the upper end: 1 January 2100 can be picked, 2 January 2100
        // cannot. The lower end rests on the first date given to the picker.
        ui::MonthCalendarDay day;
        day.active = date <= Date{2100, 1, 1};
        return day;
      },
      [host](ui::CalendarDate picked) { host->closeDialog(Date(picked)); }));
  picker->expectWidth(320);
  picker->set_size_request(320, -1);
  content->pack_start(*picker, false, false);
  auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  actions->set_halign(Gtk::ALIGN_END);
  auto* cancel = Gtk::manage(new Gtk::Button(intl::intl("Abbrechen")));
  cancel->set_relief(Gtk::RELIEF_NONE);
  cancel->signal_clicked().connect([host] { host->closeDialog(); });
  actions->pack_start(*cancel, false, false);
  content->pack_start(*actions, false, false);
  content->show_all();
  toolkit::DialogOptions options;
  options.accessibleName = title;
  host->showDialog(content, options, [guard = _liveness.guard(), this](std::any result) {
    // The overlay host runs the dialog, so its result can arrive after the calendar is gone.
    if (!guard) return;
    // The pointer form of any_cast gives null unless the result holds exactly a Date, so
    // cancelling moves nothing. For the same reason the picker's callback converts its date to
    // Date before it closes the dialog.
    if (auto* date = std::any_cast<Date>(&result)) moveTo(*date);
  });
}

void TavikCalendar::_build(const Cairo::RefPtr<Cairo::Context>& cr, const calendar_view::Region& region) {
  auto appointment = sizedAppointment(*this, cr, *_source, region);
  if (!appointment) return;
  // The constructor allows only the day and week views, so whatever is not the day view gets the
  // week card.
  if (_view->view() == ViewKind::day) paintTavikAppointmentCardDay(cr, region.rect, *appointment);
  else paintTavikAppointmentCardWeek(cr, region.rect, *appointment);
}

}  // namespace calendar
