// The page on which a student books a driving lesson: the bookable services (a step of its own
// when there is a real choice), the free slots of the chosen one per day or in a month
// calendar, narrowed to one instructor where the school allows it, the booking sheet, and the
// confirmation or refusal that follows. It shows what the data provider caches at once and
// refreshes it behind.
#pragma once

#include <gtkmm/box.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "models/models/booking.h"
#include "platform/async/main_context.h"
#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "screens/homepage/drivingschool_tab/booking_rules.h"

namespace provider {
class ApiProvider;
}

namespace homepage::drivingschool_tab {

class BookingSlotList;
class BookingController;
class BookingUi;
struct BookingOutcome;

class BookingScreen : public Gtk::Box {
 public:
  // `provider` must outlive the page; `preselection` is an open lesson's description.
  BookingScreen(provider::ApiProvider& provider, std::optional<std::string> preselection = std::nullopt);
  ~BookingScreen() override;

  // The open lesson rows of the appointment list use the same test.
  static bool matchesService(const models::V2BookingService& service, const std::string& text);

  const BookingDerivation& derived() const { return _derived; }
  BookingSlotList* slotList() const { return _slotList; }
  // The back action: back to the service step when there was a choice, else the page closes.
  void back();
  // The screen's action for a chosen slot: the booking sheet, then its outcome.
  void openBooking(std::shared_ptr<models::V2BookingSlot> slot);
  BookingController& bookings() { return *_bookings; }
  void toggleCalendarMode();

 private:
  void _update();
  void _fillAppBar();
  void _showBody();
  Gtk::Widget* _serviceStep();
  std::string _serviceStepKey() const;
  Gtk::Widget* _chipRow();
  Gtk::Widget* _emptyView(const std::string& text);
  // The booking's outcome: the sheet closes on the server's answer, then the celebration or the refusal.
  void _afterBooking(const BookingOutcome& outcome);
  friend class BookingScreenUi;
  async::Task<void> _loadServices(async::LivenessGuard alive);
  async::Task<void> _preload(async::LivenessGuard alive);

  provider::ApiProvider& _provider;
  BookingViewState _state;
  BookingDerivation _derived;
  bool _preloadCompleted = false;
  bool _servicesFailed = false;
  std::optional<std::string> _servicesError;
  std::optional<std::string> _preselection;
  std::string _language = "de";
  std::string _shownTitle;
  std::optional<BookingBody> _shownBody;
  std::string _shownStepKey;
  std::tuple<std::int64_t, std::optional<std::int64_t>, int> _slotListKey{-1, std::nullopt, -1};
  BookingSlotList* _slotList = nullptr;
  // The slot and instructor of the open sheet.
  std::shared_ptr<models::V2BookingSlot> _sheetSlot;
  std::optional<std::string> _sheetInstructor;
  std::unique_ptr<BookingUi> _ui;
  std::unique_ptr<BookingController> _bookings;
  Gtk::Box _appBarSlot{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Box _bodySlot{Gtk::ORIENTATION_VERTICAL, 0};
  async::Subscriptions _subscriptions;
  async::Liveness _liveness;
};

// The refused self-booking: the server's reason, and the top-up (when the shop offers it) or
// the school's contact page.
Gtk::Widget* makeBookingRefusedView(provider::ApiProvider& provider, std::optional<std::string> message);

}  // namespace homepage::drivingschool_tab
