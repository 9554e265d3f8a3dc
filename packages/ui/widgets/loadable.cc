#include "ui/widgets/loadable.h"

#include <gtkmm/window.h>

#include "platform/toolkit/accessibility.h"

namespace ui {

Loadable::Loadable(Gtk::Widget* content, bool loading) : _content(content) {
  if (_content) add(*_content);
  _layer.get_style_context()->add_class("loadable-layer");
  _layer.set_no_show_all(true);
  _spinner.set_halign(Gtk::ALIGN_CENTER);
  _spinner.set_valign(Gtk::ALIGN_CENTER);
  _spinner.set_size_request(36, 36);
  toolkit::setAccessible(_spinner, "", ATK_ROLE_PROGRESS_BAR);
  _layer.add(_spinner);
  _spinner.show();
  // The layer swallows every press, so nothing under it is tapped.
  _layer.signal_button_press_event().connect([](GdkEventButton*) { return true; });
  _layer.signal_button_release_event().connect([](GdkEventButton*) { return true; });
  add_overlay(_layer);
  setLoading(loading);
}

void Loadable::setLoading(bool loading) {
  if (loading == _loading && _layer.get_visible() == loading) return;
  _loading = loading;
  if (loading) {
    // Keys must not reach a control under the layer either: move the focus out of it.
    if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel()); window && _content) {
      if (auto* focus = window->get_focus(); focus && (focus == _content || focus->is_ancestor(*_content)))
        window->unset_focus();
    }
    _layer.show();
    _spinner.start();
  } else {
    _spinner.stop();
    _layer.hide();
  }
}

bool Loadable::on_focus(Gtk::DirectionType direction) {
  if (_loading) return false;
  return Gtk::Overlay::on_focus(direction);
}

}  // namespace ui
