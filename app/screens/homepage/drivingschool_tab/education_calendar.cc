#include "screens/homepage/drivingschool_tab/education_calendar.h"

#include <glibmm/markup.h>
#include <gdkmm/general.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <cmath>
#include <cstdio>
#include <tuple>

#include "frame/appearance.h"
#include "frame/theme.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/cairo_shapes.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/auto_shrink_label.h"
#include "platform/toolkit/curves.h"
#include "platform/toolkit/drawn_parts.h"
#include "platform/toolkit/overlay_focus.h"
#include "platform/toolkit/shared_css.h"
#include "provider/api/api_provider.h"
#include "screens/homepage/drivingschool_tab/appointment_icon_row.h"
#include "screens/homepage/drivingschool_tab/booking_entry.h"
#include "screens/homepage/drivingschool_tab/appointment_row_view.h"
#include "screens/homepage/drivingschool_tab/student_appointment_pages.h"
#include "ui/format/formats.h"
#include "ui/widgets/open_container.h"
#include "widgets/home/driving_school_colors.h"
#include "widgets/tavik/material_icons.h"

namespace homepage::drivingschool_tab {

namespace {

using toolkit::Color;

constexpr Color kNearWhite(0xFFFFFBFF);
// Rows built beyond the view on each side, so a scroll step finds them ready.
constexpr int kBuildAhead = 120;
// The most entries made in one turn of the main loop (fewer once the turn's time is spent).
constexpr std::size_t kEntriesPerSlice = 1000;

// The list's grey texts, readable on the light and the dark surface alike.
Color mutedText(const CardTheme& theme) { return toolkit::lerpColor(theme.onSurface, theme.cardColor, 0.35); }

// Rows come and go while scrolling, their colours repeat.
void style(Gtk::Widget& widget, const std::string& css) {
  toolkit::addSharedCss(widget, css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 3);
}

// A row fills the list's width: its margins are part of that width, not added to it (a row
// as wide as the list plus its margins ran past the list's right edge).
void sizeRow(Gtk::Widget& row, int width, int height) {
  row.set_size_request(std::max(width - row.get_margin_start() - row.get_margin_end(), 1), height);
}

}  // namespace

EducationCalendar::EducationCalendar(provider::ApiProvider& provider,
                                     std::shared_ptr<const models::V2StudentEducation> education,
                                     EducationCalendarOptions options)
    : _provider(provider),
      _education(std::move(education)),
      _options(options),
      _scrollAnimation(std::chrono::milliseconds(350), std::make_unique<toolkit::FrameTicker>(*this)) {
  if (_options.scrollable) {
    _scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    _scroller.add(_canvas);
    add(_scroller);
    _scroller.get_vadjustment()->signal_value_changed().connect([this] {
      _fillView();
      _updatePinned();
      _updateJumpDown();
    });
    // A view grown or shrunk (the window's height) shows other rows, and others are wholly in
    // it. It changes while the scroller is laid out, where rows put in would get no place.
    _scroller.get_vadjustment()->signal_changed().connect([this] {
      const int page = static_cast<int>(_scroller.get_vadjustment()->get_page_size());
      if (page != _pageSize) {
        _pageSize = page;
        _pendingFill.schedule([this] { _fillView(); });
      }
      _updateJumpDown();
    });
    // Always shown (an overlay child shown late may get no window of its own); without a
    // pinned section it is empty and given no height.
    _pinned.set_valign(Gtk::ALIGN_START);
    add_overlay(_pinned);
    set_overlay_pass_through(_pinned, true);

    const std::string jump = intl::intl("Nach unten springen");
    // In the button's own text colour, which the theme sets against its fill in light and dark.
    _jumpDownButton.add(*tavik::iconImage("arrow_downward", 24));
    _jumpDownButton.get_style_context()->add_class("suggested-action");
    _jumpDownButton.get_style_context()->add_class("circular");
    _jumpDownButton.set_tooltip_text(jump);
    toolkit::setAccessible(_jumpDownButton, jump, ATK_ROLE_PUSH_BUTTON);
    _jumpDownButton.signal_clicked().connect([this] { _animateToEnd(); });
    _jumpDownRevealer.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_CROSSFADE);
    _jumpDownRevealer.set_transition_duration(200);
    _jumpDownRevealer.add(_jumpDownButton);
    _jumpDownRevealer.set_halign(Gtk::ALIGN_END);
    _jumpDownRevealer.set_valign(Gtk::ALIGN_END);
    _jumpDownRevealer.set_margin_end(16);
    _jumpDownRevealer.set_margin_bottom(16);
    add_overlay(_jumpDownRevealer);
    toolkit::tabInPlaceOrder(*this);
    _jumpDownButton.set_can_focus(false);  // until it is shown
    _scrollAnimation.signalValue().connect([this] {
      const double t = toolkit::curves::easeOutCubic().transform(_scrollAnimation.value());
      _scroller.get_vadjustment()->set_value(_scrollFrom + (_scrollTo - _scrollFrom) * t);
    });
    signal_get_child_position().connect(
        [this](Gtk::Widget* child, Gdk::Rectangle& allocation) {
          if (child != &_pinned) return false;
          if (_pinnedSection >= _layout.sectionStarts.size()) {
            allocation = Gdk::Rectangle(0, 0, get_allocated_width(), 0);
            return true;
          }
          const int height = headingHeight(_options.compactHeaders);
          const int top = static_cast<int>(_scroller.get_vadjustment()->get_value());
          int y = 0;
          if (_pinnedSection + 1 < _layout.sectionStarts.size())
            y = std::min(0, _layout.sectionStarts[_pinnedSection + 1] - top - height);
          allocation = Gdk::Rectangle(0, y, get_allocated_width(), height);
          return true;
        },
        false);
  } else {
    add(_canvas);
  }
  _subscriptions.add(_provider.addListener([this] { _rebuild(false); }));
  // The colours are the theme's: a change of light or dark builds the rows again.
  _subscriptions.add(frame::themePreferenceProvider().addListener([this] { _rebuild(false); }));
  _rebuild();
  show_all();
}

