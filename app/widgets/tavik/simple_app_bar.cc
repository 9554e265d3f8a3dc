#include "widgets/tavik/simple_app_bar.h"

#include "frame/linux_window.h"
#include "frame/locked_modes.h"
#include "frame/window_frame.h"
#include "platform/async/main_context.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/navigator.h"
#include "ui/widgets/desktop_close_action.h"

namespace tavik {

namespace {
const toolkit::Color kWhite(0xFFFFFFFF);

toolkit::Color colorOf(Gtk::Widget& widget) {
  const Gdk::RGBA rgba = widget.get_style_context()->get_color(Gtk::STATE_FLAG_NORMAL);
  return toolkit::Color::fromArgb(int(rgba.get_alpha() * 255 + 0.5), int(rgba.get_red() * 255 + 0.5),
                                  int(rgba.get_green() * 255 + 0.5), int(rgba.get_blue() * 255 + 0.5));
}
}  // namespace

SimpleAppBar::SimpleAppBar(SimpleAppBarOptions options)
    : _options(std::move(options)), _leading(frame::linuxWindowButtonsLeading()) {
  if (_options.lightForeground) _options.foregroundColor = kWhite;
  const auto& foreground = _options.foregroundColor;
  get_style_context()->add_class("tavik-app-bar");
  if (_options.lightForeground) get_style_context()->add_class("light-foreground");
  std::string css = "* { min-height: 56px; }\n";
  if (_options.backgroundColor) css += ".tavik-app-bar { background-color: " + _options.backgroundColor->toCss() + "; }\n";
  if (foreground) css += ".tavik-app-bar-title, .tavik-app-bar-icon { color: " + foreground->toCss() + "; }\n";
  _style = Gtk::CssProvider::create();
  _style->load_from_data(css);
  get_style_context()->add_provider(_style, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
  toolkit::setAccessible(*this, "", ATK_ROLE_TOOL_BAR);

  _bar.set_size_request(-1, kHeight);
  if (_options.title) {
    _options.title->get_style_context()->add_class("tavik-app-bar-title");
    if (foreground) _options.title->get_style_context()->add_provider(_style, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
    _options.title->set_valign(Gtk::ALIGN_CENTER);
    if (_options.centerTitle.value_or(false)) {
      _options.title->set_halign(Gtk::ALIGN_CENTER);
      _bar.set_center_widget(*_options.title);
    } else {
      // The toolkit's title spacing from the leading edge.
      _options.title->set_margin_start(16);
      _bar.pack_start(*_options.title, false, false);
    }
  }
  // Unless this machine is an exam computer, dragging the bar moves the window.
  _movesWindow = !frame::Exam::activated();
  if (_movesWindow) {
    auto* move = Gtk::manage(new frame::WindowMoveArea());
    move->add(_bar);
    add(*move);
  } else {
    add(_bar);
  }

  // The rows over the bar: as high as the bar, as wide as their content.
  _left.set_halign(Gtk::ALIGN_START);
  _left.set_valign(Gtk::ALIGN_FILL);
  _left.set_margin_start(8);
  _right.set_halign(Gtk::ALIGN_END);
  _right.set_valign(Gtk::ALIGN_FILL);
  _right.get_style_context()->add_class("tavik-app-bar-icon");
  if (foreground) _right.get_style_context()->add_provider(_style, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
  add_overlay(_left);
  add_overlay(_right);
  for (auto* action : _options.actions) {
    if (!action) continue;
    action->set_valign(Gtk::ALIGN_CENTER);
    action->get_style_context()->add_class("tavik-app-bar-action");
    _right.pack_start(*action, false, false);
  }

  ui::DesktopCloseActionOptions close;
  close.onPressed = _options.closeAction;
  close.color = foreground;
  // With the window buttons on the left the close action sits top right as a cross.
  if (_leading) close.icon = ui::DesktopCloseAction::kCloseIcon;
  _close = Gtk::manage(new ui::DesktopCloseAction(close));
  _close->set_no_show_all(true);
  _gap.set_size_request(8, -1);
  _gap.set_no_show_all(true);
  if (_leading) {
    _right.pack_start(*_close, false, false);
    _right.pack_start(_gap, false, false);
  } else {
    _left.pack_start(*_close, false, false);
    _right.pack_start(_gap, false, false);
    _gap.show();
  }
  // The frame's own buttons; on the leading side the frame shows them itself.
  _windowButtons = frame::makeWindowButtons(false, foreground.value_or(colorOf(_right)));
  if (_windowButtons) _right.pack_start(*_windowButtons, false, false);
  show_all_children();
}

ui::DesktopCloseAction* SimpleAppBar::closeAction() const { return _close->get_visible() ? _close : nullptr; }

void SimpleAppBar::_updateCloseAction() {
  auto* navigator = toolkit::Navigator::of(const_cast<SimpleAppBar&>(*this));
  const bool shown = navigator && navigator->canPop();
  _close->set_visible(shown);
  // The 8-wide gap stands in for the close action when the buttons lead and it is not shown.
  if (_leading) _gap.set_visible(!shown);
  // A title at the leading edge starts behind the close action, as the toolkit's leading slot of
  // 56 puts it.
  if (_options.title && !_options.centerTitle.value_or(false))
    _options.title->set_margin_start(shown && !_leading ? 8 + 56 + 16 : 16);
}

void SimpleAppBar::on_hierarchy_changed(Gtk::Widget* previous) {
  Gtk::Overlay::on_hierarchy_changed(previous);
  _updateCloseAction();
}

void SimpleAppBar::on_map() {
  _updateCloseAction();
  Gtk::Overlay::on_map();
  // A page is mapped while the navigator is still taking its route in: look again once it has,
  // and whenever a route leaves it.
  async::post(_liveness.guard(), [this] { _updateCloseAction(); });
  _routeRemoved.disconnect();
  if (auto* navigator = toolkit::Navigator::of(*this)) {
    _routeRemoved = navigator->signal_remove().connect([this, alive = _liveness.guard()](Gtk::Widget*) {
      if (!alive) return;
      _recheck.schedule([guard = _liveness.guard(), this] {
        if (guard) _updateCloseAction();
      });
    });
  }
}

void SimpleAppBar::on_unmap() {
  _routeRemoved.disconnect();
  _recheck.cancel();
  Gtk::Overlay::on_unmap();
}

void SimpleAppBar::get_preferred_height_vfunc(int& minimum, int& natural) const { minimum = natural = kHeight; }

}  // namespace tavik
