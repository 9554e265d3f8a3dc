#include "screens/homepage/drivingschool_tab/booking_slot_list.h"

#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/layout.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include <algorithm>

#include "frame/theme.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/cairo_shapes.h"
#include "platform/toolkit/focus_place.h"
#include "provider/api/api_provider.h"
#include "screens/homepage/drivingschool_tab/appointment_icon_row.h"
#include "screens/homepage/drivingschool_tab/drawn_view.h"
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
  RoundedBox(Gtk::Orientation orientation, Color fill, double radius)
      : Gtk::Box(orientation, 0), _fill(fill), _radius(radius) {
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

}  // namespace

// The rows of the list of days, each drawn by one widget: a card per slot that is worth a widget
// of its own costs more to build and lay out than a switch of modes can afford.
constexpr int kHeadingHeight = 41, kSlotCardHeight = 60, kCardGap = 8, kCompactHeight = 42, kRuleHeight = 1;
constexpr int kToggleTop = 4, kToggleHeight = 34, kRestGap = 8, kCaptionHeight = 30;
// Rows built beyond the view on each side, so a scroll step finds them ready.
constexpr int kSlotBuildAhead = 120;

struct SlotRow {
  enum class Kind { heading, card, compact, toggle, caption };
  SlotRow(Kind kind, int y, int height, DayKey day, SlotPtr slot = nullptr, bool first = false, bool last = false)
      : kind(kind), y(y), height(height), day(day), slot(std::move(slot)), first(first), last(last) {}
  Kind kind = Kind::heading;
  int y = 0, height = 0;
  DayKey day;
  SlotPtr slot;
  bool first = false, last = false;  // of a day's compact rows, which share one rounded fill
  std::size_t rest = 0;              // the toggle's hidden slots
  bool expanded = false;
};

// A day's rows from `top`: its heading, the preferred slots as cards, then the rest as compact
// rows (`restShown`) and, unless `caption`, the button that shows or hides them.
static int layDay(std::vector<SlotRow>& rows, int top, const SlotDay& day, bool restShown, bool caption) {
  const DaySlots split = splitDaySlots(day.slots);
  int y = top;
  rows.emplace_back(SlotRow::Kind::heading, y, kHeadingHeight, day.day);
  y += kHeadingHeight;
  for (std::size_t i = 0; i < split.preferred.size(); ++i) {
    if (i > 0) y += kCardGap;
    rows.emplace_back(SlotRow::Kind::card, y, kSlotCardHeight, day.day, split.preferred[i]);
    y += kSlotCardHeight;
  }
  if (split.rest.empty()) return y;
  if (caption) {
    rows.emplace_back(SlotRow::Kind::caption, y, kCaptionHeight, day.day);
    y += kCaptionHeight;
  } else if (restShown) {
    y += kRestGap;
  }
  if (restShown)
    for (std::size_t i = 0; i < split.rest.size(); ++i) {
      const int height = kCompactHeight + (i > 0 ? kRuleHeight : 0);
      rows.emplace_back(SlotRow::Kind::compact, y, height, day.day, split.rest[i], i == 0, i + 1 == split.rest.size());
      y += height;
    }
  if (!caption) {
    SlotRow toggle{SlotRow::Kind::toggle, y, kToggleTop + kToggleHeight, day.day};
    toggle.rest = split.rest.size();
    toggle.expanded = restShown;
    rows.push_back(toggle);
    y += toggle.height;
  }
  return y;
}

// One row of the list in any of its kinds; emptied and filled again for another row when its
// own scrolls away.
class SlotRowView : public DrawnView {
 public:
  explicit SlotRowView(const Glib::RefPtr<Pango::Context>& context) : _context(context) {}