EducationCalendar::~EducationCalendar() { _dropRows(); }

void EducationCalendar::setEducation(std::shared_ptr<const models::V2StudentEducation> education) {
  if (education == _education) return;
  _education = std::move(education);
  // A pass still making the former overview's entries stops here and installs nothing.
  _making = {};
  _appointmentsMade = false;
  _appointments.clear();
  _rebuild();
}

async::Task<void> EducationCalendar::_makeAppointments(std::shared_ptr<const models::V2StudentEducation> education,
                                                       AppointmentContext context, std::int64_t now) {
  learning_algorithm::SliceBudget budget(kEntriesPerSlice);
  auto entries = co_await parseAppointmentsInTurns(std::move(context), education, _options.showReservedLabel, &budget);
  // Resumed on a later turn, the pass has used that turn: what is left gets one of its own.
  if (!_startingMake) co_await async::nextTurn();
  entries = applyCourseLessonVisibility(std::move(entries), *education, _options.showAllCourseLessons,
                                        _options.collapseSuggestions, now);
  if (!_startingMake) co_await async::nextTurn();
  if (education != _education) co_return;
  _appointments = std::move(entries);
  _appointmentsMade = true;
  // Made on a later turn: the rows follow now. Made at once, the rebuild that started it goes on.
  if (!_startingMake) _rebuild();
}

