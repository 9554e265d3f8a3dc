/*
 * Builds the welcome page once, in the constructor: greeting, text and button sit in an inner box,
 * which sits in the card on the backdrop. Afterwards only the inner box's margins change, when the
 * backdrop reports a switch between large and small. The button runs the callback given by the
 * caller; the page itself knows nothing of what comes next.
 */
#include "screens/sign_in/splash_screen.h"

#include <glibmm/main.h>
#include <gtkmm/label.h>
#include <sigc++/adaptors/track_obj.h>

#include "flavors/flavor.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/frame_mark.h"
#include "screens/sign_in/auth_background.h"
#include "ui/widgets/simple_button.h"

namespace sign_in {

// One flavour has a wording of its own; the others share a sentence in which {name} is replaced by
// the flavour's title.
std::string welcomeText() {
  if (flavors::F::appFlavor() == flavors::Flavor::tavik)
    return intl::intl(
        "Tavik wird dich auf deinem Weg zum Führerschein begleiten. Von der Organisation deiner Fahrstunden "
        "bis zum idealen Vorbereiten auf deine Prüfungen ist alles dabei!");
  return intl::intl(
      "Die {name} App wird dich auf deinem Weg zum Führerschein begleiten. Von der Organisation deiner "
      "Fahrstunden bis zum idealen Vorbereiten auf deine Prüfungen ist alles dabei!",
      {{"name", flavors::F::title()}});
}

NextCardPadding nextCardPadding(bool large) {
  // Large gives 64 at the sides, 32 on top and 64 at the bottom; small gives 96, 48 and 48.
  const int p = large ? 64 : 96;
  return {p, p / 2, large ? p : p / 2};
}

SplashScreen::SplashScreen(std::function<void()> next) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  toolkit::setAccessibleName(*this, intl::intl("Willkommen!"));
  toolkit::markFirstFrame(*this, "sign-in");
  auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  card->get_style_context()->add_class("sign-in-card");
  card->set_margin_start(0);
  auto* inner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  // The paddings follow the window's class; the backdrop tells it once it knows.
  auto pad = [inner](bool large) {
    const auto padding = nextCardPadding(large);
    inner->set_margin_start(padding.horizontal);
    inner->set_margin_end(padding.horizontal);
    inner->set_margin_top(padding.top);
    inner->set_margin_bottom(padding.bottom);
  };
  // Gives the box valid margins before the backdrop has reported anything; the large ones stay
  // until a report comes.
  pad(true);
  auto* wave = Gtk::manage(new Gtk::Label("👋"));
  wave->get_style_context()->add_class("sign-in-welcome-wave");
  inner->pack_start(*wave, false, false);
  auto* title = Gtk::manage(new Gtk::Label(intl::intl("Willkommen!")));
  title->get_style_context()->add_class("sign-in-welcome-title");
  title->set_ellipsize(Pango::ELLIPSIZE_END);
  title->set_margin_bottom(10);
  inner->pack_start(*title, false, false);
  auto* text = Gtk::manage(new Gtk::Label(welcomeText()));
  text->get_style_context()->add_class("sign-in-welcome-text");
  text->set_line_wrap(true);
  text->set_lines(6);
  // Caps the label's natural width, so the long sentences wrap instead of asking for a very wide
  // card.
  text->set_max_width_chars(40);
  text->set_justify(Gtk::JUSTIFY_CENTER);
  text->set_margin_bottom(20);
  // Read back from the label, so the name is exactly the text shown, with the flavour's title
  // filled in.
  toolkit::setAccessibleName(*text, text->get_text());
  inner->pack_start(*text, false, false);
  // The callback is moved into the button, so `next` must not be used after this line.
  auto* button = Gtk::manage(new ui::SimpleButton(intl::intl("Weiter"), std::move(next)));
  toolkit::setAccessibleName(*button, intl::intl("Weiter"));
  toolkit::setAccessibleId(*button, "splash_next");
  button->set_halign(Gtk::ALIGN_CENTER);
  button->set_margin_bottom(16);
  inner->pack_start(*button, false, false);
  card->pack_start(*inner, false, false);
  AuthBackgroundOptions options;
  options.horizontalPadding = 0;
  options.maxWidth = 450;
  options.intro = true;
  options.spreadWhenSmall = true;
  // The lambda outlives the constructor, so it captures copies: the pointer to the inner box and
  // `pad`, which holds the same pointer. track_obj ties the idle call to that box; if the box is
  // destroyed before the main loop gets to it, the call is dropped and no dead widget is touched.
  options.onLargeChanged = [inner, pad](bool large) {
    // Not inside the allocation that found it out: the new margins ask for a layout of their own.
    Glib::signal_idle().connect_once(sigc::track_obj([pad, large] { pad(large); }, *inner));
  };
  auto* background = Gtk::manage(new AuthBackground({card}, options));
  pack_start(*background, true, true);
  show_all();
}

}  // namespace sign_in
