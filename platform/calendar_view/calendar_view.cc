#include "platform/calendar_view/calendar_view.h"

#include "platform/toolkit/cairo_shapes.h"

#include <glib.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <cmath>
#include <exception>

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
  auto layout = Pango::Layout::create(cr);
  Pango::FontDescription font;
  font.set_family("sans");
  font.set_absolute_size(size * PANGO_SCALE);
  if (bold) font.set_weight(Pango::WEIGHT_BOLD);
  layout->set_font_description(font);
  layout->set_text(value);
  layout->set_width(int(std::max(0.0, width) * PANGO_SCALE));
  layout->set_ellipsize(Pango::ELLIPSIZE_END);
  if (centred) layout->set_alignment(Pango::ALIGN_CENTER);
  cr->move_to(x, y);
  layout->show_in_cairo_context(cr);
}

std::string formatLocal(const Date& date, const char* pattern) {
  GTimeZone* zone = g_time_zone_new_local();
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

Date addMonths(const Date& date, int months) {
  const int index = date.year * 12 + (date.month - 1) + months;
  return {index / 12, index % 12 + 1, 1};
}

bool contains(const Rect& r, double x, double y) { return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height; }

}  // namespace

void roundedRectangle(const Cairo::RefPtr<Cairo::Context>& cr, const Rect& r, double radius) {
  toolkit::roundedRectangle(cr, r.x, r.y, r.width, r.height, radius);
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
    : _source(source), _clock(clock), _options(std::move(options)) {
  if (!_options.allowedViews.empty()) _view = _options.allowedViews.front();
  _date = localDateOf(_clock.wallNow());
  add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
  set_can_focus(true);
}

CalendarView::~CalendarView() = default;

void CalendarView::setView(ViewKind view) {
  if (view == _view ||
      std::find(_options.allowedViews.begin(), _options.allowedViews.end(), view) == _options.allowedViews.end())
    return;
  _view = view;
  _scroll = 0;
  entriesChanged();
  _rangeChanged();
}

void CalendarView::setDisplayDate(const Date& date) {
  if (date == _date) return;
  _date = date;
  entriesChanged();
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

void CalendarView::scrollToMinutes(int minutes) {
  _scroll = minutes / 30.0 * _options.grid.slotHeight;
  _clampScroll();
  queue_draw();
}

void CalendarView::setAppointmentBuilder(AppointmentBuilder builder) {
  _builder = std::move(builder);
  queue_draw();
}

void CalendarView::setLoadMore(LoadMore loadMore) {
  _loadMore = std::move(loadMore);
  _rangeChanged();
}

void CalendarView::setRangeListener(RangeListener listener) { _rangeListener = std::move(listener); }

void CalendarView::entriesChanged() {
  _dirty = true;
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

std::pair<std::int64_t, std::int64_t> CalendarView::visibleRange() const {
  const std::vector<Date> days = _shownDays();
  return {localMidnight(days.front()), localMidnight(addDays(days.back(), 1))};
}

void CalendarView::_rangeChanged() {
  const auto [start, end] = visibleRange();
  if (_rangeListener) _rangeListener(start, end);
  if (!_loadMore) return;
  ++_loads;
  queue_draw();
  async::spawn(_awaitLoad(_liveness.guard(), this, _loadMore(start, end)));
}

async::Task<void> CalendarView::_awaitLoad(async::LivenessGuard alive, CalendarView* view, async::Task<void> load) {
  std::exception_ptr failure;
  try {
    co_await std::move(load);
  } catch (...) {
    failure = std::current_exception();
  }
  if (alive) {
    --view->_loads;
    view->entriesChanged();
  }
  if (failure) std::rethrow_exception(failure);
}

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
  const int height = _laidOutHeight >= 0 ? _laidOutHeight : get_allocated_height();
  _scroll = std::clamp(_scroll, 0.0, std::max(0.0, _contentHeight() - _bodyHeight(height)));
}

void CalendarView::_layout(int width, int height) {
  if (!_dirty && width == _laidOutWidth && height == _laidOutHeight) return;
  _dirty = false;
  _laidOutWidth = width;
  _laidOutHeight = height;
  _regions.clear();
  _rows.clear();
  if (_view == ViewKind::month) return;

  const auto [rangeStart, rangeEnd] = visibleRange();
  std::vector<TimedEntry> entries;
  const std::size_t count = _source.count();
  for (std::size_t i = 0; i < count; ++i) {
    const CalendarItem item = _source.item(i);
    if (item.end < rangeStart || item.start >= rangeEnd) continue;
    entries.push_back({i, item.start, item.end});
  }

  if (_view == ViewKind::schedule) {
    _rows = scheduleRows(std::move(entries), _options.schedule);
    const double x = _options.scheduleDayColumnWidth + 8;
    for (const ScheduleRow& row : _rows)
      if (row.kind == ScheduleRow::Kind::entry)
        _regions.push_back({{x, row.y + 4, std::max(0.0, width - x - 8), row.height - 8}, {row.index}, false});
    _clampScroll();
    return;
  }

  const std::vector<Date> days = _shownDays();
  const double columnWidth = (width - _options.timeColumnWidth) / double(days.size());
  for (std::size_t d = 0; d < days.size(); ++d) {
    const double x = _options.timeColumnWidth + d * columnWidth;
    for (Region& region : layoutDay(entries, days[d], std::max(1.0, columnWidth - 2), _options.grid)) {
      region.rect.x += x + 1;
      _regions.push_back(std::move(region));
    }
  }
  _clampScroll();
}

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
    text(cr, hourLabel(hour, _options.timeLabelPattern), 4, y - 7, _options.timeColumnWidth - 12, 11);
  }
  for (const Region& region : _regions) {
    if (region.rect.y + offset > height || region.rect.y + region.rect.height + offset < top) continue;
    _paintRegion(cr, region, offset);
  }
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
  for (std::size_t i = 0; i < count; ++i) {
    const CalendarItem item = _source.item(i);
    const std::int64_t cell = dayNumber(localDateOf(item.start)) - first;
    if (cell >= 0 && cell < std::int64_t(days.size())) colors[std::size_t(cell)].push_back(item.color);
  }
  const Date today = localDateOf(_clock.wallNow());
  for (std::size_t c = 0; c < days.size(); ++c) {
    const double x = (c % 7) * cellWidth;
    const double y = top + double(c / 7) * cellHeight;
    setColor(cr, _options.lineColor);
    cr->set_line_width(1);
    cr->rectangle(std::round(x) + 0.5, std::round(y) + 0.5, cellWidth, cellHeight);
    cr->stroke();
    const bool inMonth = days[c].month == _date.month;
    setColor(cr, days[c] == today ? _options.accentColor
                                  : (inMonth ? _options.textColor : (_options.textColor & 0x00FFFFFF) | 0x61000000));
    char label[4];
    g_snprintf(label, sizeof label, "%d", days[c].day);
    text(cr, label, x, y + 4, cellWidth, 13, days[c] == today, true);
    const std::size_t shown = std::min<std::size_t>(colors[c].size(), kIndicators);
    for (std::size_t k = 0; k < shown; ++k) {
      setColor(cr, colors[c][k]);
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
      if (_regionTapped) _regionTapped(region);
      break;
    }
  }
  return true;
}

}  // namespace calendar_view
