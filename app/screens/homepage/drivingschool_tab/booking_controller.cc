/*
 * Runs the booking commands from the press to the reload. A press or an awaiting caller enters
 * runBook or runCommand, which mark the controller busy, put the view's question before a
 * cancellation or confirmation, and hand a send task to _finish; there the answer is judged, the
 * listeners and the view are told, and the lists reloaded. `_busy` admits one command at a time,
 * `_done` keeps the plannings whose command was taken, and the liveness guard tells after the
 * question and after the answer whether the members may still be touched.
 */
#include "screens/homepage/drivingschool_tab/booking_controller.h"

#include "intl/intl_localizations.h"
#include "provider/api/api_provider.h"
#include "ui/log/logger.h"

namespace homepage::drivingschool_tab {

namespace {

const ui::Logger kBookingLog("booking");

const char* commandName(BookingCommand command) {
  switch (command) {
    case BookingCommand::book: return "booking";
    case BookingCommand::cancel: return "cancellation";
    case BookingCommand::confirm: return "confirmation";
  }
  return "command";
}

// Awaits a press's task; the frame owns it.
async::Task<void> pressed(async::Task<std::optional<BookingOutcome>> task) { co_await std::move(task); }

// One reload, asked once more when it fails; a second failure leaves the list stale and is logged.
template <class Reload>
async::Task<void> reloadTwice(const char* what, BookingCommand command, Reload reload) {
  // A first failure (attempt 1) goes round again at once, without a pause; the second (attempt 2)
  // logs and ends normally, so the awaiting command never sees the exception.
  for (int attempt = 1;; ++attempt) {
    std::string failure;
    try {
      co_await reload();
      co_return;
    } catch (const std::exception& error) {
      // Copied, as the text belongs to the exception, which ends with this handler.
      failure = error.what();
    }
    if (attempt >= 2) {
      kBookingLog.warning(std::string(what) + " not reloaded after the " + commandName(command) + ": " + failure);
      co_return;
    }
  }
}

}  // namespace

std::string defaultRefusal(BookingCommand command) {
  switch (command) {
    case BookingCommand::book:
      return intl::intl("Dieser Termin ist leider nicht mehr frei. Bitte wähle einen anderen Termin.");
    case BookingCommand::cancel:
      return intl::intl("Diese Buchung kann nicht mehr storniert werden. Bitte kontaktiere deine Fahrschule.");
    case BookingCommand::confirm: return intl::intl("Dieser Termin muss nicht mehr bestätigt werden.");
  }
  return {};
}

BookingOutcome bookingOutcome(BookingCommand command, bool taken, const std::optional<std::string>& message) {
  BookingOutcome outcome;
  outcome.command = command;
  outcome.kind = taken ? BookingOutcomeKind::done : BookingOutcomeKind::refused;
  // An empty message counts as none, so a refusal doesn't reach the view blank.
  if (!taken) outcome.message = message && !message->empty() ? *message : defaultRefusal(command);
  // The sheet closes on the server's answer, either way; the lesson page once its booking is gone.
  outcome.closesPage = command == BookingCommand::book || (command == BookingCommand::cancel && taken);
  return outcome;
}

BookingController::BookingController(provider::ApiProvider& provider, BookingUi& ui, network::FailureReporter report)
    : _provider(provider), _ui(ui), _report(std::move(report)) {}

BookingController::~BookingController() = default;

// Answers for cancellations and confirmations only: a booking is finished without a planning id
// and so is never entered in `_done`.
bool BookingController::done(BookingCommand command, std::int64_t planningId) const {
  return _done.count({command, planningId}) > 0;
}

void BookingController::book(std::shared_ptr<models::V2BookingService> service, std::shared_ptr<models::V2BookingSlot> slot,
                             std::optional<std::string> note) {
  if (busy()) return;
  async::spawn(pressed(runBook(std::move(service), std::move(slot), std::move(note))));
}

void BookingController::cancel(LessonPtr lesson) {
  if (busy()) return;
  async::spawn(pressed(runCommand(BookingCommand::cancel, std::move(lesson))));
}

void BookingController::confirm(LessonPtr lesson) {
  if (busy()) return;
  async::spawn(pressed(runCommand(BookingCommand::confirm, std::move(lesson))));
}

async::Task<std::optional<BookingOutcome>> BookingController::runBook(std::shared_ptr<models::V2BookingService> service,
                                                                      std::shared_ptr<models::V2BookingSlot> slot,
                                                                      std::optional<std::string> note) {
  // Checked here too, for callers that await the task directly; a missing service or slot ends it
  // before the busy state changes.
  if (busy() || !service || !slot) co_return std::nullopt;
  // Set before the first wait, so a second press meanwhile finds the controller busy.
  _busy = BookingCommand::book;
  notifyListeners();
  auto request = std::make_shared<models::V2BookingRequest>();
  request->key = slot->key;
  request->note = std::move(note);
  // Takes everything as parameters and captures nothing: a coroutine's parameters live in its own
  // frame, while captures would stay in the lambda object, which can end before the task does.
  auto send = [](provider::ApiProvider& provider, std::int64_t serviceId,
                 std::shared_ptr<models::V2BookingRequest> request) -> async::Task<BookingOutcome> {
    auto answer = co_await provider.postV2StudentBookingServicesBook(serviceId, std::move(request));
    // An absent answer counts as not taken and gets the default refusal text; only an exception
    // makes a failure.
    co_return bookingOutcome(BookingCommand::book, answer && answer->booked,
                             answer ? answer->message : std::optional<std::string>());
  };
  co_return co_await _finish(BookingCommand::book, std::nullopt, send(_provider, service->id, std::move(request)),
                             _liveness.guard());
}

async::Task<std::optional<BookingOutcome>> BookingController::runCommand(BookingCommand command, LessonPtr lesson) {
  // A booking is turned away here, as it needs a slot and not a lesson.
  if (command == BookingCommand::book || busy() || !lesson || !lesson->planningID) co_return std::nullopt;
  const std::int64_t planningId = *lesson->planningID;
  // Busy already while the question stands open, so a second press can't ask again beside it.
  _busy = command;
  notifyListeners();
  // Taken before the question, during which the controller may go.
  auto alive = _liveness.guard();
  const bool yes = co_await _ui.ask(command, lesson);
  // With the controller gone nothing is sent, even on a yes, and `_busy` is no longer there to
  // reset.
  if (!alive) co_return std::nullopt;
  if (!yes) {
    _busy.reset();
    notifyListeners();
    co_return std::nullopt;
  }
  if (command == BookingCommand::cancel) {
    auto send = [](provider::ApiProvider& provider, std::int64_t planningId) -> async::Task<BookingOutcome> {
      auto answer = co_await provider.postV2StudentBookingPlanningsCancel(planningId);
      co_return bookingOutcome(BookingCommand::cancel, answer && answer->cancelled,
                               answer ? answer->message : std::optional<std::string>());
    };
    // The same guard goes along, so it covers the wait for the answer as well.
    co_return co_await _finish(command, planningId, send(_provider, planningId), alive);
  }
  auto request = std::make_shared<models::V2BookingConfirmRequest>();
  // The start as received: a lesson moved meanwhile is refused by the server.
  request->start = lesson->start;
  auto send = [](provider::ApiProvider& provider, std::int64_t planningId,
                 std::shared_ptr<models::V2BookingConfirmRequest> request) -> async::Task<BookingOutcome> {
    auto answer = co_await provider.postV2StudentBookingPlanningsConfirm(planningId, std::move(request));
    co_return bookingOutcome(BookingCommand::confirm, answer && answer->confirmed,
                             answer ? answer->message : std::optional<std::string>());
  };
  co_return co_await _finish(command, planningId, send(_provider, planningId, std::move(request)), alive);
}

async::Task<std::optional<BookingOutcome>> BookingController::_finish(BookingCommand command,
                                                                      std::optional<std::int64_t> planningId,
                                                                      async::Task<BookingOutcome> send,
                                                                      async::LivenessGuard alive) {
  // What outlives the controller (a page closed while its command runs): the provider for the reloads.
  provider::ApiProvider& provider = _provider;
  // An exception from the send comes back as a value, so success and failure share the path below.
  auto [outcome, failure] = co_await async::tryAwait(std::move(send));
  if (failure) {
    // Set by hand, as an outcome left at its defaults would name a booking.
    outcome.command = command;
    outcome.kind = BookingOutcomeKind::failed;
  }
  if (alive) {
    // Freed before the view is told and the lists reload, so a new command needn't wait for the
    // reloads.
    _busy.reset();
    // After planning 7 is cancelled, done(cancel, 7) is true while done(confirm, 7) stays as it
    // was. Entered before the listeners run, so they already read the new state.
    if (outcome.kind == BookingOutcomeKind::done && planningId) _done.insert({command, *planningId});
    notifyListeners();
    if (failure && _report) _report(failure);
    // Last: the view may close the page and with it this controller.
    _ui.show(outcome);
  }
  // A failed command changed nothing the lists show: its next press resolves it.
  if (!failure) co_await reloadAfter(provider, command, outcome.kind);
  co_return outcome;
}

// Static and given the provider, so it runs on without a controller. A booking that was taken
// reloads the education and then the slots, a refused one the slots alone; a cancellation or
// confirmation reloads the education on either answer.
async::Task<void> BookingController::reloadAfter(provider::ApiProvider& provider, BookingCommand command,
                                                 BookingOutcomeKind kind) {
  // A refused booking means the slots changed; a taken one also adds a lesson to the education.
  if (command != BookingCommand::book || kind == BookingOutcomeKind::done)
    co_await reloadTwice("education", command, [&provider] { return provider.getV2StudentEducation(); });
  if (command == BookingCommand::book)
    co_await reloadTwice("booking slots", command, [&provider] { return provider.preloadBooking(); });
}

}  // namespace homepage::drivingschool_tab
