// The free slots of one booking service (optionally of one instructor): fetched once when the
// list is made, shown from the data provider's slot cache (so a preloaded answer shows at once),
// per Vienna day as a list of days or as a month calendar with the chosen day's slots. On each
// day the best ranked slots are cards with "Buchen", the rest compact rows behind a button.
// Each card, heading and row is one widget drawing itself, built only while in or near the view.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/scrolledwindow.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "models/models/booking.h"
#include "platform/async/main_context.h"
#include "platform/async/task.h"
#include "platform/toolkit/frame_coalescer.h"
#include "platform/toolkit/state_view.h"
#include "screens/homepage/drivingschool_tab/booking_slot_rules.h"

namespace provider {
class ApiProvider;
}
namespace ui {
class MonthCalendar;
}

namespace homepage::drivingschool_tab {

class SlotRowView;
struct SlotRow;

struct BookingSlotListInputs {
  std::shared_ptr<models::V2BookingService> service;
  std::optional<std::int64_t> employeeFilter;
  std::map<std::int64_t, std::string> instructorNames;
  bool showNames = false;
  bool calendarMode = false;
  // Makes the chip row shown above the days (a managed view), on every build.
  std::function<Gtk::Widget*()> chipRow;
  // The list replaces one whose chip the person chose by keyboard: the chip row takes the
  // keyboard once it is shown (after the slots of the new choice have come).
  bool focusChipRow = false;
  std::function<void(std::shared_ptr<models::V2BookingSlot>)> onBook;
  // Shown for a refused answer (a managed view made from the server's message).
  std::function<Gtk::Widget*(std::optional<std::string> message)> refusedView;
};

class BookingSlotList : public Gtk::Box {
 public:
  // `provider` must outlive the list.
  BookingSlotList(provider::ApiProvider& provider, BookingSlotListInputs inputs);
  ~BookingSlotList() override;

  // Switches between the list of days and the month calendar; the chosen day survives. Only
  // the part under the chips changes: each mode's part is made once per build (the one not
  // shown after the shown one's first frame) and waits hidden while the other is shown.
  void setCalendarMode(bool calendarMode);
  bool calendarMode() const { return _inputs.calendarMode; }
  // Builds again (the chips changed).
  void refresh() { _view.markNeedsRebuild(); }

  int buildCount() const { return _view.buildCount(); }
  // The failure of its slots request, once it failed.
  const std::optional<std::string>& fetchError() const { return _fetchError; }
  // How many rows are built now, and how many the shown mode has in all.
  std::size_t builtRows() const;
  std::size_t rowCount() const;
  // Whether the part of the mode not shown is made already.
  bool otherModeReady() const { return _parts[!_inputs.calendarMode] != nullptr; }

 private:
  Gtk::Widget* _build();
  // Each returns the rows it added (null when none).
  Gtk::Widget* _days(Gtk::Box& column, Gtk::ScrolledWindow& scroller, const std::vector<SlotDay>& days);
  Gtk::Widget* _calendar(Gtk::Box& column, Gtk::ScrolledWindow& scroller, const std::vector<SlotDay>& days, int width);
  Gtk::Widget* _addRows(Gtk::Box& column, Gtk::ScrolledWindow& scroller, std::vector<SlotRow> rows, int height);
  void _fillRow(SlotRowView& view, const SlotRow& row);
  void _prepareButtonLook();
  // Makes the part below the chips of one mode into `_column`, hidden, for a column `width`
  // wide (0: not known).
  void _makeModePart(bool calendar, int width);
  // Shows the part of the mode in force (made now when it is not yet) and hides the other.
  void _showModePart(int width);
  // Makes the part of the mode not shown, so that a switch only has to show it.
  void _prepareOtherMode();
  std::optional<std::string> _nameOf(const models::V2BookingSlot& slot) const;
  async::Task<void> _fetch(async::LivenessGuard alive);

  provider::ApiProvider& _provider;
  BookingSlotListInputs _inputs;
  std::optional<DayKey> _selectedDay;
  std::set<DayKey> _expanded;
  std::optional<std::string> _fetchError;
  std::string _language = "de";
  std::unique_ptr<Gtk::Button> _buttonLook;
  // Of the shown build (null while it shows no days): its column and scroller, each mode's
  // part once made (index 1: the calendar's) with its rows, and the calendar's month view.
  Gtk::Box* _column = nullptr;
  Gtk::ScrolledWindow* _scroller = nullptr;
  Gtk::Widget* _parts[2] = {nullptr, nullptr};
  Gtk::Widget* _partRows[2] = {nullptr, nullptr};
  // The colours of the theme each part was made in: drawn in them, it is made again in another.
  std::array<std::uint32_t, 3> _partTheme[2] = {};
  ui::MonthCalendar* _monthCalendar = nullptr;
  std::vector<SlotDay> _shownDays;
  int _buttonWidth = 0, _buttonHeight = 0;
  // Counts builds: the other mode's part is made only for the build that asked for it.
  int _generation = 0;
  // Before the view, which builds at once.
  async::Liveness _liveness;
  // On the first frame of a build: once that frame is drawn and the loop is idle, the other
  // mode's part is made.
  toolkit::FrameCoalescer _prepareSoon{*this, [this] {
                                         async::post(
                                             _liveness.guard(),
                                             [this, generation = _generation] {
                                               if (generation == _generation) _prepareOtherMode();
                                             },
                                             async::PostPriority::idle);
                                       }};
  toolkit::StateView _view;
};

}  // namespace homepage::drivingschool_tab
