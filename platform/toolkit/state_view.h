// A view that is a function of state: it builds its child from the current state of the
// holders it watches and builds it again when one of them changes, at most once per frame.
// Keyboard focus and scroll positions inside it survive a rebuild.
#pragma once

#include <gtkmm/bin.h>

#include <functional>
#include <vector>

#include "platform/async/change_notifier.h"
#include "platform/async/main_context.h"
#include "platform/toolkit/frame_coalescer.h"

namespace toolkit {

class StateView : public Gtk::Bin {
 public:
  // `build` returns a new, managed widget (Gtk::manage) made from the current state; it is
  // shown with all its children (hide parts with set_no_show_all).
  explicit StateView(std::function<Gtk::Widget*()> build);
  ~StateView() override;

  // Rebuilds after each (coalesced) change of `holder`, which must outlive this view or be
  // unwatched by destroying the view first.
  void watch(async::ChangeNotifier& holder);
  // Asks for a rebuild on the next frame (or the next main-loop turn when not shown); many
  // calls before it are one rebuild.
  void markNeedsRebuild();
  // Builds now, keeping focus and scroll positions.
  void rebuild();
  // How many times the child has been built, for tests and benchmarks.
  int buildCount() const { return _buildCount; }

 private:
  std::function<Gtk::Widget*()> _build;
  std::vector<async::Subscription> _subscriptions;
  FrameCoalescer _rebuildSoon{*this, [this] { rebuild(); }};
  int _buildCount = 0;
};

}  // namespace toolkit
