/*
 * Draws a calendar with Cairo as a day, week, month or schedule page and turns pointer, key and
 * accessibility input into moves over it. Changes of date, view or entries mark the layout stale;
 * the next draw or key press replaces regions, rows and keyboard stops together, from a small
 * store of finished pages where it can. Stops refer to regions by position, so the two must match.
 * Focus that waits for a new page is held as a pending landing, which the layout settles once
 * stops exist. Regions stay in content coordinates; painting and hit testing apply the scroll.
 */
#include "platform/calendar_view/calendar_view.h"

#include "platform/toolkit/cairo_shapes.h"

#include <glib.h>
#include <pango/pangocairo.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <unordered_map>

namespace calendar_view {

namespace {

constexpr double kDayRowHeight = 32;
constexpr double kWeekdayRowHeight = 24;
constexpr double kArrowWidth = 36;
constexpr double kProgressHeight = 5;
constexpr int kIndicators = 4;

void setColor(const Cairo::RefPtr<Cairo::Context>& cr, std::uint32_t argb) {
  cr->set_source_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                      ((argb >> 24) & 0xFF) / 255.0);
}

// A text of at most `width`, one line ended by an ellipsis, at (x, y).
void text(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& value, double x, double y, double width, double size,
          bool bold = false, bool centred = false) {
  TextStyle style;
  style.size = size;
  style.bold = bold;
  style.centred = centred;
  auto layout = laidOutText(cr, value, width, style);
  cr->move_to(x, y);
  layout->show_in_cairo_context(cr);
}

std::string formatLocal(const Date& date, const char* pattern) {
  GTimeZone* zone = g_time_zone_new_local();
  // Noon keeps clear of the clock changes that some zones make at midnight, so the formatted day
  // stays `date`.
  GDateTime* time = g_date_time_new(zone, date.year, date.month, date.day, 12, 0, 0);
  g_time_zone_unref(zone);
  if (!time) return {};
  gchar* formatted = g_date_time_format(time, pattern);
  g_date_time_unref(time);
  std::string out = formatted ? formatted : "";
  g_free(formatted);
  return out;
}

std::string hourLabel(int hour, const std::string& pattern) {
  GDateTime* time = g_date_time_new_utc(2000, 1, 1, hour, 0, 0);
  gchar* formatted = g_date_time_format(time, pattern.c_str());
  g_date_time_unref(time);
  std::string out = formatted ? formatted : "";
  g_free(formatted);
  return out;
}

// Counts months from year 0 and lands on the first of the month: November 2024 plus 3 gives 2024 *
// 12 + 10 + 3 = 24301, which is year 2025 with remainder 1, so 1 February 2025.
Date addMonths(const Date& date, int months) {
  const int index = date.year * 12 + (date.month - 1) + months;
  return {index / 12, index % 12 + 1, 1};
}

bool contains(const Rect& r, double x, double y) { return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height; }

std::int64_t minutesOfDay(std::int64_t utcMicros) {
  return (utcMicros - localMidnight(localDateOf(utcMicros))) / 60'000'000;
}

constexpr std::size_t kKeptLayouts = 8192;
constexpr std::size_t kKeptPages = 16;

}  // namespace

// Lays a text out once for its width and style and hands out the same layout again. Callers share
// it, so changing a returned layout would alter later drawings of that text. The statics have no
// lock, so calls must come from one thread.
Glib::RefPtr<Pango::Layout> laidOutText(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& value, double width,
                                        const TextStyle& style) {
  static Glib::RefPtr<Pango::Context> context;
  static std::unordered_map<std::string, Glib::RefPtr<Pango::Layout>> kept;
  if (!context) context = Glib::wrap(pango_cairo_create_context(cr->cobj()));
  else pango_cairo_update_context(cr->cobj(), context->gobj());
  // Pango reads a width of -1 as no limit, so a negative width from a very narrow view is raised
  // to 0 first.
  const int pangoWidth = int(std::max(0.0, width) * PANGO_SCALE);
  // The fields of fixed size come first and the text last, so the text's own bytes cannot be
  // mistaken for a field.
  std::string key;
  key.reserve(value.size() + 24);
  key.append(reinterpret_cast<const char*>(&pangoWidth), sizeof pangoWidth);
  const int size = int(style.size * 64), weight = style.weight ? style.weight : (style.bold ? 700 : 400);
  key.append(reinterpret_cast<const char*>(&size), sizeof size);
  key.append(reinterpret_cast<const char*>(&weight), sizeof weight);
  key.push_back(char(style.maxLines));
  key.push_back(style.centred ? 'c' : 's');
  key.append(value);
  if (auto found = kept.find(key); found != kept.end()) return found->second;
  if (kept.size() >= kKeptLayouts) kept.clear();
  auto layout = Pango::Layout::create(context);
  Pango::FontDescription font;
  font.set_family("sans");
  font.set_absolute_size(style.size * PANGO_SCALE);
  font.set_weight(Pango::Weight(weight));
  layout->set_font_description(font);
  layout->set_text(value);
  layout->set_width(pangoWidth);
  layout->set_ellipsize(Pango::ELLIPSIZE_END);
  if (style.maxLines > 1) {
    layout->set_wrap(Pango::WRAP_WORD_CHAR);
    // To Pango a negative height is a number of lines and a positive one a length, so -3 allows
    // three lines per paragraph before the ellipsis.
    layout->set_height(-style.maxLines);
  }
  if (style.centred) layout->set_alignment(Pango::ALIGN_CENTER);
  kept.emplace(std::move(key), layout);
  return layout;
}

