// Many change notices, one rebuild: an action asked for any number of times runs once, on the
// widget's next frame while it is shown. While it is not (a page under the one on top, a tab not
// chosen) it waits until the widget is shown again, and runs before that frame is drawn: a
// hidden page does not rebuild on every answer of the session above it.
#pragma once

#include <gtkmm/widget.h>

#include <functional>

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
  bool pending() const { return _tickId != 0 || _waitingForMap; }

 private:
  void _onMap();
  static gboolean _tick(GtkWidget*, GdkFrameClock*, gpointer self);

  Gtk::Widget& _widget;
  std::function<void()> _action;
  guint _tickId = 0;
  bool _waitingForMap = false;
  sigc::connection _mapped;
};

}  // namespace toolkit