  void reset(SlotRow::Kind kind) {
    _kind = kind;
    _texts.clear();
    _icons.clear();
    _activate = nullptr;
    _fill.reset();
    _button.reset();
    _rule.reset();
    _hover.reset();
    _hovered = false;
    _first = _last = true;
    set_can_focus(false);
  }
  void addText(const std::string& text, Color color, const std::string& attributes, bool ellipsize = false) {
    _texts.push_back({DrawnView::text(_context, text, color, attributes)});
    if (ellipsize) _texts.back().layout->set_ellipsize(Pango::ELLIPSIZE_END);
  }
  void addIcon(const std::string& name, int size, Color color) { _icons.push_back({name, color, size}); }
  // The row's fill; compact rows round only the outer corners of their shared card.
  void setFill(Color fill, bool first = true, bool last = true) {
    _fill = fill;
    _first = first;
    _last = last;
  }
  void setRule(Color rule) { _rule = rule; }
  // The tint under the pointer, as a flat button of the kit takes it.
  void setHover(Color hover) { _hover = hover; }
  void setHovered(bool hovered) {
    if (hovered == _hovered) return;
    _hovered = hovered;
    queue_draw();
  }
  // The card's "Buchen": drawn as the kit's suggested button is, by its style.
  void setButton(Glib::RefPtr<Gtk::StyleContext> style, int width, int height) {
    _button = std::move(style);
    _buttonWidth = width;
    _buttonHeight = height;
  }
  void setActivation(std::function<void()> activate) {
    _activate = std::move(activate);
    set_can_focus(true);
  }
  void activate() {
    if (_activate) _activate();
  }
  // Whether (x, y), in the row's coordinates, activates it.
  bool hits(double x, double y) const {
    if (!_activate) return false;
    if (_kind == SlotRow::Kind::toggle && y < kToggleTop) return false;
    return x >= 0 && x < get_allocated_width() && y >= 0 && y < get_allocated_height();
  }
  // The row's width in a list `full` wide: the button that shows a day's rest is as wide as
  // its content, as a button would be.
  int widthIn(int full) const {
    if (_kind != SlotRow::Kind::toggle || _texts.empty()) return std::max(full, 1);
    return std::clamp(32 + widthOf(_texts[0].layout) + 10, 1, std::max(full, 1));
  }
  using DrawnView::refresh;

 protected:
  void place(int width, int height) override {
    auto centre = [](Text& text, int top, int box) { text.y = top + (box - heightOf(text.layout)) / 2; };
    switch (_kind) {
      case SlotRow::Kind::heading:
        _texts[0].x = 0, _texts[0].y = 16;
        _texts[0].layout->set_width(width * PANGO_SCALE);
        break;
      case SlotRow::Kind::caption: _texts[0].x = 0, _texts[0].y = 8; break;
      case SlotRow::Kind::card: {
        // As the tap area's padding and the row's margins placed the labels.
        _texts[0].x = 26, centre(_texts[0], 13, 34);
        _texts[1].x = 98;
        _texts[1].layout->set_width(std::max(width - 98 - 8 - _buttonWidth - 18, 1) * PANGO_SCALE);
        centre(_texts[1], 13, 34);
        _buttonX = width - 18 - _buttonWidth;
        _buttonY = (height - _buttonHeight) / 2;
        _texts[2].x = _buttonX + (_buttonWidth - widthOf(_texts[2].layout)) / 2;
        centre(_texts[2], _buttonY, _buttonHeight);
        break;
      }
      case SlotRow::Kind::compact: {
        const int top = height - kCompactHeight;
        _texts[0].x = 18, centre(_texts[0], top + 11, 20);
        _texts[1].x = 90;
        _texts[1].layout->set_width(std::max(width - 90 - 8 - 20 - 10, 1) * PANGO_SCALE);
        centre(_texts[1], top + 11, 20);
        _icons[0].x = width - 10 - 20, _icons[0].y = top + 11;
        break;
      }
      case SlotRow::Kind::toggle:
        _icons[0].x = 10, _icons[0].y = kToggleTop + 5 + (24 - 18) / 2;
        _texts[0].x = 32, centre(_texts[0], kToggleTop + 5, 24);
        break;
    }
  }

