/*
 * Draws the window's own frame and turns clicks on it into requests to the window. The views do
 * not hold a window themselves: they look up the current WindowFacility when an event arrives, so
 * one has to be set before buttons and move areas have any effect. A button click runs the row's
 * callback, which calls the facility; the resulting window-state event then comes back to the row
 * and updates the buttons' icons and names. User closes pass through closeRequest(), which on an
 * exam computer waits for the exit rule before closing.
 */
#include "frame/window_frame.h"

#include <cmath>

#include "frame/locked_modes.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/cairo_shapes.h"

namespace frame {

namespace {

// Returned by reference so that the getter and the setter share one pointer. It does not own the
// facility: whoever sets one must keep it alive or set null before it goes.
WindowFacility*& currentFacility() {
  static WindowFacility* facility = nullptr;
  return facility;
}

using toolkit::roundedRectangle;

// A widget that is not yet inside a window has its topmost ancestor as toplevel, so the cast gives
// null and callers have to check for it.
Gtk::Window* toplevelOf(Gtk::Widget& widget) { return dynamic_cast<Gtk::Window*>(widget.get_toplevel()); }

// The facility's answer wins over the widget's own window; the window is asked only when no
// facility is set. With neither, the result is false.
bool windowIsMaximized(Gtk::Widget& widget) {
  if (auto* facility = WindowFacility::current()) return facility->isMaximized();
  auto* window = toplevelOf(widget);
  return window && window->is_maximized();
}

}  // namespace

WindowFacility* WindowFacility::current() { return currentFacility(); }
void WindowFacility::setCurrent(WindowFacility* facility) { currentFacility() = facility; }

void WindowFacility::closeRequest() {
  if (!Exam::activated()) {
    close();
    return;
  }
  // The exit rule may take a while, and the facility can be destroyed in the meantime. The guard
  // is checked before self is used, so a late answer then closes nothing.
  auto guard = _liveness.guard();
  // The lambda captures nothing and takes self and guard as parameters: parameters are copied into
  // the coroutine's frame, whereas captures would vanish with the temporary lambda at the first
  // suspension.
  async::spawn([](WindowFacility* self, async::LivenessGuard guard) -> async::Task<void> {
    bool allowed = co_await Exam::mayExit();
    if (allowed && guard.alive()) self->close();
  }(this, guard));
}

// Meant to be called while a press of the first button is being handled, since the event time
// comes from the current event. The window manager takes over the drag from there. The pointer
// position is in root coordinates, as the move call expects, and stays 0, 0 if there is no
// display, seat or pointer.
void GtkWindowFacility::startMove() {
  gint x = 0, y = 0;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(_window.gobj()));
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr) gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(_window.gobj(), 1, x, y, gtk_get_current_event_time());
}

void GtkWindowFacility::setMinimumSize(int width, int height) {
  Gdk::Geometry geometry{};
  geometry.min_width = width;
  geometry.min_height = height;
  // The hint mask makes only the minimum size count; the other geometry fields are zero and
  // ignored.
  _window.set_geometry_hints(_window, geometry, Gdk::HINT_MIN_SIZE);
}

// May be called repeatedly: the two requests are sent again, but the state handler is connected
// once. The handler captures the window and not the facility, so it does not touch the facility
// when it runs.
void GtkWindowFacility::lockForExam() {
  _window.set_keep_above(true);
  _window.fullscreen();
  if (_examLock.connected()) return;
  Gtk::Window* window = &_window;
  _examLock = _window.signal_window_state_event().connect([window](GdkEventWindowState* event) {
    const auto state = event->new_window_state;
    if (state & GDK_WINDOW_STATE_ICONIFIED) {
      window->deiconify();
      window->present();
    }
    // Each request goes out only when its flag is missing from the new state, so the event that
    // confirms full screen does not trigger another request.
    if (!(state & GDK_WINDOW_STATE_FULLSCREEN)) window->fullscreen();
    if (!(state & GDK_WINDOW_STATE_ABOVE)) window->set_keep_above(true);
    // False lets further handlers run, such as the one with which LinuxWindowButtons follows the
    // maximised state.
    return false;
  });
}

