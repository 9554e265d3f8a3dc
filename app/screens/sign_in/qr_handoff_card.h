// The card of the QR hand-off beside the code card: waiting, the code shown, or the preview of
// the account that scanned it. Its content follows the controller.
#pragma once

#include <gtkmm/box.h>

#include <string>

#include "platform/async/subscription.h"
#include "screens/sign_in/qr_handoff_controller.h"

namespace sign_in {

class QrHandoffCard : public Gtk::Box {
 public:
  explicit QrHandoffCard(QrHandoffController& controller);

 private:
  void _rebuild();

  QrHandoffController& _controller;
  Gtk::Box _content{Gtk::ORIENTATION_VERTICAL, 0};
  async::Subscription _subscription;
};

}  // namespace sign_in