void EducationCalendar::_rebuild(bool always) {
  const auto theme = home::themeAround(*this);
  // Today's number in the near-white on the primary circle, unless a dark theme's light primary
  // would swallow it.
  const CardTheme cardTheme{theme.scheme.onSurface, theme.cardColor, theme.primaryColor,
                            frame::readableOn(theme.primaryColor, kNearWhite, theme.scheme.onPrimary)};
  const auto& student = _provider.student;
  const auto* school = student && student->drivingSchool ? student->drivingSchool.get() : nullptr;
  std::vector<Color> worstFirst;
  if (school && school->learningAlgorithm) {
    worstFirst = home::DrivingSchoolColors::regularCompartmentsColors(*school->learningAlgorithm, theme);
    std::reverse(worstFirst.begin(), worstFirst.end());
  }
  const SchoolColors colors = schoolColors(worstFirst, theme.brightness == toolkit::Brightness::dark);
  auto colorScheme = school && school->whiteLabel ? school->whiteLabel->appointmentsColorScheme : nullptr;
  const auto language = _provider.language();
  const std::string languageId = language ? language->id : "de";
  const std::int64_t now = records::now().micros;

  const bool bookingFeature = _provider.isFeatureEnabled(provider::features::drivingLessonBooking);
  std::vector<std::shared_ptr<models::V2BookingService>> services;
  if (bookingFeature && !_provider.isEmployee() && _provider.bookingServices)
    services.assign(_provider.bookingServices->begin(), _provider.bookingServices->end());
  auto hasSlots = [this](const models::V2BookingService& service) {
    auto it = _provider.bookingSlots.find({service.id, std::nullopt});
    return !(it != _provider.bookingSlots.end() && it->second && it->second->available && it->second->slots.empty());
  };
  auto openLessons = _education ? openDrivingLessonRows(*_education, services, hasSlots)
                                : std::vector<OpenDrivingLessonRow>{};

  // The provider tells of every change in the program, the chat's as well as the bookings': one
  // that leaves all the rows show as they are keeps them, as making a school year's rows again
  // holds the main loop for longer than a frame.
  if (!always && _laidOut && cardTheme == _theme && colors == _schoolColors && colorScheme == _colorScheme &&
      languageId == _language && bookingFeature == _bookingFeature && !services.empty() == _bookingServices &&
      openLessons == _openLessons && isViennaToday(timeToAustria(records::Instant::utc(_now)), now))
    return;
  if (_education && !_appointmentsMade) {
    // A school year's entries are made over several turns, a small overview's within this one;
    // until they are made the rows shown stay as they are.
    if (!_making.valid()) {
      _making = _makeAppointments(_education, appointmentContextOf(_provider), now);
      _startingMake = true;
      _making.start();
      _startingMake = false;
    }
    if (!_appointmentsMade) return;
  }
  _theme = cardTheme;
  _schoolColors = colors;
  _colorScheme = std::move(colorScheme);
  _language = languageId;
  _now = now;
  _bookingFeature = bookingFeature;
  _bookingServices = !services.empty();
  _openLessons = std::move(openLessons);
  _laidOut = true;

  _groups = groupAppointments(_language, _appointments, _now);
  _weekdays.clear();
  _titleSizes.clear();
  _titleFont.reset();

  _layout = layoutCalendar(_groups, _openLessons.size(), {_options.compactHeaders, _bookingServices, _bookingFeature});
  // The page's floating booking button takes the bottom corner, in the space kept free at the
  // list's end: the jump-down button stands above that space.
  if (_options.scrollable) _jumpDownRevealer.set_margin_bottom(16 + (_bookingFeature ? kBookingButtonSpace : 0));

  _dropRows();
  _pinnedSection = static_cast<std::size_t>(-1);
  _canvas.set_size(std::max(_width, 1), _layout.height);
  if (!_options.scrollable) _canvas.set_size_request(-1, _layout.height);
  _fillView();
  _updatePinned();
  if (_options.scrollable && !_initialJumpDone) {
    _pendingJump.schedule([this] { _initialJump(); });
  }
}

void EducationCalendar::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Overlay::on_size_allocate(allocation);
  if (allocation.get_width() == _width) return;
  _width = allocation.get_width();
  _canvas.set_size(std::max(_width, 1), _layout.height);
  for (auto& [index, widget] : _built) sizeRow(*widget, _width, _layout.rows[index].height);
  for (auto& [index, hero] : _heroes) _placeHero(index);
  _pendingJump.schedule([this] {
    _fillView();
    _updatePinned();
    if (_options.scrollable && !_initialJumpDone) _initialJump();
  });
}

void EducationCalendar::_dropRows() {
  _openingRow.reset();
  _pressedRow.reset();
  while (!_heroes.empty()) _dropHero(_heroes.begin()->first);
  for (auto* widget : _spareRows) {
    _canvas.remove(*widget);
    delete widget;
  }
  _spareRows.clear();
  for (auto& [index, widget] : _built) {
    _canvas.remove(*widget);
    delete widget;
  }
  _built.clear();
}

void EducationCalendar::_fillView() {
  if (_width <= 0) return;
  int top = 0, bottom = _layout.height;
  if (_options.scrollable) {
    const auto adjustment = _scroller.get_vadjustment();
    const int view = std::max(1, static_cast<int>(adjustment->get_page_size()));
    top = static_cast<int>(adjustment->get_value()) - kBuildAhead;
    bottom = static_cast<int>(adjustment->get_value()) + view + kBuildAhead;
  }
  const auto [first, last] = rowsInView(_layout, top, bottom);
  // Appointment rows that leave are kept for those that come; one with the focus is not, so
  // that the focus never moves to another appointment.
  std::vector<Gtk::Widget*> leaving;
  for (auto it = _built.begin(); it != _built.end();) {
    if (it->first < first || it->first >= last) {
      if (_openingRow == it->first) _openingRow.reset();
      _dropHero(it->first);
      if (dynamic_cast<RowView*>(it->second) && !it->second->has_focus() && it->second != _canvas.get_focus_child()) {
        leaving.push_back(it->second);
      } else {
        _canvas.remove(*it->second);
        delete it->second;
      }
      it = _built.erase(it);
    } else {
      ++it;
    }
  }
  for (std::size_t i = first; i < last; ++i) {
    if (_built.count(i)) continue;
    const CalendarRow& row = _layout.rows[i];
    Gtk::Widget* widget = nullptr;
    if (row.kind == CalendarRow::Kind::appointment && (!leaving.empty() || !_spareRows.empty())) {
      auto& from = leaving.empty() ? _spareRows : leaving;
      widget = _appointmentRow(row, from.back());
      from.pop_back();
      sizeRow(*widget, _width, row.height);
      _canvas.move(*widget, 0, row.y);
      widget->show();
    } else {
      widget = _buildRow(row);
      sizeRow(*widget, _width, row.height);
      _canvas.put(*widget, 0, row.y);
      widget->show_all();
    }
    _built[i] = widget;
    ++_rowsBuiltInAll;
  }
  for (auto* widget : leaving) {
    widget->hide();
    _spareRows.push_back(widget);
  }
  _markRowsInView();
}