void roundedRectangle(const Cairo::RefPtr<Cairo::Context>& cr, const Rect& r, double radius) {
  toolkit::roundedRectangle(cr, r.x, r.y, r.width, r.height, radius);
}

// Fills all 24 labels on first use and keeps them, so `hourCaption` is asked once per hour and not
// on each draw. `hour` must lie in 0 to 23, since it indexes without a check.
const std::string& CalendarView::_hourLabel(int hour) {
  if (_hourLabels.empty())
    for (int h = 0; h < 24; ++h)
      _hourLabels.push_back(_options.hourCaption ? _options.hourCaption(h) : hourLabel(h, _options.timeLabelPattern));
  return _hourLabels[std::size_t(hour)];
}

std::string CalendarView::_caption(const Date& date, DateCaption kind) const {
  if (_options.dateCaption) return _options.dateCaption(date, kind);
  switch (kind) {
    case DateCaption::monthAndYear: return formatLocal(date, "%B %Y");
    case DateCaption::weekday: return formatLocal(date, "%a");
    case DateCaption::dayOfMonth: return std::to_string(date.day);
  }
  return {};
}

CalendarView::CalendarView(const CalendarSource& source, CalendarOptions options, async::Clock& clock)
    // A class of its own, so that its accessible type (with the entries as children) is its alone.
    : Glib::ObjectBase("CalendarView"), _source(source), _clock(clock), _options(std::move(options)) {
  gtk_widget_class_set_accessible_type(GTK_WIDGET_GET_CLASS(gobj()), calendarAccessibleType());
  attachEntryHost(GTK_WIDGET(gobj()), this);
  if (!_options.allowedViews.empty()) _view = _options.allowedViews.front();
  _date = localDateOf(_clock.wallNow());
  _focusedDay = _date;
  add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK |
             Gdk::KEY_PRESS_MASK | Gdk::FOCUS_CHANGE_MASK);
  set_can_focus(true);
}

// An accessible object can outlive the view while something still holds a reference to it, so the
// host is detached before the members it answers from are destroyed.
CalendarView::~CalendarView() { detachEntryHost(GTK_WIDGET(gobj())); }

// Ignores the view already shown and any that the options do not allow. The date is kept, but the
// scroll goes back to the top because its pixels mean something else in another view.
void CalendarView::setView(ViewKind view) {
  if (view == _view ||
      std::find(_options.allowedViews.begin(), _options.allowedViews.end(), view) == _options.allowedViews.end())
    return;
  _view = view;
  _scroll = 0;
  _dirty = true;
  queue_draw();
  _rangeChanged();
}

// The focused day and the shown date move together; only a new date lays the page out again and
// announces the range, so repeated calls with the same date start no further load.
void CalendarView::setDisplayDate(const Date& date) {
  _focusedDay = date;
  if (date == _date) return;
  _date = date;
  _dirty = true;
  queue_draw();
  _rangeChanged();
}

void CalendarView::forward() {
  switch (_view) {
    case ViewKind::day: setDisplayDate(addDays(_date, 1)); break;
    case ViewKind::week: setDisplayDate(addDays(_date, 7)); break;
    case ViewKind::schedule:
    case ViewKind::month: setDisplayDate(addMonths(_date, 1)); break;
  }
}

void CalendarView::backward() {
  switch (_view) {
    case ViewKind::day: setDisplayDate(addDays(_date, -1)); break;
    case ViewKind::week: setDisplayDate(addDays(_date, -7)); break;
    case ViewKind::schedule:
    case ViewKind::month: setDisplayDate(addMonths(_date, -1)); break;
  }
}

// The offset is counted in grid slots: 480 minutes at a slot height of 50 is 480 / 30 * 50 = 800.
// The clamp then keeps it within the content, and the next layout clamps it again for its own
// height.
void CalendarView::scrollToMinutes(int minutes) {
  _scroll = minutes / 30.0 * _options.grid.slotHeight;
  _clampScroll();
  queue_draw();
}

void CalendarView::setAppointmentBuilder(AppointmentBuilder builder) {
  _builder = std::move(builder);
  queue_draw();
}

// Given a callable, starts a load for the current range at once, so the first page is fetched
// without waiting for a move. It also calls the range listener, if one is already set.
void CalendarView::setLoadMore(LoadMore loadMore) {
  _loadMore = std::move(loadMore);
  _rangeChanged();
}

void CalendarView::setRangeListener(RangeListener listener) { _rangeListener = std::move(listener); }

// `_dirty` alone would find the old page in `_pages` again; `_entriesChanged` makes the next
// layout discard the kept pages first.
void CalendarView::entriesChanged() {
  _dirty = true;
  _entriesChanged = true;
  queue_draw();
}

std::vector<Date> CalendarView::_shownDays() const {
  std::vector<Date> days;
  switch (_view) {
    case ViewKind::day: days.push_back(_date); break;
    case ViewKind::week:
      for (int i = 0; i < 7; ++i) days.push_back(addDays(mondayOf(_date), i));
      break;
    case ViewKind::month: days = monthGrid(_date.year, _date.month); break;
    case ViewKind::schedule: {
      const Date first{_date.year, _date.month, 1};
      const Date end = addMonths(first, _options.scheduleMonths);
      for (Date d = first; d < end; d = addDays(d, 1)) days.push_back(d);
      break;
    }
  }
  return days;
}

