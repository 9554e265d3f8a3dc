// The administrator-password dialog of an exam computer: one hidden field with an eye button,
// "Abbrechen" and "Weiter". Only the right password (checked against the stored digest) closes
// it with success; a wrong one shows "Falsches Passwort" and leaves the text in place. During
// the wait after wrong passwords (frame::Exam::checkPassword) the text is not checked: the dialog says
// how long to wait and keeps it.
#pragma once

#include <gtkmm/widget.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/async/task.h"

namespace exam_computer {

// Shows the dialog in the in-window dialog layer above `context` and ends once it has closed;
// `onSuccess` runs after the close, and only when the right password was entered. A tap beside
// the dialog, Escape and "Abbrechen" run nothing. Title "Passwort" unless given.
async::Task<void> showPasswordDialog(Gtk::Widget& context, std::function<void()> onSuccess,
                                     std::optional<std::string> title = std::nullopt,
                                     std::optional<std::string> message = std::nullopt);

// The same dialog; true when it closed on the right password.
async::Task<bool> askPassword(Gtk::Widget& context, std::optional<std::string> title = std::nullopt,
                              std::optional<std::string> message = std::nullopt);

}  // namespace exam_computer
