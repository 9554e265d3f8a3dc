// A whole screen for a state a screen did not expect: an app bar titled "Fehler" over the
// error card.
#pragma once

#include <gtkmm/box.h>

#include <string>

#include "widgets/tavik/error_card.h"

namespace tavik {

class ErrorScreen : public Gtk::Box {
 public:
  explicit ErrorScreen(std::string message, ErrorCard::AppInfoSource appInfo = ErrorCard::buildInfo());
};

}  // namespace tavik