// A half-open range: the end is the local midnight after the last day, so a day of 23 or 25 hours
// counts at its true length.
std::pair<std::int64_t, std::int64_t> CalendarView::visibleRange() const {
  const std::vector<Date> days = _shownDays();
  return {localMidnight(days.front()), localMidnight(addDays(days.back(), 1))};
}

// Runs at each change of date or view. The load is counted before it is spawned, so the progress
// bar shows while it runs and `_land` knows that entries may still come.
void CalendarView::_rangeChanged() {
  const auto [start, end] = visibleRange();
  if (_rangeListener) _rangeListener(start, end);
  if (!_loadMore) return;
  ++_loads;
  _countAtLoad = _source.count();
  queue_draw();
  async::spawn(_awaitLoad(_liveness.guard(), this, _loadMore(start, end)));
}

// Runs apart from the view, which may be destroyed during the wait, so nothing of `view` may be
// touched before `alive` is tested. `tryAwait` returns the failure as a value, which lets the load
// count go down on failure too; the error is rethrown last.
async::Task<void> CalendarView::_awaitLoad(async::LivenessGuard alive, CalendarView* view, async::Task<void> load) {
  const auto failure = (co_await async::tryAwait(std::move(load))).error;
  if (alive) {
    --view->_loads;
    // A source that tells of its changes has told already; one that does not is read again when
    // it holds another number of entries. Either way the pages laid out stay while nothing came.
    view->_dirty = true;
    if (view->_source.count() != view->_countAtLoad) view->_entriesChanged = true;
    view->queue_draw();
  }
  if (failure) std::rethrow_exception(failure);
}

// From content to widget coordinates: in the day grid with a header of 50 and a scroll of 700, a
// region at y 800 shows at 800 + 50 + 32 - 700 = 182. `on_button_release_event` applies the same
// offset backwards.
Rect CalendarView::shownRect(const Region& region) const {
  const bool grid = _view == ViewKind::day || _view == ViewKind::week;
  Rect shown = region.rect;
  shown.y += _options.headerHeight + (grid ? kDayRowHeight : 0) - _scroll;
  return shown;
}

double CalendarView::_bodyHeight(int height) const {
  const double top = _options.headerHeight + (_view == ViewKind::day || _view == ViewKind::week ? kDayRowHeight : 0);
  return std::max(0.0, height - top);
}

double CalendarView::_contentHeight() const {
  if (_view == ViewKind::day || _view == ViewKind::week) return kSlotsPerDay * _options.grid.slotHeight;
  if (_view == ViewKind::schedule && !_rows.empty()) return _rows.back().y + _rows.back().height;
  return 0;
}

void CalendarView::_clampScroll() {
  // The height of the last layout is preferred because `render` may be given a size other than the
  // widget's; the allocation serves only until a layout has set one.
  const int height = _laidOutHeight >= 0 ? _laidOutHeight : get_allocated_height();
  _scroll = std::clamp(_scroll, 0.0, std::max(0.0, _contentHeight() - _bodyHeight(height)));
}

// Builds a page without touching the view's state, so that `_layout` can keep it for reuse. The
// month view gets an empty page, because `_paintMonth` reads the source itself.
CalendarView::Page CalendarView::_layoutPage(int width, int height) const {
  Page page;
  if (_view == ViewKind::month) return page;
  (void)height;
  const auto [rangeStart, rangeEnd] = visibleRange();
  std::vector<TimedEntry> entries;
  const std::size_t count = _source.count();
  for (std::size_t i = 0; i < count; ++i) {
    const auto [start, end] = _source.span(i);
    if (end < rangeStart || start >= rangeEnd) continue;
    entries.push_back({i, start, end});
  }

  if (_view == ViewKind::schedule) {
    page.rows = scheduleRows(std::move(entries), _options.schedule);
    const double x = _options.scheduleDayColumnWidth + 8;
    for (const ScheduleRow& row : page.rows)
      if (row.kind == ScheduleRow::Kind::entry) {
        // `page.regions.size()` is the position that the region pushed next will take, so the stop
        // has to be added first.
        page.stops.push_back({row.index, page.regions.size(), 0, _source.span(row.index).first});
        page.regions.push_back({{x, row.y + 4, std::max(0.0, width - x - 8), row.height - 8}, {row.index}, false});
      }
    return page;
  }

  const std::vector<Date> days = _shownDays();
  const double columnWidth = (width - _options.timeColumnWidth) / double(days.size());
  std::vector<std::pair<double, Stop>> stops;
  for (std::size_t d = 0; d < days.size(); ++d) {
    const double x = _options.timeColumnWidth + d * columnWidth;
    for (Region& region : layoutDay(entries, days[d], std::max(1.0, columnWidth - 2), _options.grid)) {
      region.rect.x += x + 1;
      // Each entry in a "more" region gets its own stop pointing at the shared region, so the
      // keyboard reaches entries that are not drawn singly. In the week, an entry that spans two
      // shown days has a stop in each.
      for (std::size_t index : region.indices)
        stops.push_back({region.rect.x, {index, page.regions.size(), int(d), _source.span(index).first}});
      page.regions.push_back(std::move(region));
    }
  }
  // Day by day, in time, left to right: the order a person reads the week in.
  std::stable_sort(stops.begin(), stops.end(), [](const auto& a, const auto& b) {
    if (a.second.column != b.second.column) return a.second.column < b.second.column;
    if (a.second.start != b.second.start) return a.second.start < b.second.start;
    return a.first < b.first;
  });
  for (auto& [x, stop] : stops) page.stops.push_back(stop);
  return page;
}

