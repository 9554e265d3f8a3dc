/*
 * Draws the booking page from a derived state and feeds presses back into it. Provider
 * notifications, finished requests and most presses end in _update, which runs deriveBooking and
 * then replaces the app bar or the body only where something relevant differs. A chosen slot opens
 * a BookingSheet, which books through the shared controller; the outcome comes back through
 * BookingScreenUi to _afterBooking, which celebrates or explains the refusal. The two coroutines
 * started by the constructor hold a liveness guard and must test it after each wait, before they
 * touch the page.
 */
#include "screens/homepage/drivingschool_tab/booking_screen.h"

#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/togglebutton.h>

#include <algorithm>

#include "frame/theme.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/color.h"
#include "platform/toolkit/focus_place.h"
#include "platform/toolkit/navigator.h"
#include "platform/toolkit/overlay_host.h"
#include "provider/api/api_provider.h"
#include "screens/homepage/drivingschool_tab/appointment_icon_row.h"
#include "screens/homepage/drivingschool_tab/booking_controller.h"
#include "screens/homepage/drivingschool_tab/booking_sheet.h"
#include "screens/homepage/drivingschool_tab/booking_slot_list.h"
#include "screens/homepage/drivingschool_tab/education_calendar_rules.h"
#include "screens/homepage/drivingschool_tab/student_appointments.h"
#include "screens/homepage/settings_tab/driving_school_info_screen.h"
#include "ui/format/formats.h"
#include "ui/log/logger.h"
#include "ui/widgets/dropdowns.h"
#include "ui/widgets/page_routes.h"
#include "widgets/tavik/banner_dialog.h"
#include "widgets/tavik/clamped.h"
#include "widgets/tavik/error_screen.h"
#include "widgets/tavik/material_icons.h"
#include "widgets/tavik/shop_purchase.h"
#include "widgets/tavik/simple_app_bar.h"
#include "widgets/tavik/tavik_animations.h"
#include "widgets/tavik/tavik_empty_view.h"
#include "frame/confetti.h"

namespace homepage::drivingschool_tab {

namespace {

constexpr const char* kTimeBanner = "assets/banner/banner_9_time.webp";

Gtk::Widget* centred(Gtk::Widget* child) {
  child->set_halign(Gtk::ALIGN_CENTER);
  child->set_valign(Gtk::ALIGN_CENTER);
  child->set_vexpand(true);
  return child;
}

Gtk::Widget* spinner() {
  auto* spinner = Gtk::manage(new Gtk::Spinner());
  spinner->start();
  spinner->set_size_request(32, 32);
  return centred(spinner);
}

// The label also serves as the accessible name, because the button's child is a box with an icon
// and a text rather than a plain label.
Gtk::Button* filledButton(const std::string& icon, const std::string& label, std::function<void()> onPressed) {
  auto* button = Gtk::manage(new Gtk::Button());
  auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  content->pack_start(*tavik::iconImage(icon, 18, frame::themeInForce().scheme.onPrimary), false, false);
  content->pack_start(*Gtk::manage(new Gtk::Label(label)), false, false);
  button->add(*content);
  button->get_style_context()->add_class("suggested-action");
  button->set_halign(Gtk::ALIGN_CENTER);
  toolkit::setAccessible(*button, label, ATK_ROLE_PUSH_BUTTON);
  button->signal_clicked().connect(std::move(onPressed));
  return button;
}

}  // namespace

Gtk::Widget* makeBookingRefusedView(provider::ApiProvider& provider, std::optional<std::string> message) {
  const auto theme = frame::themeInForce();
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
  const std::string text = message ? *message : intl::intl("Selbstbuchungen sind leider nicht möglich");
  column->pack_start(*Gtk::manage(new tavik::TavikEmptyView("event_busy", text, theme.primaryColor)), false, false);
  Gtk::Button* action = nullptr;
  if (provider.shop && provider.shop->topUpEnabled) {
    // The real handler needs the finished button to find its place in the window, so an empty one
    // goes in here and the real one is connected afterwards.
    action = filledButton("add_card", intl::intl("Guthaben aufladen"), [] {});
    action->signal_clicked().connect([action, &provider] {
      // The shop is tested again at the press, since the provider's data can have changed after
      // the view was built.
      if (provider.shop) tavik::showTopUpDialog(*action, provider, provider.shop);
    });
  } else {
    action = filledButton("phone", intl::intl("Fahrschule kontaktieren"), [] {});
    action->signal_clicked().connect([action, &provider] {
      if (auto* navigator = toolkit::Navigator::of(*action))
        navigator->push(std::make_unique<ui::FadePageRoute>(
            [&provider] { return settings_tab::makeDrivingSchoolInfoScreen(provider, false); }));
    });
  }
  column->pack_start(*action, false, false);
  return centred(column);
}

bool BookingScreen::matchesService(const models::V2BookingService& service, const std::string& text) {
  return bookingServiceMatches(service, text);
}

// The screen as its booking controller's view.
class BookingScreenUi : public BookingUi {
 public:
  explicit BookingScreenUi(BookingScreen& screen) : _screen(screen) {}
  // Answers true at once without a dialog, so on this page a command gets no second question after
  // the press on the sheet's button.
  async::Task<bool> ask(BookingCommand, LessonPtr) override { co_return true; }
  void show(const BookingOutcome& outcome) override { _screen._afterBooking(outcome); }

