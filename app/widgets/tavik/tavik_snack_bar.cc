/*
 * Swaps the snack bar on the overlay host found for a widget; with no host, the text is silently
 * dropped.
 */
#include "widgets/tavik/tavik_snack_bar.h"

#include "platform/toolkit/overlay_host.h"

namespace tavik {

void showTavikSnackbar(Gtk::Widget& context, const std::string& text) {
  auto* host = toolkit::OverlayHost::of(context);
  if (!host) return;
  host->hideCurrentSnackBar();
  toolkit::SnackBar bar;
  bar.text = text;
  bar.width = kTavikSnackBarWidth;
  bar.styleClass = "floating";
  host->showSnackBar(std::move(bar));
}

}  // namespace tavik