void CalendarView::_layout(int width, int height) {
  if (!_dirty && width == _laidOutWidth && height == _laidOutHeight) return;
  _dirty = false;
  _laidOutWidth = width;
  _laidOutHeight = height;
  // Cleared before the lookup, so that pages built from older entries cannot be found; a full
  // store is emptied whole.
  if (_entriesChanged || _pages.size() >= kKeptPages) _pages.clear();
  _entriesChanged = false;
  const auto key = std::make_tuple(int(_view), visibleRange().first, width, height);
  auto found = _pages.find(key);
  if (found == _pages.end()) found = _pages.emplace(key, _layoutPage(width, height)).first;
  _regions = found->second.regions;
  _rows = found->second.rows;
  // Compared before `_stops` is overwritten: a relayout that leaves every entry and its region in
  // the same order need not drop the accessible children.
  const bool sameStops = _stops.size() == found->second.stops.size() &&
                         std::equal(_stops.begin(), _stops.end(), found->second.stops.begin(),
                                    [](const Stop& a, const Stop& b) { return a.index == b.index && a.region == b.region; });
  _stops = found->second.stops;
  _clampScroll();

  // The focused entry stays focused where it is still shown.
  _focused = -1;
  // `_focusKey` holds the source position and the start. The exact pair is looked for first; if
  // insertions have shifted the positions, the first stop with the same start takes the focus.
  if (_focusKey) {
    for (std::size_t i = 0; i < _stops.size() && _focused < 0; ++i)
      if (_stops[i].index == _focusKey->first && _stops[i].start == _focusKey->second) _focused = int(i);
    for (std::size_t i = 0; i < _stops.size() && _focused < 0; ++i)
      if (_stops[i].start == _focusKey->second) _focused = int(i);
  }
  // Must come before `_land`, whose focus message names a stop by its new number.
  if (!sameStops) entriesReplaced(GTK_WIDGET(gobj()));
  if (_landing != Landing::none) _land();
}

// Lets key handlers work on the present page without waiting for a draw. GTK gives a widget that
// has no size yet an allocation of 1 by 1, which is not laid out.
void CalendarView::_layoutNow() {
  const int width = get_allocated_width(), height = get_allocated_height();
  if (width > 1 && height > 1) _layout(width, height);
}

// Settles a pending landing on the stops just laid out. On an empty page the request stays pending
// only while a load runs; `_awaitLoad` lowers the count before the next layout, so a last load
// that brings nothing ends the wait.
void CalendarView::_land() {
  if (_stops.empty()) {
    // Entries still on their way may yet arrive on this page.
    if (_loads == 0) _landing = Landing::none;
    return;
  }
  const Landing landing = _landing;
  _landing = Landing::none;
  int chosen = 0;
  switch (landing) {
    case Landing::none: return;
    case Landing::first: chosen = 0; break;
    case Landing::last: chosen = int(_stops.size()) - 1; break;
    case Landing::firstShown: {
      chosen = -1;
      for (std::size_t i = 0; i < _stops.size() && chosen < 0; ++i) {
        const Rect& rect = _regions[_stops[i].region].rect;
        // Takes the first stop in keyboard order whose lower edge is below the scrolled-off part;
        // if all have been scrolled past, the last one is used.
        if (rect.y + rect.height > _scroll) chosen = int(i);
      }
      if (chosen < 0) chosen = int(_stops.size()) - 1;
      break;
    }
    case Landing::leftmostNear:
    case Landing::rightmostNear: {
      // Stops are sorted by column, so the front one gives the first day with entries and the back
      // one the last. Among that day's stops the nearest time wins, and on a tie the earlier stop,
      // because only a smaller distance replaces the best.
      const int column = landing == Landing::leftmostNear ? _stops.front().column : _stops.back().column;
      std::int64_t best = -1;
      for (std::size_t i = 0; i < _stops.size(); ++i) {
        if (_stops[i].column != column) continue;
        const std::int64_t distance = std::abs(minutesOfDay(_stops[i].start) - _landingMinutes);
        if (best < 0 || distance < best) best = distance, chosen = int(i);
      }
      break;
    }
  }
  _setFocused(chosen, true);
}

std::optional<std::size_t> CalendarView::focusedEntry() const {
  if (_focused < 0 || std::size_t(_focused) >= _stops.size()) return std::nullopt;
  return _stops[std::size_t(_focused)].index;
}

std::vector<std::size_t> CalendarView::keyboardOrder() const {
  std::vector<std::size_t> order;
  for (const Stop& stop : _stops) order.push_back(stop.index);
  return order;
}

bool CalendarView::focusEntry(std::size_t index) {
  _layoutNow();
  for (std::size_t i = 0; i < _stops.size(); ++i)
    if (_stops[i].index == index) {
      _setFocused(int(i), true);
      return true;
    }
  return false;
}

