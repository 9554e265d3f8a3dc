#include "ui/widgets/desktop_close_action.h"

#include <gtkmm/image.h>

#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/navigator.h"
#include "platform/toolkit/overlay_host.h"

namespace ui {

DesktopCloseAction::DesktopCloseAction(DesktopCloseActionOptions options)
    : _onPressed(std::move(options.onPressed)), _icon(options.icon.value_or(kBackIcon)) {
  auto* image = Gtk::manage(new Gtk::Image());
  image->set_from_icon_name(_icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
  image->set_pixel_size(24);
  // Shown here: bars hide the button until a page can be left, and showing it then does not
  // reach its child.
  image->show();
  add(*image);
  set_relief(Gtk::RELIEF_NONE);
  set_valign(Gtk::ALIGN_CENTER);
  set_margin_end(8);
  get_style_context()->add_class("desktop-close-action");
  if (options.color) {
    _color = Gtk::CssProvider::create();
    _color->load_from_data("* { color: " + options.color->toCss() + "; }");
    get_style_context()->add_provider(_color, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
    image->get_style_context()->add_provider(_color, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
  }
  toolkit::Navigator::markBackAction(*this);
  toolkit::setAccessible(*this, _icon == kBackIcon ? intl::intl("Zurück") : intl::intl("Schließen"), ATK_ROLE_PUSH_BUTTON);
  signal_clicked().connect([this] {
    if (_onPressed) {
      _onPressed();
      return;
    }
    // In a dialog the nearest host's top dialog is the "page" it stands on: the dialog sits
    // beside the host's navigator, not inside it.
    auto* navigator = toolkit::Navigator::of(*this);
    auto* host = toolkit::OverlayHost::of(*this);
    if (host && host->openDialogs() > 0 && (!navigator || !navigator->is_ancestor(*host))) {
      host->closeDialog();
      return;
    }
    if (navigator) navigator->pop();
  });
}

}  // namespace ui
