// The dialogs of the data layer's failures and the small information and confirmation dialogs.
// They open in-window on the dialog layer above their context widget; failure banners open
// above the navigator context, through the presenter this installs.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/async/task.h"
#include "utils/network/api_error.h"

namespace Gtk {
class Widget;
}

namespace tavik {

// The widget failure banners open on: the root view's, once it is built. Installs the banner
// presenter of network::DialogExtension while given; without a context (or while it returns
// null) no failure banner can open.
void setNavigatorContext(std::function<Gtk::Widget*()> context);

// One text and a confirm button; ends when the dialog closes. The button closes the dialog and
// then runs `confirm`; a tap outside or Escape closes it without.
async::Task<void> infoDialog(Gtk::Widget& context, std::string text, std::optional<std::string> title = std::nullopt,
                             std::function<void()> confirm = {});
async::Task<void> messageDialog(Gtk::Widget& context, network::LocalizedFailure message, std::function<void()> confirm);

struct LocalizedMessageDialog {
  static async::Task<void> dialog(const network::LocalizedFailure& message, Gtk::Widget& context);
};

// Cancel and confirm buttons, each closing the dialog and then running its action; a tap
// outside or Escape runs neither. Ends once the dialog is open.
async::Task<void> confirmDialog(std::function<void()> cancel, std::function<void()> confirm, Gtk::Widget& context,
                                std::string text, std::optional<std::string> title = std::nullopt,
                                std::optional<std::string> confirmText = std::nullopt,
                                std::optional<std::string> cancelText = std::nullopt);

}  // namespace tavik