void CalendarView::_setFocused(int stop, bool reveal) {
  if (stop < 0 || std::size_t(stop) >= _stops.size()) return;
  _focused = stop;
  _focusKey = std::make_pair(_stops[std::size_t(stop)].index, _stops[std::size_t(stop)].start);
  if (reveal && _view != ViewKind::month) {
    const Rect& rect = _regions[_stops[std::size_t(stop)].region].rect;
    const double body = _bodyHeight(_laidOutHeight >= 0 ? _laidOutHeight : get_allocated_height());
    // An entry taller than the body is shown from its top. Otherwise the scroll moves just enough,
    // plus 8: with body 500 and scroll 0, an entry at 800 of height 50 gives 800 + 50 - 500 + 8 =
    // 358, so it ends 8 above the lower edge.
    if (rect.y < _scroll || rect.height > body) _scroll = rect.y - 8;
    else if (rect.y + rect.height > _scroll + body) _scroll = rect.y + rect.height - body + 8;
    _clampScroll();
  }
  queue_draw();
  if (has_focus()) entryFocused(GTK_WIDGET(gobj()), stop);
}

// The handler receives a region with this one entry even when the entry sits in a "more" region; a
// pointer tap there hands over the whole group.
void CalendarView::activateFocused() {
  if (_focused < 0 || std::size_t(_focused) >= _stops.size() || !_regionTapped) return;
  const Stop& stop = _stops[std::size_t(_focused)];
  _regionTapped(Region{_regions[stop.region].rect, {stop.index}, false});
}

// Callers set `_landing` first, since the layout made here is what consumes it.
void CalendarView::_page(int step) {
  if (step > 0) forward();
  else backward();
  _layoutNow();
}

// Steps through the stops in keyboard order and, past either end, turns the page and lands on the
// near end of the new one. With nothing focused yet, either direction first picks an entry in
// view.
void CalendarView::_moveVertically(int step) {
  _layoutNow();
  if (_focused < 0 && !_stops.empty()) {
    _landing = Landing::firstShown;
    _land();
    return;
  }
  const int next = _focused + step;
  if (_focused >= 0 && next >= 0 && next < int(_stops.size())) {
    _setFocused(next, true);
    return;
  }
  _landing = step > 0 ? Landing::first : Landing::last;
  _page(step);
}

// Only the week has columns to cross; elsewhere left and right act as up and down. In the week it
// looks for the entry nearest in time on the next day that has one, skipping empty days, and turns
// the page when no such day is left.
void CalendarView::_moveAcross(int step) {
  if (_view != ViewKind::week) {
    _moveVertically(step);
    return;
  }
  _layoutNow();
  if (_focused < 0) {
    if (!_stops.empty()) {
      _landing = Landing::firstShown;
      _land();
    } else {
      _landing = step > 0 ? Landing::leftmostNear : Landing::rightmostNear;
      _landingMinutes = std::int64_t(_scroll / _options.grid.slotHeight * 30);
      _page(step);
    }
    return;
  }
  const Stop& from = _stops[std::size_t(_focused)];
  // Copied out of `from` now, because `_page` can replace the contents of `_stops` that the
  // reference points into.
  const std::int64_t minutes = minutesOfDay(from.start);
  for (int column = from.column + step; column >= 0 && column < 7; column += step) {
    int chosen = -1;
    std::int64_t best = -1;
    for (std::size_t i = 0; i < _stops.size(); ++i) {
      if (_stops[i].column != column) continue;
      const std::int64_t distance = std::abs(minutesOfDay(_stops[i].start) - minutes);
      if (best < 0 || distance < best) best = distance, chosen = int(i);
    }
    if (chosen >= 0) {
      _setFocused(chosen, true);
      return;
    }
  }
  _landing = step > 0 ? Landing::leftmostNear : Landing::rightmostNear;
  _landingMinutes = minutes;
  _page(step);
}

void CalendarView::_moveDay(int days) {
  const Date day = addDays(_focusedDay, days);
  setDisplayDate(day);
  queue_draw();
}

std::string CalendarView::accessibleEntryName(int entry) const {
  if (entry < 0 || std::size_t(entry) >= _stops.size()) return {};
  return _source.accessibleText(_stops[std::size_t(entry)].index);
}

Rect CalendarView::accessibleEntryRect(int entry) const {
  if (entry < 0 || std::size_t(entry) >= _stops.size()) return {};
  return shownRect(_regions[_stops[std::size_t(entry)].region]);
}

void CalendarView::activateAccessibleEntry(int entry) {
  if (entry < 0 || std::size_t(entry) >= _stops.size()) return;
  _setFocused(entry, true);
  activateFocused();
}

