/*
 * Hands links and prepared mails to the desktop's handler, with the clipboard and a snack bar as
 * the fallback. The text is copied whether or not `context` is mapped; only the snack bar depends
 * on that.
 */
#include "widgets/tavik/mail_actions.h"

#include <gtkmm/clipboard.h>
#include <gtkmm/widget.h>

#include "intl/intl_localizations.h"
#include "ui/widgets/external_links.h"
#include "widgets/tavik/tavik_snack_bar.h"

namespace tavik {

LinkOpener& linkOpener() { return ui::desktopLinkOpener(); }

void copyToClipboard(Gtk::Widget& context, const std::string& text) {
  auto clipboard = Gtk::Clipboard::get_for_display(context.get_display(), GDK_SELECTION_CLIPBOARD);
  clipboard->set_text(text);
}

void openPreparedMail(Gtk::Widget& context, const std::optional<std::string>& link, const std::string& address,
                      const std::string& notice) {
  // Without a link the opener is not asked at all; once it returns true, the clipboard keeps what
  // it held.
  if (link && linkOpener()(*link)) return;
  copyToClipboard(context, address);
  if (context.get_mapped()) tavik::showTavikSnackbar(context, notice);
}

void openExternalLink(Gtk::Widget& context, const std::string& link) {
  // Both callbacks hold `context` by reference, so it has to outlive any call to them.
  auto failed = [&context](const std::string& message) {
    if (context.get_mapped()) tavik::showTavikSnackbar(context, message);
  };
  ui::launchExternalUrl(link, failed, [&context](const std::string& target) { copyLinkWithNotice(context, target); });
}

void copyLinkWithNotice(Gtk::Widget& context, const std::string& link) {
  copyToClipboard(context, link);
  if (context.get_mapped()) tavik::showTavikSnackbar(context, intl::intl("Link kopiert"));
}

}  // namespace tavik