// ---- LinuxWindowFrame

LinuxWindowFrame::LinuxWindowFrame(WindowStyle style) : _style(style) {
  set_hexpand(true);
  set_vexpand(true);
  set_app_paintable(true);
}

void LinuxWindowFrame::setChild(Gtk::Widget& child) {
  // get_children() returns a separate list, so removing while looping is fine. The frame ends up
  // with exactly one child.
  for (auto* old : get_children()) remove(*old);
  pack_start(child, true, true);
}

void LinuxWindowFrame::setDark(bool dark) {
  if (_dark == dark) return;
  _dark = dark;
  queue_draw();
}

bool LinuxWindowFrame::drawsRoundedCorners() const {
  // The cast is needed because looking up the toplevel takes a non-const widget; nothing is
  // changed.
  return composited() && !windowIsMaximized(const_cast<LinuxWindowFrame&>(*this));
}

bool LinuxWindowFrame::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (!drawsRoundedCorners()) return Gtk::Box::on_draw(cr);
  const double w = get_allocated_width(), h = get_allocated_height();
  const double radius = paramsOf(_style).windowCornerRadius;
  // The clip holds only for the children. It is lifted by restore() before the outline is drawn,
  // which would otherwise lose part of its width at the corners.
  cr->save();
  roundedRectangle(cr, 0, 0, w, h, radius);
  cr->clip();
  Gtk::Box::on_draw(cr);
  cr->restore();
  // The half-pixel inset puts a 1-pixel line exactly on the outermost pixels: at a width of 800
  // the right edge lies at 799.5 and covers 799 to 800. It is drawn after the children, so it
  // stays on top of them.
  roundedRectangle(cr, 0.5, 0.5, w - 1, h - 1, radius);
  toolkit::setSourceColor(cr, _dark ? toolkit::Color(0xFFFFFFFF).withAlpha(30) : toolkit::Color(0xFF000000).withAlpha(50));
  cr->set_line_width(1);
  cr->stroke();
  return true;
}

// ---- LinuxWindowButton

LinuxWindowButton::LinuxWindowButton(WindowButtonKind kind, WindowStyle style, toolkit::Color iconColor,
                                     std::function<void()> action)
    : _kind(kind), _style(style), _iconColor(iconColor), _action(std::move(action)) {
  const int size = int(paramsOf(style).buttonSize);
  set_size_request(size, size);
  set_valign(Gtk::ALIGN_CENTER);
  // Without a visible window of its own the button paints onto its parent, so the translucent
  // background blends with what lies behind.
  set_visible_window(false);
  set_app_paintable(true);
  add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
  _updateName();
}

// Minimise and close are tested first, so the maximised state changes only the name of the
// maximise button, which then reads as restore.
void LinuxWindowButton::_updateName() {
  const std::string name = _kind == WindowButtonKind::minimize ? intl::intl("Minimieren")
                           : _kind == WindowButtonKind::close  ? intl::intl("Schließen")
                           : _maximized                        ? intl::intl("Wiederherstellen")
                                                               : intl::intl("Maximieren");
  toolkit::setAccessible(*this, name, ATK_ROLE_PUSH_BUTTON);
}

void LinuxWindowButton::setMaximized(bool maximized) {
  // The row passes on every window-state event; unchanged states stop here without a new name or
  // redraw.
  if (_maximized == maximized) return;
  _maximized = maximized;
  _updateName();
  queue_draw();
}

LinuxWindowButton::State LinuxWindowButton::state() const {
  if (_pressed) return State::pressed;
  if (_hovered) return State::hovered;
  return State::normal;
}

// Normally the icon colour at the style's alpha for the state, which suits light and dark bars
// alike. Breeze's close button turns red when hovered or pressed, and iconColor() switches its
// icon to white in the same two states.
toolkit::Color LinuxWindowButton::backgroundColor(State state) const {
  const auto& p = paramsOf(_style);
  if (_style == WindowStyle::breeze && _kind == WindowButtonKind::close) {
    if (state == State::hovered) return toolkit::Color(0xFFDA4453);
    if (state == State::pressed) return toolkit::Color(0xFFB0303C);
  }
  const int alpha = state == State::pressed ? p.alphaPressed : state == State::hovered ? p.alphaHover : p.alphaNormal;
  return _iconColor.withAlpha(alpha);
}