  void drawBehind(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double w = get_allocated_width(), h = get_allocated_height();
    if (_fill) {
      cr->save();
      cr->rectangle(0, 0, w, h);
      cr->clip();
      const double above = _first ? 0 : 8, below = _last ? 0 : 8;
      toolkit::roundedRectangle(cr, 0, -above, w, h + above + below, 8);
      toolkit::setSourceColor(cr, *_fill);
      cr->fill();
      cr->restore();
    }
    if (_hover && _hovered) {
      cr->save();
      cr->rectangle(0, 0, w, h);
      cr->clip();
      const double top = _kind == SlotRow::Kind::toggle ? kToggleTop : 0;
      const double above = _first ? 0 : 8, below = _last ? 0 : 8;
      toolkit::roundedRectangle(cr, 0, top - above, w, h - top + above + below, 8);
      toolkit::setSourceColor(cr, *_hover);
      cr->fill();
      cr->restore();
    }
    if (_rule && !_first) {
      toolkit::setSourceColor(cr, *_rule);
      cr->rectangle(16, 0, std::max(w - 32, 0.0), kRuleHeight);
      cr->fill();
    }
    if (_button) {
      gtk_render_background(_button->gobj(), cr->cobj(), _buttonX, _buttonY, _buttonWidth, _buttonHeight);
      gtk_render_frame(_button->gobj(), cr->cobj(), _buttonX, _buttonY, _buttonWidth, _buttonHeight);
    }
  }

  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    DrawnView::on_draw(cr);
    if (has_visible_focus()) {
      const auto style = get_style_context();
      if (_kind == SlotRow::Kind::toggle)
        style->render_focus(cr, 2, kToggleTop + 2, get_allocated_width() - 4, kToggleHeight - 4);
      else style->render_focus(cr, 2, 2, get_allocated_width() - 4, get_allocated_height() - 4);
    }
    return true;
  }

  bool on_key_press_event(GdkEventKey* event) override {
    if (_activate && toolkit::activatesControl(event->keyval)) {
      activate();
      return true;
    }
    return DrawnView::on_key_press_event(event);
  }

 private:
  Glib::RefPtr<Pango::Context> _context;
  SlotRow::Kind _kind = SlotRow::Kind::heading;
  std::function<void()> _activate;
  std::optional<Color> _fill, _rule, _hover;
  bool _hovered = false;
  bool _first = true, _last = true;
  Glib::RefPtr<Gtk::StyleContext> _button;
  int _buttonWidth = 0, _buttonHeight = 0, _buttonX = 0, _buttonY = 0;
};

namespace {

// The rows laid out at fixed heights; only those in and near the scroller's view are built, and
// rows that leave it are filled again for those that come.
class SlotRows : public Gtk::Layout {
 public:
  using Fill = std::function<void(SlotRowView&, const SlotRow&)>;

  SlotRows(std::vector<SlotRow> rows, int height, Gtk::ScrolledWindow& scroller, Fill fill)
      : _rows(std::move(rows)), _height(height), _scroller(scroller), _fill(std::move(fill)) {
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK | Gdk::ENTER_NOTIFY_MASK |
               Gdk::LEAVE_NOTIFY_MASK);
    set_size_request(-1, _height);
    _scroller.get_vadjustment()->signal_value_changed().connect(sigc::mem_fun(*this, &SlotRows::scrolled));
    // New bounds come while the scroller is laid out: the rows follow right after.
    _scroller.get_vadjustment()->signal_changed().connect(sigc::mem_fun(*this, &SlotRows::bounded));
    // The first screenful now, so that the first frame shows it; the width comes with the
    // allocation.
    fillView();
  }
  ~SlotRows() override {
    for (auto* view : _spare) delete view;
    for (auto& [index, view] : _built) delete view;
  }
  std::size_t built() const { return _built.size(); }
  std::size_t count() const { return _rows.size(); }
  // A part shown again: its rows for where the scroller stands now, before its frame is drawn.
  void refill() { fillView(); }

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override {
    if (allocation.get_width() != _width) {
      _width = allocation.get_width();
      set_size(std::max(_width, 1), _height);
      for (auto& [index, view] : _built) view->set_size_request(view->widthIn(_width), _rows[index].height);
    }
    Gtk::Layout::on_size_allocate(allocation);
    fillSoon();
  }
  bool on_button_press_event(GdkEventButton* event) override {
    if (event->button == 1 && event->type == GDK_BUTTON_PRESS && event->window == get_bin_window()->gobj())
      _pressed = hit(event->x, event->y);
    return Gtk::Layout::on_button_press_event(event);
  }
  bool on_motion_notify_event(GdkEventMotion* event) override {
    if (event->window == get_bin_window()->gobj()) hover(hit(event->x, event->y));
    return Gtk::Layout::on_motion_notify_event(event);
  }
  // Also when the list comes up under a pointer that stands still.
  bool on_enter_notify_event(GdkEventCrossing* event) override {
    if (event->window == get_bin_window()->gobj()) hover(hit(event->x, event->y));
    return Gtk::Layout::on_enter_notify_event(event);
  }
  bool on_leave_notify_event(GdkEventCrossing* event) override {
    hover(nullptr);
    return Gtk::Layout::on_leave_notify_event(event);
  }
  bool on_button_release_event(GdkEventButton* event) override {
    if (event->button == 1 && event->window == get_bin_window()->gobj()) {
      auto* view = hit(event->x, event->y);
      const bool same = view && view == _pressed;
      _pressed = nullptr;
      if (same) view->activate();  // may rebuild the list: nothing of this is used after
    }
    return Gtk::Layout::on_button_release_event(event);
  }

