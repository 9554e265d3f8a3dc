// Opening prepared mails and outside links from a page: the desktop's handler, with the
// fallbacks the pages share (the address copied, a snack bar).
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace Gtk {
class Widget;
}

namespace tavik {

// How the desktop opens a link; true when a program took it: the kit's desktopLinkOpener.
using LinkOpener = std::function<bool(const std::string& link)>;
LinkOpener& linkOpener();

// Opens `link` (none: the address could not be put into a link safely). When nothing opened
// it, `address` goes to the clipboard and, while `context` is shown, the snack bar `notice`.
void openPreparedMail(Gtk::Widget& context, const std::optional<std::string>& link, const std::string& address,
                      const std::string& notice);

// An outside link by the external-link rule ("https://" added where no scheme is given) and the
// tap rule of links from server data (ui::linkTapFor): a failure shows "Konnte … nicht öffnen."
// while `context` is shown, a link the rule does not open is copied with "Link kopiert".
void openExternalLink(Gtk::Widget& context, const std::string& link);
// Puts `link` on the clipboard and shows "Link kopiert" while `context` is shown.
void copyLinkWithNotice(Gtk::Widget& context, const std::string& link);

// Puts `text` on the clipboard of `context`'s display.
void copyToClipboard(Gtk::Widget& context, const std::string& text);

}  // namespace tavik
