// The booking sheet: the chosen slot's day, time, service, instructor, group mark and price, an
// optional note for the school, and the binding booking, sent through the screen's booking
// controller. The screen closes it once the server answered; a failed request leaves it open to
// send again (under the same request id, so a second press never books twice).
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "models/models/booking.h"
#include "platform/async/subscription.h"

namespace ui {
class SimpleTextField;
}

namespace homepage::drivingschool_tab {

class BookingController;

inline constexpr int kBookingNoteMaxLength = 500;

// The note as sent: trimmed, and none when nothing is left or notes are off.
std::optional<std::string> bookingNote(const std::string& typed, bool noteEnabled);

class BookingSheet : public Gtk::Box {
 public:
  BookingSheet(BookingController& controller, std::shared_ptr<models::V2BookingService> service,
               std::shared_ptr<models::V2BookingSlot> slot, std::string language, std::optional<std::string> instructor,
               bool noteEnabled);

  // Sends the booking; ignored while one is under way.
  void book();
  bool busy() const;
  // The day and time of the slot, as the heading shows them.
  const std::string& heading() const { return _heading; }
  ui::SimpleTextField* noteField() const { return _note; }

 private:
  void _showBusy();

  BookingController& _controller;
  std::shared_ptr<models::V2BookingService> _service;
  std::shared_ptr<models::V2BookingSlot> _slot;
  std::optional<std::string> _instructor;
  bool _noteEnabled;
  std::string _heading;
  ui::SimpleTextField* _note = nullptr;
  Gtk::Button _button;
  bool _shownBusy = false;
  async::Subscription _listening;
};

}  // namespace homepage::drivingschool_tab
