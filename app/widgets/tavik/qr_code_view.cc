/*
 * Renders the text as a QR symbol, encoding it afresh in each draw. A draw first refreshes the
 * looks from the source, if one is set, then centres a square in the allocation and lays clip,
 * background and modules over each other in that order.
 */
#include "widgets/tavik/qr_code_view.h"

#include <qrencode.h>

#include <algorithm>

#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/cairo_shapes.h"

namespace tavik {

QrCodeView::QrCodeView(std::string text, int size, QrCodeLooks looks) : _text(std::move(text)), _looks(looks) {
  set_size_request(size, size);
  toolkit::setAccessibleName(*this, "QR-Code");
}

void QrCodeView::setLooks(const QrCodeLooks& looks) {
  _looks = looks;
  queue_draw();
}

void QrCodeView::setLooksSource(std::function<QrCodeLooks()> source) {
  const bool first = !_source;
  _source = std::move(source);
  if (first) signal_style_updated().connect([this] { queue_draw(); });
  queue_draw();
}

bool QrCodeView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // With a source set, its result replaces whatever setLooks stored, from the next draw on.
  if (_source) _looks = _source();
  const double w = get_allocated_width(), h = get_allocated_height();
  const double side = std::min(w, h);
  const double left = (w - side) / 2, top = (h - side) / 2;
  if (_looks.cornerRadius > 0) {
    toolkit::roundedRectangle(cr, left, top, side, side, _looks.cornerRadius);
    cr->clip();
  }
  if (_looks.background) {
    toolkit::setSourceColor(cr, *_looks.background);
    cr->paint();
  }
  QRcode* code = QRcode_encodeString8bit(_text.c_str(), 0, QR_ECLEVEL_M);
  if (!code) return true;
  const int modules = code->width + 8;  // four modules of quiet zone on each side
  const double cell = side / modules;
  // A 21-module symbol in a 133-pixel square gives 133 / 29, about 4.59 pixels a cell, so the
  // first module starts about 18.3 pixels in.
  const double x0 = left + 4 * cell, y0 = top + 4 * cell;
  toolkit::setSourceColor(cr, _looks.modules);
  for (int y = 0; y < code->width; ++y)
    for (int x = 0; x < code->width; ++x)
      if (code->data[y * code->width + x] & 1) cr->rectangle(x0 + x * cell, y0 + y * cell, cell, cell);
  cr->fill();
  QRcode_free(code);
  return true;
}

}  // namespace tavik
