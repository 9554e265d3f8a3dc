// The booking sheet: the chosen slot's day, time, service, instructor, group mark and price, an
// optional note for the school, and the binding booking. It closes (its dialog, with a
// BookingSheetResult) once the server answered; a failed request leaves it open to send again.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/async/main_context.h"
#include "platform/async/task.h"
#include "models/models/booking.h"

namespace provider {
class ApiProvider;
}
namespace ui {
class SimpleTextField;
}

namespace homepage::drivingschool_tab {

struct BookingSheetResult {
  bool booked = false;
  std::optional<std::string> instructor;
  std::optional<std::string> message;
};

inline constexpr int kBookingNoteMaxLength = 500;

// The note as sent: trimmed, and none when nothing is left or notes are off.
std::optional<std::string> bookingNote(const std::string& typed, bool noteEnabled);

class BookingSheet : public Gtk::Box {
 public:
  BookingSheet(provider::ApiProvider& provider, std::shared_ptr<models::V2BookingService> service,
               std::shared_ptr<models::V2BookingSlot> slot, std::string language, std::optional<std::string> instructor,
               bool noteEnabled);

  // Sends the booking; ignored while one is under way.
  void book();
  bool busy() const { return _busy; }
  // The day and time of the slot, as the heading shows them.
  const std::string& heading() const { return _heading; }
  ui::SimpleTextField* noteField() const { return _note; }

 private:
  async::Task<void> _book(async::LivenessGuard alive);
  void _showBusy();

  provider::ApiProvider& _provider;
  std::shared_ptr<models::V2BookingService> _service;
  std::shared_ptr<models::V2BookingSlot> _slot;
  std::optional<std::string> _instructor;
  bool _noteEnabled;
  std::string _heading;
  ui::SimpleTextField* _note = nullptr;
  Gtk::Button _button;
  bool _busy = false;
  async::Liveness _liveness;
};

}  // namespace homepage::drivingschool_tab