// An appointment's row ends with the gap to the next; its card is what must be seen.
int EducationCalendar::_rowHeight(std::size_t index) const {
  const CalendarRow& row = _layout.rows[index];
  return row.kind == CalendarRow::Kind::appointment ? std::min(row.height, kAppointmentCardHeight) : row.height;
}

bool EducationCalendar::_wholeInView(std::size_t index) const {
  const auto [top, bottom] = _clearView();
  const CalendarRow& row = _layout.rows[index];
  return row.y >= top && row.y + _rowHeight(index) <= bottom;
}

void EducationCalendar::_markRowsInView() {
  for (auto& [index, widget] : _built) {
    const CalendarRow& row = _layout.rows[index];
    const bool inView = _wholeInView(index);
    if (auto* view = dynamic_cast<RowView*>(widget)) {
      view->setInView(inView);
    } else if (row.kind == CalendarRow::Kind::openLesson) {
      // The row's bookable plate.
      for (auto* child : static_cast<Gtk::Container*>(widget)->get_children())
        if (auto* plate = dynamic_cast<Gtk::Button*>(child)) plate->set_can_focus(inView || plate->has_focus());
    }
  }
}

bool EducationCalendar::_focusable(std::size_t index) const {
  const CalendarRow& row = _layout.rows[index];
  if (row.kind == CalendarRow::Kind::openLesson) return _openLessons[row.index].bookable;
  if (row.kind != CalendarRow::Kind::appointment) return false;
  if (_heroes.count(index)) return true;
  const Appointment& appointment = _groups[row.section].second[row.index];
  return appointment.type != AppointmentType::todayNothing && static_cast<bool>(appointmentPage(_provider, appointment));
}

std::pair<int, int> EducationCalendar::_clearView() const {
  if (!_options.scrollable) return {0, _layout.height};
  const auto adjustment = _scroller.get_vadjustment();
  const int value = static_cast<int>(adjustment->get_value());
  const int page = static_cast<int>(adjustment->get_page_size());
  // Scrolled, the month's heading is pinned over the top; the page's booking button floats over
  // the bottom.
  const int top = value + (value > 0 && !_layout.sectionStarts.empty() ? headingHeight(_options.compactHeaders) : 0);
  const int bottom = value + page - (_bookingFeature ? kBookingButtonSpace : 0);
  return {top, std::max(bottom, top + 1)};
}

void EducationCalendar::_showRow(std::size_t index) {
  if (!_options.scrollable || index >= _layout.rows.size()) return;
  const auto adjustment = _scroller.get_vadjustment();
  const CalendarRow& row = _layout.rows[index];
  const int value = static_cast<int>(adjustment->get_value());
  const auto [top, bottom] = _clearView();
  const int heading = headingHeight(_options.compactHeaders);
  int target = value;
  if (row.y < top) target = row.y - heading;
  else if (row.y + _rowHeight(index) > bottom) target = value + (row.y + _rowHeight(index) - bottom);
  // Near the top no heading is pinned: the row may then stand right under the list's edge.
  if (target < heading && row.y < heading + row.height) target = std::min(target, 0);
  target = std::clamp(target, 0, std::max(0, static_cast<int>(adjustment->get_upper() - adjustment->get_page_size())));
  if (target != value) adjustment->set_value(target);
}

std::optional<std::size_t> EducationCalendar::_rowOf(const Gtk::Widget* child) const {
  if (!child) return std::nullopt;
  for (const auto& [index, widget] : _built)
    if (widget == child) return index;
  for (const auto& [index, hero] : _heroes)
    if (hero == child) return index;
  return std::nullopt;
}

