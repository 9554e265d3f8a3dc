// The birthday check of the exam computer's home: a German date entry from 1 January 1900 to
// today.
#pragma once

#include <gtkmm/widget.h>

#include <optional>
#include <string>

#include "models/records/instant.h"
#include "platform/async/task.h"

namespace exam_computer {

// "dd.MM.yyyy" as a local midnight, or none.
std::optional<records::Instant> parseGermanDate(const std::string& text);
// The date entry over `context`, starting today; none when cancelled.
async::Task<std::optional<records::Instant>> askBirthdayDialog(Gtk::Widget& context);

}  // namespace exam_computer
