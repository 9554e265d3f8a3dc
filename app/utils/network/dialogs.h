// The dialogs screens show for failed requests, and the small information and confirmation
// dialogs. They open in-window on the dialog layer above their context widget.
#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "utils/network/api_error.h"

namespace Gtk {
class Widget;
}

namespace network {

// The widget failure dialogs open on when the caller gives none: the root view's, once it is
// built. Without one (or while it returns null) no failure dialog can open.
void setNavigatorContext(std::function<Gtk::Widget*()> context);

// 403, 400 and 500, in this order; each shows its own banner dialog.
const std::vector<ErrorHandler>& defaultErrorHandlers();

// Shows the dialog for `failure` (or runs the screen's or a default handler of its status);
// ends once the dialog is open or the handler has run. `confirm`, when given, replaces the
// close of the dialog's button.
async::Task<void> apiErrorDialog(std::function<void()> confirm, std::exception_ptr failure,
                                 std::vector<ErrorHandler> handlers);

struct DialogExtension {
  // Starts apiErrorDialog and returns at once; never throws.
  static void handle(std::exception_ptr failure, std::vector<ErrorHandler> handlers = {},
                     std::function<void()> confirm = {});
};

// One text and a confirm button; ends when the dialog closes. The button closes the dialog and
// then runs `confirm`; a tap outside or Escape closes it without.
async::Task<void> infoDialog(Gtk::Widget& context, std::string text, std::optional<std::string> title = std::nullopt,
                             std::function<void()> confirm = {});
async::Task<void> messageDialog(Gtk::Widget& context, LocalizedFailure message, std::function<void()> confirm);

struct LocalizedMessageDialog {
  static async::Task<void> dialog(const LocalizedFailure& message, Gtk::Widget& context);
};

// Cancel and confirm buttons, each closing the dialog and then running its action; a tap
// outside or Escape runs neither. Ends once the dialog is open.
async::Task<void> confirmDialog(std::function<void()> cancel, std::function<void()> confirm, Gtk::Widget& context,
                                std::string text, std::optional<std::string> title = std::nullopt,
                                std::optional<std::string> confirmText = std::nullopt);

}  // namespace network