std::optional<bool> EducationCalendar::_moveFocus(Gtk::DirectionType direction) {
  int step = 0;
  switch (direction) {
    case Gtk::DIR_TAB_FORWARD:
    case Gtk::DIR_DOWN: step = 1; break;
    case Gtk::DIR_TAB_BACKWARD:
    case Gtk::DIR_UP: step = -1; break;
    default: return std::nullopt;
  }
  // Tab goes through the rows one sees and then on out of the list, as a school year of rows
  // must not stand between the keyboard and the controls after it; the arrow keys go on
  // through the whole list.
  const bool tab = direction == Gtk::DIR_TAB_FORWARD || direction == Gtk::DIR_TAB_BACKWARD;
  const std::size_t count = _layout.rows.size();
  if (count == 0 || _width <= 0) return false;
  // The row that holds the focus now, if the focus is inside the list.
  std::optional<std::size_t> current;
  Gtk::Widget* child = _canvas.get_focus_child();
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  Gtk::Widget* focus = window ? window->get_focus() : nullptr;
  if (child && focus && (focus == child || focus->is_ancestor(*child))) current = _rowOf(child);
  if (current && child->child_focus(direction)) return true;  // within a row of several controls
  std::size_t at = 0;
  if (current) {
    if ((step < 0 && *current == 0) || (step > 0 && *current + 1 >= count)) return false;
    at = *current + step;
  } else {
    // Entering, at the first row one sees from the side the focus comes from.
    const auto [top, bottom] = _clearView();
    const auto [first, last] = rowsInView(_layout, top, bottom);
    at = step > 0 ? std::min(first, count - 1) : (last > 0 ? last - 1 : 0);
  }
  for (;; at += step) {
    const bool inView = _wholeInView(at);
    if (tab && !inView) {
      const auto [top, bottom] = _clearView();
      const CalendarRow& row = _layout.rows[at];
      if (step > 0 ? row.y + row.height > bottom : row.y < top) return false;  // past the view's edge
    }
    if (_focusable(at) && (!tab || inView)) {
      _showRow(at);
      _fillView();
      auto hero = _heroes.find(at);
      auto built = _built.find(at);
      Gtk::Widget* target = hero != _heroes.end() ? hero->second : built != _built.end() ? built->second : nullptr;
      return target && target->child_focus(direction);
    }
    if ((step < 0 && at == 0) || (step > 0 && at + 1 >= count)) return false;
  }
}

Gtk::Widget* EducationCalendar::_buildRow(const CalendarRow& row) {
  switch (row.kind) {
    case CalendarRow::Kind::monthHeading:
    case CalendarRow::Kind::openHeading: return _heading(row.section, false);
    case CalendarRow::Kind::appointment: return _appointmentRow(row);
    case CalendarRow::Kind::openLesson: return _openLessonRow(_openLessons[row.index]);
  }
  return new Gtk::Box();
}

Gtk::Widget* EducationCalendar::_heading(std::size_t section, bool pinned) {
  const bool open = section >= _groups.size();
  const std::string title = open ? intl::intl("Offene Fahrlektionen") : _groups[section].first;
  auto* heading = new HeadingView(get_pango_context(), open ? "radio_button_unchecked" : "calendar_today", title,
                                  static_cast<int>(_options.horizontalPadding) + 8, _theme);
  heading->set_size_request(-1, headingHeight(_options.compactHeaders));
  toolkit::setAccessible(*heading, title, pinned ? ATK_ROLE_HEADER : ATK_ROLE_HEADING);
  return heading;
}

Gtk::Widget* EducationCalendar::_appointmentRow(const CalendarRow& row, Gtk::Widget* reuse) {
  const Appointment& appointment = _groups[row.section].second[row.index];
  auto* view = static_cast<RowView*>(_appointmentCard(appointment, false, reuse));
  view->set_margin_start(static_cast<int>(_options.horizontalPadding));
  view->set_margin_end(16);
  if (row.firstOfDay) {
    // One weekday name per day of the week: formatting builds a formatter each time.
    auto& weekday = _weekdays[appointment.start.get_day_of_week()];
    if (weekday.empty()) {
      static const ui::DatePattern weekdayPattern("E");
      weekday = weekdayPattern.format(appointment.start, _language);
    }
    view->setDay(weekday, std::to_string(appointment.start.get_day_of_month()), isViennaToday(appointment.start, _now),
                 _theme);
  }
  // A card with a page of its own opens it, by pointer or keyboard, growing into it. The
  // transform's container is made only then: built for every row it costs more than the row.
  if (appointment.type != AppointmentType::todayNothing && appointmentPage(_provider, appointment)) {
    const std::size_t index = static_cast<std::size_t>(&row - _layout.rows.data());
    view->setActivation([this, index] { _openAppointment(index); });
    toolkit::setAccessible(*view, toolkit::accessibleName(*view), ATK_ROLE_PUSH_BUTTON);
  }
  if (reuse) view->refresh();
  return view;
}

