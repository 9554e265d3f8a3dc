/*
 * Shows one driving lesson as a page with its details, the cards for confirming and cancelling,
 * the recorded track and the school's cancellation conditions, and offers the confirmation alone
 * to other views. _build makes the whole page anew from the provider's current education whenever
 * a watched state, the booking controller, the countdown or the loaded track asks for it. Button
 * presses go to the BookingController, which puts its questions and refusals through
 * LessonCommandUi. Work that outlasts a turn of the main loop carries a liveness guard, checked
 * before the page is touched again.
 */
#include "screens/homepage/drivingschool_tab/student_driving_lesson_screen.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include "frame/theme.h"
#include "intl/intl_localizations.h"
#include "platform/async/one_shot.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/navigator.h"
#include "platform/toolkit/overlay_host.h"
#include "provider/api/api_provider.h"
#include "screens/homepage/drivingschool_tab/appointment_icon_row.h"
#include "screens/homepage/drivingschool_tab/booking_controller.h"
#include "screens/homepage/drivingschool_tab/driving_lesson_rules.h"
#include "screens/homepage/drivingschool_tab/student_appointments.h"
#include "screens/homepage/settings_tab/driving_school_info_screen.h"
#include "ui/widgets/optimal_width.h"
#include "ui/widgets/page_routes.h"
#include "ui/widgets/simple_card.h"
#include "utils/network/map_tiles.h"
#include "widgets/mydrivingschool/L17/map_screen.h"
#include "widgets/tavik/banner_dialog.h"
#include "widgets/tavik/material_icons.h"
#include "widgets/tavik/simple_app_bar.h"

namespace homepage::drivingschool_tab {

namespace {

constexpr const char* kTimeBanner = "assets/banner/banner_9_time.webp";
// The page shows the time left in whole minutes, so a tick every 15 seconds keeps the text close
// to the clock without rebuilding each second.
constexpr auto kCountdownPeriod = std::chrono::seconds(15);

// German stands in when the provider has no language.
std::string lessonLanguage(const provider::ApiProvider& provider) {
  const auto language = provider.language();
  return language ? language->id : std::string("de");
}

// A banner with a confirm and a cancel button; true only for the confirm button.
async::Task<bool> askBanner(Gtk::Widget& context, const std::string& title, const std::string& message,
                            const std::string& confirm) {
  auto* host = toolkit::OverlayHost::of(context);
  // With nowhere to show the question the answer is no, so the command behind it does not go
  // ahead.
  if (!host) co_return false;
  // The signal and the answer are shared between this coroutine and the dialog's callback, so
  // neither depends on the other's lifetime.
  auto shot = std::make_shared<async::OneShot>();
  auto answer = std::make_shared<bool>(false);
  tavik::BannerDialogOptions options;
  options.message = message;
  options.image = std::string(kTimeBanner);
  options.primaryButton = tavik::BannerDialogButton{confirm, [host] { host->closeDialog(std::any(true)); }, {}, false};
  options.secondaryButton =
      tavik::BannerDialogButton{intl::intl("Abbrechen"), [host] { host->closeDialog(std::any(false)); }, {}, false};
  host->showDialog(Gtk::manage(new tavik::BannerDialog(title, std::move(options))),
                   {.barrierDismissible = true, .accessibleName = title}, [shot, answer](std::any result) {
                     // The pointer form of any_cast gives null for an empty or differently typed
                     // result instead of throwing, so closing the dialog without a button counts
                     // as no. The answer is stored before the signal fires, because the waiting
                     // coroutine reads it as soon as it resumes.
                     const bool* yes = std::any_cast<bool>(&result);
                     *answer = yes && *yes;
                     shot->fire();
                   });
  co_await async::untilFired(shot);
  co_return *answer;
}

// A busy button shows a spinner instead of its label and takes no clicks, which keeps a running
// command from being started twice from here.
Gtk::Button* wideButton(const std::string& label, bool busy, bool destructive, std::function<void()> onPressed) {
  auto* button = Gtk::manage(new Gtk::Button());
  if (busy) {
    auto* spinner = Gtk::manage(new Gtk::Spinner());
    spinner->start();
    button->add(*spinner);
  } else {
    button->add(*Gtk::manage(new Gtk::Label(label)));
  }
  button->get_style_context()->add_class(destructive ? "destructive-action" : "suggested-action");
  button->set_size_request(-1, 48);
  button->set_hexpand(true);
  button->set_halign(Gtk::ALIGN_FILL);
  button->set_sensitive(!busy);
  // The accessible name is set in both cases, so a screen reader can still name the button while
  // only the spinner is visible.
  toolkit::setAccessible(*button, label, ATK_ROLE_PUSH_BUTTON);
  button->signal_clicked().connect(std::move(onPressed));
  return button;
}

// WORD_CHAR breaks between words where it can and inside a word that is wider than the line. The
// label is returned so that calls can be nested.
Gtk::Label* wrapped(Gtk::Label* label) {
  label->set_line_wrap(true);
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  return label;
}

}  // namespace

namespace {

// The questions before a cancellation or a confirmation, and the refusals after them, over
// `context` while `alive` tells it lives; the lesson page also closes after its cancellation.
class LessonCommandUi : public BookingUi {
 public:
  // `closePage` is left empty when the question is asked from another view, and then nothing is
  // closed.
  LessonCommandUi(Gtk::Widget& context, async::LivenessGuard alive, provider::ApiProvider& provider,
                  std::function<void()> closePage = {})
      : _context(context), _alive(std::move(alive)), _provider(provider), _closePage(std::move(closePage)) {}