toolkit::Color LinuxWindowButton::iconColor(State state) const {
  if (_style == WindowStyle::breeze && _kind == WindowButtonKind::close && state != State::normal)
    return toolkit::Color(0xFFFFFFFF);
  return _iconColor;
}

bool LinuxWindowButton::on_enter_notify_event(GdkEventCrossing*) {
  _hovered = true;
  queue_draw();
  return false;
}

bool LinuxWindowButton::on_leave_notify_event(GdkEventCrossing*) {
  _hovered = false;
  // Coming back with the mouse button still held does not restore the press, so that release
  // triggers nothing.
  _pressed = false;  // a press that leaves the button is cancelled
  queue_draw();
  return false;
}

bool LinuxWindowButton::on_button_press_event(GdkEventButton* event) {
  // A double-click also sends a GDK_2BUTTON_PRESS event after the second ordinary press; it is
  // left out here so that each physical press counts once. Returning true below keeps the press
  // from reaching an enclosing move area.
  if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return false;
  _pressed = true;
  queue_draw();
  return true;
}

bool LinuxWindowButton::on_button_release_event(GdkEventButton* event) {
  if (event->button != 1 || !_pressed) return false;
  _pressed = false;
  queue_draw();
  // The upper bounds are exclusive: in a button 24 pixels wide, x = 23.9 is inside and x = 24 is
  // not.
  const bool inside = event->x >= 0 && event->y >= 0 && event->x < get_allocated_width() &&
                      event->y < get_allocated_height();
  // The action comes after the button's own state is updated, since it may close or change the
  // window.
  if (inside && _action) _action();
  return true;
}

bool LinuxWindowButton::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const auto& p = paramsOf(_style);
  const double size = std::min(get_allocated_width(), get_allocated_height());
  const State s = state();
  toolkit::setSourceColor(cr, backgroundColor(s));
  if (p.circle) {
    cr->arc(size / 2, size / 2, size / 2, 0, 2 * M_PI);
  } else {
    roundedRectangle(cr, 0, 0, size, size, 4);
  }
  cr->fill();
  paintWindowButtonIcon(cr, _kind, _maximized, _style, iconColor(s), size);
  return true;
}

// Works in a square of side a, centred by the translation: with size 24 and an icon box of 10 the
// offset is 7 on both axes. Each case leaves a path behind, which the stroke at the end draws.
void paintWindowButtonIcon(const Cairo::RefPtr<Cairo::Context>& cr, WindowButtonKind kind, bool maximized, WindowStyle style,
                           toolkit::Color color, double size) {
  const auto& p = paramsOf(style);
  const double a = p.iconBox;
  cr->save();
  cr->translate((size - a) / 2, (size - a) / 2);
  toolkit::setSourceColor(cr, color);
  cr->set_line_width(p.strokeWidth);
  cr->set_line_cap(Cairo::LINE_CAP_ROUND);
  cr->set_line_join(Cairo::LINE_JOIN_ROUND);
  // Points are fractions of the icon box, 0 to 1. Each call begins with move_to, so several lines,
  // such as the two of the cross, stay unconnected.
  auto polyline = [&](std::initializer_list<std::pair<double, double>> points, bool closed) {
    bool first = true;
    for (auto [x, y] : points) {
      if (first) cr->move_to(x * a, y * a);
      else cr->line_to(x * a, y * a);
      first = false;
    }
    if (closed) cr->close_path();
  };
  switch (kind) {
    case WindowButtonKind::close:
      polyline({{0, 0}, {1, 1}}, false);
      polyline({{1, 0}, {0, 1}}, false);
      break;
    case WindowButtonKind::minimize:
      if (style == WindowStyle::adwaita) polyline({{0, 0.9}, {1, 0.9}}, false);
      else if (style == WindowStyle::flat) polyline({{0, 0.5}, {1, 0.5}}, false);
      else polyline({{0, 0.3}, {0.5, 0.8}, {1, 0.3}}, false);
      break;
    case WindowButtonKind::maximize:
      if (style == WindowStyle::breeze) {
        if (maximized) polyline({{0.5, 0}, {1, 0.5}, {0.5, 1}, {0, 0.5}}, true);
        else polyline({{0, 0.7}, {0.5, 0.2}, {1, 0.7}}, false);
      } else if (maximized) {
        // Two overlapping windows: the front one fills the lower left three quarters, and the
        // polyline adds only the visible edges of the one behind. In a box of 8 the front runs
        // from (0, 2) to (6, 8), and the line goes from (2, 2) over (2, 0), (8, 0) and (8, 6) to
        // (6, 6).
        roundedRectangle(cr, 0, 0.25 * a, 0.75 * a, 0.75 * a, 1.0);
        cr->stroke();
        polyline({{0.25, 0.25}, {0.25, 0}, {1, 0}, {1, 0.75}, {0.75, 0.75}}, false);
      } else {
        roundedRectangle(cr, 0, 0, a, a, 1.5);
      }
      break;
  }
  cr->stroke();
  cr->restore();
}