Gtk::Widget* EducationCalendar::_appointmentCard(const Appointment& appointment, bool cardOnly, Gtk::Widget* reuse) {
  const auto context = get_pango_context();
  auto make = [&](std::optional<Color> fill, std::optional<Color> border) {
    if (!reuse) return new RowView(context, cardOnly, fill, border);
    auto* view = static_cast<RowView*>(reuse);
    view->reset(fill, border);
    return view;
  };
  if (appointment.type == AppointmentType::todayNothing) {
    auto* card = make(std::nullopt, std::nullopt);
    card->setNote(intl::intl("Keine Termine"), mutedText(_theme));
    toolkit::setAccessibleName(*card, intl::intl("Keine Termine"));
    return card;
  }
  const AppointmentDisplayColors colors = displayColors(appointment, _theme, _schoolColors, _colorScheme.get());
  auto* card = make(colors.background, colors.border);
  if (appointment.state != AppointmentState::info)
    card->setIcon(isPendingBooking(appointment) ? "hourglass" : appointment.icon.value_or("add"), iconColorOf(colors));
  // The title shrinks from 14 to 11 before it is cut. The size is chosen once here, for the
  // card's known width: measuring it on every layout would do it for every row each time the
  // list places a new one.
  const int iconWidth = appointment.state != AppointmentState::info ? 22 + 12 : 0;
  const int textWidth = _width - static_cast<int>(_options.horizontalPadding) - 32 - 16 - 16 - 24 - iconWidth;
  auto& titleSize = _titleSizes[{appointment.title, textWidth}];
  if (titleSize == 0) {
    if (!_titleFont) {
      _titleFont = get_style_context()->get_font();
      _titleFont->set_weight(Pango::WEIGHT_BOLD);
    }
    auto measure = Pango::Layout::create(context);
    measure->set_text(appointment.title);
    Pango::FontDescription font = *_titleFont;
    measure->set_wrap(Pango::WRAP_WORD_CHAR);
    measure->set_width(std::max(textWidth, 1) * PANGO_SCALE);
    titleSize = toolkit::chooseFontSize(
                    [&](double size) {
                      font.set_absolute_size(size * PANGO_SCALE);
                      measure->set_font_description(font);
                      return measure->get_line_count();
                    },
                    1, 14, 11)
                    .fontSize;
  }
  card->setTitle(appointment.title, colors.foreground,
                 " weight=\"bold\" size=\"" + std::to_string(static_cast<int>(titleSize * 1024 * 0.75)) + "\"");
  const auto second = appointmentSecondLine(appointment);
  if (second) card->setSecond(*second, colors.foreground);
  if (const auto chip = appointmentChip(appointment, _options.showAllCourseLessons)) {
    Color fill = chip->missed ? _schoolColors.red : (colors.border ? *colors.border : kNearWhite);
    Color text = chip->missed || colors.border ? kNearWhite : Color(0xDE000000);
    const std::string shown = chip->text == "Vorschlag" ? chip->text
                                                        : intl::intl(intl::IntlText(std::string_view(chip->text)));
    card->setChip(shown, text, fill);
  }
  toolkit::setAccessibleName(*card, appointment.title + (second ? ", " + *second : std::string()));
  return card;
}

void EducationCalendar::_openAppointment(std::size_t index) {
  auto built = _built.find(index);
  if (built == _built.end() || _openingRow || _heroes.count(index)) return;
  auto* row = dynamic_cast<RowView*>(built->second);
  const CalendarRow& place = _layout.rows[index];
  const Appointment& appointment = _groups[place.section].second[place.index];
  const auto page = appointmentPage(_provider, appointment);
  if (!row || !page) return;
  // The same card inside the transform's container, over the row's own card; it opens once it
  // has been drawn, as the transform starts from its picture.
  auto* card = Gtk::manage(_appointmentCard(appointment, true));
  ui::AnimatedHeroContainerOptions options;
  options.openPage = page;
  options.closedRadius = 8;
  options.closedColor = Color(0x00000000);
  auto* hero = new ui::AnimatedHeroContainer(card, options);
  const std::string name = toolkit::accessibleName(*card);
  if (hero->inkWell()) toolkit::setAccessible(*hero->inkWell(), name, ATK_ROLE_PUSH_BUTTON);
  const bool focused = row->has_focus();
  _heroes[index] = hero;
  _placeHero(index);
  hero->show_all();
  row->setCardShown(false);
  if (focused && hero->inkWell()) hero->inkWell()->grab_focus();
  _openingRow = index;
  hero->signal_draw().connect(
      [this, index](const Cairo::RefPtr<Cairo::Context>&) {
        if (_openingRow == index)
          _pendingOpen.schedule([this, index] {
            _openingRow.reset();
            if (auto at = _heroes.find(index); at != _heroes.end())
              static_cast<ui::AnimatedHeroContainer*>(at->second)->container().openContainer();
          });
        return false;
      },
      true);
}

