#include "screens/homepage/drivingschool_tab/education_calendar.h"

#include <glibmm/markup.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <cmath>
#include <cstdio>

#include "frame/appearance.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/cairo_shapes.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/auto_shrink_label.h"
#include "platform/toolkit/curves.h"
#include "platform/toolkit/overlay_focus.h"
#include "provider/api/api_provider.h"
#include "screens/homepage/drivingschool_tab/appointment_icon_row.h"
#include "screens/homepage/drivingschool_tab/booking_entry.h"
#include "screens/homepage/drivingschool_tab/student_appointment_pages.h"
#include "ui/format/formats.h"
#include "ui/widgets/open_container.h"
#include "ui/widgets/optimal_width.h"
#include "utils/network/dialogs.h"
#include "widgets/home/driving_school_colors.h"
#include "widgets/tavik/error_screen.h"
#include "widgets/tavik/material_icons.h"

namespace homepage::drivingschool_tab {

namespace {

using toolkit::Color;

constexpr Color kNearWhite(0xFFFFFBFF);
constexpr int kCardHeight = 50;
// Rows built beyond the view on each side, so a scroll step finds them ready.
constexpr int kBuildAhead = 120;

// The list's grey texts, readable on the light and the dark surface alike.
Color mutedText(const CardTheme& theme) { return toolkit::lerpColor(theme.onSurface, theme.cardColor, 0.35); }

// One parsed sheet per distinct text: rows come and go while scrolling, their colours repeat.
void style(Gtk::Widget& widget, const std::string& css) {
  static std::map<std::string, Glib::RefPtr<Gtk::CssProvider>> sheets;
  auto& provider = sheets[css];
  if (!provider) {
    if (sheets.size() > 512) sheets.clear(), provider = {};
    provider = Gtk::CssProvider::create();
    provider->load_from_data(css);
    sheets[css] = provider;
  }
  widget.get_style_context()->add_provider(sheets[css], GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 3);
}

// A box that paints its own rounded fill and border: rows come and go while scrolling, and a
// style sheet per box would make every new row's style be computed on its own.
class PaintedBox : public Gtk::Box {
 public:
  PaintedBox(Gtk::Orientation orientation, int spacing, Color fill, std::optional<Color> border, double radius)
      : Gtk::Box(orientation, spacing), _fill(fill), _border(border), _radius(radius) {
    set_app_paintable(true);
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double w = get_allocated_width(), h = get_allocated_height();
    const double inset = _border ? 0.75 : 0;
    toolkit::roundedRectangle(cr, inset, inset, w - 2 * inset, h - 2 * inset, _radius);
    toolkit::setSourceColor(cr, _fill);
    if (_border) {
      cr->fill_preserve();
      cr->set_line_width(1.5);
      toolkit::setSourceColor(cr, *_border);
      cr->stroke();
    } else {
      cr->fill();
    }
    return Gtk::Box::on_draw(cr);
  }

