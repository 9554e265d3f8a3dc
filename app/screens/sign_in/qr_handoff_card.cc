/*
 * Draws the QR hand-off card from the controller's state. The whole content is thrown away and
 * built again on every notification, so no widget has to be updated in place. A preview takes
 * precedence over a code, and a code over the spinner. The cancel button only asks the controller
 * to restart; the card changes when the controller then notifies.
 */
#include "screens/sign_in/qr_handoff_card.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "ui/widgets/kit_inputs.h"
#include "widgets/tavik/qr_code_view.h"

namespace sign_in {

QrHandoffCard::QrHandoffCard(QrHandoffController& controller)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _controller(controller) {
  get_style_context()->add_class("sign-in-card");
  _content.set_margin_start(16);
  _content.set_margin_end(16);
  _content.set_valign(Gtk::ALIGN_CENTER);
  pack_start(_content, true, true);
  toolkit::setAccessibleName(*this, intl::intl("Mit QR-Code einloggen"));
  _subscription = _controller.addListener([this] { _rebuild(); });
  // The listener reports later changes only, so the state the controller already has is drawn
  // here. The card keeps a reference to the controller, which must therefore outlive it.
  _rebuild();
}

void QrHandoffCard::_rebuild() {
  // get_children returns a list of its own, so removing children does not disturb the loop.
  for (auto* child : _content.get_children()) _content.remove(*child), delete child;
  auto add = [this](Gtk::Widget* widget, int gapAbove = 0) {
    widget->set_margin_top(gapAbove);
    _content.pack_start(*Gtk::manage(widget), false, false);
  };
  // Tested before the code because the controller keeps its code text when a preview arrives; both
  // can be set at once.
  if (const auto& preview = _controller.preview()) {
    auto* avatar = new ui::AvatarCircle(preview->fullName(), 1.6);
    avatar->set_halign(Gtk::ALIGN_CENTER);
    add(avatar);
    auto* look = new Gtk::Label(intl::intl("Schau auf dein Handy"));
    look->get_style_context()->add_class("sign-in-card-title");
    add(look, 8);
    auto* as = new Gtk::Label(intl::intl("Als {firstname} {surname} anmelden",
                                         {{"firstname", preview->firstname}, {"surname", preview->surname}}));
    as->set_line_wrap(true);
    as->set_justify(Gtk::JUSTIFY_CENTER);
    // Taken from the finished label, so the accessible name contains the filled-in names and not
    // the placeholders.
    toolkit::setAccessibleName(*as, as->get_text());
    add(as, 8);
    // Shown as written: this label is not looked up.
    auto* cancel = new Gtk::Button("Abbrechen");
    cancel->get_style_context()->add_class("sign-in-text-button");
    cancel->get_style_context()->add_class("on-card");
    cancel->set_halign(Gtk::ALIGN_CENTER);
    toolkit::setAccessibleName(*cancel, "Abbrechen");
    cancel->signal_clicked().connect([this] { async::spawn(_controller.restart()); });
    add(cancel, 16);
  } else {
    // Code and spinner share a box with the same minimum size, so the texts below keep their place
    // when the code replaces the spinner.
    auto* square = new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0);
    square->set_size_request(133, 133);
    square->set_halign(Gtk::ALIGN_CENTER);
    if (const auto& text = _controller.qrText()) {
      square->pack_start(*Gtk::manage(new tavik::QrCodeView(*text)), true, true);
    } else {
      auto* spinner = Gtk::manage(new Gtk::Spinner());
      spinner->set_size_request(36, 36);
      spinner->set_halign(Gtk::ALIGN_CENTER);
      spinner->set_valign(Gtk::ALIGN_CENTER);
      spinner->start();
      toolkit::setAccessibleName(*spinner, "QR-Code wird geladen");
      square->pack_start(*spinner, true, true);
    }
    add(square);
    auto* title = new Gtk::Label(intl::intl("Mit QR-Code einloggen"));
    title->get_style_context()->add_class("sign-in-card-title");
    title->set_justify(Gtk::JUSTIFY_CENTER);
    add(title, 2);
    auto* hint = new Gtk::Label(intl::intl("In der App auf Profil > QR-Code scannen"));
    hint->get_style_context()->add_class("sign-in-small");
    hint->set_line_wrap(true);
    hint->set_justify(Gtk::JUSTIFY_CENTER);
    add(hint, 4);
  }
  // New GTK 3 widgets start out hidden, and each rebuild makes new ones.
  _content.show_all();
}

}  // namespace sign_in