void EducationCalendar::_placeHero(std::size_t index) {
  auto it = _heroes.find(index);
  if (it == _heroes.end()) return;
  const int x = static_cast<int>(_options.horizontalPadding) + RowView::kCardX;
  it->second->set_size_request(std::max(_width - x - 16, 1), kAppointmentCardHeight);
  if (it->second->get_parent()) _canvas.move(*it->second, x, _layout.rows[index].y);
  else _canvas.put(*it->second, x, _layout.rows[index].y);
}

void EducationCalendar::_dropHero(std::size_t index) {
  auto it = _heroes.find(index);
  if (it == _heroes.end()) return;
  _canvas.remove(*it->second);
  delete it->second;
  _heroes.erase(it);
}

Gtk::Widget* EducationCalendar::_openLessonRow(const OpenDrivingLessonRow& lesson) {
  auto* outer = new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0);
  outer->set_margin_start(static_cast<int>(_options.horizontalPadding));
  outer->set_margin_end(16);
  auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  auto* amount = markupLabel(formatLessonAmount(lesson.amount), _theme.onSurface, " size=\"12000\"");
  amount->set_size_request(28, -1);
  amount->set_xalign(1);
  line->pack_start(*amount, false, false);
  line->pack_start(*markupLabel("x", _theme.onSurface), false, false);
  const std::string description = shortLessonDescription(lesson.description);
  auto* name = markupLabel(description, _theme.onSurface);
  name->set_ellipsize(Pango::ELLIPSIZE_END);
  line->pack_start(*name, true, true);
  const std::string accessible = formatLessonAmount(lesson.amount) + " x " + description;
  if (lesson.bookable) {
    line->pack_end(*tavik::iconImage("chevron_right", 20, _theme.primary), false, false);
    line->pack_end(*markupLabel(intl::intl("Buchen"), _theme.primary, " weight=\"semibold\""), false, false);
    auto* plate = Gtk::manage(new Gtk::Button());
    plate->set_relief(Gtk::RELIEF_NONE);
    plate->add(*line);
    style(*plate,
          "button { border-radius: 8px; background-image: none; background-color: " + _theme.cardColor.toCss() + "; }");
    plate->set_valign(Gtk::ALIGN_CENTER);
    toolkit::setAccessible(*plate, accessible + " " + intl::intl("Buchen"), ATK_ROLE_PUSH_BUTTON);
    plate->signal_clicked().connect([this, full = lesson.description] { openBookingScreen(*this, _provider, full); });
    outer->pack_start(*plate, true, true);
    return outer;
  }
  if (lesson.note)
    line->pack_end(*markupLabel(intl::intl(intl::IntlText(std::string_view(*lesson.note))), mutedText(_theme),
                                " size=\"small\""),
                   false, false);
  line->set_valign(Gtk::ALIGN_CENTER);
  toolkit::setAccessibleName(*line, accessible);
  outer->pack_start(*line, true, true);
  return outer;
}

bool EducationCalendar::Canvas::on_focus(Gtk::DirectionType direction) {
  if (auto moved = _list._moveFocus(direction)) return *moved;
  return Gtk::Layout::on_focus(direction);
}

// However a row gets the focus (Tab, a click, a screen reader), it is scrolled into view.
void EducationCalendar::Canvas::on_set_focus_child(Gtk::Widget* child) {
  Gtk::Layout::on_set_focus_child(child);
  if (auto row = _list._rowOf(child)) _list._showRow(*row);
}

bool EducationCalendar::Canvas::on_button_press_event(GdkEventButton* event) {
  if (event->button == 1 && event->type == GDK_BUTTON_PRESS && event->window == get_bin_window()->gobj())
    _list._clickRow(event->x, event->y, false);
  return Gtk::Layout::on_button_press_event(event);
}