 private:
  Color _fill;
  std::optional<Color> _border;
  double _radius;
};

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
    _scroller.get_vadjustment()->signal_changed().connect([this] { _updateJumpDown(); });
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
  _subscriptions.add(_provider.addListener([this] { _rebuild(); }));
  // The colours are the theme's: a change of light or dark builds the rows again.
  _subscriptions.add(frame::themePreferenceProvider().addListener([this] { _rebuild(); }));
  _rebuild();
  show_all();
}

EducationCalendar::~EducationCalendar() { _dropRows(); }

void EducationCalendar::setEducation(std::shared_ptr<const models::V2StudentEducation> education) {
  if (education == _education) return;
  _education = std::move(education);
  _appointments.clear();
  _rebuild();
}

void EducationCalendar::_rebuild() {
  const auto theme = home::themeAround(*this);
  _theme = CardTheme{theme.scheme.onSurface, theme.cardColor, theme.primaryColor};
  const auto& student = _provider.student;
  const auto* school = student && student->drivingSchool ? student->drivingSchool.get() : nullptr;
  std::vector<Color> worstFirst;
  if (school && school->learningAlgorithm) {
    worstFirst = home::DrivingSchoolColors::regularCompartmentsColors(*school->learningAlgorithm, theme);
    std::reverse(worstFirst.begin(), worstFirst.end());
  }
  _schoolColors = schoolColors(worstFirst, theme.brightness == toolkit::Brightness::dark);
  _colorScheme = school && school->whiteLabel ? school->whiteLabel->appointmentsColorScheme : nullptr;
  const auto language = _provider.language();
  _language = language ? language->id : "de";
  _now = records::now().micros;

  if (_education && _appointments.empty()) {
    _appointments = parseAppointments(_provider, *_education, _options.showReservedLabel);
    _appointments = applyCourseLessonVisibility(std::move(_appointments), *_education, _options.showAllCourseLessons,
                                                _options.collapseSuggestions, _now);
  }
  _groups = groupAppointments(_language, _appointments, _now);

  const bool bookingFeature = _provider.isFeatureEnabled(provider::features::drivingLessonBooking);
  std::vector<std::shared_ptr<models::V2BookingService>> services;
  if (bookingFeature && !_provider.isEmployee() && _provider.bookingServices)
    services.assign(_provider.bookingServices->begin(), _provider.bookingServices->end());
  _bookingServices = !services.empty();
  auto hasSlots = [this](const models::V2BookingService& service) {
    auto it = _provider.bookingSlots.find({service.id, std::nullopt});
    return !(it != _provider.bookingSlots.end() && it->second && it->second->available && it->second->slots.empty());
  };
  _openLessons = _education ? openDrivingLessonRows(*_education, services, hasSlots) : std::vector<OpenDrivingLessonRow>{};
  _layout = layoutCalendar(_groups, _openLessons.size(), {_options.compactHeaders, _bookingServices, bookingFeature});
  // The page's floating booking button takes the bottom corner, in the space kept free at the
  // list's end: the jump-down button stands above that space.
  if (_options.scrollable) _jumpDownRevealer.set_margin_bottom(16 + (bookingFeature ? kBookingButtonSpace : 0));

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
  _pendingJump.schedule([this] {
    _fillView();
    _updatePinned();
    if (_options.scrollable && !_initialJumpDone) _initialJump();
  });
}

void EducationCalendar::_dropRows() {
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
  for (auto it = _built.begin(); it != _built.end();) {
    if (it->first < first || it->first >= last) {
      _canvas.remove(*it->second);
      delete it->second;
      it = _built.erase(it);
    } else {
      ++it;
    }
  }
  for (std::size_t i = first; i < last; ++i) {
    if (_built.count(i)) continue;
    const CalendarRow& row = _layout.rows[i];
    Gtk::Widget* widget = _buildRow(row);
    sizeRow(*widget, _width, row.height);
    _canvas.put(*widget, 0, row.y);
    widget->show_all();
    _built[i] = widget;
    ++_rowsBuiltInAll;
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
  auto* box = new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8);
  box->set_size_request(-1, headingHeight(_options.compactHeaders));
  style(*box, "box { background-color: " + _theme.cardColor.toCss() + "; }");
  auto* inner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  inner->set_margin_start(static_cast<int>(_options.horizontalPadding) + 8);
  inner->pack_start(*tavik::iconImage(open ? "radio_button_unchecked" : "calendar_today", 20, _theme.primary), false, false);
  const std::string title = open ? intl::intl("Offene Fahrlektionen") : _groups[section].first;
  inner->pack_start(*markupLabel(title, _theme.primary, " size=\"14250\" weight=\"medium\""), false, false);
  inner->set_valign(Gtk::ALIGN_CENTER);
  box->pack_start(*inner, true, true);
  toolkit::setAccessible(*box, title, pinned ? ATK_ROLE_HEADER : ATK_ROLE_HEADING);
  return box;
}

Gtk::Widget* EducationCalendar::_appointmentRow(const CalendarRow& row) {
  const Appointment& appointment = _groups[row.section].second[row.index];
  auto* line = new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16);
  line->set_margin_start(static_cast<int>(_options.horizontalPadding));
  line->set_margin_end(16);

  // The day column keeps its width on the later rows of a day, drawn fully transparent.
  const bool today = isViennaToday(appointment.start, _now);
  auto* day = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  day->set_size_request(32, -1);
  day->set_valign(Gtk::ALIGN_CENTER);
  static const ui::DatePattern weekdayPattern("E");
  const std::string weekday = weekdayPattern.format(appointment.start, _language);
  auto* weekdayLabel = markupLabel(weekday, today ? _theme.primary : _theme.onSurface, " size=\"7500\"");
  weekdayLabel->set_xalign(0.5);
  day->pack_start(*weekdayLabel, false, false);
  const std::string number = std::to_string(appointment.start.get_day_of_month());
  auto* numberLabel = markupLabel(number, today ? kNearWhite : _theme.onSurface, " size=\"12000\" weight=\"medium\"");
  numberLabel->set_xalign(0.5);
  if (today) {
    auto* circle = Gtk::manage(new PaintedBox(Gtk::ORIENTATION_HORIZONTAL, 0, _theme.primary, std::nullopt, 16));
    circle->set_size_request(32, 32);
    circle->pack_start(*numberLabel, true, true);
    day->pack_start(*circle, false, false);
  } else {
    day->pack_start(*numberLabel, false, false);
  }
  if (!row.firstOfDay) day->set_opacity(0);
  line->pack_start(*day, false, false);