  async::Task<bool> ask(BookingCommand command, LessonPtr lesson) override {
    // `_context` is a plain reference, so the guard is tested before it is used; a view that is
    // gone answers no.
    if (!_alive) co_return false;
    if (command == BookingCommand::cancel)
      co_return co_await askBanner(_context, intl::intl("Buchung stornieren?"),
                                   intl::intl("Der Termin wird wieder freigegeben."), intl::intl("Stornieren"));
    // The confirmation names the date and the span in Vienna time, for example "08:00 - 09:40"
    // after the date, so the student sees what is being agreed to. The cancel question above needs
    // no lesson data.
    const auto start = timeToAustria(lesson->start);
    const std::string message = lessonDateText(lesson->start, lessonLanguage(_provider)) + ", " + start.format("%H:%M") +
                                " - " + timeToAustria(lesson->end).format("%H:%M");
    co_return co_await askBanner(_context, intl::intl("Termin bestätigen?"), message, intl::intl("Bestätigen"));
  }

  // Only a refusal opens a dialog here, titled by the command that was refused and carrying the
  // outcome's message.
  void show(const BookingOutcome& outcome) override {
    if (!_alive) return;
    if (outcome.kind == BookingOutcomeKind::refused) {
      const bool cancel = outcome.command == BookingCommand::cancel;
      tavik::showBannerDialog(_context,
                              cancel ? intl::intl("Stornierung nicht möglich") : intl::intl("Bestätigung nicht möglich"),
                              outcome.message, std::string(kTimeBanner));
    }
    // Closed after the controller's turn: the page owns it.
    if (outcome.closesPage && _closePage) async::post(_alive, _closePage);
  }