bool EducationCalendar::Canvas::on_button_release_event(GdkEventButton* event) {
  if (event->button == 1 && event->window == get_bin_window()->gobj()) _list._clickRow(event->x, event->y, true);
  return Gtk::Layout::on_button_release_event(event);
}

// A press and a release on the same card open it; (x, y) is in the list's own coordinates.
void EducationCalendar::_clickRow(double x, double y, bool release) {
  std::optional<std::size_t> hit;
  const auto [first, last] = rowsInView(_layout, static_cast<int>(y), static_cast<int>(y) + 1);
  for (std::size_t i = first; i < last && !hit; ++i) {
    auto built = _built.find(i);
    auto* row = built == _built.end() ? nullptr : dynamic_cast<RowView*>(built->second);
    if (!row || !row->activatable()) continue;
    const auto box = row->cardBox();
    const auto at = row->get_allocation();
    const double cx = x - at.get_x() - box.get_x(), cy = y - at.get_y() - box.get_y();
    if (cx >= 0 && cx < box.get_width() && cy >= 0 && cy < box.get_height()) hit = i;
  }
  if (!release) {
    _pressedRow = hit;
    return;
  }
  const bool same = hit && _pressedRow == hit;
  _pressedRow.reset();
  if (same) _openAppointment(*hit);
}

std::string EducationCalendar::pinnedHeading() const {
  if (_pinnedSection >= _layout.sectionStarts.size()) return {};
  return _pinnedSection < _groups.size() ? _groups[_pinnedSection].first : intl::intl("Offene Fahrlektionen");
}

void EducationCalendar::_updatePinned() {
  if (!_options.scrollable) return;
  const int top = static_cast<int>(_scroller.get_vadjustment()->get_value());
  std::size_t section = 0;
  for (std::size_t s = 0; s < _layout.sectionStarts.size(); ++s)
    if (_layout.sectionStarts[s] <= top) section = s;
  const bool scrolled = top > 0 && !_layout.sectionStarts.empty();
  if (!scrolled) {
    for (auto* child : _pinned.get_children()) _pinned.remove(*child), delete child;
    _pinnedSection = static_cast<std::size_t>(-1);
    queue_resize();
    return;
  }
  // Laid out again only when the heading changes or the next one pushes it: a relayout
  // reaches every built row.
  const int height = headingHeight(_options.compactHeaders);
  const int y = section + 1 < _layout.sectionStarts.size() ? std::min(0, _layout.sectionStarts[section + 1] - top - height)
                                                           : 0;
  if (section == _pinnedSection && y == _pinnedY) return;
  _pinnedY = y;
  if (section != _pinnedSection) {
    _pinnedSection = section;
    for (auto* child : _pinned.get_children()) _pinned.remove(*child), delete child;
    _pinned.pack_start(*Gtk::manage(_heading(section, true)), true, true);
    _pinned.show_all();
  }
  queue_resize();
}

void EducationCalendar::_updateJumpDown() {
  if (!_options.scrollable) return;
  const auto adjustment = _scroller.get_vadjustment();
  const double range = adjustment->get_upper() - adjustment->get_page_size();
  const bool show = range > 0 && range - adjustment->get_value() > 200;
  if (show == _jumpDown) return;
  _jumpDown = show;
  _jumpDownRevealer.set_reveal_child(show);
  // Faded out it stays in place: Tab must pass it by then.
  _jumpDownButton.set_can_focus(show);
}

void EducationCalendar::_initialJump() {
  // Entries still being made have no today's row to stand at yet.
  if (_initialJumpDone || _width <= 0 || (_education && !_appointmentsMade)) return;
  const auto adjustment = _scroller.get_vadjustment();
  if (adjustment->get_page_size() <= 0 || adjustment->get_upper() < _layout.height) return;
  _initialJumpDone = true;
  const double maxScroll = adjustment->get_upper() - adjustment->get_page_size();
  const double target = initialJumpOffset(todayOffset(_groups, _options.compactHeaders, _now), adjustment->get_page_size(),
                                          maxScroll, headingHeight(_options.compactHeaders));
  adjustment->set_value(std::min(target, maxScroll));
  _updateJumpDown();
}

void EducationCalendar::_animateToEnd() {
  const auto adjustment = _scroller.get_vadjustment();
  _scrollFrom = adjustment->get_value();
  _scrollTo = adjustment->get_upper() - adjustment->get_page_size();
  _scrollAnimation.setValue(0);
  _scrollAnimation.forward();
}

}  // namespace homepage::drivingschool_tab
