/*
 * Opens links and prepared mails in the desktop's default application, with a notice or the
 * clipboard to fall back on; both openers go through the replaceable function that `linkOpener`
 * holds.
 */
#include "screens/homepage/settings_tab/mail_actions.h"

#include <gio/gio.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/widget.h>

#include "ui/widgets/external_links.h"
#include "widgets/tavik/tavik_snack_bar.h"

namespace homepage::settings_tab {

// Returns a reference to the one shared function, so assigning to it changes how later links are
// opened. The result tells whether an application was launched.
LinkOpener& linkOpener() {
  static LinkOpener opener = [](const std::string& link) {
    GError* error = nullptr;
    const bool opened = g_app_info_launch_default_for_uri(link.c_str(), nullptr, &error);
    g_clear_error(&error);
    return opened;
  };
  return opener;
}

void copyToClipboard(Gtk::Widget& context, const std::string& text) {
  auto clipboard = Gtk::Clipboard::get_for_display(context.get_display(), GDK_SELECTION_CLIPBOARD);
  clipboard->set_text(text);
}

void openPreparedMail(Gtk::Widget& context, const std::optional<std::string>& link, const std::string& address,
                      const std::string& notice) {
  // With no link, or none that opens, the address is copied instead.
  if (link && linkOpener()(*link)) return;
  copyToClipboard(context, address);
  if (context.get_mapped()) tavik::showTavikSnackbar(context, notice);
}

void openExternalLink(Gtk::Widget& context, const std::string& link) {
  auto open = [](const std::string& url, std::function<void(bool)> done) { done(linkOpener()(url)); };
  ui::launchExternalUrl(link, open, [&context](const std::string& message) {
    if (context.get_mapped()) tavik::showTavikSnackbar(context, message);
  });
}

}  // namespace homepage::settings_tab
