// A tap area laid over a content without changing its layout: a short ink flash (200 ms) on
// press, the tap action on release inside it (or Enter/space with the keyboard focus), and a
// long-press action.
#pragma once

#include <gtkmm/eventbox.h>
#include <gtkmm/gesturelongpress.h>

#include <functional>

#include "platform/async/clock.h"
#include "platform/async/timer.h"

namespace ui {

// The tap area's actions and shape.
struct InkWell {
  std::function<void()> onTap;
  std::function<void()> onLongPress;
  // Corner radius of the ink; 1000 gives a pill, a circle for a square area.
  int borderRadius = 0;
};

class SimpleInkWell : public Gtk::EventBox {
 public:
  // `content` is managed. Without actions the area still flashes but does nothing.
  explicit SimpleInkWell(Gtk::Widget* content, InkWell inkWell = {}, async::Clock& clock = async::defaultClock());

  const InkWell& inkWell() const { return _inkWell; }
  bool isInkShowing() const { return _inkTimer.isActive(); }

  static constexpr auto kInkDuration = std::chrono::milliseconds(200);

 protected:
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_button_release_event(GdkEventButton* event) override;
  bool on_key_press_event(GdkEventKey* event) override;

 private:
  void _flash();
  InkWell _inkWell;
  async::Timer _inkTimer;
  Glib::RefPtr<Gtk::GestureLongPress> _longPress;
  bool _longPressed = false;
};

}  // namespace ui
