// Many change notices, one rebuild: an action asked for any number of times runs once, on the
// widget's next frame while it is shown, or on a later main-loop turn while it is not (a view
// built before it is shown still comes up to date).
#pragma once

#include <gtkmm/widget.h>

#include <functional>

#include "platform/async/main_context.h"

namespace toolkit {

class FrameCoalescer {
 public:
  // `widget` must outlive the coalescer (a member of the widget does).
  FrameCoalescer(Gtk::Widget& widget, std::function<void()> action);
  FrameCoalescer(const FrameCoalescer&) = delete;
  FrameCoalescer& operator=(const FrameCoalescer&) = delete;
  ~FrameCoalescer();

  void request();
  // Drops a pending run: the action was just run another way.
  void cancel();
  bool pending() const { return _tickId != 0 || _idle.pending(); }

 private:
  static gboolean _tick(GtkWidget*, GdkFrameClock*, gpointer self);

  Gtk::Widget& _widget;
  std::function<void()> _action;
  guint _tickId = 0;
  async::PendingCall _idle;
};

}  // namespace toolkit
