// The student's booking commands without a display: booking a slot, cancelling and confirming a
// lesson. The command's own answer decides what is shown: done, refused with the server's
// message, or failed (reported with its reason through the failure reporter). The reloads after
// an answer are follow-ups: a reload that fails leaves a stale list (asked once more, then
// logged), never the command's failure. A lost answer is asked for again by the data layer under
// the same request id, which a repeated press keeps until a definite answer, so a second press
// never books twice. The booking sheet, the lesson page and the chat's lesson actions are its
// views.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "models/models/booking.h"
#include "platform/async/change_notifier.h"
#include "platform/async/main_context.h"
#include "platform/async/task.h"
#include "screens/homepage/drivingschool_tab/driving_lesson_rules.h"
#include "utils/network/dialogs.h"

namespace provider {
class ApiProvider;
}

namespace homepage::drivingschool_tab {

enum class BookingCommand { book, cancel, confirm };
enum class BookingOutcomeKind { done, refused, failed };

struct BookingOutcome {
  BookingCommand command = BookingCommand::book;
  BookingOutcomeKind kind = BookingOutcomeKind::failed;
  // For a refusal: the server's message, or the text for its command.
  std::string message;
  // Whether the page the command was sent from closes: the booking sheet after an answer, the
  // lesson page after its cancellation.
  bool closesPage = false;
};

// The refusal text of a command the server gave no message for.
std::string defaultRefusal(BookingCommand command);
// The outcome of a command's answer; none for a failure.
BookingOutcome bookingOutcome(BookingCommand command, bool taken, const std::optional<std::string>& message);

// What the controller asks of its view.
class BookingUi {
 public:
  virtual ~BookingUi() = default;
  // Asks before a cancellation or a confirmation of `lesson`; true sends.
  virtual async::Task<bool> ask(BookingCommand command, LessonPtr lesson) = 0;
  // A command has its outcome (a failure has also gone to the reporter). May close the page that
  // owns the controller: nothing of the controller is touched after it.
  virtual void show(const BookingOutcome& outcome) = 0;
};

class BookingController : public async::ChangeNotifier {
 public:
  BookingController(provider::ApiProvider& provider, BookingUi& ui,
                    network::FailureReporter report = network::DialogExtension::reporter());
  ~BookingController() override;

  // Whether a command is under way (each press while it is is ignored).
  bool busy() const { return _busy.has_value(); }
  bool busy(BookingCommand command) const { return _busy == command; }
  // Whether the server took this command for the planning (the education may not show it yet).
  bool done(BookingCommand command, std::int64_t planningId) const;

  // The presses: each starts its command unless one is under way.
  void book(std::shared_ptr<models::V2BookingService> service, std::shared_ptr<models::V2BookingSlot> slot,
            std::optional<std::string> note);
  void cancel(LessonPtr lesson);
  void confirm(LessonPtr lesson);

  // The commands as tasks, for callers that await the outcome (the chat's lesson actions, the
  // tests): none when nothing was sent (busy, declined, no planning). They end after the
  // follow-up reloads, which run on also when the controller has gone meanwhile.
  async::Task<std::optional<BookingOutcome>> runBook(std::shared_ptr<models::V2BookingService> service,
                                                     std::shared_ptr<models::V2BookingSlot> slot,
                                                     std::optional<std::string> note);
  async::Task<std::optional<BookingOutcome>> runCommand(BookingCommand command, LessonPtr lesson);

  // The reloads after an answer: the education (after a booking also the slots), each asked once
  // more when it fails, then logged.
  static async::Task<void> reloadAfter(provider::ApiProvider& provider, BookingCommand command, BookingOutcomeKind kind);

 private:
  // Sends `send`, judges its answer, tells the view, reloads.
  async::Task<std::optional<BookingOutcome>> _finish(BookingCommand command, std::optional<std::int64_t> planningId,
                                                     async::Task<BookingOutcome> send, async::LivenessGuard alive);

  provider::ApiProvider& _provider;
  BookingUi& _ui;
  network::FailureReporter _report;
  std::optional<BookingCommand> _busy;
  std::set<std::pair<BookingCommand, std::int64_t>> _done;
  async::Liveness _liveness;
};

}  // namespace homepage::drivingschool_tab
