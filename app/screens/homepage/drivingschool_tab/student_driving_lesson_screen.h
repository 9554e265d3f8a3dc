// The page of one of the student's driving lessons: when, with whom, in which car and from
// where; the state of a lesson booked in the app; the confirmation of a lesson the school planned
// or moved; the free cancellation while the school's window is open (counted down every 15
// seconds); the recorded track; the school's cancellation conditions.
#pragma once

#include <gtkmm/box.h>

#include <memory>
#include <optional>
#include <vector>

#include "models/models/education.h"
#include "platform/async/clock.h"
#include "platform/async/main_context.h"
#include "platform/async/task.h"
#include "platform/async/timer.h"
#include "platform/toolkit/state_view.h"
#include "screens/homepage/drivingschool_tab/driving_lesson_rules.h"

namespace provider {
class ApiProvider;
}

namespace homepage::drivingschool_tab {

class BookingController;
class BookingUi;

// The confirmation of a planned or moved lesson from the chat's lesson actions, through a booking
// controller of its own: asks, sends the confirmation with the lesson's start as received, shows
// the school's refusal and reloads the education after the answer. True only when the server
// confirmed; false when the student declined, the lesson has no planning id, the server refused
// or the request failed (reported through the shared error dialog while `context` lives, which
// `contextAlive` tells; nothing touches `context` once it is gone).
async::Task<bool> confirmDrivingLessonBooking(Gtk::Widget& context, async::LivenessGuard contextAlive,
                                              provider::ApiProvider& provider, LessonPtr lesson);

class StudentDrivingLessonScreen : public Gtk::Box {
 public:
  // `provider` must outlive the page; `lesson` is the one the appointment list was showing.
  StudentDrivingLessonScreen(provider::ApiProvider& provider, LessonPtr lesson, async::Clock& clock = async::defaultClock());
  ~StudentDrivingLessonScreen() override;

  bool cancelling() const;
  bool confirming() const;
  BookingController& bookings() { return *_bookings; }
  void cancelBooking();
  void confirmBooking();

 private:
  Gtk::Widget* _build();
  void _armTimer(const std::optional<records::Instant>& until);
  async::Task<void> _loadTrack(async::LivenessGuard alive, std::int64_t trackId);

  provider::ApiProvider& _provider;
  LessonPtr _opened;
  async::Clock& _clock;
  std::optional<std::vector<std::shared_ptr<models::V2StudentEducationDrivingLessonTrackPoint>>> _track;
  std::int64_t _nowMicros = 0;
  std::optional<std::int64_t> _timerFor;
  async::RepeatingTimer _tick;
  // The cancellation and the confirmation; they outlive the view that watches them.
  async::Liveness _commandsAlive;
  std::unique_ptr<BookingUi> _ui;
  std::unique_ptr<BookingController> _bookings;
  toolkit::StateView _view;
  async::Liveness _liveness;
};

// Pushes the lesson's page over the navigator of `from`.
void openStudentDrivingLessonScreen(Gtk::Widget& from, provider::ApiProvider& provider, LessonPtr lesson);

}  // namespace homepage::drivingschool_tab