 private:
  // Valid only while `_alive` holds.
  Gtk::Widget& _context;
  async::LivenessGuard _alive;
  provider::ApiProvider& _provider;
  std::function<void()> _closePage;
};

}  // namespace

// Both helpers live in this coroutine's frame until the command has ended. The ui is declared
// first because the controller refers to it, and so it is also destroyed last. No outcome, or one
// of a kind other than done, gives false; the provider must outlive the call.
async::Task<bool> confirmDrivingLessonBooking(Gtk::Widget& context, async::LivenessGuard contextAlive,
                                              provider::ApiProvider& provider, LessonPtr lesson) {
  LessonCommandUi ui(context, contextAlive, provider);
  // Failures are told only while the asking view lives.
  BookingController controller(provider, ui, [alive = contextAlive](std::exception_ptr failure) {
    if (alive) network::DialogExtension::handle(std::move(failure));
  });
  const auto outcome = co_await controller.runCommand(BookingCommand::confirm, std::move(lesson));
  co_return outcome && outcome->kind == BookingOutcomeKind::done;
}

// The lesson given is kept as `_opened`, and the page looks up its current state from it on each
// build. `_ui` has to exist before `_bookings`, which is built on it, and `_build` reads
// `_bookings`, so the view's first build needs both. The clock is passed in and drives both the
// current time and the countdown.
StudentDrivingLessonScreen::StudentDrivingLessonScreen(provider::ApiProvider& provider, LessonPtr lesson,
                                                       async::Clock& clock)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      _provider(provider),
      _opened(std::move(lesson)),
      _clock(clock),
      _nowMicros(records::now(clock).micros),
      _tick(clock),
      _ui(std::make_unique<LessonCommandUi>(*this, _commandsAlive.guard(), provider,
                                            [this] {
                                              // Outside a navigator there is nothing to pop, and
                                              // the page stays.
                                              if (auto* navigator = toolkit::Navigator::of(*this)) navigator->pop();
                                            })),
      _bookings(std::make_unique<BookingController>(provider, *_ui)),
      _view([this] { return _build(); }) {
  get_style_context()->add_class("tavik-scaffold");
  pack_start(_view, true, true);
  // The lesson comes from the education; what shows of it, from the school's features.
  _view.watch(_provider.studentState);
  _view.watch(_provider.educationState);
  // The controller's busy and done states decide how the buttons look, so its changes must rebuild
  // the page too.
  _view.watch(*_bookings);
  // Asked for once here and not in _build, which runs many times over the life of the page. A
  // school without the track feature causes no request.
  if (_opened && _opened->trackID && _provider.isFeatureEnabled(provider::features::drivingLessonTrack))
    async::spawn(_loadTrack(_liveness.guard(), *_opened->trackID));
  show_all();
}

StudentDrivingLessonScreen::~StudentDrivingLessonScreen() = default;

// Called by every build, so it must leave a running countdown alone: restarting it each time would
// push the next tick back whenever the page is rebuilt.
void StudentDrivingLessonScreen::_armTimer(const std::optional<records::Instant>& until) {
  const std::optional<std::int64_t> key = until ? std::optional<std::int64_t>(until->micros) : std::nullopt;
  // With the same deadline a running timer is kept and a stopped one is started again; no deadline
  // before and none now needs nothing. When a deadline disappears, the keys differ, the timer is
  // cancelled and the function ends there.
  if (key == _timerFor && (_tick.isActive() || !key)) return;
  _timerFor = key;
  _tick.cancel();
  if (!key) return;
  _tick.start(kCountdownPeriod, [this] {
    // _build reads `_nowMicros` and not the clock, so the time has to be renewed before the
    // rebuild is requested.
    _nowMicros = records::now(_clock).micros;
    _view.markNeedsRebuild();
  });
}

// The guard is tested right after the wait, before any member is touched, since the page may have
// been closed during the request.
async::Task<void> StudentDrivingLessonScreen::_loadTrack(async::LivenessGuard alive, std::int64_t trackId) {
  auto [points, failure] = co_await async::tryAwait<std::exception>(_provider.getV2StudentEducationTrack(trackId));
  if (!alive) co_return;
  if (failure) {
    // The map keeps its loading layer.
    network::DialogExtension::handle(failure);
    co_return;
  }
  // An empty recording is stored as well: a set but empty `_track` tells _build that nothing was
  // recorded, while an unset one means it has not arrived.
  _track = points.toVector();
  _view.markNeedsRebuild();
}

// Nothing of the former page is reused; what must survive a rebuild, such as the track, the time
// and the commands in progress, lives in members.
Gtk::Widget* StudentDrivingLessonScreen::_build() {
  const auto lesson = currentLesson(_provider.education.get(), _opened);
  const auto theme = frame::themeInForce();
  const toolkit::Color error = theme.scheme.error;
  const std::string language = lessonLanguage(_provider);
  // Armed from here because a reloaded education can bring another deadline or take it away.
  _armTimer(lesson->cancelableUntil);

  auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  tavik::SimpleAppBarOptions bar;
  auto* title = Gtk::manage(new Gtk::Label(lesson->description));
  title->set_ellipsize(Pango::ELLIPSIZE_END);
  bar.title = title;
  page->pack_start(*Gtk::manage(new tavik::SimpleAppBar(bar)), false, false);
  auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
  // There is no sideways scrolling, so longer texts have to wrap to fit the width.
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
  column->set_margin_start(16);
  column->set_margin_end(16);
  column->set_margin_top(8);
  column->set_margin_bottom(24);
  scroller->add(*ui::optimalWidthClamp(*column));
  page->pack_start(*scroller, true, true);

  // Compares the lesson with what was requested; the flags mark the changed values in the theme's
  // error colour, both in the details and in the card with the former booking.
  const LessonChanges changed = lessonChanges(*lesson, language);
  const auto instructors = instructorText(lesson->employees);
  const bool showEmployees = _provider.isFeatureEnabled(provider::features::drivingLessonEmployees);
  // No value leaves a row in its normal colour.
  auto colour = [&](bool on) { return on ? std::optional<toolkit::Color>(error) : std::nullopt; };

  std::vector<Gtk::Widget*> details;
  details.push_back(
      Gtk::manage(new AppointmentIconRow("calendar_today", lessonDateText(lesson->start, language), colour(changed.date))));
  details.push_back(
      Gtk::manage(new AppointmentIconRow("schedule", lessonTimeRange(lesson->start, lesson->end), colour(changed.time))));
  if (instructors && showEmployees) {
    std::string text = *instructors;
    // The instructors are marked as expected only while the start lies after `_nowMicros`.
    if (lesson->start.micros > _nowMicros) text += intl::intl(" (Voraussichtlich)");
    details.push_back(Gtk::manage(new AppointmentIconRow("person", text, colour(changed.instructors))));
  }
  // The row needs both a text to show and the school's feature; the same holds for the location
  // below, which also has to have a name.
  if (const auto vehicles = vehicleText(lesson->vehicles);
      vehicles && _provider.isFeatureEnabled(provider::features::drivingLessonVehicles))
    details.push_back(Gtk::manage(new AppointmentIconRow("directions_car", *vehicles)));
  if (lesson->startLocation && !lesson->startLocation->name.empty() &&
      _provider.isFeatureEnabled(provider::features::drivingLessonLocation))
    details.push_back(Gtk::manage(new AppointmentIconRow("place", lesson->startLocation->name)));
  // A lesson without a status gets no row. There is no default branch, so a compiler can warn when
  // a new status is not handled here.
  switch (lessonStatus(*lesson)) {
    case LessonStatus::pending:
      details.push_back(
          Gtk::manage(new AppointmentIconRow("hourglass", intl::intl("Wartet auf Bestätigung durch die Fahrschule"))));
      break;
    case LessonStatus::needsConfirmation:
      details.push_back(Gtk::manage(new AppointmentIconRow("edit_calendar", intl::intl("Wartet auf deine Bestätigung"))));
      break;
    case LessonStatus::confirmed:
      details.push_back(Gtk::manage(new AppointmentIconRow("check_circle", intl::intl("Von der Fahrschule bestätigt"))));
      break;
    case LessonStatus::confirmedByStudent:
      details.push_back(Gtk::manage(new AppointmentIconRow("check_circle", intl::intl("Termin bestätigt"))));
      break;
    case LessonStatus::none: break;
  }
  column->pack_start(*Gtk::manage(new ui::SimpleCard(intl::intl("Details"), details)), false, false);

  // A confirmation the server took shows no second button while the education is not reloaded yet.
  const bool confirmedHere = lesson->planningID && _bookings->done(BookingCommand::confirm, *lesson->planningID);
  // Two things must hold: the record still asks for the student's confirmation, and this page has
  // not already confirmed it. Without a planning id the second test cannot apply and the record
  // alone decides.
  if (needsStudentConfirmation(*lesson) && !confirmedHere) {
    std::vector<Gtk::Widget*> rows;
    // Present when the lesson differs from a booking the student made; the card then lists the
    // former date and time beside the current ones in the details above.
    if (lesson->requested) {
      rows.push_back(wrapped(markupLabel(intl::intl("Die Fahrschule hat deinen Termin geändert. Gebucht hattest du:"),
                                         theme.scheme.onSurface)));
      rows.push_back(Gtk::manage(new AppointmentIconRow("calendar_today", lessonDateText(lesson->requested->start, language),
                                                        colour(changed.date))));
      rows.push_back(
          Gtk::manage(new AppointmentIconRow("schedule", lessonTimeRange(lesson->requested->start, lesson->requested->end),
                                             colour(changed.time))));
      // The former instructors appear only if they changed and the school shows instructors at
      // all. If the booking named none, the row is there with an empty text.
      if (changed.instructors && showEmployees)
        rows.push_back(
            Gtk::manage(new AppointmentIconRow("person", instructorText(lesson->requested->employees).value_or(""), error)));
    }
    rows.push_back(wrapped(
        markupLabel(intl::intl("Bestätige deiner Fahrschule, dass dir der Termin oben passt."), theme.scheme.onSurface)));
    // While the confirmation runs, the rebuilt page shows this button busy.
    auto* confirm = wideButton(intl::intl("Bestätigen"), confirming(), false, [this] { confirmBooking(); });
    rows.push_back(confirm);
    rows.push_back(wrapped(
        markupLabel(intl::intl("Passt er dir nicht, melde dich bitte bei deiner Fahrschule."), toolkit::Color(0xFF9E9E9E))));
    auto* contact = Gtk::manage(new Gtk::Button());
    contact->set_relief(Gtk::RELIEF_NONE);
    auto* contactRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    contactRow->pack_start(*tavik::iconImage("phone", 18, theme.primaryColor), false, false);
    contactRow->pack_start(*markupLabel(intl::intl("Fahrschule kontaktieren"), theme.primaryColor), false, false);
    contact->add(*contactRow);
    contact->set_halign(Gtk::ALIGN_START);
    toolkit::setAccessible(*contact, intl::intl("Fahrschule kontaktieren"), ATK_ROLE_PUSH_BUTTON);
    // The navigator is looked up at the click, not while building, when the page need not be part
    // of one yet.
    contact->signal_clicked().connect([this] {
      if (auto* navigator = toolkit::Navigator::of(*this))
        navigator->push(std::make_unique<ui::FadePageRoute>(
            [this] { return settings_tab::makeDrivingSchoolInfoScreen(_provider, false); }));
    });
    rows.push_back(contact);
    column->pack_start(*Gtk::manage(new ui::SimpleCard(intl::intl("Termin bestätigen"), rows)), false, false);
  }

  // Gives three cases: still cancelable, with a button; expired, with a hint to contact the
  // school; or neither, with no card at all. It is judged at `_nowMicros`, so the countdown's
  // ticks move the page from the first case to the second.
  const CancelWindow window = cancelWindow(*lesson, _nowMicros);
  if (window.cancelable) {
    // The placeholder {minutes} is filled from the window: with 12 minutes left the text reads
    // "noch 12 Minuten".
    auto* text = wrapped(markupLabel(
        intl::IntlLocalizations::i18n(
            "Du kannst diese Buchung noch {minutes} Minuten kostenlos stornieren, solange die Fahrschule sie nicht bestätigt hat.",
            {{"minutes", std::to_string(window.minutesLeft)}}),
        theme.scheme.onSurface));
    auto* cancel = wideButton(intl::intl("Stornieren"), cancelling(), true, [this] { cancelBooking(); });
    column->pack_start(*Gtk::manage(new ui::SimpleCard(intl::intl("Buchung stornieren"), {text, cancel})), false, false);
  } else if (window.expired) {
    auto* text = wrapped(
        markupLabel(intl::intl("Die Frist zum Stornieren in der App ist abgelaufen. Bitte kontaktiere deine Fahrschule."),
                    theme.scheme.onSurface));
    column->pack_start(*Gtk::manage(new ui::SimpleCard(intl::intl("Buchung stornieren"), {text})), false, false);
  }

  // The map has three looks: a spinner layer while `_track` is unset, a layer with a text when it
  // is empty, and the bare map with the line when it has points.
  if (lesson->trackID && _provider.isFeatureEnabled(provider::features::drivingLessonTrack)) {
    std::vector<mydrivingschool::TrackPolyline> polylines;
    if (_track && !_track->empty()) {
      mydrivingschool::TrackPolyline line;
      // Missing points are skipped, and the line joins their neighbours directly.
      for (const auto& point : *_track)
        if (point) line.push_back({point->latitude, point->longitude});
      polylines.push_back(std::move(line));
    }
    // The map is made even without a line, as the ground on which the layer for loading or for an
    // empty recording lies.
    auto* map = Gtk::manage(new mydrivingschool::MapScreen(network::mapTileSource(), polylines, true, !polylines.empty()));
    auto* frame = Gtk::manage(new Gtk::Overlay());
    frame->add(*map);
    frame->get_style_context()->add_class("tavik-rounded");
    if (!_track || _track->empty()) {
      auto* layer = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
      layer->get_style_context()->add_class("tavik-map-layer");
      if (!_track) {
        auto* spinner = Gtk::manage(new Gtk::Spinner());
        spinner->start();
        spinner->set_vexpand(true);
        layer->pack_start(*spinner, true, true);
      } else {
        auto* empty = markupLabel(intl::intl("Keine Aufzeichnung"), toolkit::Color(0xFFFFFFFF));
        empty->set_xalign(0.5);
        layer->pack_start(*empty, true, true);
      }
      frame->add_overlay(*layer);
    }
    column->pack_start(*frame, false, false);
  }

  // These conditions belong to the education as a whole, not to the lesson, so they close the page
  // whatever the lesson's state is.
  if (_provider.education && _provider.education->cancellationConditionsDrivingLessons) {
    auto* conditions = wrapped(
        markupLabel(*_provider.education->cancellationConditionsDrivingLessons, toolkit::Color(0xFF9E9E9E)));
    conditions->set_xalign(0.5);
    conditions->set_justify(Gtk::JUSTIFY_CENTER);
    column->pack_start(*conditions, false, false);
  }
  return page;
}

bool StudentDrivingLessonScreen::cancelling() const { return _bookings->busy(BookingCommand::cancel); }

bool StudentDrivingLessonScreen::confirming() const { return _bookings->busy(BookingCommand::confirm); }

// Looks the lesson up at the moment of the click, so the command acts on the record as last loaded
// and not on the one the page was opened with. The confirmation below does the same.
void StudentDrivingLessonScreen::cancelBooking() { _bookings->cancel(currentLesson(_provider.education.get(), _opened)); }

void StudentDrivingLessonScreen::confirmBooking() { _bookings->confirm(currentLesson(_provider.education.get(), _opened)); }

// The route's builder keeps a shared copy of the lesson but only a reference to the provider,
// which must therefore outlive the route. Without a navigator around `from` nothing opens.
void openStudentDrivingLessonScreen(Gtk::Widget& from, provider::ApiProvider& provider, LessonPtr lesson) {
  if (auto* navigator = toolkit::Navigator::of(from))
    navigator->push(std::make_unique<ui::FadePageRoute>(
        [&provider, lesson] { return Gtk::manage(new StudentDrivingLessonScreen(provider, lesson)); }));
}

}  // namespace homepage::drivingschool_tab
