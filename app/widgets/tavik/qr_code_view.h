// A QR symbol of a text (libqrencode, error correction M, four modules of quiet zone), drawn in
// one module colour on an optional background, optionally with rounded corners.
#pragma once

#include <gtkmm/drawingarea.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/color.h"

namespace tavik {

struct QrCodeLooks {
  toolkit::Color modules{0xFF000000};
  // None: transparent.
  std::optional<toolkit::Color> background = toolkit::Color(0xFFFFFFFF);
  double cornerRadius = 0;
};

class QrCodeView : public Gtk::DrawingArea {
 public:
  explicit QrCodeView(std::string text, int size = 133, QrCodeLooks looks = {});
  void setLooks(const QrCodeLooks& looks);
  // Looks read again at every draw (and a draw on every change of style, so a new theme shows).
  void setLooksSource(std::function<QrCodeLooks()> source);
  const std::string& text() const { return _text; }
  const QrCodeLooks& looks() const { return _looks; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::string _text;
  QrCodeLooks _looks;
  std::function<QrCodeLooks()> _source;
};

}  // namespace tavik
