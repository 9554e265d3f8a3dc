// The calendar view: a day or week time grid from 0:00 to 24:00 in 30-minute slots (entries side
// by side where they overlap, a "more" region where they do not fit), a schedule of the entries
// under month headings, and a six-week month page with indicators. One cairo widget; what an
// entry looks like is the caller's appointment builder, what it holds is the caller's source.
// It knows no texts of its own: the "more" region's text comes from the caller.
//
// When the shown dates change it tells the range listener and, when a load-more hook is set,
// starts it for that range and shows a thin progress bar until it ends; the source's change
// notification (`entriesChanged`) makes it read the entries again. A page's layout is kept
// until the entries change, so paging back and forth lays out each page once.
//
// By keyboard: the arrow keys move the focus between the shown entries (Up and Down in time,
// Left and Right to the neighbouring day of the week) and page on at the page's edges; Return
// or Space opens the focused entry as a tap would; Page Up and Page Down page; Home goes to
// today. The month view moves a focused day instead, which Return opens. The focused entry
// wears a ring while the view has the focus, and every shown entry is an accessible child.
#pragma once

#include <cairomm/context.h>
#include <gtkmm/drawingarea.h>
#include <pangomm/layout.h>

#include <cstdint>
#include <map>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/async/clock.h"
#include "platform/async/main_context.h"
#include "platform/async/task.h"
#include "platform/calendar_view/calendar_accessible.h"
#include "platform/calendar_view/calendar_layout.h"
#include "platform/calendar_view/calendar_source.h"

namespace calendar_view {

enum class ViewKind { day, week, schedule, month };

// A path of `r` with corners rounded by `radius` (at most half the shorter side), for builders.
void roundedRectangle(const Cairo::RefPtr<Cairo::Context>& cr, const Rect& r, double radius);

// The date texts the view draws: a month with its year, a weekday, a day of the month.
enum class DateCaption { monthAndYear, weekday, dayOfMonth };

struct CalendarOptions {
  std::vector<ViewKind> allowedViews{ViewKind::day, ViewKind::week, ViewKind::schedule, ViewKind::month};
  GridMetrics grid;
  ScheduleMetrics schedule;
  std::string moreText;                    // shown in the default look of a "more" region
  std::string timeLabelPattern = "%H:%M";  // the grid's hour labels, as g_date_time_format reads it
  // The grid's hour labels in the program's language; none: `timeLabelPattern` in the system's.
  std::function<std::string(int hour)> hourCaption;
  // The program's language for the date texts; none: the system locale's.
  std::function<std::string(const Date&, DateCaption)> dateCaption;
  bool shadeWeekend = true;
  double headerHeight = 56;
  double timeColumnWidth = 56;
  double scheduleDayColumnWidth = 64;
  int scheduleMonths = 3;  // from the month shown
  std::uint32_t surfaceColor = 0xFFFFFFFF;
  std::uint32_t textColor = 0xFF1C1B1F;
  std::uint32_t lineColor = 0x1F000000;
  std::uint32_t weekendColor = 0x0A000000;
  std::uint32_t accentColor = 0xFF2196F3;
};

// Texts laid out once and kept: each frame draws the same subjects, hours and dates again, and
// shaping them anew took most of a frame. Main loop only.
struct TextStyle {
  double size = 12;
  bool bold = false;
  bool centred = false;
  int maxLines = 1;
  int weight = 0;  // a Pango weight, over `bold` when set
};
// `value` at most `width` wide (one line, or `maxLines` wrapped, ended by an ellipsis), from the
// kept layouts.
Glib::RefPtr<Pango::Layout> laidOutText(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& value, double width,
                                        const TextStyle& style);

class CalendarView : public Gtk::DrawingArea, private EntryHost {
 public:
  // Draws one region into `cr` (clipped to the region's rectangle, in widget coordinates).
  using AppointmentBuilder = std::function<void(const Cairo::RefPtr<Cairo::Context>& cr, const Region& region)>;
  using LoadMore = std::function<async::Task<void>(std::int64_t start, std::int64_t end)>;
  using RangeListener = std::function<void(std::int64_t start, std::int64_t end)>;

  // Starts on today's date (of `clock`) in the first allowed view.
  CalendarView(const CalendarSource& source, CalendarOptions options = {}, async::Clock& clock = async::defaultClock());
  ~CalendarView() override;

  ViewKind view() const { return _view; }
  // A view that is not allowed is ignored.
  void setView(ViewKind view);
  Date displayDate() const { return _date; }
  void setDisplayDate(const Date& date);
  // One page forward or back: a day, a week, or a month.
  void forward();
  void backward();
  // Day and week: the grid's top at that time of day.
  void scrollToMinutes(int minutes);
  double scrollOffset() const { return _scroll; }

  void setAppointmentBuilder(AppointmentBuilder builder);
  void setLoadMore(LoadMore loadMore);
  void setRangeListener(RangeListener listener);
  // A tap on a date in the week header or on a month cell.
  void setDayTapped(std::function<void(const Date&)> tapped) { _dayTapped = std::move(tapped); }
  void setRegionTapped(std::function<void(const Region&)> tapped) { _regionTapped = std::move(tapped); }
  // A tap on the header's month title (the view's date-picker button).
  void setTitleTapped(std::function<void()> tapped) { _titleTapped = std::move(tapped); }
  // The Home key; none: today's date is shown.
  void setTodayAction(std::function<void()> action) { _todayAction = std::move(action); }

