// The desktop window frame the program draws itself: rounded, outlined corners on compositing
// screens, the minimise, maximise and close buttons in the look of the desktop family, and
// areas that move the window when dragged.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/window.h>

#include <functional>
#include <vector>

#include "frame/linux_window.h"
#include "platform/async/main_context.h"
#include "platform/toolkit/color.h"

namespace frame {

// What the frame asks of the window. The program's instance sends the requests to the
// window-frame plug-in; tests act on a window directly.
class WindowFacility {
 public:
  virtual ~WindowFacility() = default;
  virtual void minimize() = 0;
  virtual void maximize() = 0;
  virtual void unmaximize() = 0;
  // Ends the window outright; closeRequest() is the guarded way.
  virtual void close() = 0;
  virtual void startMove() = 0;
  virtual void show() = 0;
  virtual void setMinimumSize(int width, int height) = 0;
  virtual bool isMaximized() const = 0;
  // An exam computer's window: full screen and kept above the others, and put back so whenever
  // the window manager changes that. What the session itself allows (switching to another
  // program) is the kiosk session's business. A facility without a window does nothing.
  virtual void lockForExam() {}

  // A close asked for by the user (close button, window manager): on an exam computer it goes
  // through the exam exit rule first.
  void closeRequest();

  // The facility the frame's views use; null until the entry routine (or a test) sets one.
  static WindowFacility* current();
  static void setCurrent(WindowFacility* facility);

 private:
  async::Liveness _liveness;
};

// Acts on a GTK window itself.
class GtkWindowFacility : public WindowFacility {
 public:
  explicit GtkWindowFacility(Gtk::Window& window) : _window(window) {}
  void minimize() override { _window.iconify(); }
  void maximize() override { _window.maximize(); }
  void unmaximize() override { _window.unmaximize(); }
  void close() override { _window.close(); }
  void startMove() override;
  void show() override {
    _window.show();
    _window.present();
  }
  void setMinimumSize(int width, int height) override;
  bool isMaximized() const override { return _window.is_maximized(); }
  void lockForExam() override;

 protected:
  Gtk::Window& _window;

 private:
  sigc::connection _examLock;
};

// Draws the child clipped to the style's rounded corners with a 1-pixel outline (white at
// alpha 30 in a dark theme, black at alpha 50 in a light one), unless the screen does not
// composite or the window is maximised.
class LinuxWindowFrame : public Gtk::Box {
 public:
  explicit LinuxWindowFrame(WindowStyle style = windowStyle());
  void setChild(Gtk::Widget& child);
  void setDark(bool dark);
  bool drawsRoundedCorners() const;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  WindowStyle _style;
  bool _dark = false;
};

// One window button: hovered and pressed state, background and icon painted in the style.
class LinuxWindowButton : public Gtk::EventBox {
 public:
  enum class State { normal, hovered, pressed };
  LinuxWindowButton(WindowButtonKind kind, WindowStyle style, toolkit::Color iconColor, std::function<void()> action);
  void setMaximized(bool maximized);
  State state() const;
  WindowButtonKind kind() const { return _kind; }
  // The background and icon colours of a state (for tests of the looks).
  toolkit::Color backgroundColor(State state) const;
  toolkit::Color iconColor(State state) const;

 protected:
  bool on_enter_notify_event(GdkEventCrossing* event) override;
  bool on_leave_notify_event(GdkEventCrossing* event) override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_button_release_event(GdkEventButton* event) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  void _updateName();
  WindowButtonKind _kind;
  WindowStyle _style;
  toolkit::Color _iconColor;
  std::function<void()> _action;
  bool _maximized = false;
  bool _hovered = false;
  bool _pressed = false;
};

// Paints the icon of a button kind in the style's icon box centred in a box of `size`.
void paintWindowButtonIcon(const Cairo::RefPtr<Cairo::Context>& cr, WindowButtonKind kind, bool maximized, WindowStyle style,
                           toolkit::Color color, double size);

// The row of buttons the layout names, 12 pixels of space on both sides, in a 56-pixel strip;
// follows the window's maximised state.
class LinuxWindowButtons : public Gtk::Box {
 public:
  explicit LinuxWindowButtons(toolkit::Color iconColor, std::string_view layout = decorationLayout(),
                              WindowStyle style = windowStyle());
  std::vector<LinuxWindowButton*> buttons() const { return _buttons; }

 protected:
  void on_hierarchy_changed(Gtk::Widget* previous) override;

 private:
  void _syncMaximized();
  std::vector<LinuxWindowButton*> _buttons;
  sigc::connection _stateConnection;
};

// The buttons at the right end of an app bar: nothing when the frame shows them top left,
// else the row with white icons or icons in `iconColor` (the theme's on-surface colour).
Gtk::Widget* makeWindowButtons(bool whiteIcons, toolkit::Color onSurface);

// A window-move area: a drag with the first button moves the window.
class WindowMoveArea : public Gtk::EventBox {
 public:
  WindowMoveArea();

 protected:
  bool on_button_press_event(GdkEventButton* event) override;
};

}  // namespace frame
