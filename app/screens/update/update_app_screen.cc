/*
 * Shows a page that asks for an update and offers a button to the download page. The screen puts
 * one card on the sign-in backdrop and fades it in the first time it is mapped. A click builds the
 * address and hands it to a replaceable launcher; failures end in the debug log. The page's
 * colours come from a style sheet installed once for the whole display and limited to this page by
 * its class.
 */
#include "screens/update/update_app_screen.h"

#include <gdkmm/frameclock.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <any>
#include <utility>
#include <stdexcept>

#include "frame/routes.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/curves.h"
#include "platform/toolkit/theme.h"
#include "screens/sign_in/auth_background.h"
#include "ui/log/logger.h"
#include "ui/widgets/kit_theme.h"
#include "ui/widgets/simple_button.h"
#include "utils/env/environment.h"

namespace update {

namespace {

const ui::Logger kUpdateAppScreenLog("update");

// Holds the one launcher of the process and returns it by reference, so setUrlLauncher can assign
// to it. The default is created on first use and logs a failed launch instead of throwing.
UrlLauncher& launcher() {
  static UrlLauncher value = [](const std::string& url) {
    GError* error = nullptr;
    if (!gtk_show_uri_on_window(nullptr, url.c_str(), GDK_CURRENT_TIME, &error)) {
      kUpdateAppScreenLog.debug("Could not launch " + url + (error ? std::string(": ") + error->message : std::string()));
      // GLib hands over ownership of the error, so it is freed once its message has been logged.
      g_clear_error(&error);
    }
  };
  return value;
}

// Runs as a click handler, so exceptions from building the address or from a replaced launcher are
// caught here and do not reach the GTK signal code.
void openDownloadPage() {
  try {
    launcher()(downloadPageUrl());
  } catch (const std::exception& failure) {
    // The screen stays as it is; nobody is told.
    kUpdateAppScreenLog.debug(std::string("Could not launch the download page: ") + failure.what());
  }
}

// The page always shows the light scheme, whatever the theme mode.
void installLightStyle() {
  // The provider stays on the display for good, so later screens must not add it again. Its
  // priority lies above the application sheets, which would otherwise bring back the colours of a
  // dark theme.
  static bool installed = false;
  if (installed) return;
  installed = true;
  const toolkit::ColorScheme light{};
  auto style = Gtk::CssProvider::create();
  style->load_from_data(".update-app { background-color: " + light.surface.toCss() + "; }\n" +
                        ".update-app .simple-card label { color: " + light.onSurface.toCss() + "; }\n" +
                        ".update-app .simple-card { background-color: " + ui::kitCardColor(light).toCss() + "; }\n" +
                        ".update-app .update-explanation { font-size: 15px; font-weight: 400; }\n" +
                        ".update-app button label { color: #FFFFFF; }\n");
  Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), style, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
}

std::vector<Gtk::Widget*> cardChildren() {
  auto* headline = Gtk::manage(new Gtk::Label(intl::intl("Gute Neuigkeiten, es hat sich etwas verbessert!")));
  headline->set_xalign(0);
  headline->set_line_wrap(true);
  headline->get_style_context()->add_class("tavik-headline-small");
  // The flavour is read only once it has been set; before that the page uses a default.
  const flavors::Flavor flavor = flavors::F::isSet() ? flavors::F::appFlavor() : flavors::Flavor::tavik;
  auto* explanation = Gtk::manage(new Gtk::Label(updateExplanation(flavor)));
  explanation->set_xalign(0);
  explanation->set_line_wrap(true);
  explanation->set_max_width_chars(50);
  explanation->set_margin_top(16);
  explanation->set_margin_bottom(16);
  explanation->get_style_context()->add_class("update-explanation");
  auto* button = Gtk::manage(new ui::SimpleButton(intl::intl("Update herunterladen"), [] { openDownloadPage(); }));
  return {headline, explanation, button};
}

ui::SimpleCardOptions cardOptions() {
  ui::SimpleCardOptions options;
  options.contentInset = ui::EdgeInsets::all(16);
  return options;
}

}  // namespace

// Strips all trailing slashes before adding its own, so "a", "a/" and "a//" each give "a/dl". The
// check for an empty string comes first because back() needs at least one character.
std::string downloadPageUrl() {
  std::string address = env::makerWebAddress();
  while (!address.empty() && address.back() == '/') address.pop_back();
  return address + "/dl";
}

std::string updateExplanation(flavors::Flavor flavor) {
  if (flavor == flavors::Flavor::halvendrup)
    return intl::intl(
        "Tavik hat ein neues Update bekommen, um die App zu nutzen musst du dieses Downloaden, klicke dafür einfach auf ok.");
  // The lookup key keeps the {name} placeholder, so one translation serves every flavour that
  // reaches this line.
  return intl::intl(
      "Die {name} App hat ein neues Update bekommen, um die App zu nutzen musst du dieses Downloaden, klicke dafür einfach "
      "auf ok.",
      {{"name", std::string(flavors::titleOf(flavor))}});
}

// The button asks for the launcher when clicked, so a replacement also takes effect on pages
// already built.
void setUrlLauncher(UrlLauncher value) { launcher() = std::move(value); }

UpdateCard::UpdateCard() : ui::SimpleCard(std::nullopt, cardChildren(), cardOptions()) {
  set_margin_start(16);
  set_margin_end(16);
}

UpdateAppScreen::UpdateAppScreen(bool playEntrance) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _playEntrance(playEntrance) {
  installLightStyle();
  get_style_context()->add_class("update-app");
  auto* card = Gtk::manage(new UpdateCard());
  // Kept only as a pointer for the entrance; the card itself is managed by the widgets around it.
  _card = card;
  // On the sign-in backdrop, which carries the banner and the window buttons; the card's own
  // entrance (below) stands in for the backdrop's fade-in.
  sign_in::AuthBackgroundOptions backdrop;
  backdrop.maxWidth = 450;
  backdrop.horizontalPadding = 8;
  backdrop.animate = false;
  pack_start(*Gtk::manage(new sign_in::AuthBackground({card}, backdrop)), true, true);
  toolkit::setAccessibleName(*this, intl::intl("Gute Neuigkeiten, es hat sich etwas verbessert!"));
  // Shows the contents but not the screen itself, which is left to whoever places the page.
  show_all_children();
}

void UpdateAppScreen::on_map() {
  Gtk::Box::on_map();
  // The first showing reads the flag and clears it; later showings and resizes keep the card
  // at rest.
  if (!std::exchange(_playEntrance, false)) return;
  // Made transparent before the first frame, so the card does not flash at full strength before
  // the fade.
  _card->set_opacity(0);
  _entranceStart = 0;
  // Frame times are in microseconds, hence the factor 1000 on kEntranceMs. Time counts from the
  // first frame drawn, with 0 meaning not started, so a slow start does not cut the fade short.
  // Halfway through, t is 0.5; at 1.0 the callback returns false and GTK removes it.
  _card->add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
    const gint64 now = clock->get_frame_time();
    if (_entranceStart == 0) _entranceStart = now;
    const double t = std::min(1.0, double(now - _entranceStart) / (kEntranceMs * 1000.0));
    _card->set_opacity(toolkit::curves::easeOutCubic().transform(t));
    return t < 1.0;
  });
}

// Has to run before the route is opened. Each visit builds a new screen with its entrance still to
// play, and the route's argument is ignored.
void registerUpdateAppPage() {
  frame::RouteGenerator::setPage(frame::NavigationRoute::updateApp,
                                 [](const std::any&) -> Gtk::Widget* { return Gtk::manage(new UpdateAppScreen(true)); });
}

}  // namespace update