// ---- LinuxWindowButtons

LinuxWindowButtons::LinuxWindowButtons(toolkit::Color iconColor, std::string_view layout, WindowStyle style)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, int(paramsOf(style).gap)) {
  set_margin_start(12);
  set_margin_end(12);
  set_size_request(-1, 56);
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_START);
  for (auto kind : windowButtonsOf(layout)) {
    // An exam computer's window stays full screen: only the (guarded) close button remains.
    if (Exam::activated() && kind != WindowButtonKind::close) continue;
    // The box owns the button; _buttons only points to it. The facility is looked up at the click,
    // not here, so the row may be built before one is set.
    auto* button = Gtk::manage(new LinuxWindowButton(kind, style, iconColor, [this, kind] {
      auto* facility = WindowFacility::current();
      if (!facility) return;
      switch (kind) {
        case WindowButtonKind::minimize: facility->minimize(); break;
        case WindowButtonKind::maximize:
          if (facility->isMaximized()) facility->unmaximize();
          else facility->maximize();
          break;
        case WindowButtonKind::close: facility->closeRequest(); break;
      }
    }));
    pack_start(*button, false, false);
    _buttons.push_back(button);
  }
  show_all();
}

// Runs when the row gets into, out of or between windows. The old connection is dropped first, so
// that only the present window's events reach the row.
void LinuxWindowButtons::on_hierarchy_changed(Gtk::Widget* previous) {
  Gtk::Box::on_hierarchy_changed(previous);
  _stateConnection.disconnect();
  if (auto* window = toplevelOf(*this)) {
    // The final true connects the handler after the window's own, so GTK has taken in the new
    // state before _syncMaximized() asks for it.
    _stateConnection = window->signal_window_state_event().connect(
        [this](GdkEventWindowState*) {
          _syncMaximized();
          return false;
        },
        true);
  }
  // The window may already be maximised, in which case no event would come to say so.
  _syncMaximized();
}

void LinuxWindowButtons::_syncMaximized() {
  const bool maximized = windowIsMaximized(*this);
  for (auto* button : _buttons) button->setMaximized(maximized);
}

// The result may be null, which the caller has to check. Otherwise it is a managed widget, to be
// put into a container that then owns it.
Gtk::Widget* makeWindowButtons(bool whiteIcons, toolkit::Color onSurface) {
  if (linuxWindowButtonsLeading()) return nullptr;
  return Gtk::manage(new LinuxWindowButtons(whiteIcons ? toolkit::Color(0xFFFFFFFF) : onSurface));
}

// ---- WindowMoveArea

WindowMoveArea::WindowMoveArea() {
  set_visible_window(false);
  add_events(Gdk::BUTTON_PRESS_MASK);
}

bool WindowMoveArea::on_button_press_event(GdkEventButton* event) {
  // Other buttons and the extra double-click event go to the base class. A first-button press is
  // consumed even when no facility is set.
  if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return Gtk::EventBox::on_button_press_event(event);
  if (auto* facility = WindowFacility::current()) facility->startMove();
  return true;
}

}  // namespace frame
