/*
 * Builds a flat icon button whose click puts the stored hint into a BannerDialog on the overlay
 * host above it.
 */
#include "widgets/tavik/hint_icon_button.h"

#include <gtkmm/image.h>

#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/overlay_host.h"
#include "widgets/tavik/banner_dialog.h"

namespace tavik {

HintIconButton::HintIconButton(std::string hint) : _hint(std::move(hint)) {
  auto* image = Gtk::manage(new Gtk::Image());
  image->set_from_icon_name("dialog-information-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
  image->set_pixel_size(24);
  add(*image);
  set_relief(Gtk::RELIEF_NONE);
  set_size_request(40, 40);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  get_style_context()->add_class("hint-icon-button");
  const std::string tooltip = intl::intl("Hinweis anzeigen");
  set_tooltip_text(tooltip);
  // The button holds an image and no text, so assistive tools get their name for it here.
  toolkit::setAccessible(*this, tooltip, ATK_ROLE_PUSH_BUTTON);
  signal_clicked().connect([this] {
    // Looked up at each click, because a button under construction has no parent yet; without a
    // host the click does nothing.
    auto* host = toolkit::OverlayHost::of(*this);
    if (!host) return;
    BannerDialogOptions options;
    // A copy, so that the hint is still there for the next click.
    options.message = _hint;
    options.image = "assets/banner/banner_22_learning_algorithm.webp";
    options.primaryButton = BannerDialogButton{intl::intl("Verstanden"), {}, {}, false};
    const std::string title = intl::intl("Hinweis");
    host->showDialog(Gtk::manage(new BannerDialog(title, std::move(options))),
                     {.barrierDismissible = true, .accessibleName = title});
  });
}

}  // namespace tavik