bool CalendarView::on_key_press_event(GdkEventKey* event) {
  // Chords with Control, Alt or Super go to the base class, so that shortcuts are not taken for
  // moves.
  if (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK)) return Gtk::DrawingArea::on_key_press_event(event);
  const bool month = _view == ViewKind::month;
  switch (event->keyval) {
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
      if (month) _moveDay(-7);
      else _moveVertically(-1);
      return true;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
      if (month) _moveDay(7);
      else _moveVertically(1);
      return true;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
      if (month) _moveDay(-1);
      else _moveAcross(-1);
      return true;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
      if (month) _moveDay(1);
      else _moveAcross(1);
      return true;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
    case GDK_KEY_space:
    case GDK_KEY_KP_Space:
      if (month) {
        if (_dayTapped) _dayTapped(_focusedDay);
      } else {
        _layoutNow();
        activateFocused();
      }
      return true;
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up:
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down: {
      const int step = event->keyval == GDK_KEY_Page_Down || event->keyval == GDK_KEY_KP_Page_Down ? 1 : -1;
      if (month) {
        const Date shifted = addMonths(_focusedDay, step);
        // The day is cut to the length of the new month: from 31 January 2024, `shifted` is 1
        // February and the day before 1 March is the 29th, so the 29th is chosen.
        setDisplayDate({shifted.year, shifted.month, std::min(_focusedDay.day, addDays(addMonths(shifted, 1), -1).day)});
      } else {
        _landing = Landing::firstShown;
        _page(step);
      }
      return true;
    }
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home:
      if (_todayAction) _todayAction();
      else setDisplayDate(localDateOf(_clock.wallNow()));
      if (!month) {
        // The old focus is forgotten so that the layout does not restore it; `_dirty` forces that
        // layout even when today's page is already up, since otherwise the landing would stay
        // pending.
        _focusKey.reset();
        _focused = -1;
        _landing = Landing::firstShown;
        _dirty = true;
        _layoutNow();
      }
      queue_draw();
      return true;
    default: return Gtk::DrawingArea::on_key_press_event(event);
  }
}

bool CalendarView::on_focus_in_event(GdkEventFocus* event) {
  _layoutNow();
  // A first focus needs a target, so it picks an entry in view; a focus kept from before is only
  // announced, since `_setFocused` tells nobody while the view lacks the keyboard focus.
  if (_view != ViewKind::month && _focused < 0 && !_stops.empty()) {
    _landing = Landing::firstShown;
    _land();
  } else if (_focused >= 0) {
    entryFocused(GTK_WIDGET(gobj()), _focused);
  }
  queue_draw();
  return Gtk::DrawingArea::on_focus_in_event(event);
}

bool CalendarView::on_focus_out_event(GdkEventFocus* event) {
  queue_draw();
  return Gtk::DrawingArea::on_focus_out_event(event);
}

// A ring of the text colour around a ring of the surface: it stands out on any entry's fill
// and on the page alike.
void CalendarView::_paintFocus(const Cairo::RefPtr<Cairo::Context>& cr, double offset) {
  if (!has_focus() || _focused < 0 || std::size_t(_focused) >= _stops.size()) return;
  Rect rect = _regions[_stops[std::size_t(_focused)].region].rect;
  rect.y += offset;
  cr->save();
  cr->set_line_width(2);
  setColor(cr, _options.surfaceColor);
  // A line of width 2 on a path 1 inside covers the 2 pixels within the edge, and the one drawn
  // next, 1 outside, the 2 beyond it, so the rings meet at the entry's edge.
  roundedRectangle(cr, {rect.x + 1, rect.y + 1, std::max(0.0, rect.width - 2), std::max(0.0, rect.height - 2)}, 4);
  cr->stroke();
  setColor(cr, _options.textColor);
  roundedRectangle(cr, {rect.x - 1, rect.y - 1, rect.width + 2, rect.height + 2}, 5);
  cr->stroke();
  cr->restore();
}

// Lays out first, since the painters read `_regions` and `_rows`. The header comes after the body,
// and the progress bar after the header, whose fill would otherwise hide it.
void CalendarView::render(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) {
  _layout(width, height);
  setColor(cr, _options.surfaceColor);
  cr->paint();
  switch (_view) {
    case ViewKind::day:
    case ViewKind::week: _paintGrid(cr, width, height); break;
    case ViewKind::schedule: _paintSchedule(cr, width, height); break;
    case ViewKind::month: _paintMonth(cr, width, height); break;
  }
  _paintHeader(cr, width);
  if (_loads > 0) {
    setColor(cr, _options.accentColor);
    cr->rectangle(0, _options.headerHeight - kProgressHeight, width, kProgressHeight);
    cr->fill();
  }
}

void CalendarView::_paintHeader(const Cairo::RefPtr<Cairo::Context>& cr, int width) {
  setColor(cr, _options.surfaceColor);
  cr->rectangle(0, 0, width, _options.headerHeight);
  cr->fill();
  setColor(cr, _options.textColor);
  text(cr, _caption(_date, DateCaption::monthAndYear), 16, _options.headerHeight / 2 - 11, width - 2 * kArrowWidth - 32, 18,
       true);
  text(cr, "‹", width - 2 * kArrowWidth, _options.headerHeight / 2 - 14, kArrowWidth, 24, true, true);
  text(cr, "›", width - kArrowWidth, _options.headerHeight / 2 - 14, kArrowWidth, 24, true, true);
}

