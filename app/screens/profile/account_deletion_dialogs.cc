/*
 * Builds the dialog in which the user types a word to confirm the account deletion, and the
 * warning with its continue button. The constructor fetches the word once; _changed compares the
 * field with it to enable the button, and _submit compares again before it closes the dialog and
 * runs the handler. Neither dialog deletes anything or opens the other: what follows lies in the
 * callbacks they are given.
 */
#include "screens/profile/account_deletion_dialogs.h"

#include <glibmm/main.h>
#include <gtkmm/label.h>

#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/overlay_host.h"
#include "screens/profile/profile_rules.h"
#include "widgets/tavik/banner_dialog.h"

namespace profile {

namespace {

Gtk::Label* wrapped(const std::string& text, const char* styleClass) {
  auto* label = Gtk::manage(new Gtk::Label(text));
  label->set_line_wrap(true);
  // Caps the natural width, so a long sentence wraps instead of widening the dialog.
  label->set_max_width_chars(40);
  label->set_xalign(0);
  label->get_style_context()->add_class(styleClass);
  return label;
}

}  // namespace

AccountDeletionConfirmDialog::AccountDeletionConfirmDialog(std::function<void()> onConfirmed)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16), _onConfirmed(std::move(onConfirmed)), _word(confirmationWord()) {
  get_style_context()->add_class("tk-dialog");
  set_size_request(340, -1);
  const std::string title = intl::intl("Konto löschen");
  pack_start(*wrapped(title, "tavik-dialog-title"), false, false);
  pack_start(*wrapped(intl::intl("Bitte geben Sie {confirmation} ein, um die Kontolöschung zu bestätigen.",
                                 {{"confirmation", _word}}),
                      "tavik-text"),
             false, false);
  // Only a hint to on-screen keyboards: typed text stays as it is, which is why the comparison
  // upper-cases it.
  _field.set_input_hints(Gtk::INPUT_HINT_UPPERCASE_CHARS);
  _field.set_activates_default(false);
  // The field has no label attached, so a screen reader is given the expected word as its name.
  toolkit::setAccessible(_field, _word, ATK_ROLE_ENTRY);
  pack_start(_field, false, false);

  auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  actions->set_halign(Gtk::ALIGN_END);
  _cancel.set_label(intl::intl("Abbrechen"));
  _cancel.set_relief(Gtk::RELIEF_NONE);
  toolkit::setAccessible(_cancel, _cancel.get_label(), ATK_ROLE_PUSH_BUTTON);
  _confirm.set_label(intl::intl("Bestätigen"));
  _confirm.set_relief(Gtk::RELIEF_NONE);
  toolkit::setAccessible(_confirm, _confirm.get_label(), ATK_ROLE_PUSH_BUTTON);
  actions->pack_start(_cancel, false, false);
  actions->pack_start(_confirm, false, false);
  pack_start(*actions, false, false);

  // The connections live as long as the dialog's own members do.
  _field.signal_changed().connect(sigc::mem_fun(*this, &AccountDeletionConfirmDialog::_changed));
  _field.signal_activate().connect(sigc::mem_fun(*this, &AccountDeletionConfirmDialog::_submit));
  _confirm.signal_clicked().connect(sigc::mem_fun(*this, &AccountDeletionConfirmDialog::_submit));
  // Closing this way drops the handler without running it.
  _cancel.signal_clicked().connect([this] {
    if (auto* host = toolkit::OverlayHost::of(*this)) host->closeDialog();
  });
  // No change signal has fired yet, so this call sets the button's first state from the empty
  // field.
  _changed();
  show_all_children();
}

// Runs on each mapping, so the field is focused again whenever the dialog reappears.
void AccountDeletionConfirmDialog::on_map() {
  Gtk::Box::on_map();
  // After the dialog layer has placed its own focus; the slot goes with this dialog.
  Glib::signal_idle().connect_once(sigc::mem_fun(*this, &AccountDeletionConfirmDialog::_focusField));
}

// A method rather than a lambda, because sigc++ disconnects a mem_fun slot when its trackable
// object dies; a lambda holding this would still be called.
void AccountDeletionConfirmDialog::_focusField() { _field.grab_focus(); }

// Runs on each edit: "löschen" enables the button for the word "LÖSCHEN", and a trailing blank
// disables it again.
void AccountDeletionConfirmDialog::_changed() {
  _confirm.set_sensitive(confirmationMatches(_field.get_text().raw(), _word));
}

void AccountDeletionConfirmDialog::_submit() {
  // Enter in the field gets here even while the button is insensitive, so the text is checked
  // again.
  if (!confirmationMatches(_field.get_text().raw(), _word)) return;
  // Closing destroys this dialog: keep what runs afterwards.
  auto confirmed = _onConfirmed;
  if (auto* host = toolkit::OverlayHost::of(*this)) host->closeDialog();
  if (confirmed) confirmed();
}

// Without an overlay host around the context nothing opens, and onConfirmed is dropped without
// being called.
void showAccountDeletionConfirmDialog(Gtk::Widget& context, std::function<void()> onConfirmed) {
  auto* host = toolkit::OverlayHost::of(context);
  if (!host) return;
  host->showDialog(Gtk::manage(new AccountDeletionConfirmDialog(std::move(onConfirmed))),
                   {.barrierDismissible = true, .accessibleName = intl::intl("Konto löschen")});
}

void showAccountDeletionWarning(Gtk::Widget& context, std::function<void()> onContinue) {
  tavik::BannerDialogButton next;
  next.label = intl::intl("Weiter");
  next.action = std::move(onContinue);
  // The context is passed on unchecked; finding the place to show the dialog is left to
  // showBannerDialog.
  tavik::showBannerDialog(
      context, intl::intl("Achtung Konto löschen!"),
      intl::intl("Möchtest du wirklich deinen Account löschen? Diese Aktion kann nicht mehr rückgängig gemacht werden. Tu "
                 "dies nicht, wenn du deine Ausbildung bei deiner Fahrschule noch nicht abgeschlossen hast. Es kann bis "
                 "zu 30 Werktage dauern bis deine Daten gelöscht werden."),
      std::string("assets/banner/banner_4_stop_police.webp"), std::move(next));
}

}  // namespace profile