  // The entry with the keyboard focus, as a source position; none until a key or the focus
  // chose one, or when the page shows no entry.
  std::optional<std::size_t> focusedEntry() const;
  // The month view's focused day.
  Date focusedDay() const { return _focusedDay; }
  // Gives the keyboard focus to the entry at a source position shown on this page.
  bool focusEntry(std::size_t index);
  // Opens the focused entry as a tap would: the tapped region holds that entry alone.
  void activateFocused();
  // The shown page's entries in keyboard order (source positions).
  std::vector<std::size_t> keyboardOrder() const;

  // The source's change notification: the entries are read again and drawn.
  void entriesChanged();

  // The shown dates as UTC microseconds, from the first shown day's midnight to the end of the last.
  std::pair<std::int64_t, std::int64_t> visibleRange() const;
  bool loading() const { return _loads > 0; }
  // The regions of the last layout, in widget coordinates (grid regions before scrolling).
  const std::vector<Region>& regions() const { return _regions; }
  // Where a region of the last layout is shown now, in widget coordinates: below the header
  // and moved by the scrolling (it may lie outside the widget).
  Rect shownRect(const Region& region) const;

  // Lays out (when anything changed) and paints at the given size; the widget's draw calls it.
  void render(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_scroll_event(GdkEventScroll* event) override;
  bool on_button_release_event(GdkEventButton* event) override;
  bool on_key_press_event(GdkEventKey* event) override;
  bool on_focus_in_event(GdkEventFocus* event) override;
  bool on_focus_out_event(GdkEventFocus* event) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  // An entry as the keyboard reaches it: its source position, its region, its day column.
  struct Stop {
    std::size_t index = 0;
    std::size_t region = 0;
    int column = 0;
    std::int64_t start = 0;
  };
  // Where the focus lands once a new page is laid out.
  enum class Landing { none, firstShown, first, last, leftmostNear, rightmostNear };
  struct Page {
    std::vector<Region> regions;
    std::vector<ScheduleRow> rows;
    std::vector<Stop> stops;
  };

  int accessibleEntryCount() const override { return int(_stops.size()); }
  std::string accessibleEntryName(int entry) const override;
  Rect accessibleEntryRect(int entry) const override;
  bool accessibleEntryFocused(int entry) const override { return entry == _focused; }
  void focusAccessibleEntry(int entry) override { _setFocused(entry, true); }
  void activateAccessibleEntry(int entry) override;

  std::vector<Date> _shownDays() const;
  void _layoutNow();
  Page _layoutPage(int width, int height) const;
  void _land();
  void _setFocused(int stop, bool reveal);
  void _moveVertically(int step);
  void _moveAcross(int step);
  void _page(int step);
  void _moveDay(int days);
  void _paintFocus(const Cairo::RefPtr<Cairo::Context>& cr, double offset);
  void _rangeChanged();
  void _layout(int width, int height);
  void _paintGrid(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height);
  void _paintSchedule(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height);
  void _paintMonth(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height);
  void _paintHeader(const Cairo::RefPtr<Cairo::Context>& cr, int width);
  void _paintRegion(const Cairo::RefPtr<Cairo::Context>& cr, const Region& region, double offset);
  std::string _caption(const Date& date, DateCaption kind) const;
  const std::string& _hourLabel(int hour);
  double _bodyHeight(int height) const;
  double _contentHeight() const;
  void _clampScroll();
  static async::Task<void> _awaitLoad(async::LivenessGuard alive, CalendarView* view, async::Task<void> load);

  const CalendarSource& _source;
  async::Clock& _clock;
  CalendarOptions _options;
  ViewKind _view = ViewKind::day;
  Date _date;
  double _scroll = 0;
  AppointmentBuilder _builder;
  LoadMore _loadMore;
  RangeListener _rangeListener;
  std::function<void(const Date&)> _dayTapped;
  std::function<void(const Region&)> _regionTapped;
  std::function<void()> _titleTapped;
  std::function<void()> _todayAction;
  std::vector<Region> _regions;
  std::vector<ScheduleRow> _rows;
  std::vector<Stop> _stops;
  // Pages laid out since the entries last changed, by view, first shown day and size.
  std::map<std::tuple<int, std::int64_t, int, int>, Page> _pages;
  int _focused = -1;
  // The focused entry across layouts: its source position and start.
  std::optional<std::pair<std::size_t, std::int64_t>> _focusKey;
  Landing _landing = Landing::none;
  std::int64_t _landingMinutes = 0;
  Date _focusedDay;
  std::vector<std::string> _hourLabels;
  bool _dirty = true;
  bool _entriesChanged = true;
  int _laidOutWidth = -1;
  int _laidOutHeight = -1;
  int _loads = 0;
  std::size_t _countAtLoad = 0;
  async::Liveness _liveness;
};

}  // namespace calendar_view