// Works on a copy moved to widget coordinates, so the builder paints where the region shows. The
// clip and the save and restore pair keep its drawing inside the region and its settings out of
// the next one.
void CalendarView::_paintRegion(const Cairo::RefPtr<Cairo::Context>& cr, const Region& region, double offset) {
  Region shown = region;
  shown.rect.y += offset;
  cr->save();
  cr->rectangle(shown.rect.x, shown.rect.y, shown.rect.width, shown.rect.height);
  cr->clip();
  if (_builder) {
    _builder(cr, shown);
  } else if (shown.more) {
    setColor(cr, (_options.accentColor & 0x00FFFFFF) | 0xCC000000);
    roundedRectangle(cr, shown.rect, 4);
    cr->fill();
    setColor(cr, 0xFFFFFFFF);
    text(cr, _options.moreText, shown.rect.x, shown.rect.y + shown.rect.height / 2 - 8, shown.rect.width, 12, false, true);
  } else {
    const CalendarItem item = _source.item(shown.indices.front());
    setColor(cr, item.color);
    roundedRectangle(cr, shown.rect, 4);
    cr->fill();
    setColor(cr, 0xFFFFFFFF);
    text(cr, item.subject, shown.rect.x + 4, shown.rect.y + 2, shown.rect.width - 8, 11);
  }
  cr->restore();
}

void CalendarView::_paintGrid(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) {
  const std::vector<Date> days = _shownDays();
  const double top = _options.headerHeight + kDayRowHeight;
  const double columnWidth = (width - _options.timeColumnWidth) / double(days.size());
  const double offset = top - _scroll;
  const double slot = _options.grid.slotHeight;

  cr->save();
  cr->rectangle(0, top, width, std::max(0, height) - top);
  cr->clip();
  for (std::size_t d = 0; d < days.size(); ++d) {
    if (_options.shadeWeekend && weekday(days[d]) >= 6) {
      setColor(cr, _options.weekendColor);
      cr->rectangle(_options.timeColumnWidth + d * columnWidth, top, columnWidth, height - top);
      cr->fill();
    }
  }
  setColor(cr, _options.lineColor);
  cr->set_line_width(1);
  for (int s = 0; s <= kSlotsPerDay; ++s) {
    // The half pixel centres a line of width 1 on one pixel row, so it stays sharp. Odd `s` is a
    // half hour and starts at the grid; full hours start 8 further left.
    const double y = std::round(offset + s * slot) + 0.5;
    if (y < top - 1 || y > height + 1) continue;
    cr->move_to(s % 2 ? _options.timeColumnWidth : _options.timeColumnWidth - 8, y);
    cr->line_to(width, y);
  }
  for (std::size_t d = 0; d <= days.size(); ++d) {
    const double x = std::round(_options.timeColumnWidth + d * columnWidth) + 0.5;
    cr->move_to(x, top);
    cr->line_to(x, height);
  }
  cr->stroke();
  setColor(cr, _options.textColor);
  for (int hour = 1; hour < 24; ++hour) {
    const double y = offset + hour * 2 * slot;
    if (y < top - 8 || y > height) continue;
    text(cr, _hourLabel(hour), 4, y - 7, _options.timeColumnWidth - 12, 11);
  }
  for (const Region& region : _regions) {
    if (region.rect.y + offset > height || region.rect.y + region.rect.height + offset < top) continue;
    _paintRegion(cr, region, offset);
  }
  _paintFocus(cr, offset);
  cr->restore();

  // The day row: weekday and date, the one shown today in the accent colour.
  const Date today = localDateOf(_clock.wallNow());
  for (std::size_t d = 0; d < days.size(); ++d) {
    setColor(cr, days[d] == today ? _options.accentColor : _options.textColor);
    text(cr, _caption(days[d], DateCaption::weekday) + " " + _caption(days[d], DateCaption::dayOfMonth),
         _options.timeColumnWidth + d * columnWidth, _options.headerHeight + 6, columnWidth, 13, days[d] == today, true);
  }
}

void CalendarView::_paintSchedule(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) {
  const double top = _options.headerHeight;
  const double offset = top - _scroll;
  cr->save();
  cr->rectangle(0, top, width, std::max(0, height) - top);
  cr->clip();
  // Counts entry rows only, in step with `_regions`, where `_layoutPage` put one region per entry
  // row in the same order. It has to advance for rows out of view too, or later rows would draw
  // another entry's region.
  std::size_t region = 0;
  for (const ScheduleRow& row : _rows) {
    const double y = row.y + offset;
    const bool visible = y + row.height >= top && y <= height;
    if (row.kind == ScheduleRow::Kind::monthHeader) {
      if (visible) {
        setColor(cr, _options.accentColor);
        text(cr, _caption(row.date, DateCaption::monthAndYear), 16, y + row.height / 2 - 11, width - 32, 19, true);
      }
      continue;
    }
    if (visible) {
      if (row.firstOfDay) {
        setColor(cr, _options.textColor);
        text(cr, _caption(row.date, DateCaption::weekday), 0, y + 8, _options.scheduleDayColumnWidth, 12, false, true);
        text(cr, _caption(row.date, DateCaption::dayOfMonth), 0, y + 24, _options.scheduleDayColumnWidth, 20, true, true);
      }
      _paintRegion(cr, _regions[region], offset);
    }
    ++region;
  }
  _paintFocus(cr, offset);
  cr->restore();
}