 private:
  void hover(SlotRowView* view) {
    if (view == _hovered) return;
    if (_hovered) _hovered->setHovered(false);
    _hovered = view;
    if (_hovered) _hovered->setHovered(true);
  }

  SlotRowView* hit(double x, double y) {
    for (auto& [index, view] : _built) {
      const auto at = view->get_allocation();
      if (view->get_visible() && view->hits(x - at.get_x(), y - at.get_y())) return view;
    }
    return nullptr;
  }

  void fillSoon() {
    _pendingFill.schedule([this] { fillView(); });
  }
  // A part that waits hidden does not follow the scroller; it is filled when shown again.
  void scrolled() {
    if (is_visible()) fillView();
  }
  void bounded() {
    if (is_visible()) fillSoon();
  }

  void fillView() {
    int offset = 0;
    if (auto* content = _scroller.get_child() ? static_cast<Gtk::Bin*>(_scroller.get_child())->get_child() : nullptr) {
      int x = 0;
      if (get_allocated_width() > 1 && !translate_coordinates(*content, 0, 0, x, offset)) offset = 0;
    }
    const auto adjustment = _scroller.get_vadjustment();
    int view = static_cast<int>(adjustment->get_page_size());
    if (view <= 1) view = get_screen() ? get_screen()->get_height() : 1080;  // not allocated yet
    const int top = static_cast<int>(adjustment->get_value()) - offset - kSlotBuildAhead;
    const int bottom = static_cast<int>(adjustment->get_value()) - offset + view + kSlotBuildAhead;
    const auto first = static_cast<std::size_t>(
        std::partition_point(_rows.begin(), _rows.end(), [&](const SlotRow& row) { return row.y + row.height <= top; }) -
        _rows.begin());
    const auto last = static_cast<std::size_t>(
        std::partition_point(_rows.begin(), _rows.end(), [&](const SlotRow& row) { return row.y < bottom; }) -
        _rows.begin());
    // Rows that leave are kept for those that come; one with the focus stays where it is, so
    // that the focus never moves to another slot.
    for (auto it = _built.begin(); it != _built.end();) {
      if ((it->first < first || it->first >= last) && !it->second->has_focus()) {
        if (it->second == _hovered) hover(nullptr);
        it->second->hide();
        _spare.push_back(it->second);
        it = _built.erase(it);
      } else {
        ++it;
      }
    }
    for (std::size_t i = first; i < last; ++i) {
      if (_built.count(i)) continue;
      const SlotRow& row = _rows[i];
      SlotRowView* view = nullptr;
      if (!_spare.empty()) {
        view = _spare.back();
        _spare.pop_back();
      } else {
        view = new SlotRowView(get_pango_context());
        put(*view, 0, row.y);
      }
      view->reset(row.kind);
      _fill(*view, row);
      view->set_size_request(view->widthIn(_width), row.height);
      move(*view, 0, row.y);
      view->refresh();
      view->show();
      _built[i] = view;
    }
  }

  std::vector<SlotRow> _rows;
  int _height;
  Gtk::ScrolledWindow& _scroller;
  Fill _fill;
  int _width = 0;
  std::map<std::size_t, SlotRowView*> _built;
  std::vector<SlotRowView*> _spare;
  SlotRowView* _pressed = nullptr;
  SlotRowView* _hovered = nullptr;
  async::PendingCall _pendingFill;
};

// The colours of the theme in force that the parts draw with.
std::array<std::uint32_t, 3> themeColors() {
  const auto theme = frame::themeInForce();
  return {theme.cardColor.argb, theme.primaryColor.argb, theme.scheme.onSurface.argb};
}

// The width a widget was given, 0 before it has been placed.
int placedWidth(Gtk::Widget& widget) { return widget.get_allocated_width() > 1 ? widget.get_allocated_width() : 0; }

Gtk::Widget* centredNotice(Gtk::Widget* child) {
  child->set_halign(Gtk::ALIGN_CENTER);
  child->set_valign(Gtk::ALIGN_CENTER);
  child->set_margin_top(32);
  return child;
}

}  // namespace

