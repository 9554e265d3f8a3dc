// How a failed request reaches the person. The data layer chooses what to say (the banner's
// texts and picture by the kind of failure, or a status handler of the screen's choosing) but
// never draws: the screens install the presenter that shows the banner (widgets/tavik/dialogs.h),
// and hand their failures to DialogExtension::handle.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "utils/network/api_error.h"

namespace network {

// What one failure banner shows: picture, title, message, "Weiter", and for failures the details
// (already free of the secrets a request address carries).
struct FailureBanner {
  std::string title;
  std::string message;
  // The picture's file name under "assets/banner/".
  std::string picture;
  struct Details {
    std::string heading;
    std::string text;
  };
  std::optional<Details> details;
  // Replaces the close of the button when given.
  std::function<void()> confirm;
};

class FailurePresenter {
 public:
  virtual ~FailurePresenter() = default;
  // Shows the banner at once; throws when there is nowhere to show it.
  virtual void showBanner(FailureBanner banner) = 0;
};

// The presenter the banners go to; none until the screens install one (then a banner fails the
// dialog's task with a logic error, which the spawned task logs).
void setFailurePresenter(std::shared_ptr<FailurePresenter> presenter);

// A controller's way to report a failure it caught; DialogExtension::handle by default.
using FailureReporter = std::function<void(std::exception_ptr)>;

// 403, 400 and 500, in this order; each shows its own banner.
const std::vector<ErrorHandler>& defaultErrorHandlers();

// Shows the banner for `failure` (or runs the screen's or a default handler of its status);
// ends once the banner is open or the handler has run. `confirm`, when given, replaces the
// close of the banner's button.
async::Task<void> apiErrorDialog(std::function<void()> confirm, std::exception_ptr failure,
                                 std::vector<ErrorHandler> handlers);

struct DialogExtension {
  // Starts apiErrorDialog and returns at once; never throws.
  static void handle(std::exception_ptr failure, std::vector<ErrorHandler> handlers = {},
                     std::function<void()> confirm = {});
  // handle() as a FailureReporter.
  static FailureReporter reporter();
};

}  // namespace network