  if (appointment.type == AppointmentType::todayNothing) {
    auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    card->set_size_request(-1, kCardHeight);
    card->set_valign(Gtk::ALIGN_START);
    line->pack_start(*card, true, true);
    auto* nothing = markupLabel(intl::intl("Keine Termine"), mutedText(_theme));
    nothing->set_margin_start(12);
    card->pack_start(*nothing, false, false);
    toolkit::setAccessibleName(*card, intl::intl("Keine Termine"));
    return line;
  }
  const AppointmentDisplayColors colors = displayColors(appointment, _theme, _schoolColors, _colorScheme.get());
  auto* card = Gtk::manage(new PaintedBox(Gtk::ORIENTATION_HORIZONTAL, 12, colors.background, colors.border, 8));
  card->set_size_request(-1, kCardHeight);
  card->set_valign(Gtk::ALIGN_START);
  card->set_border_width(0);
  // A card with a page of its own opens it, by pointer or keyboard, growing into it.
  const auto page = appointmentPage(_provider, appointment);
  ui::AnimatedHeroContainer* hero = nullptr;
  if (page) {
    ui::AnimatedHeroContainerOptions options;
    options.openPage = page;
    options.closedRadius = 8;
    options.closedColor = Color(0x00000000);
    hero = Gtk::manage(new ui::AnimatedHeroContainer(card, options));
    hero->set_valign(Gtk::ALIGN_START);
    line->pack_start(*hero, true, true);
  } else {
    line->pack_start(*card, true, true);
  }
  auto* padded = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
  padded->set_margin_start(12);
  padded->set_margin_end(12);
  card->pack_start(*padded, true, true);
  if (appointment.state != AppointmentState::info) {
    const std::string icon = isPendingBooking(appointment) ? "hourglass" : appointment.icon.value_or("add");
    padded->pack_start(*tavik::iconImage(icon, 22, iconColorOf(colors)), false, false);
  }
  auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  texts->set_valign(Gtk::ALIGN_CENTER);
  // The title shrinks from 14 to 11 before it is cut. The size is chosen once here, for the
  // card's known width: a label that measured itself on every layout would do it for every
  // row each time the list places a new one.
  const int iconWidth = appointment.state != AppointmentState::info ? 22 + 12 : 0;
  const int textWidth = _width - static_cast<int>(_options.horizontalPadding) - 32 - 16 - 16 - 24 - iconWidth;
  auto measure = create_pango_layout(appointment.title);
  Pango::FontDescription font = get_style_context()->get_font();
  font.set_weight(Pango::WEIGHT_BOLD);
  measure->set_wrap(Pango::WRAP_WORD_CHAR);
  measure->set_width(std::max(textWidth, 1) * PANGO_SCALE);
  const auto choice = toolkit::chooseFontSize(
      [&](double size) {
        font.set_absolute_size(size * PANGO_SCALE);
        measure->set_font_description(font);
        return measure->get_line_count();
      },
      1, 14, 11);
  auto* title = markupLabel(appointment.title, colors.foreground,
                            " weight=\"bold\" size=\"" + std::to_string(static_cast<int>(choice.fontSize * 1024 * 0.75)) + "\"");
  title->set_ellipsize(Pango::ELLIPSIZE_END);
  texts->pack_start(*title, false, false);
  const auto second = appointmentSecondLine(appointment);
  auto* below = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
  if (second) {
    auto* secondLabel = markupLabel(*second, colors.foreground, " size=\"small\"");
    secondLabel->set_ellipsize(Pango::ELLIPSIZE_END);
    below->pack_start(*secondLabel, false, false);
  }
  if (const auto chip = appointmentChip(appointment, _options.showAllCourseLessons)) {
    Color fill = chip->missed ? _schoolColors.red : (colors.border ? *colors.border : kNearWhite);
    Color text = chip->missed || colors.border ? kNearWhite : Color(0xDE000000);
    const std::string shown = chip->text == "Vorschlag" ? chip->text : intl::intl(intl::IntlText(std::string_view(chip->text)));
    auto* plate = Gtk::manage(new PaintedBox(Gtk::ORIENTATION_HORIZONTAL, 0, fill, std::nullopt, 8));
    auto* chipLabel = markupLabel(shown, text, " size=\"small\"");
    chipLabel->set_margin_start(6);
    chipLabel->set_margin_end(6);
    plate->pack_start(*chipLabel, false, false);
    below->pack_start(*plate, false, false);
  }
  texts->pack_start(*below, false, false);
  padded->pack_start(*texts, true, true);
  const std::string name = appointment.title + (second ? ", " + *second : std::string());
  toolkit::setAccessibleName(*card, name);
  if (hero && hero->inkWell()) toolkit::setAccessible(*hero->inkWell(), name, ATK_ROLE_PUSH_BUTTON);
  return line;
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
    style(*plate, "button { border-radius: 8px; background-image: none; background-color: " + _theme.cardColor.toCss() + "; }");
    plate->set_valign(Gtk::ALIGN_CENTER);
    toolkit::setAccessible(*plate, accessible + " " + intl::intl("Buchen"), ATK_ROLE_PUSH_BUTTON);
    plate->signal_clicked().connect([this, full = lesson.description] { openBookingScreen(*this, _provider, full); });
    outer->pack_start(*plate, true, true);
    return outer;
  }
  if (lesson.note) line->pack_end(*markupLabel(intl::intl(intl::IntlText(std::string_view(*lesson.note))),
                                               mutedText(_theme), " size=\"small\""),
                                  false, false);
  line->set_valign(Gtk::ALIGN_CENTER);
  toolkit::setAccessibleName(*line, accessible);
  outer->pack_start(*line, true, true);
  return outer;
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
  const int y = section + 1 < _layout.sectionStarts.size() ? std::min(0, _layout.sectionStarts[section + 1] - top - height) : 0;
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
  if (_initialJumpDone || _width <= 0) return;
  const auto adjustment = _scroller.get_vadjustment();
  if (adjustment->get_page_size() <= 0 || adjustment->get_upper() < _layout.height) return;
  _initialJumpDone = true;
  const double maxScroll = adjustment->get_upper() - adjustment->get_page_size();
  const double target = initialJumpOffset(todayOffset(_groups, _options.compactHeaders, _now), adjustment->get_page_size(), maxScroll);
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