 private:
  BookingScreen& _screen;
};

// The header declares _ui before _bookings, and members are built in that order: the controller
// receives a finished view by reference and is destroyed before it. Swapping the two declarations
// would hand it a null view.
BookingScreen::BookingScreen(provider::ApiProvider& provider, std::optional<std::string> preselection)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      _provider(provider),
      _preselection(std::move(preselection)),
      _ui(std::make_unique<BookingScreenUi>(*this)),
      _bookings(std::make_unique<BookingController>(provider, *_ui)) {
  get_style_context()->add_class("tavik-scaffold");
  if (const auto language = _provider.language()) _language = language->id;
  pack_start(_appBarSlot, false, false);
  pack_start(_bodySlot, true, true);
  toolkit::setAccessible(*this, intl::intl("Fahrlektion buchen"), ATK_ROLE_PANEL);
  // Subscribing comes before the requests start, so a change they report to listeners reaches
  // _update. The direct call below draws what is already cached without waiting for either
  // request.
  _subscriptions.add(_provider.addListener([this] { _update(); }));
  async::spawn(_loadServices(_liveness.guard()));
  async::spawn(_preload(_liveness.guard()));
  _update();
  show_all();
}

// Defined here because the header only forward-declares BookingUi and BookingController, and
// unique_ptr needs the complete types to delete them.
BookingScreen::~BookingScreen() = default;

async::Task<void> BookingScreen::_loadServices(async::LivenessGuard alive) {
  std::optional<std::string> error;
  try {
    co_await _provider.getV2StudentBookingServices();
  } catch (const std::exception& failure) {
    error = failure.what();
  }
  // The page may have gone during the wait, so the guard is tested before a member is touched;
  // until then the error sits in a local of the coroutine. Success needs no step here, because
  // _update reads the list from the provider.
  if (!alive || !error) co_return;
  // Shown only while nothing is cached; a cached list stays.
  _servicesFailed = true;
  _servicesError = error;
  _update();
}

async::Task<void> BookingScreen::_preload(async::LivenessGuard alive) {
  co_await _provider.preloadBooking();
  if (!alive) co_return;
  // From now on deriveBooking no longer waits for missing slot answers: a service still without
  // one is offered as bookable instead of holding the page on the spinner.
  _preloadCompleted = true;
  _update();
}

// State changes that can alter the title or the body have to come through here, since back,
// _chipRow and openBooking all read _derived and not the raw state.
void BookingScreen::_update() {
  BookingSource source;
  source.services = &_provider.bookingServices;
  source.slots = &_provider.bookingSlots;
  source.preloadCompleted = _preloadCompleted;
  source.servicesFailed = _servicesFailed;
  source.servicesError = _servicesError;
  source.preselection = _preselection;
  _derived = deriveBooking(source, _state);
  // The app bar is rebuilt only for a new title, so a provider notification doesn't replace the
  // close button under a press. The test for an empty slot covers the first call.
  if (_derived.title != _shownTitle || _appBarSlot.get_children().empty()) _fillAppBar();
  _showBody();
}

void BookingScreen::_fillAppBar() {
  // get_children returns a vector of its own, so children can be removed while the loop runs.
  for (auto* child : _appBarSlot.get_children()) _appBarSlot.remove(*child), delete child;
  _shownTitle = _derived.title;
  tavik::SimpleAppBarOptions bar;
  auto* title = Gtk::manage(new Gtk::Label(_derived.title));
  title->set_ellipsize(Pango::ELLIPSIZE_END);
  bar.title = title;
  bar.closeAction = [this] { back(); };
  _appBarSlot.pack_start(*Gtk::manage(new tavik::SimpleAppBar(bar)), false, false);
  _appBarSlot.show_all();
}

// Going back has two stages: from the slot list of a real choice it returns to the service step,
// and the next press, now with serviceStepShown set, pops the page.
void BookingScreen::back() {
  if (interceptBack(_derived, _state)) {
    _update();
    return;
  }
  if (auto* navigator = toolkit::Navigator::of(*this)) navigator->pop();
}

void BookingScreen::toggleCalendarMode() {
  _state.calendarMode = !_state.calendarMode;
  // The chip shows its state already: the list changes only its part below the chips.
  if (_slotList) _slotList->setCalendarMode(_state.calendarMode);
}

Gtk::Widget* BookingScreen::_emptyView(const std::string& text) {
  return centred(Gtk::manage(new tavik::TavikEmptyView("event_busy", text, frame::themeInForce().primaryColor)));
}

// Decides first whether the shown body can stay, then replaces it whole. The slot list is compared
// by _slotListKey and the service step by _shownStepKey; the other bodies stay as long as their
// kind does.
void BookingScreen::_showBody() {
  const BookingBody body = _derived.body;
  if (body == BookingBody::slotList) {
    // These three values decide which list is needed. calendarMode is left out on purpose of the
    // comparison, so a switch of mode reaches the existing list through setCalendarMode. A refusal
    // that raises reloadCounter from 0 to 1 forces a new list for the same service and filter.
    const auto key = std::make_tuple(_derived.current->id, _derived.effectiveFilter, _state.reloadCounter);
    if (_shownBody == body && _slotList && key == _slotListKey) {
      _slotList->setCalendarMode(_state.calendarMode);
      return;
    }
    _slotListKey = key;
  } else if (_shownBody == body && (body != BookingBody::serviceStep || _serviceStepKey() == _shownStepKey)) {
    // Rebuilt only when it shows something else: a rebuild under a press would swallow the click.
    return;
  }
  if (body == BookingBody::serviceStep) _shownStepKey = _serviceStepKey();
  // A chip chosen by keyboard builds the list anew: its successor takes the keyboard.
  Gtk::Widget* focus = toolkit::windowFocus(*this);
  // Has to be read before the children are deleted, because the focused widget is one of them. It
  // is true only when a body replaces another of its own kind, not when the service step gives way
  // to the list.
  const bool chipFocused = _shownBody == body && focus && focus->is_ancestor(_bodySlot);
  for (auto* child : _bodySlot.get_children()) _bodySlot.remove(*child), delete child;
  // The old list was a child of the body slot and is deleted by now; toggleCalendarMode and
  // slotList() would otherwise use a dangling pointer.
  _slotList = nullptr;
  _shownBody = body;
  Gtk::Widget* shown = nullptr;
  // Each value of BookingBody has a case that sets shown, which the dereference below relies on. A
  // new value needs its own case here.
  switch (body) {
    case BookingBody::servicesError: shown = Gtk::manage(new tavik::ErrorScreen(_servicesError.value_or(""))); break;
    case BookingBody::loading: shown = spinner(); break;
    case BookingBody::noService:
      shown = _emptyView(intl::intl("Du hast aktuell keine offenen Fahrlektionen zum Buchen"));
      break;
    case BookingBody::refused:
      shown = makeBookingRefusedView(_provider, _derived.refusedEntry ? _derived.refusedEntry->message : std::nullopt);
      break;
    case BookingBody::nothingFree: shown = _emptyView(intl::intl("Keine freien Termine gefunden")); break;
    case BookingBody::serviceStep: shown = _serviceStep(); break;
    case BookingBody::slotList: {
      BookingSlotListInputs inputs;
      inputs.service = _derived.current;
      inputs.employeeFilter = _derived.effectiveFilter;
      inputs.instructorNames = _derived.instructorNames;
      inputs.showNames = _derived.instructorChoice;
      inputs.calendarMode = _state.calendarMode;
      // A factory and not a widget: each call builds a new row from _derived and _state as they
      // are at that moment.
      inputs.chipRow = [this] { return _chipRow(); };
      inputs.focusChipRow = chipFocused;
      inputs.onBook = [this](std::shared_ptr<models::V2BookingSlot> slot) { openBooking(std::move(slot)); };
      inputs.refusedView = [this](std::optional<std::string> message) { return makeBookingRefusedView(_provider, message); };
      _slotList = Gtk::manage(new BookingSlotList(_provider, std::move(inputs)));
      shown = _slotList;
      break;
    }
  }
  _bodySlot.pack_start(*shown, true, true);
  _bodySlot.show_all();
}

Gtk::Widget* BookingScreen::_chipRow() {
  const auto theme = frame::themeInForce();
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  if (_derived.instructorChipShown) {
    std::vector<ui::DropdownFilterChipBase::Option> options;
    const std::string all = intl::intl("Alle Fahrlehrer");
    // The empty key stands for no filter. Instructors use their id as decimal text, so 42 becomes
    // "42" here and std::stoll turns it back in the callback; a key of another form would make it
    // throw.
    options.push_back({"", [all] { return Gtk::manage(new Gtk::Label(all)); }, all});
    for (const auto& employee : _derived.employees) {
      // deriveBooking fills employees and instructorNames together, so this lookup finds a name
      // and operator[] adds no entry.
      const std::string name = _derived.instructorNames[employee->id];
      options.push_back({std::to_string(employee->id), [name] { return Gtk::manage(new Gtk::Label(name)); }, name});
    }
    std::optional<std::string> current;
    if (_derived.effectiveFilter) current = std::to_string(*_derived.effectiveFilter);
    auto* chip = Gtk::manage(new ui::DropdownFilterChipBase(instructorChipLabel(_derived), current, std::move(options),
                                                            [this](const std::string& key) {
                                                              if (key.empty()) _state.instructorFilter.reset();
                                                              else _state.instructorFilter = std::stoll(key);
                                                              _update();
                                                            }));
    row->pack_start(*chip, false, false);
  }
  auto* calendar = Gtk::manage(new Gtk::ToggleButton());
  auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
  content->pack_start(*tavik::iconImage("calendar_today", 18, theme.primaryColor), false, false);
  content->pack_start(*Gtk::manage(new Gtk::Label(intl::intl("Kalender"))), false, false);
  calendar->add(*content);
  // Set before the handler is connected: set_active emits toggled when it changes the state, and
  // toggleCalendarMode would then flip the mode straight back.
  calendar->set_active(_state.calendarMode);
  calendar->get_style_context()->add_class("tavik-chip");
  toolkit::setAccessible(*calendar, intl::intl("Kalender"), ATK_ROLE_TOGGLE_BUTTON);
  calendar->signal_toggled().connect([this] { toggleCalendarMode(); });
  row->pack_start(*calendar, false, false);
  row->set_halign(Gtk::ALIGN_START);
  return row;
}

// Joins what the step shows into one text, so that comparing two strings tells whether a rebuild
// is due. Each service adds id, designation and open amount, then its slot starts: two slots at
// 1000 and 2000 micros add ",1000,2000". Anything new shown on a card that can change by itself
// must be added here, or the step keeps its old text.
std::string BookingScreen::_serviceStepKey() const {
  std::string key;
  for (const auto& service : _derived.list) {
    key += std::to_string(service->id) + ":" + service->designation + ":" + std::to_string(service->openAmount);
    // All the starts go in, not just the earliest one shown, so any added or removed slot also
    // rebuilds the step.
    if (const auto entry = unfilteredEntry(_provider.bookingSlots, service->id))
      for (const auto& slot : entry->slots) key += "," + std::to_string(slot->start.micros);
    key += ";";
  }
  return key;
}

Gtk::Widget* BookingScreen::_serviceStep() {
  const auto theme = frame::themeInForce();
  auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
  column->set_margin_start(16);
  column->set_margin_end(16);
  column->set_margin_top(16);
  column->set_margin_bottom(24);
  const std::string heading = intl::intl("Was möchtest du buchen?");
  auto* title = markupLabel(heading, theme.scheme.onSurface, " size=\"x-large\" weight=\"semibold\"");
  toolkit::setAccessible(*title, heading, ATK_ROLE_HEADING);
  title->set_margin_bottom(8);
  column->pack_start(*title, false, false);
  static const ui::DatePattern nextPattern("EE, d. MMM");
  for (const auto& service : _derived.list) {
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    row->set_margin_top(8);
    row->set_margin_bottom(8);
    // The amount in the primary colour, deepened where the brand's own falls under the text
    // contrast on the badge's faint fill of it.
    const toolkit::Color badgeFill = toolkit::lerpColor(theme.scaffoldBackground, theme.primaryColor, 31.0 / 255.0);
    auto* badge = markupLabel(formatLessonAmount(service->openAmount), frame::readableTint(theme.primaryColor, badgeFill),
                              " size=\"13500\" weight=\"semibold\"");
    badge->set_xalign(0.5);
    badge->set_size_request(44, 44);
    auto badgeStyle = Gtk::CssProvider::create();
    badgeStyle->load_from_data("label { border-radius: 8px; background-color: " + theme.primaryColor.withAlpha(31).toCss() +
                               "; }");
    // Of two GTK style providers the higher priority wins, so this fill overrides rules set at
    // application priority. Added to the badge's own context, it styles no other label.
    badge->get_style_context()->add_provider(badgeStyle, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 3);
    row->pack_start(*badge, false, false);
    auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    texts->set_valign(Gtk::ALIGN_CENTER);
    texts->pack_start(*markupLabel(service->designation, theme.scheme.onSurface, " size=\"12000\" weight=\"semibold\""),
                      false, false);
    std::string below = formatLessonAmount(service->openAmount) + " " + intl::intl("offen");
    if (const auto entry = unfilteredEntry(_provider.bookingSlots, service->id); entry && !entry->slots.empty()) {
      // The slots aren't assumed to be sorted: starts of 300, 100 and 200 give 100. The test for
      // an empty list above is needed, since min_element would return end() and the dereference
      // would be invalid.
      const auto earliest = std::min_element(entry->slots.begin(), entry->slots.end(),
                                             [](const auto& a, const auto& b) { return a->start.micros < b->start.micros; });
      below += " · " + intl::intl("nächster Termin") + " " +
               nextPattern.format(timeToAustria((*earliest)->start), _language);
    }
    texts->pack_start(*markupLabel(below, theme.scheme.onSurfaceVariant, " size=\"small\""), false, false);
    row->pack_start(*texts, true, true);
    row->pack_end(*tavik::iconImage("chevron_right", 20, theme.scheme.onSurfaceVariant), false, false);
    auto* card = Gtk::manage(new Gtk::Button());
    card->set_relief(Gtk::RELIEF_NONE);
    card->add(*row);
    card->get_style_context()->add_class("tavik-card-button");
    toolkit::setAccessible(*card, service->designation, ATK_ROLE_PUSH_BUTTON);
    // The handler keeps the id and not the loop's reference, because _derived.list is replaced by
    // each _update while the card is still there.
    card->signal_clicked().connect([this, id = service->id] {
      chooseService(_state, id);
      _update();
    });
    column->pack_start(*card, false, false);
  }
  auto* hint = markupLabel(intl::intl("Leistungen ohne freie Termine (z. B. die Fahrprüfung) werden nicht angezeigt."),
                           theme.scheme.onSurfaceVariant, " size=\"small\"");
  hint->set_line_wrap(true);
  hint->set_margin_top(8);
  column->pack_start(*hint, false, false);
  scroller->add(*tavik::makeClamped(*column, 600));
  return scroller;
}

void BookingScreen::openBooking(std::shared_ptr<models::V2BookingSlot> slot) {
  // Without a current service or a slot, or while the controller is busy, the press does nothing;
  // the same goes for a page that isn't inside an overlay host.
  if (!_derived.current || !slot || _bookings->busy()) return;
  auto* host = toolkit::OverlayHost::of(*this);
  if (!host) return;
  std::optional<std::string> instructor;
  // An instructor is named only when the student filtered by one. An id without a known name
  // leaves the value empty, so the sheet omits it.
  if (_derived.effectiveFilter) {
    const auto it = _derived.instructorNames.find(*_derived.effectiveFilter);
    if (it != _derived.instructorNames.end()) instructor = it->second;
  }
  // Kept for _afterBooking, which needs the times and the name again after the sheet has closed.
  _sheetSlot = slot;
  _sheetInstructor = instructor;
  auto* sheet = Gtk::manage(
      new BookingSheet(*_bookings, _derived.current, slot, _language, instructor, _derived.noteEnabled));
  toolkit::DialogOptions options;
  options.placement = toolkit::DialogPlacement::bottomSheet;
  options.accessibleName = sheet->heading();
  // The dialog's own result is ignored, because the booking's outcome arrives through
  // BookingScreenUi::show.
  host->showDialog(sheet, options, [](std::any) {});
}

void BookingScreen::_afterBooking(const BookingOutcome& outcome) {
  // A failure keeps the sheet open for another press; the reporter has told why.
  if (outcome.kind == BookingOutcomeKind::failed) return;
  auto* host = toolkit::OverlayHost::of(*this);
  if (!host) return;
  // Closed before another dialog opens, so that closeDialog meets the sheet and not the
  // confirmation.
  if (outcome.closesPage) host->closeDialog();
  const auto slot = _sheetSlot;
  if (outcome.kind == BookingOutcomeKind::refused || !slot) {
    tavik::showBannerDialog(*this, intl::intl("Buchung nicht möglich"), outcome.message, std::string(kTimeBanner));
    // The counter is part of the slot list's key: raising it makes _update build a new list,
    // although service and filter are the same.
    ++_state.reloadCounter;
    _update();
    return;
  }
  frame::playConfetti();
  const auto theme = frame::themeInForce();
  static const ui::DatePattern dayPattern("EEEE, d. MMMM");
  const auto start = timeToAustria(slot->start);
  auto* details = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
  auto* day = markupLabel(dayPattern.format(start, _language), theme.scheme.onSurface, " weight=\"semibold\"");
  std::string times = start.format("%H:%M") + " – " + timeToAustria(slot->end).format("%H:%M");
  // Gives, for example, "14:00 – 14:50", followed by the instructor after a dot when one was
  // filtered.
  if (_sheetInstructor && !_sheetInstructor->empty()) times += " · " + *_sheetInstructor;
  auto* time = markupLabel(times, theme.scheme.onSurface);
  auto* note = markupLabel(intl::intl("Deine Fahrschule prüft die Buchung noch und bestätigt dir den Termin."),
                           theme.scheme.onSurfaceVariant, " size=\"small\"");
  for (auto* label : {day, time, note}) {
    label->set_xalign(0.5);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_line_wrap(true);
    details->pack_start(*label, false, false);
  }
  tavik::BannerDialogOptions options;
  options.animation = Gtk::manage(new tavik::BookingCalendarAnimation(theme.primaryColor, theme.scheme.outlineVariant));
  options.primaryButton = tavik::BannerDialogButton{intl::intl("Weiter"), {}, {}, false};
  options.extraContent = details;
  const std::string title = intl::intl("Fahrlektion gebucht");
  // The page pops only in the dialog's callback, so the confirmation stays visible over it first.
  // The guard is tested there because the page may have gone in the meantime.
  host->showDialog(Gtk::manage(new tavik::BannerDialog(title, std::move(options))),
                   {.barrierDismissible = true, .accessibleName = title}, [this, alive = _liveness.guard()](std::any) {
                     if (!alive) return;
                     if (auto* navigator = toolkit::Navigator::of(*this)) navigator->pop();
                   });
}

}  // namespace homepage::drivingschool_tab
