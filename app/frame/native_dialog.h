// The shared choice dialog: an optional icon, a title, an optional message and a column of
// full-width buttons, one per option, optionally closed off by a cancel button.
#pragma once

#include <gtkmm/widget.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/task.h"

namespace frame {

struct NativeDialogOption {
  std::string label;  // already translated
  std::function<void()> onPressed;
};

struct NativeDialogParams {
  // Empty: the translated "Abbrechen".
  std::string cancel;
  // An icon name, shown above the title.
  std::optional<std::string> icon;
  std::optional<std::string> message;
  std::function<void()> onCancelPressed;
  bool showCancel = true;
};

// Opens the dialog in the in-window dialog layer above `context`. The task ends once the
// dialog has closed, whichever way; a chosen option's action (or onCancelPressed) runs after
// that, so it may open another dialog or navigate. A dismissal (scrim, Escape) runs nothing.
async::Task<void> showNativeDialog(Gtk::Widget& context, std::vector<NativeDialogOption> options, std::string title,
                                   NativeDialogParams params = {});

// Corner radii of the button column, so that it reads as one block.
struct NativeDialogCorners {
  int top;
  int bottom;
  bool operator==(const NativeDialogCorners&) const = default;
};
NativeDialogCorners optionCorners(std::size_t index, std::size_t count, bool showCancel);
inline constexpr NativeDialogCorners kCancelCorners{4, 12};

}  // namespace frame