namespace {

class StudentAppointmentsTab : public Gtk::Overlay {
 public:
  explicit StudentAppointmentsTab(provider::ApiProvider& provider) : _provider(provider) {
    _subscriptions.add(_provider.addListener([this] { _update(); }));
    _spinner.set_halign(Gtk::ALIGN_CENTER);
    _spinner.set_valign(Gtk::ALIGN_START);
    _spinner.set_margin_top(12);
    _spinner.set_no_show_all(true);
    add_overlay(_spinner);
    _update();
    show_all();
  }

 private:
  void _update() {
    if (_calendar && _provider.student && _provider.education) {
      _calendar->setEducation(_provider.education);
      return;
    }
    if (auto* child = get_child()) {
      remove();
      delete child;
    }
    _calendar = nullptr;
    if (!_provider.student || !_provider.education) {
      add(*Gtk::manage(new tavik::ErrorScreen(!_provider.student ? "student is null" : "education is null")));
      show_all();
      return;
    }
    _calendar = Gtk::manage(new EducationCalendar(_provider, _provider.education));
    // Pulling past the top reloads the education and the student.
    _calendar->scroller().signal_edge_overshot().connect([this](Gtk::PositionType position) {
      if (position == Gtk::POS_TOP) _refresh();
    });
    add(*ui::optimalWidthClamp(*_calendar));
    show_all();
  }

  void _refresh() {
    if (_refreshing) return;
    _refreshing = true;
    _spinner.show();
    _spinner.start();
    async::spawn([](StudentAppointmentsTab* self, provider::ApiProvider& p, async::LivenessGuard alive) -> async::Task<void> {
      std::exception_ptr failure;
      try {
        auto education = p.getV2StudentEducation();
        auto student = p.getV2Student();
        co_await std::move(education);
        co_await std::move(student);
      } catch (const std::exception&) {
        failure = std::current_exception();
      }
      if (failure) network::DialogExtension::handle(failure);
      if (!alive) co_return;
      self->_refreshing = false;
      self->_spinner.stop();
      self->_spinner.hide();
    }(this, _provider, _liveness.guard()));
  }

  provider::ApiProvider& _provider;
  EducationCalendar* _calendar = nullptr;
  Gtk::Spinner _spinner;
  bool _refreshing = false;
  async::Subscriptions _subscriptions;
  async::Liveness _liveness;
};

}  // namespace

Gtk::Widget* makeStudentAppointmentsTab(provider::ApiProvider& provider) {
  return Gtk::manage(new StudentAppointmentsTab(provider));
}

}  // namespace homepage::drivingschool_tab