void CalendarView::_paintMonth(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) {
  const std::vector<Date> days = monthGrid(_date.year, _date.month);
  const double top = _options.headerHeight + kWeekdayRowHeight;
  const double cellWidth = width / 7.0;
  const double cellHeight = std::max(0.0, height - top) / 6.0;
  setColor(cr, _options.textColor);
  for (int i = 0; i < 7; ++i)
    text(cr, _caption(days[std::size_t(i)], DateCaption::weekday), i * cellWidth, _options.headerHeight + 4, cellWidth, 12,
         false, true);

  // Indicators: the entries starting on each shown day, in source order.
  const std::int64_t first = dayNumber(days.front());
  std::vector<std::vector<std::uint32_t>> colors(days.size());
  const std::size_t count = _source.count();
  const std::int64_t gridStart = localMidnight(days.front()), gridEnd = localMidnight(addDays(days.back(), 1));
  for (std::size_t i = 0; i < count; ++i) {
    const std::int64_t start = _source.span(i).first;
    if (start < gridStart || start >= gridEnd) continue;
    // Found through the local date rather than by dividing elapsed time, as a day of 23 or 25
    // hours in between would shift the cell.
    const std::int64_t cell = dayNumber(localDateOf(start)) - first;
    if (cell >= 0 && cell < std::int64_t(days.size())) colors[std::size_t(cell)].push_back(_source.item(i).color);
  }
  const Date today = localDateOf(_clock.wallNow());
  for (std::size_t c = 0; c < days.size(); ++c) {
    const double x = (c % 7) * cellWidth;
    const double y = top + double(c / 7) * cellHeight;
    setColor(cr, _options.lineColor);
    cr->set_line_width(1);
    cr->rectangle(std::round(x) + 0.5, std::round(y) + 0.5, cellWidth, cellHeight);
    cr->stroke();
    // Comparing months alone is enough: 42 days never reach the same month of another year.
    const bool inMonth = days[c].month == _date.month;
    setColor(cr, days[c] == today ? _options.accentColor
                                  : (inMonth ? _options.textColor : (_options.textColor & 0x00FFFFFF) | 0x61000000));
    char label[4];
    g_snprintf(label, sizeof label, "%d", days[c].day);
    text(cr, label, x, y + 4, cellWidth, 13, days[c] == today, true);
    if (has_focus() && days[c] == _focusedDay) {
      setColor(cr, _options.textColor);
      cr->set_line_width(2);
      roundedRectangle(cr, {x + 2, y + 2, cellWidth - 4, cellHeight - 4}, 4);
      cr->stroke();
    }
    const std::size_t shown = std::min<std::size_t>(colors[c].size(), kIndicators);
    for (std::size_t k = 0; k < shown; ++k) {
      setColor(cr, colors[c][k]);
      // Centres the row of dots, 10 apart: three stand at -10, 0 and 10 from the cell's middle,
      // four at -15, -5, 5 and 15.
      cr->arc(x + cellWidth / 2 + (double(k) - (shown - 1) / 2.0) * 10, y + cellHeight - 10, 3, 0, 2 * M_PI);
      cr->fill();
    }
  }
}

bool CalendarView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  render(cr, get_allocated_width(), get_allocated_height());
  return true;
}

void CalendarView::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::DrawingArea::on_size_allocate(allocation);
  _dirty = true;
}

bool CalendarView::on_scroll_event(GdkEventScroll* event) {
  if (_view == ViewKind::month) return false;
  double delta = 0;
  if (event->direction == GDK_SCROLL_SMOOTH) delta = event->delta_y * _options.grid.slotHeight;
  if (event->direction == GDK_SCROLL_DOWN) delta = _options.grid.slotHeight;
  if (event->direction == GDK_SCROLL_UP) delta = -_options.grid.slotHeight;
  _scroll += delta;
  _clampScroll();
  queue_draw();
  return true;
}

bool CalendarView::on_button_release_event(GdkEventButton* event) {
  const double x = event->x;
  const double y = event->y;
  const int width = get_allocated_width();
  if (y < _options.headerHeight) {
    if (x >= width - kArrowWidth) forward();
    else if (x >= width - 2 * kArrowWidth) backward();
    else if (_titleTapped) _titleTapped();
    return true;
  }
  if (_view == ViewKind::month) {
    const double top = _options.headerHeight + kWeekdayRowHeight;
    const double cellHeight = std::max(1.0, get_allocated_height() - top) / 6.0;
    if (y < top) return true;
    // The clamp catches a release outside the cells, such as x equal to the width, which would
    // give column 7.
    const int column = std::clamp(int(x / (width / 7.0)), 0, 6);
    const int row = std::clamp(int((y - top) / cellHeight), 0, 5);
    if (_dayTapped) _dayTapped(monthGrid(_date.year, _date.month)[std::size_t(row * 7 + column)]);
    return true;
  }
  const bool grid = _view == ViewKind::day || _view == ViewKind::week;
  if (grid && y < _options.headerHeight + kDayRowHeight) {
    const std::vector<Date> days = _shownDays();
    const double columnWidth = (width - _options.timeColumnWidth) / double(days.size());
    const int column = int((x - _options.timeColumnWidth) / columnWidth);
    if (column < 0 || column >= int(days.size())) return true;
    if (_dayTapped) _dayTapped(days[std::size_t(column)]);
    return true;
  }
  const double contentY = y - (_options.headerHeight + (grid ? kDayRowHeight : 0)) + _scroll;
  for (const Region& region : _regions) {
    if (contains(region.rect, x, contentY)) {
      // The region is passed on in content coordinates; `shownRect` gives its place in the widget.
      if (_regionTapped) _regionTapped(region);
      break;
    }
  }
  return true;
}

}  // namespace calendar_view
