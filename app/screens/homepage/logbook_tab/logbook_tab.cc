/*
 * Turns the student's logbook into plain rows and draws each row as a line of two labels.
 * logbookRows does the sorting and grouping without touching a widget; _rebuild empties the list
 * and fills it again from those rows. The constructor runs _rebuild once, has the provider run it
 * on each change, and requests the logbook if the provider holds none. The request runs as a
 * coroutine that may outlast the tab, so it checks a liveness guard before it touches the tab
 * again.
 */
#include "screens/homepage/logbook_tab/logbook_tab.h"

#include <gtkmm/scrolledwindow.h>

#include <cmath>
#include <cstdio>
#include <set>

#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "provider/api/api_provider.h"
#include "ui/log/logger.h"
#include "widgets/tavik/simple_app_bar.h"

namespace homepage::logbook_tab {

namespace {

// Rounds before formatting, because std::round takes halves away from zero while printf normally
// takes them to the even number: 2.5 gives "3 km", where %.0f alone would give "2 km".
std::string kilometres(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f km", std::round(value));
  return text;
}

// Only an instant marked as UTC is shifted; any other is taken as local time already. The shift
// can change the day: 23:30 UTC on 31 May falls on 1 June where local time is two hours ahead.
std::string dayOf(const records::Instant& date) {
  const auto day = records::civilDateOfMicros(date.isUtc ? records::utcToLocalMicros(date.micros) : date.micros);
  char text[32];
  std::snprintf(text, sizeof text, "%02u.%02u.%04lld", day.day, day.month, static_cast<long long>(day.year));
  return text;
}

LogbookRow entryRow(const models::V2LogbookEntry& entry) {
  return LogbookRow{false, dayOf(entry.date), kilometres(models::totalKilometers(entry)), entry.invalid};
}

}  // namespace

std::vector<LogbookRow> logbookRows(const models::V2Logbook& logbook) {
  const std::vector<std::shared_ptr<models::V2LogbookEntry>> entries(logbook.entries.begin(), logbook.entries.end());
  const auto periods = models::splitLogbookEntriesIntoLists(logbook, entries);
  // Entries are matched by the address of their object, not by date or id, which counts on the
  // split handing back the same objects it was given. What it placed in no period goes to the top
  // of the list.
  std::set<const models::V2LogbookEntry*> placed;
  for (const auto& period : periods)
    for (const auto& e : period.entries) placed.insert(e.get());
  std::vector<std::shared_ptr<models::V2LogbookEntry>> after;
  for (const auto& e : entries)
    if (e && !placed.count(e.get())) after.push_back(e);
  // Newest first; being stable, the sort leaves entries of the same instant in the logbook's
  // order.
  std::stable_sort(after.begin(), after.end(), [](const auto& a, const auto& b) { return a->date.micros > b->date.micros; });

  std::vector<LogbookRow> rows;
  for (const auto& e : after) rows.push_back(entryRow(*e));
  for (const auto& period : periods) {
    const auto& trip = *period.trip;
    rows.push_back(
        LogbookRow{true, trip.designation, trip.totalKilometers ? kilometres(*trip.totalKilometers) : std::string(), false});
    for (const auto& e : period.entries) rows.push_back(entryRow(*e));
  }
  return rows;
}

LogbookTab::LogbookTab(provider::ApiProvider& provider) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _provider(provider) {
  // The tab's app bar, as every tab has one: its title and the window buttons (the program draws
  // its own frame, so a page without them leaves no way to close or move the window).
  auto* title = Gtk::make_managed<Gtk::Label>(intl::intl("Fahrten"));
  title->set_xalign(0);
  title->get_style_context()->add_class("title-2");
  tavik::SimpleAppBarOptions bar;
  bar.title = title;
  bar.automaticallyImplyLeading = false;
  _bar = Gtk::make_managed<tavik::SimpleAppBar>(bar);
  pack_start(*_bar, false, false);
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  _list.set_border_width(16);
  scroller->add(_list);
  _status.set_margin_top(24);
  // Shown only with a text: the show_all below would reveal it empty, a gap over the list.
  _status.set_no_show_all(true);
  pack_start(_status, false, false);
  pack_start(*scroller, true, true);
  _changes = _provider.addListener([this] { _rebuild(); });
  _rebuild();
  show_all();
  // A logbook the provider already holds was drawn by the _rebuild above and is not requested
  // again.
  if (!_provider.logbook) {
    _status.set_text(intl::intl("Wird geladen…"));
    // The lambda captures nothing and takes all it needs as parameters: those are kept in the
    // coroutine's frame, while captures would die with the temporary lambda at the first
    // suspension.
    async::spawn([](provider::ApiProvider& p, async::LivenessGuard alive, LogbookTab* self) -> async::Task<void> {
      try {
        co_await p.getV2StudentLogbook();
      } catch (const std::exception& error) {
        ui::Logger().debug(std::string("logbook not loaded: ") + error.what());
        if (alive) self->_status.set_text(intl::intl("Das Fahrtenbuch konnte nicht geladen werden."));
        co_return;
      }
      // The tab may have been destroyed during the wait, so self is used only while the guard
      // holds.
      if (alive) self->_rebuild();
    }(_provider, _liveness.guard(), this));
  }
}

void LogbookTab::_rebuild() {
  // The rows are made with plain new, so they are deleted here by hand; get_children returns a
  // list of its own, which removing a row does not disturb.
  for (auto* child : _list.get_children()) _list.remove(*child), delete child;
  const auto logbook = _provider.logbook;
  _rows = logbook ? logbookRows(*logbook) : std::vector<LogbookRow>{};
  // Without a logbook the text stays as it is, so a change in the provider does not wipe out a
  // loading or failure message.
  if (logbook) _status.set_text(_rows.empty() ? intl::intl("Noch keine Fahrten") : "");
  _status.set_visible(!_status.get_text().empty());
  for (const LogbookRow& row : _rows) {
    auto* line = new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* text = Gtk::make_managed<Gtk::Label>(row.text);
    text->set_xalign(0);
    auto* km = Gtk::make_managed<Gtk::Label>(row.kilometres);
    if (row.heading) {
      text->get_style_context()->add_class("heading");
      line->set_margin_top(12);
    }
    // An invalid entry stays in the list, only dimmed.
    if (row.invalid) line->set_opacity(0.5);
    line->pack_start(*text, true, true);
    line->pack_end(*km, false, false);
    toolkit::setAccessibleName(*line, row.text + " " + row.kilometres);
    _list.pack_start(*line, false, false);
  }
  _list.show_all();
}

Gtk::Widget* makeLogbookTab(provider::ApiProvider& provider) { return Gtk::make_managed<LogbookTab>(provider); }

}  // namespace homepage::logbook_tab
