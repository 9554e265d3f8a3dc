// The app bar of every screen: 56 high, the title, the screen's actions at the top right, the
// close action and the desktop window buttons placed by the window's decoration layout, and a
// move area that drags the window (except on an exam computer).
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/overlay.h>

#include <functional>
#include <optional>
#include <vector>

#include "platform/async/main_context.h"
#include "platform/toolkit/color.h"

namespace ui {
class DesktopCloseAction;
}

namespace tavik {

struct SimpleAppBarOptions {
  // Managed views.
  Gtk::Widget* title = nullptr;
  std::vector<Gtk::Widget*> actions;
  std::optional<bool> centerTitle;
  // Default: the theme's app-bar colour.
  std::optional<toolkit::Color> backgroundColor;
  // Default: pop the current route.
  std::function<void()> closeAction;
  std::optional<bool> automaticallyImplyLeading;
  // White title, icons, close action and window buttons.
  bool lightForeground = false;
  // The same in this colour: a bar of its own fixed colour on a page that keeps one look in
  // light and dark.
  std::optional<toolkit::Color> foregroundColor;
  std::optional<double> elevation;
  std::optional<double> scrolledUnderElevation;
};

class SimpleAppBar : public Gtk::Overlay {
 public:
  static constexpr int kHeight = 56;

  explicit SimpleAppBar(SimpleAppBarOptions options = {});

  // The close action shown now (top left or top right), or null.
  ui::DesktopCloseAction* closeAction() const;
  bool movesWindow() const { return _movesWindow; }
  // The window buttons' row, or null when the frame shows them at the leading side.
  Gtk::Widget* windowButtons() const { return _windowButtons; }

 protected:
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void on_hierarchy_changed(Gtk::Widget* previous) override;
  void on_map() override;
  void on_unmap() override;

 private:
  void _updateCloseAction();

  SimpleAppBarOptions _options;
  bool _leading;
  bool _movesWindow = false;
  Gtk::Box _bar{Gtk::ORIENTATION_HORIZONTAL, 0};
  Gtk::Box _left{Gtk::ORIENTATION_HORIZONTAL, 0};
  Gtk::Box _right{Gtk::ORIENTATION_HORIZONTAL, 0};
  Gtk::Box _gap;
  ui::DesktopCloseAction* _close = nullptr;
  Gtk::Widget* _windowButtons = nullptr;
  // Routes leaving the navigator: a page pushed by clearing the others can pop only until they
  // are gone.
  sigc::connection _routeRemoved;
  async::PendingCall _recheck;
  Glib::RefPtr<Gtk::CssProvider> _style;
  async::Liveness _liveness;
};

}  // namespace tavik
