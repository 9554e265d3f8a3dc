// The appointment list: months under pinned headings, each day by weekday and number, today
// marked and scrolled into view, the coloured cards, then the driving lessons still to book.
// Rows have fixed heights, so a scrolling list builds only the rows in and near the view.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/layout.h>
#include <gtkmm/overlay.h>
#include <gtkmm/revealer.h>
#include <gtkmm/scrolledwindow.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/main_context.h"
#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "platform/toolkit/animation_controller.h"
#include "screens/homepage/drivingschool_tab/appointment_colors.h"
#include "screens/homepage/drivingschool_tab/education_calendar_rules.h"

namespace provider {
class ApiProvider;
}

namespace homepage::drivingschool_tab {

struct EducationCalendarOptions {
  bool showAllCourseLessons = false;
  bool collapseSuggestions = true;
  bool scrollable = true;
  double horizontalPadding = 16;
  bool compactHeaders = false;
  bool showReservedLabel = false;
};

class EducationCalendar : public Gtk::Overlay {
 public:
  // `provider` must outlive the list; `education` is the overview shown.
  EducationCalendar(provider::ApiProvider& provider, std::shared_ptr<const models::V2StudentEducation> education,
                    EducationCalendarOptions options = {});
  ~EducationCalendar() override;

  // Another overview (after a reload); the appointments are made again only for a new one.
  void setEducation(std::shared_ptr<const models::V2StudentEducation> education);

  const AppointmentGroups& groups() const { return _groups; }
  const CalendarLayout& layout() const { return _layout; }
  const std::vector<OpenDrivingLessonRow>& openLessons() const { return _openLessons; }
  // How many rows are built now, and how many were built since the list was made.
  std::size_t builtRows() const { return _built.size(); }
  bool jumpDownShown() const { return _jumpDown; }
  Gtk::ScrolledWindow& scroller() { return _scroller; }
  // The title of the pinned heading shown now.
  std::string pinnedHeading() const;

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  // Makes the rows again; unless `always`, only when something they show has changed.
  void _rebuild(bool always = true);
  // Makes the entries of `education`, then the rows; a pass overtaken by another overview
  // installs nothing.
  async::Task<void> _makeAppointments(std::shared_ptr<const models::V2StudentEducation> education,
                                      AppointmentContext context, std::int64_t now);
  void _fillView();
  void _dropRows();
  Gtk::Widget* _buildRow(const CalendarRow& row);
  // `reuse`: a row view kept from a row that left the view.
  Gtk::Widget* _appointmentRow(const CalendarRow& row, Gtk::Widget* reuse = nullptr);
  // A `RowView`: the whole row, or only its card.
  Gtk::Widget* _appointmentCard(const Appointment& appointment, bool cardOnly, Gtk::Widget* reuse = nullptr);
  void _openAppointment(std::size_t row);
  void _placeHero(std::size_t row);
  void _dropHero(std::size_t row);
  void _clickRow(double x, double y, bool release);
  // Tab goes row by row through the rows in view, the arrow keys through the whole list, each
  // scrolling the next row in before it takes the focus; nothing for the directions left to GTK.
  std::optional<bool> _moveFocus(Gtk::DirectionType direction);
  bool _focusable(std::size_t row) const;
  // Whether the row's card stands wholly in the clear part of the view.
  bool _wholeInView(std::size_t row) const;
  int _rowHeight(std::size_t row) const;
  // The part of the view no pinned heading or floating button covers, in the list's coordinates.
  std::pair<int, int> _clearView() const;
  // Scrolls as little as brings the row wholly into the clear part of the view.
  void _showRow(std::size_t row);
  std::optional<std::size_t> _rowOf(const Gtk::Widget* child) const;
  void _markRowsInView();
  Gtk::Widget* _openLessonRow(const OpenDrivingLessonRow& lesson);
  Gtk::Widget* _heading(std::size_t section, bool pinned);
  void _updatePinned();
  void _updateJumpDown();
  void _initialJump();
  void _animateToEnd();

  provider::ApiProvider& _provider;
  std::shared_ptr<const models::V2StudentEducation> _education;
  EducationCalendarOptions _options;
  std::vector<Appointment> _appointments;
  // Whether `_appointments` are those of `_education`; the pass making them, while it runs.
  bool _appointmentsMade = false;
  async::Task<void> _making;
  bool _startingMake = false;
  AppointmentGroups _groups;
  std::vector<OpenDrivingLessonRow> _openLessons;
  bool _bookingServices = false;
  bool _bookingFeature = false;
  // Whether the rows were made at least once (a notification may then keep them).
  bool _laidOut = false;
  CalendarLayout _layout;
  std::string _language = "de";
  CardTheme _theme;
  SchoolColors _schoolColors;
  std::shared_ptr<const models::V2WhiteLabelAppointmentsColorScheme> _colorScheme;
  std::int64_t _now = 0;

  Gtk::ScrolledWindow _scroller;
  // Takes the clicks on rows whose parts have no window of their own.
  class Canvas : public Gtk::Layout {
   public:
    explicit Canvas(EducationCalendar& list) : _list(list) { add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK); }

   protected:
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_focus(Gtk::DirectionType direction) override;
    void on_set_focus_child(Gtk::Widget* child) override;

   private:
    EducationCalendar& _list;
  };
  Canvas _canvas{*this};
  std::optional<std::size_t> _pressedRow;
  std::map<int, std::string> _weekdays;
  // The title sizes chosen, by title and width, and the font they are chosen in.
  std::map<std::pair<std::string, int>, double> _titleSizes;
  std::optional<Pango::FontDescription> _titleFont;
  std::optional<std::size_t> _openingRow;
  // The opening containers standing over the cards of rows opened since they were built.
  std::map<std::size_t, Gtk::Widget*> _heroes;
  async::PendingCall _pendingOpen;
  std::map<std::size_t, Gtk::Widget*> _built;
  // Appointment rows out of use, hidden until a row comes into view.
  std::vector<Gtk::Widget*> _spareRows;
  std::size_t _rowsBuiltInAll = 0;
  int _width = 0;
  Gtk::Box _pinned{Gtk::ORIENTATION_VERTICAL, 0};
  std::size_t _pinnedSection = static_cast<std::size_t>(-1);
  int _pinnedY = 0;
  Gtk::Revealer _jumpDownRevealer;
  Gtk::Button _jumpDownButton;
  bool _jumpDown = false;
  bool _initialJumpDone = false;
  toolkit::AnimationController _scrollAnimation;
  double _scrollFrom = 0, _scrollTo = 0;
  async::Subscriptions _subscriptions;
  async::PendingCall _pendingJump;
  async::PendingCall _pendingFill;
  int _pageSize = 0;
  async::Liveness _liveness;
};

}  // namespace homepage::drivingschool_tab