BookingSlotList::BookingSlotList(provider::ApiProvider& provider, BookingSlotListInputs inputs)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      _provider(provider),
      _inputs(std::move(inputs)),
      _view([this] { return _build(); }) {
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
  // Slots already shown (from the preload) stay: the error is shown only when there are none.
  if (_provider.bookingSlots.count({_inputs.service->id, _inputs.employeeFilter}) == 0) _view.markNeedsRebuild();
}

void BookingSlotList::setCalendarMode(bool calendarMode) {
  if (_inputs.calendarMode == calendarMode) return;
  _inputs.calendarMode = calendarMode;
  // With the days shown, only the part below the chips changes: the rest stays as built.
  if (!_column || !_scroller) {
    _view.markNeedsRebuild();
    return;
  }
  _showModePart(placedWidth(*_column));
}

void BookingSlotList::_makeModePart(bool calendar, int width) {
  auto* part = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  _partRows[calendar] = calendar && !_shownDays.empty() ? _calendar(*part, *_scroller, _shownDays, width)
                                                        : _days(*part, *_scroller, _shownDays);
  part->show_all();
  // Shown and hidden only on its own, also when the column around it is shown whole.
  part->set_no_show_all(true);
  part->hide();
  _column->pack_start(*part, false, false);
  _parts[calendar] = part;
  _partTheme[calendar] = themeColors();
}

void BookingSlotList::_showModePart(int width) {
  const bool calendar = _inputs.calendarMode;
  if (auto* other = _parts[!calendar]) other->hide();
  if (_parts[calendar] && _partTheme[calendar] != themeColors()) {
    _column->remove(*_parts[calendar]);
    delete _parts[calendar];
    _parts[calendar] = _partRows[calendar] = nullptr;
    if (calendar) _monthCalendar = nullptr;
  }
  if (!_parts[calendar]) {
    _makeModePart(calendar, width);
  } else {
    // Made for the column as it was then: the calendar takes the width it has now.
    if (calendar && _monthCalendar) _monthCalendar->expectWidth(width);
    if (auto* rows = _partRows[calendar]) static_cast<SlotRows*>(rows)->refill();
  }
  _parts[calendar]->show();
  _prepareSoon.request();
}

void BookingSlotList::_prepareOtherMode() {
  const bool other = !_inputs.calendarMode;
  if (!_column || !_scroller || _parts[other]) return;
  _makeModePart(other, placedWidth(*_column));
}

std::optional<std::string> BookingSlotList::_nameOf(const models::V2BookingSlot& slot) const {
  if (!_inputs.showNames) return std::nullopt;
  const auto it = _inputs.instructorNames.find(slot.employeeID);
  if (it == _inputs.instructorNames.end()) return std::nullopt;
  return it->second;
}

Gtk::Widget* BookingSlotList::_build() {
  // A new build mostly replaces one of the same width (a day chosen, an answer come): its
  // month calendar is sized for that width before it is placed.
  const int width = _column ? placedWidth(*_column) : 0;
  // The previous build is gone with the view's old child.
  ++_generation;
  _column = nullptr;
  _scroller = nullptr;
  _parts[0] = _parts[1] = nullptr;
  _partRows[0] = _partRows[1] = nullptr;
  _monthCalendar = nullptr;
  _shownDays.clear();
  const auto it = _provider.bookingSlots.find({_inputs.service->id, _inputs.employeeFilter});
  const auto entry = it == _provider.bookingSlots.end() ? nullptr : it->second;
  if (!entry) {
    if (_fetchError) return Gtk::manage(new tavik::ErrorScreen(*_fetchError));
    auto* spinner = Gtk::manage(new Gtk::Spinner());
    spinner->start();
    return centredNotice(spinner);
  }
  if (!entry->available)
    return _inputs.refusedView ? _inputs.refusedView(entry->message) : centredNotice(Gtk::manage(new Gtk::Box()));

  _shownDays = groupSlotsByDay(entry->slots, records::now());
  auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  column->set_margin_start(16);
  column->set_margin_end(16);
  column->set_margin_top(8);
  column->set_margin_bottom(24);
  if (_inputs.chipRow) {
    auto* chips = _inputs.chipRow();
    column->pack_start(*chips, false, false);
    if (_inputs.focusChipRow) {
      _inputs.focusChipRow = false;
      // Once placed in the window, unless the person has put the keyboard elsewhere meanwhile.
      async::post(_liveness.guard(), [this, chips, generation = _generation] {
        if (generation != _generation || !chips->get_mapped()) return;
        Gtk::Widget* focus = toolkit::windowFocus(*this);
        if (!focus || focus->is_ancestor(*this)) chips->child_focus(Gtk::DIR_TAB_FORWARD);
      });
    }
  }
  scroller->add(*tavik::makeClamped(*column, 600));
  _column = column;
  _scroller = scroller;
  _prepareButtonLook();
  _showModePart(width);
  return scroller;
}

