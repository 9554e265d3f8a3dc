// The page shown once a logbook is complete: the student asks the school for the next
// appointment from here.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <functional>
#include <string>

namespace mydrivingschool {

class FinishedListScreen : public Gtk::Box {
 public:
  // The reason the contact mail gives.
  static constexpr const char* kContactReason =
      "Ich habe in meinem Fahrtenbuch 1000 Kilometer erreicht. Bitte um nächsten Termin.";

  // `contactSchool` gets the reason and opens the school's contact (a mail with the school's
  // contact body); its owner builds it.
  explicit FinishedListScreen(std::function<void(std::string reason)> contactSchool);

 private:
  Gtk::Button _contact;
  std::function<void(std::string)> _contactSchool;
};

}  // namespace mydrivingschool
