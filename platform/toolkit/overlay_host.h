// The layer above the pages of a window: in-window modal dialogs over a scrim (a tap on the
// scrim or Escape closes the top one, unless it is not dismissible), snack bars at the bottom,
// one at a time, and free overlays (hero flights, transforms).
#pragma once

#include <gtkmm/eventbox.h>
#include <gtkmm/overlay.h>
#include <gtkmm/window.h>

#include <any>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/async/clock.h"
#include "platform/async/main_context.h"
#include "platform/async/timer.h"

namespace toolkit {

// Where a dialog stands: centred, or as a sheet along the bottom edge with rounded top corners.
enum class DialogPlacement { center, bottomSheet };

struct DialogOptions {
  bool barrierDismissible = true;
  // The dialog's accessible name (role: dialog).
  std::string accessibleName;
  DialogPlacement placement = DialogPlacement::center;
};

struct SnackBar {
  std::string text;
  // No action button when empty.
  std::string actionLabel;
  std::function<void()> action;
  async::Duration duration = std::chrono::milliseconds(4000);
  // A floating bar of this width, centred; 0: as wide as the window.
  int width = 0;
  // Extra style class of the bar (beside "tk-snackbar").
  std::string styleClass = {};
};

class OverlayHost : public Gtk::Overlay {
 public:
  using OnClosed = std::function<void(std::any result)>;

  explicit OverlayHost(async::Clock& clock = async::defaultClock());
  ~OverlayHost() override;

  // The content under every layer (usually the navigator).
  void setContent(Gtk::Widget& content);

  // Shows `content` (managed) centred over a scrim and moves keyboard focus into it; the
  // content under it gets no pointer or keyboard input until it closes. `onClosed` gets the
  // result of closeDialog (empty when dismissed by the scrim or Escape).
  void showDialog(Gtk::Widget* content, DialogOptions options = {}, OnClosed onClosed = {});
  // Closes the top dialog; false when none is open.
  bool closeDialog(std::any result = {});
  std::size_t openDialogs() const { return _dialogs.size(); }

  // Queues the snack bar: it shows when the ones before it have gone, for its duration.
  void showSnackBar(SnackBar snackBar);
  // Hides the one showing now; the next queued one (if any) follows.
  void hideCurrentSnackBar();
  // The text of the snack bar showing now, empty when none.
  std::string currentSnackBarText() const;
  std::size_t queuedSnackBars() const { return _snackBars.size(); }

  // The nearest host at or above `widget`, or null.
  static OverlayHost* of(Gtk::Widget& widget);

 protected:
  bool on_focus(Gtk::DirectionType direction) override;

 private:
  struct Dialog;
  void _showNextSnackBar();

  async::Clock& _clock;
  Gtk::Widget* _content = nullptr;
  std::vector<std::unique_ptr<Dialog>> _dialogs;
  std::deque<SnackBar> _snackBars;
  Gtk::Widget* _snackBarWidget = nullptr;
  async::Timer _snackBarTimer;
  async::Liveness _liveness;
};

}  // namespace toolkit
