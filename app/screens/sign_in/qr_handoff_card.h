// The card of the QR hand-off beside the code card: waiting, the code shown, or the preview of
// the account that scanned it. Its content follows the controller.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>

#include <optional>
#include <string>

#include "platform/async/subscription.h"
#include "platform/toolkit/color.h"
#include "screens/sign_in/qr_handoff_controller.h"

namespace sign_in {

// A QR symbol of the text, drawn in black modules on a background (white unless given; none
// leaves it transparent) with corners of the radius given.
class QrCodeView : public Gtk::DrawingArea {
 public:
  explicit QrCodeView(std::string text, int size = 133,
                      std::optional<toolkit::Color> background = toolkit::Color(0xFFFFFFFF), double cornerRadius = 0);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::string _text;
  std::optional<toolkit::Color> _background;
  double _cornerRadius;
};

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
