/*
 * Maps design names to icon-theme names and builds managed images and spinners from them. Both
 * iconImage overloads get their name from iconThemeName, which first tells the theme where the
 * bundled icons lie, so the program's own pictures are found like the desktop's. The coloured
 * overload takes the plain image and adds a style sheet that it shares between images of one
 * colour. These are GTK calls on static state without a lock, so they belong on the main loop's
 * thread.
 */
#include "widgets/tavik/material_icons.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/spinner.h>

#include <map>

#include "utils/assets/asset_bundle.h"

namespace tavik {

namespace {

// The icons the desktop's theme lacks (vehicles, the school's cap, the wallet, the hourglass,
// the envelope) ship in the bundle, found by the theme beside its own once it is told where.
void addBundledIcons() {
  // The initialiser of a static local runs once, on the first call; without that, the folder would
  // be appended to the search path again for each icon asked for. The result is true even when the
  // bundle has no such folder, so the lookup is not repeated.
  static const bool added = [] {
    if (auto folder = assets::rootBundle().pathOf("assets/icons/symbolic"))
      Gtk::IconTheme::get_default()->append_search_path(*folder);
    return true;
  }();
  (void)added;
}

}  // namespace

std::string iconThemeName(const std::string& icon) {
  // Has to happen before a "tavik-" name is returned, as the caller hands the name straight to the
  // theme.
  addBundledIcons();
  // The nearest symbolic icon of the desktop's theme for each design name the program uses;
  // "tavik-" names are the program's own pictures.
  static const std::map<std::string, std::string> names = {
      {"phone", "call-start-symbolic"},
      {"cloud_off", "network-offline-symbolic"},
      {"refresh", "view-refresh-symbolic"},
      {"add_to_home_screen", "send-to-symbolic"},
      {"copy", "edit-copy-symbolic"},
      {"mail", "tavik-mail-symbolic"},
      {"language", "web-browser-symbolic"},
      {"whatsapp", "user-available-symbolic"},
      {"facebook", "emblem-shared-symbolic"},
      {"instagram", "camera-photo-symbolic"},
      {"youtube", "media-playback-start-symbolic"},
      {"snapchat", "emblem-shared-symbolic"},
      {"account_balance_wallet_outlined", "tavik-wallet-symbolic"},
      {"hourglass", "tavik-hourglass-symbolic"},
      {"computer", "computer-symbolic"},
      {"checklist", "checkbox-checked-symbolic"},
      {"arrow_downward", "go-down-symbolic"},
      {"radio_button_unchecked", "radio-symbolic"},
      {"directions_car", "tavik-car-symbolic"},
      {"two_wheeler", "tavik-motorcycle-symbolic"},
      {"moped", "tavik-moped-symbolic"},
      {"local_shipping", "tavik-truck-symbolic"},
      {"agriculture", "tavik-tractor-symbolic"},
      {"forklift", "tavik-forklift-symbolic"},
      {"directions_bus", "tavik-bus-symbolic"},
      {"rv_hookup", "tavik-trailer-symbolic"},
      {"precision_manufacturing", "emblem-system-symbolic"},
      {"school", "tavik-school-symbolic"},
      {"gavel", "emblem-important-symbolic"},
      {"add", "list-add-symbolic"},
      {"bookmark", "bookmark-new-symbolic"},
      {"menu_book", "accessories-dictionary-symbolic"},
      {"slideshow", "emblem-videos-symbolic"},
      {"shield", "emblem-default-symbolic"},
      {"calendar_today", "x-office-calendar-symbolic"},
      {"event", "x-office-calendar-symbolic"},
      {"event_busy", "x-office-calendar-symbolic"},
      {"message", "mail-unread-symbolic"},
      {"book", "accessories-dictionary-symbolic"},
      {"search_off", "edit-find-symbolic"},
      {"area_chart", "view-list-symbolic"},
      {"place", "find-location-symbolic"},
      {"schedule", "alarm-symbolic"},
      {"quiz", "dialog-question-symbolic"},
      {"help", "help-about-symbolic"},
      {"check", "object-select-symbolic"},
      {"check_circle", "emblem-ok-symbolic"},
      {"arrow_forward", "go-next-symbolic"},
      {"star", "starred-symbolic"},
      {"star_half", "semi-starred-symbolic"},
      {"star_border", "non-starred-symbolic"},
      {"warning", "dialog-warning-symbolic"},
      {"error", "dialog-error-symbolic"},
      {"person", "avatar-default-symbolic"},
      {"badge", "contact-new-symbolic"},
      {"app_registration", "document-edit-symbolic"},
      {"close", "window-close-symbolic"},
      {"repeat", "view-refresh-symbolic"},
      {"summarize", "view-list-symbolic"},
      {"question_mark", "dialog-question-symbolic"},
      {"description", "x-office-document-symbolic"},
      {"settings", "emblem-system-symbolic"},
      {"help_outline", "help-browser-symbolic"},
      {"chevron_right", "go-next-symbolic"},
      {"videocam", "camera-video-symbolic"},
      {"expand_more", "pan-down-symbolic"},
      {"expand_less", "pan-up-symbolic"},
      {"person", "avatar-default-symbolic"},
      {"check_circle", "emblem-ok-symbolic"},
      {"edit_calendar", "x-office-calendar-symbolic"},
      {"add_card", "list-add-symbolic"},
      {"confirmation_number", "emblem-documents-symbolic"},
      {"shopping_bag", "package-x-generic-symbolic"},
      {"euro", "accessories-calculator-symbolic"},
      {"receipt", "x-office-document-symbolic"},
      {"store", "user-home-symbolic"},
      {"tag", "bookmark-new-symbolic"},
      {"group", "system-users-symbolic"},
      {"qr_code_scanner", "camera-web-symbolic"},
      {"image", "folder-pictures-symbolic"},
  };
  // "quiz" gives "dialog-question-symbolic", while a name without an entry, such as
  // "tavik-bus-symbolic", comes back unchanged. Where a key is listed twice std::map keeps the
  // first entry, so a new icon for a design name must replace the old line rather than follow it.
  auto it = names.find(icon);
  return it == names.end() ? icon : it->second;
}

Gtk::Image* iconImage(const std::string& icon, int size) {
  // Managed: the container it is added to deletes it, so the caller must put it into one and not
  // free it.
  auto* image = Gtk::manage(new Gtk::Image());
  // The dialog size is only a nominal value the call requires; the pixel size set next takes
  // precedence over it.
  image->set_from_icon_name(iconThemeName(icon), Gtk::ICON_SIZE_DIALOG);
  image->set_pixel_size(size);
  return image;
}

Gtk::Image* iconImage(const std::string& icon, int size, toolkit::Color color) {
  auto* image = iconImage(icon, size);
  // One sheet per colour: lists build many icons of few colours.
  static std::map<std::uint32_t, Glib::RefPtr<Gtk::CssProvider>> tints;
  // The key is the whole packed colour, so two colours that differ only in alpha get separate
  // sheets. The lookup inserts a null entry for a new colour, which is what the test below
  // recognises; entries stay until the program ends.
  auto& tint = tints[color.argb];
  if (!tint) {
    tint = Gtk::CssProvider::create();
    // "image" is the CSS node name of a Gtk::Image. GTK paints symbolic icons in the CSS text
    // colour, so this tints them; a full-colour icon keeps its own colours.
    tint->load_from_data("image { color: " + color.toCss() + "; }");
  }
  // Added to this image's own style context, so its neighbours keep their colours. The priority is
  // 602, which beats sheets added at the application level (600) and still yields to the user's
  // own (800).
  image->get_style_context()->add_provider(tint, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
  return image;
}

Gtk::Widget* busyOrIcon(bool busy, const std::string& icon, int size) {
  if (!busy) return iconImage(icon, size);
  auto* spinner = Gtk::manage(new Gtk::Spinner());
  // The spinner does not follow `size`; that applies to the icon alone.
  spinner->set_size_request(18, 18);
  // A Gtk::Spinner does not turn until it is started.
  spinner->start();
  return spinner;
}

}  // namespace tavik
