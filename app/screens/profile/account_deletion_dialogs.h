// The two dialogs in front of the account deletion: the typed confirmation word, then the
// warning with "Weiter".
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>

#include <functional>
#include <string>

namespace profile {

// Asks for the confirmation word; "Bestätigen" (or Enter) works only while the field, upper-
// cased, equals it. Confirming closes the dialog and then runs `onConfirmed`.
class AccountDeletionConfirmDialog : public Gtk::Box {
 public:
  explicit AccountDeletionConfirmDialog(std::function<void()> onConfirmed);

  Gtk::Entry& field() { return _field; }
  bool confirmEnabled() const { return _confirm.get_sensitive(); }

 protected:
  void on_map() override;

 private:
  void _focusField();
  void _changed();
  void _submit();

  std::function<void()> _onConfirmed;
  std::string _word;
  Gtk::Entry _field;
  Gtk::Button _cancel;
  Gtk::Button _confirm;
};

// Opens the typed confirmation over `context`'s window.
void showAccountDeletionConfirmDialog(Gtk::Widget& context, std::function<void()> onConfirmed);

// Opens the warning; "Weiter" runs `onContinue` and leaves the dialog open. Any other
// dismissal deletes nothing.
void showAccountDeletionWarning(Gtk::Widget& context, std::function<void()> onContinue);

}  // namespace profile
