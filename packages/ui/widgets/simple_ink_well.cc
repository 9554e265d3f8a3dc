/*
 * Turns an event box into a tap area for mouse, touch hold and keyboard. A press starts the flash
 * and clears `_longPressed`, the long-press gesture sets it, and the release reads it to decide
 * whether to tap.
 */
#include "ui/widgets/simple_ink_well.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/cssprovider.h>

#include <string>

#include "platform/toolkit/accessibility.h"

namespace ui {

SimpleInkWell::SimpleInkWell(Gtk::Widget* content, InkWell inkWell, async::Clock& clock)
    : _inkWell(std::move(inkWell)), _inkTimer(clock) {
  if (content) add(*content);
  get_style_context()->add_class("simple-ink-well");
  set_visible_window(true);
  set_above_child(false);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK);
  if (_inkWell.borderRadius > 0) {
    auto radius = Gtk::CssProvider::create();
    radius->load_from_data("* { border-radius: " + std::to_string(_inkWell.borderRadius) + "px; }");
    get_style_context()->add_provider(radius, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
  }
  if (_inkWell.onTap || _inkWell.onLongPress) {
    set_can_focus(true);
    // Passes the present name back in, so just the role changes.
    if (toolkit::accessibleRole(*this) != ATK_ROLE_PUSH_BUTTON && _inkWell.onTap)
      toolkit::setAccessible(*this, toolkit::accessibleName(*this), ATK_ROLE_PUSH_BUTTON);
  }
  if (_inkWell.onLongPress) {
    _longPress = Gtk::GestureLongPress::create(*this);
    _longPress->signal_pressed().connect([this](double, double) {
      _longPressed = true;
      if (_inkWell.onLongPress) _inkWell.onLongPress();
    });
  }
}

void SimpleInkWell::_flash() {
  get_style_context()->add_class("ink");
  queue_draw();
  _inkTimer.start(kInkDuration, [this] {
    get_style_context()->remove_class("ink");
    queue_draw();
  });
}

bool SimpleInkWell::on_button_press_event(GdkEventButton* event) {
  // On a double click GTK sends an extra double-press event besides the two ordinary presses;
  // ignoring it gives one flash per physical press.
  if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return false;
  _longPressed = false;
  if (get_can_focus()) grab_focus();
  _flash();
  return true;
}

bool SimpleInkWell::on_button_release_event(GdkEventButton* event) {
  if (event->button != 1) return false;
  // The pointer grab that a press starts delivers the release here even after the pointer has left
  // the area, so sliding off before letting go cancels the tap.
  const bool inside = event->x >= 0 && event->y >= 0 && event->x < get_allocated_width() &&
                      event->y < get_allocated_height();
  // A press that became a long press does not also tap.
  if (inside && !_longPressed && _inkWell.onTap) _inkWell.onTap();
  _longPressed = false;
  return true;
}

// Without a tap action the activating keys are reported as unhandled, so other widgets can still
// use them.
bool SimpleInkWell::on_key_press_event(GdkEventKey* event) {
  switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_space:
      if (!_inkWell.onTap) return false;
      _flash();
      _inkWell.onTap();
      return true;
    default: return Gtk::EventBox::on_key_press_event(event);
  }
}

}  // namespace ui