// The drawn "Buchen" takes the look of the kit's suggested button: a button of that kind, never
// shown, lends its style and size.
void BookingSlotList::_prepareButtonLook() {
  _buttonLook = std::make_unique<Gtk::Button>(intl::intl("Buchen"));
  _buttonLook->get_style_context()->add_class("suggested-action");
  _buttonLook->show_all();  // a hidden widget asks for no size
  int minimum = 0, natural = 0;
  _buttonLook->get_preferred_width(minimum, natural);
  _buttonWidth = natural;
  _buttonLook->get_preferred_height(minimum, natural);
  _buttonHeight = natural;
}

void BookingSlotList::_fillRow(SlotRowView& view, const SlotRow& row) {
  const auto theme = frame::themeInForce();
  switch (row.kind) {
    case SlotRow::Kind::heading: {
      const std::string title = dayTitle(row.day, viennaDay(records::now()), _language);
      view.addText(title, theme.scheme.onSurface, " weight=\"semibold\"", true);
      toolkit::setAccessible(view, title, ATK_ROLE_HEADING);
      break;
    }
    case SlotRow::Kind::caption: {
      const std::string caption = intl::intl("Weitere Uhrzeiten");
      view.addText(caption, theme.scheme.onSurfaceVariant, " size=\"small\"");
      toolkit::setAccessible(view, caption, ATK_ROLE_LABEL);
      break;
    }
    case SlotRow::Kind::card: {
      const std::string time = timeToAustria(row.slot->start).format("%H:%M");
      const std::string details = slotDetails(*row.slot, _nameOf(*row.slot));
      view.setFill(theme.cardColor);
      view.setHover(theme.scheme.onSurface.withAlpha(20));
      view.addText(time, theme.scheme.onSurface, " weight=\"bold\"");
      view.addText(details, theme.scheme.onSurfaceVariant, " size=\"small\"", true);
      const auto ink = _buttonLook->get_style_context()->get_color(Gtk::STATE_FLAG_NORMAL);
      view.addText(intl::intl("Buchen"),
                   Color::fromArgb(int(ink.get_alpha() * 255 + 0.5), int(ink.get_red() * 255 + 0.5),
                                   int(ink.get_green() * 255 + 0.5), int(ink.get_blue() * 255 + 0.5)),
                   {});
      view.setButton(_buttonLook->get_style_context(), _buttonWidth, _buttonHeight);
      // A tap anywhere on the card books, as its button does.
      view.setActivation([this, slot = row.slot] { _inputs.onBook(slot); });
      toolkit::setAccessible(view, intl::intl("Buchen") + " " + time, ATK_ROLE_PUSH_BUTTON);
      atk_object_set_description(gtk_widget_get_accessible(GTK_WIDGET(view.gobj())), (time + " " + details).c_str());
      break;
    }
    case SlotRow::Kind::compact: {
      const std::string time = timeToAustria(row.slot->start).format("%H:%M");
      const std::string details = slotDetails(*row.slot, _nameOf(*row.slot));
      view.setFill(theme.cardColor, row.first, row.last);
      view.setHover(theme.scheme.onSurface.withAlpha(20));
      view.setRule(theme.scheme.outlineVariant.withAlpha(theme.scheme.outlineVariant.alpha() / 2));
      view.addText(time, theme.scheme.onSurface, " weight=\"semibold\"");
      view.addText(details, theme.scheme.onSurfaceVariant, " size=\"small\"", true);
      view.addIcon("chevron_right", 20, theme.scheme.onSurfaceVariant);
      view.setActivation([this, slot = row.slot] { _inputs.onBook(slot); });
      toolkit::setAccessible(view, time + " " + details, ATK_ROLE_PUSH_BUTTON);
      break;
    }
    case SlotRow::Kind::toggle: {
      const std::string label = row.expanded ? intl::intl("Weniger anzeigen") : moreTimesLabel(row.rest);
      view.addIcon(row.expanded ? "expand_less" : "expand_more", 18, theme.primaryColor);
      view.setHover(theme.scheme.onSurface.withAlpha(20));
      view.addText(label, theme.primaryColor, {});
      view.setActivation([this, key = row.day] {
        if (!_expanded.erase(key)) _expanded.insert(key);
        _view.markNeedsRebuild();
      });
      toolkit::setAccessible(view, label, ATK_ROLE_PUSH_BUTTON);
      break;
    }
  }
}

Gtk::Widget* BookingSlotList::_addRows(Gtk::Box& column, Gtk::ScrolledWindow& scroller, std::vector<SlotRow> rows,
                                       int height) {
  auto* list = Gtk::manage(new SlotRows(std::move(rows), height, scroller,
                                        [this](SlotRowView& view, const SlotRow& row) { _fillRow(view, row); }));
  column.pack_start(*list, false, false);
  return list;
}

std::size_t BookingSlotList::builtRows() const {
  const auto* rows = static_cast<const SlotRows*>(_partRows[_inputs.calendarMode]);
  return rows ? rows->built() : 0;
}
std::size_t BookingSlotList::rowCount() const {
  const auto* rows = static_cast<const SlotRows*>(_partRows[_inputs.calendarMode]);
  return rows ? rows->count() : 0;
}

Gtk::Widget* BookingSlotList::_days(Gtk::Box& column, Gtk::ScrolledWindow& scroller, const std::vector<SlotDay>& days) {
  if (days.empty()) {
    std::string text = intl::intl("Keine freien Termine gefunden");
    if (_inputs.employeeFilter) {
      const auto it = _inputs.instructorNames.find(*_inputs.employeeFilter);
      if (it != _inputs.instructorNames.end())
        text = intl::intl("Bei {name} sind gerade keine Termine frei", {{"name", it->second}});
    }
    column.pack_start(*centredNotice(
                          Gtk::manage(new tavik::TavikEmptyView("event_busy", text, frame::themeInForce().primaryColor))),
                      false, false);
    return nullptr;
  }
  std::vector<SlotRow> rows;
  int y = 0;
  for (const auto& day : days) y = layDay(rows, y, day, _expanded.count(day.day) > 0, false);
  return _addRows(column, scroller, std::move(rows), y);
}

Gtk::Widget* BookingSlotList::_calendar(Gtk::Box& column, Gtk::ScrolledWindow& scroller, const std::vector<SlotDay>& days,
                                        int width) {
  const auto theme = frame::themeInForce();
  const auto shown = std::find_if(days.begin(), days.end(),
                                  [&](const SlotDay& d) { return _selectedDay && d.day == *_selectedDay; });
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
  for (double opacity : {0.12, 0.34, 0.55})
    scale->pack_start(*Gtk::manage(new Dot(10, toolkit::lerpColor(card, primary, opacity))), false, false);
  scale->pack_start(*markupLabel(intl::intl("wenig bis viel frei"), legendText, " size=\"small\""), false, false, 3);
  legend->pack_start(*scale, false, false);
  if (!busy.empty()) {
    auto* mine = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 3));
    mine->pack_start(*Gtk::manage(new Dot(4, legendText)), false, false);
    mine->pack_start(*markupLabel(intl::intl("dein Termin"), legendText, " size=\"small\""), false, false, 3);
    legend->pack_start(*mine, false, false);
  }

  auto* frame = Gtk::manage(new RoundedBox(Gtk::ORIENTATION_VERTICAL, card, 8));
  auto* calendar = Gtk::manage(new ui::MonthCalendar(
      days.front().day, days.back().day, day.day, _language, dayStyle,
      [this](ui::CalendarDate date) {
        _selectedDay = date;
        _view.markNeedsRebuild();
      },
      legend));
  calendar->set_margin_top(8);
  calendar->set_margin_bottom(8);
  // As wide as the column: sized for it before it is placed.
  calendar->expectWidth(width);
  _monthCalendar = calendar;
  frame->pack_start(*calendar, false, false);
  frame->set_margin_top(8);
  column.pack_start(*frame, false, false);

  std::vector<SlotRow> rows;
  const int height = layDay(rows, 0, day, true, true);
  return _addRows(column, scroller, std::move(rows), height);
}

}  // namespace homepage::drivingschool_tab
